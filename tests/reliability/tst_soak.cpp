// The soak: one console (the program's nine windows, logged in) against two simulated matrices
// running as programs of their own, through a long stretch of an operator's work over the
// demo catalogue: routed clicks, "更新状态" (some after another controller moved every route),
// loads of each demo tab, changes in the matrix editor, bursts of "update" from another
// controller, and the debug assistants opened and closed. A row with the tables on a
// PostgreSQL server stops and starts the server halfway, and the console rides through it.
// After a warm-up of the first tenth nothing may grow: resident memory, open file
// descriptors, threads, and the time a tenth takes. make test runs a short plan (seconds)
// that checks the descriptors, the threads and that nothing grows without bound; make
// reliability the long one with every figure.

#include "app/Startup.h"
#include "console/Main.h"
#include "tests/console/ConsoleFixture.h"
#include "tests/reliability/Figures.h"
#include "tests/reliability/ProcessCounts.h"
#include "tests/reliability/SoakDevices.h"
#include "tests/support/PgCluster.h"
#include "store/Table.h"
#include "store/TableScope.h"
#include "ui/Application.h"

#include "catalogue/Marixedit.h"
#include "access/Login.h"
#include "tools/Comtest.h"
#include "tools/Nettest.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <cstring>
#include <memory>

using consoletest::Console;
using reliability::Controller;
using reliability::SimProcess;

namespace {

const QString SerialMatrix = QString::fromUtf8("串口演示矩阵"); // 8 x 8, HDMIA, COM1
const QString OfflineMatrix = QString::fromUtf8("离线演示矩阵"); // 72 x 72, DVI
const QString NetworkMatrix = QString::fromUtf8("网口演示矩阵"); // 16 x 16, VCA
const QString Updated = QString::fromUtf8("更新状态成功!");

// How much work, and in what rhythm. A round visits the three demo tabs in turn (a load
// each), clicking on each and pressing "更新状态" on the two that reach a matrix; on the
// network matrix two presses in three follow another controller moving every route.
struct Plan
{
    int tenths;
    int roundsPerTenth;
    int clicksPerTab;
    int refreshesPerTab;
    int burstEvery;      // rounds: a burst of "update" on the network or the serial matrix
    int noticesPerBurst;
    int editorEvery;     // rounds: a session in the matrix editor
    int editorChanges;   // changes per session
    int assistantsEvery; // clicks: both debug assistants opened and closed
    int watchdogSeconds;
};

// About the counts: 105,000 clicks, 10,500 refreshes (3,500 after every route moved),
// 1,050 loads, 1,000 editor changes, 10,000 "update", the assistants every 1,000 clicks.
const Plan LongPlan{10, 35, 100, 15, 7, 200, 7, 20, 1000, 3 * 3600};
const Plan ShortPlan{4, 1, 20, 3, 2, 30, 2, 3, 100, 240};

// Where the tables live for a run: the SQLite files of the program folder, as shipped, or a
// schema on the test's own PostgreSQL server with the demo catalogue copied in (as
// sarvelon-db copy does), stopped and started again halfway through the run.
class TablePlace
{
public:
    virtual ~TablePlace() = default;
    virtual QString name() const = 0;
    virtual testsupport::Engine engine() const = 0;
    // Halfway through the run the tables go away and come back; false with why when they
    // could not. Files never go away.
    virtual bool goesAway() const = 0;
    virtual bool goAway(QString &why) = 0;
    virtual bool comeBack(QString &why) = 0;
};

class SqliteFiles : public TablePlace
{
public:
    QString name() const override { return QStringLiteral("sqlite"); }
    testsupport::Engine engine() const override { return testsupport::Engine::SQLite; }
    bool goesAway() const override { return false; }
    bool goAway(QString &) override { return true; }
    bool comeBack(QString &) override { return true; }
};

// The same data folder and socket before and after: the server restarted, as an
// administrator restarts it (a fast shutdown ends every connection).
class ServerTables : public TablePlace
{
public:
    QString name() const override { return QStringLiteral("postgres"); }
    testsupport::Engine engine() const override { return testsupport::Engine::PostgreSQL; }
    bool goesAway() const override { return true; }
    bool goAway(QString &why) override
    {
        if (testsupport::PgCluster::instance().stop())
            return true;
        why = QStringLiteral("the test's PostgreSQL server did not stop");
        return false;
    }
    bool comeBack(QString &why) override
    {
        if (testsupport::PgCluster::instance().start())
            return true;
        why = QStringLiteral("the test's PostgreSQL server did not start again");
        return false;
    }
};

std::unique_ptr<TablePlace> tablePlace(const QString &name)
{
    if (name == QLatin1String("sqlite"))
        return std::make_unique<SqliteFiles>();
    if (name == QLatin1String("postgres"))
        return std::make_unique<ServerTables>();
    return nullptr;
}

// The console's own trail, made as shipped and kept here, its last lines only, for a failure
// to show: a line per exchange would be most of the log.
QtMessageHandler qtHandler = nullptr;
constexpr int TrailKept = 40;
QStringList trailKept;
int trailNext = 0;
QElapsedTimer trailClock;
void keepTrail(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!context.category || std::strncmp(context.category, "sarvelon.", 9) != 0) {
        qtHandler(type, context, text);
        return;
    }
    const QString line = QString::number(trailClock.elapsed()) + QStringLiteral(" ms ") + text;
    if (trailKept.size() < TrailKept)
        trailKept << line;
    else
        trailKept[trailNext] = line;
    trailNext = (trailNext + 1) % TrailKept;
}

// The kept lines, oldest first.
QString lastTrail()
{
    QStringList lines;
    for (int k = 0; k < trailKept.size(); ++k)
        lines << trailKept[(trailNext + k) % trailKept.size()];
    return lines.join(QLatin1Char('\n'));
}

// What one tenth of the run left behind.
struct Tenth
{
    double wall = 0, cpu = 0, medianClick = 0;
    qint64 residentKb = 0, heapBytes = 0;
    int fds = 0, threads = 0;
};

double median(std::vector<double> &values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

} // namespace

// The console of the soak with its matrices, and the operator's work on it.
class Soak
{
public:
    Soak(const Plan &plan, TablePlace &place) : m_plan(plan), m_place(place), m_random(20261213), m_dir(place.engine()) {}

    ~Soak()
    {
        if (m_windows.Form1)
            m_windows.Form1->Link->closeLinks();
    }

    bool start(QString &why);
    void run();
    QString line() const;

    // Counts of the work done.
    int clicks = 0, refreshes = 0, movedRefreshes = 0, loads = 0, editorChanges = 0, notices = 0,
        assistantRuns = 0, awayErrors = 0;
    std::vector<Tenth> tenths;
    Tenth before; // when the run started
    qint64 seconds = 0;

private:
    TForm1 *form() const { return m_windows.Form1; }
    Controller *controllerOf(const QString &matrix);
    void load(const QString &matrix);
    void workOn(const QString &matrix);
    void click(int output, int input);
    void refresh(bool moveFirst);
    void burst(const QString &matrix);
    void editorSession();
    void assistants();
    void halfway();
    void describeFirstInput(const QString &matrix, const QString &desc);
    Tenth measure(double wall, double cpu);
    QStringList shown();
    void expectQuiet(const char *after);
    QString differences(Controller *device, const char *what) const;

    Plan m_plan;
    TablePlace &m_place;
    QRandomGenerator m_random;
    testsupport::TempProgramFolder m_dir;
    SimProcess m_serialSim, m_networkSim;
    std::unique_ptr<Controller> m_serial, m_network;
    Windows m_windows;
    int m_nextAssistants = 0;
    bool m_wideMask = false;
    bool m_tablesAway = false;
    std::vector<double> m_clickTimes; // of the tenth under way
};

// What the console has shown since the records were last cleared. While the tables are
// away, the error of tables out of reach is counted apart: the console shows it once for
// each step that touches them (a change heard just before they went, read when they are away,
// is one such step), and never anything else.
QStringList Soak::shown()
{
    QStringList texts = Messages::texts();
    if (m_tablesAway) {
        const qsizetype before = texts.size();
        texts.removeIf([](const QString &t) { return t.contains(QLatin1String("cannot be reached")); });
        const int away = int(before - texts.size());
        if (away > 1)
            QTest::qFail(qPrintable(QStringLiteral("%1 errors of the tables away in one step").arg(away)), __FILE__, __LINE__);
        awayErrors += away;
        Messages::clearRecords(); // counted once; every caller is done with the records after it
    }
    return texts;
}

void Soak::expectQuiet(const char *after)
{
    const QStringList texts = shown();
    QVERIFY2(texts.isEmpty(), qPrintable(QStringLiteral("after %1: %2; the link's last words, at %3 ms:\n%4")
                                             .arg(QLatin1String(after), texts.join(QLatin1Char('|')),
                                                  QString::number(trailClock.elapsed()), lastTrail())));
}

// What a failed comparison of the grid with the matrix shows: the link's last word in the
// status bar, what was shown, the receive buffer, the trail's last lines, and the cells that
// differ.
QString Soak::differences(Controller *device, const char *what) const
{
    core::CrosspointTable held;
    QString text = QStringLiteral("%1 is not what the matrix holds after %2 clicks; panel 3 \"%3\", panel 5 \"%4\"")
                       .arg(QString::fromUtf8(what))
                       .arg(clicks)
                       .arg(form()->panelText(3), form()->panelText(5));
    text += QStringLiteral("; messages \"%1\"; receive buffer \"%2\"")
                .arg(Messages::texts().join(QLatin1Char('|')), QString::fromLatin1(form()->ReceiveBuffer().toPercentEncoding(" ,:#+%&")));
    text += QStringLiteral("; the link's last words, at %1 ms:\n").arg(trailClock.elapsed()) + lastTrail() + QLatin1Char('\n');
    if (!device->read(held))
        return text + QStringLiteral("the matrix did not answer");
    QStringList cells;
    for (int o = 1; o <= device->outputs(); ++o)
        for (int i = 1; i <= device->inputs(); ++i)
            if (held.get(o, i) != form()->CrosspointTable.get(o, i))
                cells << QStringLiteral("%1/%2 %3->%4").arg(o).arg(i).arg(form()->CrosspointTable.get(o, i)).arg(held.get(o, i));
    return text + QStringLiteral("%1 cells differ (output/input console->matrix): %2").arg(cells.size()).arg(cells.mid(0, 12).join(QLatin1String(", ")));
}

bool Soak::start(QString &why)
{
    if (!m_dir.isValid()) { // the server could not be started: the row fails
        why = m_dir.error();
        return false;
    }
    m_dir.writeDelivered();
    // A serial load listens to "I" for the whole time-out: short, for a run of many loads. In
    // the sanitizer build a busy machine can hold the simulator's answer past 250 ms, and the
    // console then says "矩阵连接失败!", as it should: twice that there.
    m_dir.setTimeout(reliability::sanitizerBuild() ? 500 : 250);
    QDir().mkpath(m_dir.appDirectory() + QStringLiteral("ports"));
    if (!m_serialSim.start({QStringLiteral("--inputs"), QStringLiteral("8"), QStringLiteral("--outputs"), QStringLiteral("8"),
                            QStringLiteral("--audio"), QStringLiteral("--route-diagonal"), QStringLiteral("--pty-link"),
                            m_dir.appDirectory() + QStringLiteral("ports/COM1")})) {
        why = m_serialSim.error();
        return false;
    }
    if (!m_networkSim.start({QStringLiteral("--inputs"), QStringLiteral("16"), QStringLiteral("--outputs"), QStringLiteral("16"),
                             QStringLiteral("--audio"), QStringLiteral("--vca"), QStringLiteral("--route-diagonal")},
                            true)) {
        why = m_networkSim.error();
        return false;
    }
    m_dir.execSql(QStringLiteral("MatrixDB.DB"), QStringLiteral("UPDATE \"MatrixDB\" SET \"Port\" = %1 WHERE \"Name\" = '%2'")
                                                     .arg(m_networkSim.tcpPort())
                                                     .arg(NetworkMatrix));
    m_serial = std::make_unique<Controller>(m_serialSim.tcpPort(), 8, 8, false, true);
    m_network = std::make_unique<Controller>(m_networkSim.tcpPort(), 16, 16, true, true);

    createWindows(m_windows, m_dir.appDirectory(), RemainingWindows::Now);
    TForm6 *login = m_windows.Form6;
    login->Edit1->setText(QStringLiteral("admin"));
    login->Edit2->setText(QStringLiteral("admin"));
    login->Button1Click(); // the main window shows and loads its first tab
    if (!form()->isVisible() || form()->CurrentMatrixName != SerialMatrix) {
        why = QStringLiteral("the login did not show the first matrix: ") + Messages::texts().join(QLatin1Char('|'));
        return false;
    }
    form()->activateWindow();
    Messages::clearRecords();
    m_clickTimes.reserve(size_t(m_plan.roundsPerTenth) * size_t(m_plan.clicksPerTab) * 3);
    return true;
}

Controller *Soak::controllerOf(const QString &matrix)
{
    return matrix == SerialMatrix ? m_serial.get() : matrix == NetworkMatrix ? m_network.get() : nullptr;
}

void Soak::load(const QString &matrix)
{
    QTabBar *tabs = form()->TabControl1;
    int index = -1;
    for (int i = 0; i < tabs->count(); ++i)
        index = tabs->tabText(i) == matrix ? i : index;
    QVERIFY(index >= 0);
    if (tabs->currentIndex() != index) { // the matrix of the current tab is loaded already
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
        ++loads;
    }
    QCOMPARE(form()->CurrentMatrixName, matrix);
    expectQuiet("a load");
    if (Controller *device = controllerOf(matrix))
        QVERIFY2(device->matches(form()->CrosspointTable), qPrintable(differences(device, "the loaded grid")));
}

void Soak::click(int output, int input)
{
    StringGrid *grid = form()->StringGrid1;
    const bool wasRouted = form()->CrosspointTable.get(output, input) != 0;
    QElapsedTimer clock;
    clock.start();
    grid->showCell(output, input);
    const QPoint at = grid->cellRect(output, input).center();
    QTest::mouseMove(grid->viewport(), at); // the channel information box follows the pointer
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    m_clickTimes.push_back(double(clock.nsecsElapsed()) / 1e9);
    ++clicks;
    expectQuiet("a click");
    QCOMPARE(form()->CrosspointTable.get(output, input) != 0, !wasRouted);
}

void Soak::refresh(bool moveFirst)
{
    Controller *device = controllerOf(form()->CurrentMatrixName);
    QVERIFY(device);
    // Between two presses nothing of the console runs: the moves' "update" reach a connection
    // the refresh replaces, and the refresh itself finds every route moved.
    if (moveFirst) {
        QVERIFY2(device->moveRoutes(), "the other controller could not move the routes");
        ++movedRefreshes;
    }
    form()->Button2->click();
    ++refreshes;
    QCOMPARE(shown(), QStringList{Updated});
    Messages::clearRecords();
    QVERIFY2(device->matches(form()->CrosspointTable), qPrintable(differences(device, "after 更新状态 the grid")));
}

// Another controller changes the loaded matrix many times in a row; the console reads the
// matrix back (at most one refresh per MinUpdateInterval) and shows what it holds.
void Soak::burst(const QString &matrix)
{
    Controller *device = controllerOf(matrix);
    QVERIFY(device);
    QVERIFY2(device->moveRoutes(m_plan.noticesPerBurst), "the other controller could not move the routes");
    notices += m_plan.noticesPerBurst;
    QTRY_VERIFY_WITH_TIMEOUT(device->matches(form()->CrosspointTable), 10000);
    QTest::qWait(link::DeviceLink::MinUpdateInterval + 100); // a refresh held back runs too
    QVERIFY2(device->matches(form()->CrosspointTable), qPrintable(differences(device, "after the update burst the grid")));
    expectQuiet("an update burst");
}

// Changes of the network matrix's mask (kept, not used) in the matrix editor: each rewrites
// the matrix's row and its channel rows. Leaving the editor rebuilds the tabs and loads the
// first one.
void Soak::editorSession()
{
    TForm3 *editor = m_windows.Form3;
    QString last;
    int changed = 0;
    Console::whenShown(editor, [&] {
        for (int k = 0; k < m_plan.editorChanges; ++k) {
            QListWidget *list = editor->ListBox1;
            const QList<QListWidgetItem *> rows = list->findItems(NetworkMatrix, Qt::MatchExactly);
            if (rows.size() != 1)
                return;
            list->setCurrentItem(rows.first()); // the fields show its row
            m_wideMask = !m_wideMask;
            last = m_wideMask ? QStringLiteral("255.255.0.0") : QStringLiteral("255.255.255.0");
            editor->Edit5->setText(last);
            QTest::mouseClick(editor->Button2, Qt::LeftButton);
            ++changed;
        }
        QTest::mouseClick(editor->Button4, Qt::LeftButton); // 退出
    });
    form()->N4Click();
    editorChanges += changed;
    ++loads; // the first tab, loaded on leaving
    QCOMPARE(changed, m_plan.editorChanges);
    expectQuiet("the matrix editor");
    const QVector<QStringList> rows = m_dir.rows(QStringLiteral("MatrixDB.DB"), QStringLiteral("Name = '") + NetworkMatrix + QLatin1Char('\''));
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.first().contains(last));
    QCOMPARE(form()->CurrentMatrixName, SerialMatrix);
}

void Soak::assistants()
{
    const bool serialWasOpen = form()->Link->serialOpen();
    for (QDialog *assistant : {static_cast<QDialog *>(m_windows.Form2), static_cast<QDialog *>(m_windows.Form5)}) {
        Console::whenShown(assistant, [assistant] { assistant->close(); });
        if (assistant == m_windows.Form2)
            form()->S1Click();
        else
            form()->N9Click();
    }
    ++assistantRuns;
    QCOMPARE(form()->Link->serialOpen(), serialWasOpen); // the serial assistant gave the port back
    expectQuiet("the debug assistants");
}

void Soak::workOn(const QString &matrix)
{
    load(matrix);
    if (QTest::currentTestFailed())
        return;
    Controller *device = controllerOf(matrix);
    const int outputs = form()->CurrentMatrix.OutNum, inputs = form()->CurrentMatrix.InNum;
    const int every = device ? m_plan.clicksPerTab / m_plan.refreshesPerTab : 0;
    for (int k = 1; k <= m_plan.clicksPerTab && !QTest::currentTestFailed(); ++k) {
        click(int(m_random.bounded(outputs)) + 1, int(m_random.bounded(inputs)) + 1);
        if (every && k % every == 0 && k / every <= m_plan.refreshesPerTab)
            refresh(matrix == NetworkMatrix && (k / every) % 3 != 0);
        if (clicks >= m_nextAssistants && !QTest::currentTestFailed()) {
            assistants();
            m_nextAssistants += m_plan.assistantsEvery;
        }
    }
}

// Another position describes the first input of a matrix; the channel table is changed
// through a handle of its own, as another console's would.
void Soak::describeFirstInput(const QString &matrix, const QString &desc)
{
    store::Table channels;
    channels.setDatabaseName(m_dir.databaseFolder());
    channels.setTableName(QStringLiteral("ChannelDescDB.DB"));
    channels.setFilter(QStringLiteral("MatrixName = '") + matrix + QLatin1Char('\''));
    channels.setFiltered(true);
    store::TableScope scope(channels);
    for (channels.first(); !channels.eof(); channels.next()) {
        if (channels.fieldByName(QStringLiteral("ChannelType")).asString() == QLatin1String("In")
            && channels.fieldByName(QStringLiteral("ChannelNo")).asInteger() == 1) {
            channels.edit();
            channels.fieldByName(QStringLiteral("Desc")).setAsString(desc);
            channels.post();
            return;
        }
    }
    QFAIL("the matrix has no row for its first input");
}

// Halfway, the tables go away and come back (the server stopped and started again). Meanwhile
// the loaded matrix is routed and read back as ever, while a load, which reads the catalogue,
// gives the one error of tables out of reach and loads nothing. Once they are back the console
// reads them anew by itself (and so does the load it could not do), hears another position's
// change again, and the matrix editor stores its changes.
void Soak::halfway()
{
    QString why;
    QVERIFY2(m_place.goAway(why), qPrintable(why));
    m_tablesAway = m_place.goesAway();
    QCOMPARE(form()->CurrentMatrixName, SerialMatrix);
    for (int k = 0; k < 10 && !QTest::currentTestFailed(); ++k)
        click(int(m_random.bounded(8)) + 1, int(m_random.bounded(8)) + 1);
    if (!QTest::currentTestFailed())
        refresh(false);
    if (QTest::currentTestFailed())
        return;
    if (m_tablesAway) {
        QTabBar *tabs = form()->TabControl1;
        int network = -1;
        for (int i = 0; i < tabs->count(); ++i)
            network = tabs->tabText(i) == NetworkMatrix ? i : network;
        QVERIFY2(network >= 0, "the tabs went with the tables");
        const int before = awayErrors;
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(network).center());
        expectQuiet("a load while the tables are away");
        QCOMPARE(awayErrors, before + 1);
        QVERIFY(form()->CurrentMatrixName.isEmpty());
        m_tablesAway = false;
    }
    QVERIFY2(m_place.comeBack(why), qPrintable(why));
    if (m_place.goesAway()) {
        // The watch listens again within seconds and names every table: the console loads
        // the tab it shows.
        QTRY_COMPARE_WITH_TIMEOUT(form()->CurrentMatrixName, NetworkMatrix, 15000);
        ++loads;
        expectQuiet("the tables coming back");
        QVERIFY2(m_network->matches(form()->CrosspointTable), qPrintable(differences(m_network.get(), "the grid loaded when the tables came back")));
    } else {
        load(NetworkMatrix);
    }
    if (QTest::currentTestFailed())
        return;
    for (const QString &desc : {QStringLiteral("回来的摄像机"), QStringLiteral("摄像机1")}) {
        describeFirstInput(NetworkMatrix, desc);
        QTRY_COMPARE_WITH_TIMEOUT(form()->ListBox2->item(0)->text(), desc, 10000);
    }
    expectQuiet("another position's change");
    editorSession();
    if (!QTest::currentTestFailed())
        load(SerialMatrix); // the next tenth starts as the others, on the first matrix
}

Tenth Soak::measure(double wall, double cpu)
{
    Tenth t;
    t.wall = wall;
    t.cpu = cpu;
    t.medianClick = median(m_clickTimes);
    t.residentKb = reliability::residentKb();
    t.heapBytes = reliability::heapInUseBytes();
    t.fds = reliability::openFds();
    t.threads = reliability::threads();
    return t;
}

void Soak::run()
{
    QElapsedTimer whole;
    whole.start();
    load(SerialMatrix);
    before = measure(0, 0);
    int round = 0;
    for (int tenth = 0; tenth < m_plan.tenths && !QTest::currentTestFailed(); ++tenth) {
        m_clickTimes.clear();
        QElapsedTimer clock;
        clock.start();
        const double cpu0 = reliability::cpuSeconds();
        if (tenth == m_plan.tenths / 2)
            halfway(); // in the tenth's time, as any other work
        for (int r = 0; r < m_plan.roundsPerTenth && !QTest::currentTestFailed(); ++r, ++round) {
            for (const QString &matrix : {SerialMatrix, OfflineMatrix, NetworkMatrix}) {
                workOn(matrix);
                if (QTest::currentTestFailed())
                    return;
                if (round % m_plan.burstEvery == 0 && matrix == (round / m_plan.burstEvery % 2 ? SerialMatrix : NetworkMatrix))
                    burst(matrix);
            }
            if (round % m_plan.editorEvery == m_plan.editorEvery - 1 && !QTest::currentTestFailed())
                editorSession();
            Messages::clearRecords();
        }
        // Every tenth ends as it began, on the first matrix (its port open, no connection).
        load(SerialMatrix);
        if (QTest::currentTestFailed())
            return;
        tenths.push_back(measure(double(clock.nsecsElapsed()) / 1e9, reliability::cpuSeconds() - cpu0));
        const Tenth &t = tenths.back();
        std::printf("soak tenth %d: %.2f s, %.2f s of CPU, median click %.2f ms, resident %lld KiB, heap %lld KiB, "
                    "%d fds, %d threads, %d clicks so far\n",
                    tenth + 1, t.wall, t.cpu, t.medianClick * 1e3, t.residentKb, t.heapBytes / 1024, t.fds, t.threads, clicks);
        std::fflush(stdout);
    }
    seconds = whole.elapsed() / 1000;
}

QString Soak::line() const
{
    if (tenths.size() < 2)
        return QStringLiteral("soak: %1: stopped after %2 clicks").arg(m_place.name()).arg(clicks);
    const Tenth &first = tenths.front(), &last = tenths.back();
    double slowestWall = 0, slowestCpu = 0, slowestClick = 0;
    for (const Tenth &t : tenths) {
        slowestWall = std::max(slowestWall, t.wall / first.wall);
        slowestCpu = std::max(slowestCpu, t.cpu / first.cpu);
        slowestClick = std::max(slowestClick, t.medianClick / first.medianClick);
    }
    return QStringLiteral("soak: %1 tables, %2 clicks, %3 refreshes (%4 after every route moved), %5 loads, "
                          "%6 editor changes, %7 \"update\" from another controller, the assistants %8 times%19, %9 s; "
                          "after the first tenth: resident memory %10 KiB, heap %11 KiB, fds %12 -> %13, threads %14 -> %15; "
                          "slowest tenth against the first %16 (wall), %17 (cpu), median click %18")
        .arg(m_place.name())
        .arg(clicks)
        .arg(refreshes)
        .arg(movedRefreshes)
        .arg(loads)
        .arg(editorChanges)
        .arg(notices)
        .arg(assistantRuns)
        .arg(seconds)
        .arg(QStringLiteral("%1%2").arg(last.residentKb >= first.residentKb ? "+" : "").arg(last.residentKb - first.residentKb))
        .arg(QStringLiteral("%1%2").arg(last.heapBytes >= first.heapBytes ? "+" : "").arg((last.heapBytes - first.heapBytes) / 1024))
        .arg(first.fds)
        .arg(last.fds)
        .arg(first.threads)
        .arg(last.threads)
        .arg(slowestWall, 0, 'f', 2)
        .arg(slowestCpu, 0, 'f', 2)
        .arg(slowestClick, 0, 'f', 2)
        .arg(m_place.goesAway() ? QStringLiteral(", the server restarted once halfway (%1 errors of the tables away shown)").arg(awayErrors) : QString());
}

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Messages::setTestMode(true);
        trailClock.start();
        qtHandler = qInstallMessageHandler(keepTrail); // over the test library's own
    }
    void soak_data();
    void soak();
};

void TestSoak::soak_data()
{
    QTest::addColumn<QString>("tables");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

void TestSoak::soak()
{
    QFETCH(QString, tables);
    const bool full = reliability::fullRun();
    const Plan &plan = full ? LongPlan : ShortPlan;
    reliability::armWatchdog(plan.watchdogSeconds); // a hang ends the run; a long run takes its time
    std::unique_ptr<TablePlace> place = tablePlace(tables);
    QVERIFY(place);
    Soak soak(plan, *place);
    QString why;
    QVERIFY2(soak.start(why), qPrintable(why));
    soak.run();
    std::printf("%s\n", qPrintable(soak.line()));
    std::fflush(stdout);
    if (QTest::currentTestFailed())
        return;

    // From the end of the first tenth (the warm-up) to the end.
    const Tenth &first = soak.tenths.front(), &last = soak.tenths.back();
    const qint64 residentGrowth = last.residentKb - first.residentKb;
    const qint64 heapGrowth = (last.heapBytes - first.heapBytes) / 1024;
    reliability::report("soak_resident_growth_kb", qMax<qint64>(0, residentGrowth));
    reliability::report("soak_heap_growth_kb", qMax<qint64>(0, heapGrowth));
    QCOMPARE(last.fds, first.fds);
    QCOMPARE(last.threads, first.threads);
    if (!full) {
        // A few seconds say nothing of time; nothing may grow without bound.
        QVERIFY2(residentGrowth < reliability::rssGrowthLimitKb(), qPrintable(soak.line()));
        return;
    }
    // The sanitizer keeps freed memory resident in its quarantine: there the heap it counts
    // stands for what is kept.
    const qint64 growth = reliability::sanitizerBuild() ? heapGrowth : residentGrowth;
    QVERIFY2(growth <= 1024, qPrintable(soak.line()));
    for (size_t t = 1; t < soak.tenths.size(); ++t)
        QVERIFY2(soak.tenths[t].wall <= 1.2 * first.wall || soak.tenths[t].cpu <= 1.2 * first.cpu,
                 qPrintable(QStringLiteral("tenth %1 took %2 s (%3 s of CPU) against %4 s (%5 s): ")
                                .arg(t + 1)
                                .arg(soak.tenths[t].wall)
                                .arg(soak.tenths[t].cpu)
                                .arg(first.wall)
                                .arg(first.cpu)
                            + soak.line()));
}

int main(int argc, char **argv)
{
    // The remembered login goes to a folder of the run's own, never the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // The long plan runs far past the test library's five minutes per function; the soak's
    // own watchdog ends a hang.
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(LongPlan.watchdogSeconds + 60) * 1000));
    SarvelonApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSoak tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_soak.moc"
