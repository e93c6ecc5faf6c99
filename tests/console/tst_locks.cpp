// Output locks (输出锁定) on the real main window against the simulator: a lock taken at one
// console is seen and honoured at another on the same tables (two windows on one SQLite
// folder, two console processes on one PostgreSQL server); its owner routes through it after
// a Yes; an administrator releases it, on the trail with both names; it ends by itself; a
// change from the matrix's front panel marks it overridden. And every way an output changes
// honours it: the take, undo, "All", a preset recall and the reset.

#include "ConsoleFixture.h"

#include "console/LockDialog.h"
#include "console/Locks.h"

#include <QAction>
#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

using namespace consoletest;
using Sim = sim::MatrixSimulator;
using testsupport::Engine;

namespace {

// The lines the console writes under "sarvelon.lock".
QStringList trail;
QtMessageHandler previousHandler = nullptr;
void keepTrail(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (context.category && QByteArray(context.category) == "sarvelon.lock")
        trail << message;
    previousHandler(type, context, message);
}

// A lock row as another console writes it, ending in `seconds`.
void writeLock(const QString &folder, const QString &matrix, int output, const QString &owner, const QString &reason,
               int seconds)
{
    locks::Lock lock;
    lock.output = output;
    lock.owner = owner;
    lock.reason = reason;
    lock.endText = locks::endText(QDateTime::currentDateTimeUtc().addSecs(seconds));
    QVERIFY(locks::LockStore(folder).take(matrix, lock, QDateTime::currentDateTimeUtc()));
}

int markOf(const StringGrid *grid, int output)
{
    return !grid->hasHeadingMark(output) ? 0 : grid->headingMark(output).alert ? 2 : 1;
}

QString lockBox(const char *text) { return box(text); }

// The other console: a second window in this process, or a console process of its own.
class OtherConsole
{
public:
    virtual ~OtherConsole() = default;
    // The messages the command showed: "question|text" or "box|text".
    virtual QStringList lock(int output, const QString &reason) = 0;
    virtual QStringList click(int output, int input, bool yes) = 0;
    virtual int mark(int output) = 0;
    virtual int videoInput(int output) = 0;
};

class OtherWindow : public OtherConsole
{
public:
    OtherWindow(const Console &c, const QString &user, int role) : form(c.dir.appDirectory())
    {
        form.Form9 = &history;
        form.UserName = user;
        form.UserRole = role;
        form.Link->setCommTimeout(c.timeout);
        form.show();
    }
    QStringList lock(int output, const QString &reason) override
    {
        return recorded([&] { form.lockOutput(output, reason, QDateTime::currentDateTimeUtc().addSecs(8 * 3600)); });
    }
    QStringList click(int output, int input, bool yes) override
    {
        return recorded([&] {
            Messages::queueQuestionAnswer(yes);
            bool allow = false;
            form.StringGrid1SelectCell(output, input, allow);
        });
    }
    int mark(int output) override { return markOf(form.StringGrid1, output); }
    int videoInput(int output) override
    {
        for (int i = 1; i <= form.CurrentMatrix.InNum; ++i)
            if (form.CrosspointTable.get(output, i) & core::LayerVideo)
                return i;
        return 0;
    }

private:
    static QStringList recorded(const std::function<void()> &act)
    {
        Messages::clearRecords();
        act();
        QStringList out;
        for (const Messages::Record &r : Messages::records())
            out << (r.kind == Messages::Kind::Question ? QStringLiteral("question|") : QStringLiteral("box|")) + r.text;
        Messages::clearRecords();
        return out;
    }
    TForm9 history;
    TForm1 form;
};

class OtherProcess : public OtherConsole
{
public:
    OtherProcess(const Console &c, const QString &user, int role)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(LOCK_PEER), {c.dir.appDirectory(), user, QString::number(role), QString::number(c.timeout)});
        started = process.waitForStarted(10000) && !until(QStringLiteral("ready")).contains(QStringLiteral("<no answer>"));
    }
    ~OtherProcess() override
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(5000))
            process.kill();
        process.waitForFinished(2000);
    }
    QStringList lock(int output, const QString &reason) override { return messages(command(QStringLiteral("lock %1 %2").arg(output).arg(reason))); }
    QStringList click(int output, int input, bool yes) override
    {
        return messages(command(QStringLiteral("click %1 %2 %3").arg(output).arg(input).arg(yes ? "yes" : "no")));
    }
    int mark(int output) override { return said(command(QStringLiteral("mark %1").arg(output)), "mark "); }
    int videoInput(int output) override { return said(command(QStringLiteral("route %1").arg(output)), "route "); }

    bool started = false;

private:
    // The lines up to the one given; the simulator of this process answers meanwhile.
    QStringList until(const QString &last)
    {
        QStringList lines;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 20000) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                if (line == last)
                    return lines;
                lines << line;
            }
            QTest::qWait(5);
        }
        return lines << QStringLiteral("<no answer>");
    }
    QStringList command(const QString &text)
    {
        process.write(text.toUtf8() + '\n');
        return until(QStringLiteral("done"));
    }
    static QStringList messages(const QStringList &lines)
    {
        QStringList out;
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String("message ")))
                out << line.mid(8);
        return out;
    }
    static int said(const QStringList &lines, const char *prefix)
    {
        for (const QString &line : lines)
            if (line.startsWith(QLatin1String(prefix)))
                return line.mid(int(qstrlen(prefix))).toInt();
        return -1;
    }
    QProcess process;
};

// A 16 x 8 VCA matrix "A1" on TCP, loaded at this console as user `user`.
void openAs(Console &c, const QString &user, int role, const QList<SimRoute> &routes = {})
{
    c.shape(16, 8, true, true);
    for (const SimRoute &r : routes)
        c.sim.setRoute(r.layer, r.output, r.input);
    c.dir.addMatrix(c.tcpMatrix(QStringLiteral("A1"), QStringLiteral("VCA"), 16, 8, true));
    c.start();
    c.form->UserName = user;
    c.form->UserRole = role;
    Console::settle();
    c.sim.clearLog();
    Messages::clearRecords();
}

// Another console's lock of an output of "A1", seen here.
void lockedElsewhere(Console &c, int output, const QString &owner, const QString &reason, int seconds = 3600)
{
    writeLock(c.dir.databaseFolder(), QStringLiteral("A1"), output, owner, reason, seconds);
    QTRY_VERIFY_WITH_TIMEOUT(c.form->outputLock(output) != nullptr, 5000);
}

QStringList preview(const Console &c)
{
    QStringList out;
    for (int i = 0; i < c.form->TakeListBox->count(); ++i)
        out << c.form->TakeListBox->item(i)->text();
    return out;
}

} // namespace

class TestLocks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Messages::setTestMode(true);
        previousHandler = qInstallMessageHandler(keepTrail);
    }
    void init() { trail.clear(); }
    void twoConsoles_data();
    void twoConsoles();
    void dialogFromTheHeading();
    void takeSkipsALockedOutput();
    void undoRefusedForALockedOutput();
    void allWithALockedOutput();
    void storedRows();
    void ownersRouteOrAnotherController();
    void matrixWideActionsAsk_data();
    void matrixWideActionsAsk();
    void neverLockedNothingChanges();
};

// One console locks, the other is refused; the owner routes through after a Yes; the front
// panel overrides; the administrator releases; a lock ends by itself.
void TestLocks::twoConsoles_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::newRow("sqlite, two windows") << Engine::SQLite;
    QTest::newRow("postgresql, two processes") << Engine::PostgreSQL;
}

void TestLocks::twoConsoles()
{
    QFETCH(Engine, engine);
    Console c(200, engine);
    QVERIFY2(c.dir.isValid(), qPrintable(c.dir.error()));
    openAs(c, QStringLiteral("admin"), 0);
    std::unique_ptr<OtherConsole> other;
    if (engine == Engine::SQLite) {
        other = std::make_unique<OtherWindow>(c, QStringLiteral("oper"), 1);
    } else {
        auto process = std::make_unique<OtherProcess>(c, QStringLiteral("oper"), 1);
        QVERIFY(process->started);
        other = std::move(process);
    }
    Console::settle(100);
    c.sim.clearLog();

    // A lock there refuses a click here, with its owner and reason.
    QElapsedTimer seen; // from the command to the other console, which commits at once
    seen.start();
    QCOMPARE(other->lock(3, u("节目播出")), QStringList());
    QTRY_VERIFY_WITH_TIMEOUT(c.grid()->hasHeadingMark(3), 5000);
    qInfo("lock seen at this console %lld ms after the other took it", seen.elapsed());
    QCOMPARE(other->mark(3), 1);
    c.clickCell(3, 5);
    c.settle();
    QCOMPARE(messageLog(), QStringList{lockBox("输出 3 已被 oper 锁定: 节目播出")});
    QCOMPARE(c.sim.received(), QByteArray());
    c.clickCell(4, 5); // another output goes as ever
    QTRY_COMPARE(c.sim.route(Sim::Video, 4), 5);
    c.moveOver(1, 1);
    c.moveOver(3, 0);
    const QStringList memo = c.memoLines();
    QVERIFY2(memo.contains(u("锁定人:oper")) && memo.contains(u("原因:节目播出"))
                 && memo.filter(QRegularExpression(QStringLiteral("^") + u("截止:") + QStringLiteral("\\d\\d-\\d\\d \\d\\d:\\d\\d$"))).size() == 1,
             qPrintable(memo.join(QLatin1Char('/'))));
    QVERIFY(c.grid()->headingMark(3).text.contains(u("锁定人:oper")));

    // The front panel changes the locked output: both consoles show it and mark the lock.
    c.sim.setRoute(Sim::Video, 3, 9);
    QTRY_COMPARE_WITH_TIMEOUT(markOf(c.grid(), 3), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(other->mark(3), 2, 5000);
    QVERIFY(c.form->CrosspointTable.get(3, 9) & core::LayerVideo);
    QCOMPARE(other->videoInput(3), 9);
    QVERIFY(c.form->lockOverridden(3));
    c.moveOver(3, 9);
    QVERIFY(c.memoLines().contains(u("已被外部改动!")));
    // One line at each console that saw it (the other process writes its own trail).
    QCOMPARE(trail.filter(QStringLiteral("output 3, locked by oper, changed by another controller: video 9")).size(),
             engine == Engine::SQLite ? 2 : 1);

    // Its owner routes through it only after a Yes; the other console reads the change back
    // as the owner's, no override.
    trail.clear();
    const QString question = u("question|输出 3 已由你锁定，是否仍要切换？");
    QCOMPARE(other->click(3, 6, false), QStringList{question});
    QCOMPARE(c.sim.route(Sim::Video, 3), 9);
    QCOMPARE(other->click(3, 6, true), QStringList{question});
    QCOMPARE(c.sim.route(Sim::Video, 3), 6);
    QTRY_VERIFY(c.form->CrosspointTable.get(3, 6) & core::LayerVideo);
    QTest::qWait(1500); // the tables' watch has told this console of the owner's route by now
    QCOMPARE(markOf(c.grid(), 3), 1);
    QCOMPARE(other->mark(3), 1);
    QVERIFY2(trail.filter(QStringLiteral("another controller")).isEmpty(), qPrintable(trail.join(QLatin1Char('\n'))));

    // The administrator releases it after a question; the trail names both; it goes everywhere.
    trail.clear();
    Messages::clearRecords();
    Messages::queueQuestionAnswer(true);
    c.form->ReleaseOutputClick(3);
    QCOMPARE(messageLog(), QStringList{QStringLiteral("question|") + u("警告|输出 3 由 oper 锁定，是否解除？")});
    QCOMPARE(trail, QStringList{u("[A1] output 3: the lock of oper released by administrator admin")});
    QVERIFY(!c.grid()->hasHeadingMark(3));
    QTRY_COMPARE_WITH_TIMEOUT(other->mark(3), 0, 5000);

    // A lock ends by itself: refused until its end, free after it, with nobody touching the tables.
    writeLock(c.dir.databaseFolder(), QStringLiteral("A1"), 2, QStringLiteral("oper"), QString(), 5);
    QTRY_VERIFY_WITH_TIMEOUT(c.grid()->hasHeadingMark(2), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(other->mark(2), 1, 5000);
    Messages::clearRecords();
    c.clickCell(2, 5);
    QCOMPARE(messageLog(), QStringList{lockBox("输出 2 已被 oper 锁定")});
    QTRY_VERIFY_WITH_TIMEOUT(!c.grid()->hasHeadingMark(2), 6000);
    QTRY_COMPARE_WITH_TIMEOUT(other->mark(2), 0, 3000);
    c.clickCell(2, 5);
    QTRY_COMPARE(c.sim.route(Sim::Video, 2), 5);
}

// The heading's menu opens the dialog: eight hours ahead, at most seven days; 确定 stores the
// lock; the menu then offers to change or release it.
void TestLocks::dialogFromTheHeading()
{
    Console c;
    openAs(c, QStringLiteral("oper"), 1);
    std::unique_ptr<QMenu> menu(c.form->headingMenu(5));
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions().at(0)->text(), u("锁定输出 5..."));
    QVERIFY(menu->actions().at(0)->isEnabled());
    QVERIFY(!menu->actions().at(1)->isEnabled());

    const QDateTime before = QDateTime::currentDateTimeUtc();
    QDateTime offered, latest;
    QString title;
    auto *poll = new QTimer(c.form.get());
    QObject::connect(poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<LockDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->stop();
        title = dialog->windowTitle();
        offered = dialog->DateTimeEdit1->dateTime().toUTC();
        latest = dialog->DateTimeEdit1->maximumDateTime().toUTC();
        dialog->Edit1->setText(u("演出彩排"));
        dialog->Button1->click();
    });
    poll->start(10);
    menu->actions().at(0)->trigger();
    QCOMPARE(title, u("输出锁定"));
    QVERIFY2(qAbs(before.secsTo(offered) - 8 * 3600) <= 120, qPrintable(offered.toString(Qt::ISODate)));
    QVERIFY2(qAbs(before.secsTo(latest) - 7 * 24 * 3600) <= 120, qPrintable(latest.toString(Qt::ISODate)));

    const QVector<QStringList> rows = c.dir.rows(QStringLiteral("LockDB"));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].mid(0, 4), (QStringList{QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("oper"), u("演出彩排")}));
    QCOMPARE(locks::parseEnd(rows[0][4]).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             offered.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    QVERIFY(c.grid()->hasHeadingMark(5));
    QCOMPARE(trail.size(), 1);
    QVERIFY2(trail[0].startsWith(QStringLiteral("[A1] output 5 locked by oper until ")), qPrintable(trail[0]));

    menu.reset(c.form->headingMenu(5));
    QCOMPARE(menu->actions().at(0)->text(), u("修改锁定..."));
    QVERIFY(menu->actions().at(1)->isEnabled());
    menu->actions().at(1)->trigger(); // its owner releases it without a question
    QCOMPARE(messageLog(), QStringList());
    QVERIFY(c.dir.rows(QStringLiteral("LockDB")).isEmpty());
    QVERIFY(!c.grid()->hasHeadingMark(5));

    // Another operator's lock: neither taken over nor released by an operator.
    lockedElsewhere(c, 6, QStringLiteral("bob"), QString());
    menu.reset(c.form->headingMenu(6));
    QVERIFY(!menu->actions().at(0)->isEnabled());
    QVERIFY(!menu->actions().at(1)->isEnabled());
    QVERIFY(!c.form->lockOutput(6, QString(), QDateTime::currentDateTimeUtc().addSecs(3600)));
    QCOMPARE(messageLog(), QStringList{lockBox("输出 6 已被 bob 锁定")});
    QCOMPARE(c.dir.rows(QStringLiteral("LockDB"))[0][2], QStringLiteral("bob"));
}

// The take's preview names what it will skip and what is the operator's own; "执行" skips
// another's lock and asks once for one's own.
void TestLocks::takeSkipsALockedOutput()
{
    Console c;
    openAs(c, QStringLiteral("oper"), 1);
    lockedElsewhere(c, 3, QStringLiteral("bob"), u("直播"));
    QVERIFY(c.form->lockOutput(5, QString(), QDateTime::currentDateTimeUtc().addSecs(3600)));
    c.form->TakeAction->trigger();
    c.clickCell(3, 12);
    c.clickCell(4, 9);
    c.clickCell(5, 2);
    QCOMPARE(preview(c), (QStringList{u("输出 3: 无 → 12 (VA)  跳过: 输出 3 已被 bob 锁定: 直播"), u("输出 4: 无 → 9 (VA)"),
                                      u("输出 5: 无 → 2 (VA)  本人锁定: 输出 5")}));
    Messages::clearRecords();
    Messages::queueQuestionAnswer(true);
    c.form->TakeButtonClick();
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray("0409V0409A0502V0502A"));
    QCOMPARE(messageLog(), (QStringList{QStringLiteral("question|") + u("警告|输出 5 已由你锁定，是否仍要切换？"),
                                        lockBox("已跳过: 输出 3 已被 bob 锁定: 直播")}));
}

// An undo that would change another's locked output leaves it and says so.
void TestLocks::undoRefusedForALockedOutput()
{
    Console c;
    openAs(c, QStringLiteral("oper"), 1);
    c.clickCell(3, 7);
    QTRY_COMPARE(c.sim.route(Sim::Video, 3), 7);
    lockedElsewhere(c, 3, QStringLiteral("bob"), u("直播"));
    c.sim.clearLog();
    Messages::clearRecords();
    c.form->UndoActionClick();
    c.settle();
    QCOMPARE(c.sim.received(), QByteArray());
    QCOMPARE(messageLog(), QStringList{lockBox("已跳过: 输出 3 已被 bob 锁定: 直播")});
    QCOMPARE(c.sim.route(Sim::Video, 3), 7);
    QVERIFY(c.form->UndoAction->isEnabled()); // it stays to be undone once the lock is gone
}

// "All" with locked outputs: another's is left and named, the operator's own ones are asked
// for once, and the others go one by one.
void TestLocks::allWithALockedOutput()
{
    Console c;
    openAs(c, QStringLiteral("oper"), 1, {{Sim::Video, 3, 1}, {Sim::Video, 6, 2}});
    lockedElsewhere(c, 3, QStringLiteral("bob"), QString());
    for (int own : {5, 6})
        QVERIFY(c.form->lockOutput(own, QString(), QDateTime::currentDateTimeUtc().addSecs(3600)));
    Messages::clearRecords();
    Messages::queueQuestionAnswer(true);
    c.form->ComboBox1->setCurrentIndex(7);
    c.form->ComboBox2->setCurrentIndex(0);
    QTest::mouseClick(c.form->Button1, Qt::LeftButton);
    c.settle();
    QCOMPARE(messageLog(), (QStringList{QStringLiteral("question|") + u("警告|输出 5、6 已由你锁定，是否仍要切换？"),
                                        lockBox("输出 3 已被 bob 锁定")}));
    for (int o = 1; o <= 8; ++o)
        QCOMPARE(c.sim.route(Sim::Video, o), o == 3 ? 1 : 7);
    QVERIFY(!c.sim.received().contains("00"));
}

// The table's rows: an ended lock, or one whose end cannot be read, gives way to the next
// owner; a live one does not; a release takes only the owner's row; the owner's announcement
// keeps the end in its minute.
void TestLocks::storedRows()
{
    testsupport::TempProgramFolder dir;
    store::ensureConfigTable(dir.databaseFolder());
    locks::LockStore store(dir.databaseFolder());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const auto lock = [&](int output, const QString &owner, const QString &end) {
        locks::Lock l;
        l.output = output;
        l.owner = owner;
        l.endText = end;
        return l;
    };
    const QString later = locks::endText(now.addSecs(3600));
    QVERIFY(store.take(u("M"), lock(1, u("bob"), locks::endText(now.addSecs(-5))), now));
    QVERIFY(store.take(u("M"), lock(2, u("bob"), u("tomorrow")), now));
    QVERIFY(store.take(u("M"), lock(3, u("bob"), later), now));
    QCOMPARE(store.live(u("M"), now).keys(), QList<int>{3});
    QVERIFY(store.take(u("M"), lock(1, u("ann"), later), now));
    QVERIFY(store.take(u("M"), lock(2, u("ann"), later), now));
    locks::Lock holder;
    QVERIFY(!store.take(u("M"), lock(3, u("ann"), later), now, &holder));
    QCOMPARE(holder.owner, u("bob"));
    QVERIFY(store.take(u("M"), lock(3, u("bob"), later), now)); // renewed by its owner
    QCOMPARE(store.live(u("M"), now).value(1).owner, u("ann"));

    QVERIFY(!store.release(u("M"), lock(3, u("ann"), later)));
    QVERIFY(store.release(u("M"), lock(3, u("bob"), later)));
    QCOMPARE(store.live(u("M"), now).keys(), (QList<int>{1, 2}));

    const QDateTime end = locks::parseEnd(u("2030-01-01T18:30:59Z"));
    QVERIFY(store.take(u("M"), lock(4, u("ann"), locks::endText(end)), now));
    QVERIFY(!store.stamp(u("M"), 4, u("bob"), now));
    QVERIFY(store.stamp(u("M"), 4, u("ann"), now));
    QCOMPARE(store.live(u("M"), now).value(4).endText, u("2030-01-01T18:30:00Z"));
    QVERIFY(store.stamp(u("M"), 4, u("ann"), now));
    QCOMPARE(store.live(u("M"), now).value(4).endText, u("2030-01-01T18:30:01Z"));
}

// A preset recall or the reset on a matrix with locks names them first; No sends nothing.
void TestLocks::matrixWideActionsAsk_data()
{
    QTest::addColumn<bool>("recall");
    QTest::newRow("preset recall") << true;
    QTest::newRow("reset") << false;
}

void TestLocks::matrixWideActionsAsk()
{
    QFETCH(bool, recall);
    Console c;
    openAs(c, QStringLiteral("oper"), 1);
    lockedElsewhere(c, 3, QStringLiteral("bob"), u("直播"));
    QVERIFY(c.form->lockOutput(6, QString(), QDateTime::currentDateTimeUtc().addSecs(3600)));
    if (recall)
        c.selectPreset(10); // never refused: the matrix reports presets 1 to 8 only
    Messages::clearRecords();
    trail.clear();
    const auto act = [&] {
        if (recall) {
            QTest::mouseClick(c.form->Button5, Qt::LeftButton);
        } else {
            Messages::queueQuestionAnswer(true); // the reset's own question
            QTest::mouseClick(c.form->Button3, Qt::LeftButton);
        }
        c.settle();
    };
    const QString question = QStringLiteral("question|") + u("警告|输出 3 (bob)、输出 6 (oper) 已锁定，")
                           + (recall ? u("调用预置会改变全部输出，是否继续？") : u("复位会改变全部输出，是否继续？"));
    act(); // answered No
    QVERIFY(messageLog().contains(question));
    QCOMPARE(c.sim.received(), QByteArray());
    QVERIFY(trail.isEmpty());

    Messages::clearRecords();
    Messages::queueQuestionAnswer(true); // the locks' question (the reset's own one is answered by act)
    act();
    QCOMPARE(c.sim.received(), recall ? QByteArray("10P00#") : QByteArray("R"));
    QCOMPARE(trail, QStringList{recall ? QStringLiteral("[A1] preset 10 recalled over locked outputs 3, 6 by oper")
                                       : QStringLiteral("[A1] reset over locked outputs 3, 6 by oper")});
}

// An operator who never locks: no lock button action, no marks, no lock lines, no questions.
void TestLocks::neverLockedNothingChanges()
{
    Console c;
    openAs(c, QStringLiteral("oper"), 1);
    c.moveOver(4, 0);
    QCOMPARE(c.memoLines().last(), QStringLiteral("------- List--------"));
    QCOMPARE(c.form->ButtonLock->text(), u("锁定"));
    QVERIFY(!c.form->ButtonLock->isEnabled()); // "All" chosen: no one output to lock
    for (int o = 1; o <= 8; ++o)
        QVERIFY(!c.grid()->hasHeadingMark(o));
    QVERIFY(c.dir.rows(QStringLiteral("LockDB")).isEmpty());
    QVERIFY(trail.isEmpty());
}

// What a console makes of a locked output's changes: nothing agreed before the matrix was
// read; the owner's route (the end moved first, then the layers one command at a time) is no
// override; a change without the end moved is one, reported once.
void TestLocks::ownersRouteOrAnotherController()
{
    locks::OverrideWatch watch;
    locks::Lock lock;
    lock.output = 3;
    lock.owner = QStringLiteral("oper");
    lock.endText = QStringLiteral("2030-01-01T18:30:00Z");
    QMap<int, locks::Lock> held{{3, lock}};
    locks::Routing shown{5, 5, 0};
    const auto routing = [&](int) { return shown; };
    qint64 at = 1000000;

    QCOMPARE(watch.look(held, routing, at, false), QList<int>());
    shown = {6, 6, 0}; // before the first read-back: what it shows is not agreed yet
    QCOMPARE(watch.look(held, routing, at, true), QList<int>());

    held[3].endText = QStringLiteral("2030-01-01T18:30:01Z"); // the owner's announcement
    QCOMPARE(watch.look(held, routing, at += 100, true), QList<int>());
    shown = {7, 6, 0}; // the video command read back
    QCOMPARE(watch.look(held, routing, at += 100, true), QList<int>());
    shown = {7, 7, 0}; // then the audio command
    QCOMPARE(watch.look(held, routing, at += 100, true), QList<int>());
    QVERIFY(!watch.overridden(3));

    at += locks::OverrideWatch::OwnerRouteMs;
    shown = {9, 7, 0}; // the front panel
    QCOMPARE(watch.look(held, routing, at, true), QList<int>{3});
    QCOMPARE(watch.look(held, routing, at += 100, true), QList<int>());
    QVERIFY(watch.overridden(3));
    held[3].endText = QStringLiteral("2030-01-01T18:30:02Z"); // routed through by its owner again
    QCOMPARE(watch.look(held, routing, at += 100, true), QList<int>());
    QVERIFY(!watch.overridden(3));
    QCOMPARE(watch.look({}, routing, at, true), QList<int>()); // released: forgotten
    QVERIFY(!watch.overridden(3));
}

QTEST_MAIN(TestLocks)
#include "tst_locks.moc"
