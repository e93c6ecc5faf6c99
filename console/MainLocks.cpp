// TForm1: output locks (输出锁定), taken at one console and seen and honoured at every console
// on the same tables.
#include "console/Main.h"

#include "console/LockDialog.h"
#include "ui/Handler.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <memory>

using locks::lcLock;

namespace {

QDateTime now()
{
    // UTC keeps lock ends comparable across consoles in different zones; only lockLines converts
    // to local time for display.
    return QDateTime::currentDateTimeUtc();
}

// Runs a step each time the language changes under a widget.
class OnLanguageChange : public QObject
{
public:
    // With the widget as parent, the filter object is destroyed together with the widget it
    // watches.
    OnLanguageChange(QWidget *widget, std::function<void()> step) : QObject(widget), m_step(std::move(step))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ui::runHandler(m_step);
        // Returning false lets the event go on to the widget.
        return false;
    }

private:
    std::function<void()> m_step;
};

// The longest a timer waits before the ends are looked at again.
constexpr qint64 LongestWaitMs = 3600 * 1000;

QString joinedNumbers(const QList<int> &outputs)
{
    // For {3, 7} the result is "3、7", joined with the ideographic comma.
    QStringList numbers;
    for (int o : outputs)
        numbers << QString::number(o);
    return numbers.join(QStringLiteral("、"));
}

} // namespace

// ---------------------------------------------------------------- what a lock allows

const locks::Lock *TForm1::outputLock(int output) const
{
    // m_locks is keyed by output number, and an ended lock counts as no lock. The returned pointer
    // points into m_locks and is valid only until m_locks is next changed.
    const auto lock = m_locks.constFind(output);
    if (lock == m_locks.constEnd() || !lock->liveAt(now()))
        return nullptr;
    return &*lock;
}

bool TForm1::ownsLock(int output) const
{
    const locks::Lock *lock = outputLock(output);
    // An empty user name never owns a lock, even one whose owner field is empty.
    return lock && !UserName.isEmpty() && lock->owner == UserName;
}

bool TForm1::lockOverridden(int output) const
{
    // An override counts only while the lock is still live.
    return outputLock(output) && m_overrides.overridden(output);
}

QString TForm1::outputRefusal(int output) const
{
    // Asked by the take's preview too: the owner's own lock is no refusal, the question
    // comes when the route is sent (ownLockConsent).
    const locks::Lock *lock = outputLock(output);
    if (!lock || ownsLock(output))
        return QString();
    return lockRefusal(*lock);
}

QString TForm1::lockRefusal(const locks::Lock &lock) const
{
    if (lock.reason.isEmpty())
        return tr("输出 %1 已被 %2 锁定").arg(QString::number(lock.output), lock.owner);
    return tr("输出 %1 已被 %2 锁定: %3").arg(QString::number(lock.output), lock.owner, lock.reason);
}

QString TForm1::ownedNote(const QList<int> &outputs) const
{
    return outputs.isEmpty() ? QString() : tr("  本人锁定: 输出 %1").arg(joinedNumbers(outputs));
}

bool TForm1::ownLockConsent(int output)
{
    // Outputs with no lock, or with another user's lock, need no consent here; another user's lock
    // is refused through outputRefusal.
    if (!ownsLock(output))
        return true;
    return askOwnLocks({output});
}

bool TForm1::askOwnLocks(const QList<int> &outputs)
{
    // m_lockAnswers keeps one answer per output, so a single question covers every output not
    // asked yet. With {2, 5} and 2 already answered yes, only 5 is asked, and the result is true
    // only if 5 gets yes.
    QList<int> unasked;
    for (int o : outputs) {
        if (!m_lockAnswers.contains(o))
            unasked << o;
    }
    if (!unasked.isEmpty()) {
        const bool yes = Messages::question(tr("输出 %1 已由你锁定，是否仍要切换？").arg(joinedNumbers(unasked)),
                                            Messages::caption(Messages::WarningCaption), this);
        for (int o : unasked)
            m_lockAnswers.insert(o, yes);
        // The lock rows are stamped only for the outputs just agreed to; earlier answers were
        // stamped when they were given.
        if (yes)
            routeThroughOwnLocks(unasked);
    }
    // An empty list gives true; after the question every output has a stored answer.
    return std::all_of(outputs.begin(), outputs.end(), [this](int o) { return m_lockAnswers.value(o); });
}

void TForm1::routeThroughOwnLocks(const QList<int> &outputs)
{
    for (int o : outputs) {
        // The trail is written even offline; only the stamp is skipped.
        qCInfo(lcLock).noquote() << QStringLiteral("[%1] output %2 routed through the own lock by %3").arg(CurrentMatrixName).arg(o).arg(UserName);
        if (isOffline())
            continue; // no read-back anywhere to tell it from another controller's change
        // Told before the route goes out, so that every console reading the change back
        // finds the lock's row changed first.
        try {
            locks::LockStore(DatabaseFolder).stamp(CurrentMatrixName, o, UserName, now());
        } catch (const store::TableError &e) {
            qCWarning(lcLock).noquote() << QStringLiteral("[%1] output %2: other consoles will see the route as an override: %3")
                                               .arg(CurrentMatrixName).arg(o).arg(e.message());
        }
    }
}

QString TForm1::lockedOutputNames() const
{
    QStringList names;
    // m_locks may still hold an ended lock until locksEnded or reviewLocks prunes it; outputLock
    // filters such entries out.
    for (const locks::Lock &lock : m_locks) {
        if (outputLock(lock.output))
            names << tr("输出 %1 (%2)").arg(QString::number(lock.output), lock.owner);
    }
    return names.join(QStringLiteral("、"));
}

bool TForm1::confirmLockedMatrix(const QString &question, const QString &trailAction)
{
    const QString names = lockedOutputNames();
    // No question is asked when no live lock exists or the matrix is offline.
    if (names.isEmpty() || isOffline())
        return true;
    // The question text carries a %1 that receives the list of locked outputs and owners.
    if (!Messages::question(question.arg(names), Messages::caption(Messages::WarningCaption), this))
        return false;
    QStringList outputs;
    for (const locks::Lock &lock : m_locks) {
        if (outputLock(lock.output))
            outputs << QString::number(lock.output);
    }
    qCInfo(lcLock).noquote() << QStringLiteral("[%1] %2 over locked outputs %3 by %4")
                                    .arg(CurrentMatrixName, trailAction, outputs.join(QStringLiteral(", ")), UserName);
    return true;
}

// ---------------------------------------------------------------- taking and releasing

bool TForm1::lockOutput(int output, const QString &reason, const QDateTime &end)
{
    // The request is refused with no matrix, with an output outside 1 to OutNum, or with no user
    // logged in.
    if (!matrixLoaded() || output < 1 || output > CurrentMatrix.OutNum || UserName.isEmpty())
        return false;
    const QDateTime at = now();
    locks::Lock lock;
    lock.output = output;
    lock.owner = UserName;
    lock.reason = reason;
    // The end passes through boundedEnd with the current time before it is stored as text.
    lock.endText = locks::endText(locks::boundedEnd(end, at));
    locks::Lock holder;
    // When another holder has the output, take returns false and fills holder, whose lock the
    // refusal below names.
    const bool taken = locks::LockStore(DatabaseFolder).take(CurrentMatrixName, lock, at, &holder);
    if (taken) {
        qCInfo(lcLock).noquote() << QStringLiteral("[%1] output %2 locked by %3 until %4: %5")
                                        .arg(CurrentMatrixName).arg(output).arg(UserName, lock.endText, reason);
    }
    // The review runs whether or not the lock was taken, so a holder found by take shows at once.
    reviewLocks(); // shown here at once, as every other console shows it within a second
    if (!taken) {
        Messages::info(lockRefusal(holder), this);
        return false;
    }
    return true;
}

void TForm1::LockOutputClick(int output)
{
    if (!matrixLoaded() || output < 1 || output > CurrentMatrix.OutNum || UserName.isEmpty())
        return;
    if (!outputRefusal(output).isEmpty()) {
        Messages::info(outputRefusal(output), this);
        return;
    }
    const QDateTime at = now();
    // Past the refusal check, a live lock can only be this user's own, so the dialog offers its
    // reason and end for change; otherwise it offers no reason and an end DefaultHours from now.
    const locks::Lock *mine = outputLock(output);
    LockDialog dialog(this);
    QString heading = CurrentMatrixName + QStringLiteral("  ") + tr("输出 %1").arg(output);
    // "NULL" is what a channel without a description reads as, so no description is appended for
    // it.
    if (const QString desc = outputDescription(output); desc != QLatin1String("NULL"))
        heading += QStringLiteral(" <") + desc + QLatin1Char('>');
    dialog.offer(heading, mine ? mine->reason : QString(),
                 mine ? mine->end() : at.addSecs(locks::DefaultHours * 3600), at);
    if (dialog.exec() != QDialog::Accepted)
        return;
    lockOutput(output, dialog.reason(), dialog.end());
}

void TForm1::ReleaseOutputClick(int output)
{
    const locks::Lock *held = outputLock(output);
    if (!held)
        return;
    // The lock is copied because the modal question runs the event loop, where locksEnded or
    // reviewLocks may change m_locks.
    const locks::Lock lock = *held;
    const bool own = ownsLock(output);
    if (!own) {
        // Only role 0 may release another user's lock, and then only after confirming.
        if (UserRole != 0) {
            Messages::info(lockRefusal(lock), this);
            return;
        }
        if (!Messages::question(tr("输出 %1 由 %2 锁定，是否解除？").arg(QString::number(output), lock.owner),
                                Messages::caption(Messages::WarningCaption), this))
            return;
    }
    // A failed release only goes unlogged; the review below shows the lock still held.
    const bool released = locks::LockStore(DatabaseFolder).release(CurrentMatrixName, lock);
    if (released) {
        if (own)
            qCInfo(lcLock).noquote() << QStringLiteral("[%1] output %2 released by %3").arg(CurrentMatrixName).arg(output).arg(UserName);
        else
            qCInfo(lcLock).noquote() << QStringLiteral("[%1] output %2: the lock of %3 released by administrator %4")
                                            .arg(CurrentMatrixName).arg(output).arg(lock.owner, UserName);
    }
    reviewLocks();
}

void TForm1::ButtonLockClick()
{
    // The text's position in the list is the output number; "All" at index 0 and text matching no
    // entry give no lock action.
    const int output = ComboBox2->findText(ComboBox2->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (output < 1)
        return;
    if (outputLock(output))
        ReleaseOutputClick(output);
    else
        LockOutputClick(output);
}

QMenu *TForm1::headingMenu(int output)
{
    auto *menu = new QMenu(this);
    const locks::Lock *lock = outputLock(output);
    const bool own = ownsLock(output);
    QAction *take = menu->addAction(own ? tr("修改锁定...") : tr("锁定输出 %1...").arg(output));
    // Taking needs a logged-in user and an output that is free or already this user's own.
    take->setEnabled(!UserName.isEmpty() && (!lock || own));
    QAction *release = menu->addAction(tr("解除锁定"));
    // Releasing needs a live lock that is the user's own, or a user of role 0.
    release->setEnabled(lock && (own || UserRole == 0));
    // Each lambda captures the output by value, so the menu's actions act on the heading that
    // opened it.
    connect(take, &QAction::triggered, this, ui::guarded([this, output] { LockOutputClick(output); }));
    connect(release, &QAction::triggered, this, ui::guarded([this, output] { ReleaseOutputClick(output); }));
    return menu;
}

// ---------------------------------------------------------------- controls

void TForm1::buildLockControls()
{
    ButtonLock = new QPushButton(ToolBar2);
    ToolBar2->addWidget(ButtonLock);
    connect(ButtonLock, &QPushButton::clicked, this, ui::handler(this, &TForm1::ButtonLockClick));
    connect(ComboBox2, &QComboBox::currentTextChanged, this, ui::handler(this, &TForm1::updateLockButton));
    new OnLanguageChange(ButtonLock, [this] {
        updateLockButton();
        showLocks();
    });
    updateLockButton();

    QHeaderView *headings = StringGrid1->horizontalHeader();
    headings->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position comes in the coordinates of the headings' viewport.
    connect(headings, &QWidget::customContextMenuRequested, this, [this, headings](const QPoint &pos) {
        ui::runHandler([&] {
            const int column = headings->logicalIndexAt(pos);
            if (column < 0 || !matrixLoaded())
                return;
            // Logical heading index n is taken as output n + 1; the unique_ptr deletes the menu
            // once exec returns.
            const std::unique_ptr<QMenu> menu(headingMenu(column + 1));
            menu->exec(headings->viewport()->mapToGlobal(pos));
        });
    });

    m_lockTimer = new QTimer(this);
    // Single-shot: armLockTimer restarts it each time the locks are shown.
    m_lockTimer->setSingleShot(true);
    connect(m_lockTimer, &QTimer::timeout, this, ui::handler(this, &TForm1::locksEnded));
}

void TForm1::updateLockButton()
{
    // ButtonLock is null until buildLockControls runs, and forgetLocks may call this before then.
    if (!ButtonLock)
        return;
    const int output = ComboBox2->findText(ComboBox2->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    const locks::Lock *lock = output >= 1 ? outputLock(output) : nullptr;
    ButtonLock->setText(lock ? tr("解锁") : tr("锁定"));
    // mid(1) drops the dashed separator that opens lockLines.
    ButtonLock->setToolTip(lock ? lockLines(output).mid(1).join(QLatin1Char('\n')) : QString());
    // With output 4 locked by someone else, a role 1 user sees the button disabled and a role 0
    // user can press it to release the lock.
    ButtonLock->setEnabled(output >= 1 && !UserName.isEmpty() && (!lock || ownsLock(output) || UserRole == 0));
}

QStringList TForm1::lockLines(int output) const
{
    const locks::Lock *lock = output >= 1 ? outputLock(output) : nullptr;
    if (!lock)
        return {};
    QStringList lines{QStringLiteral("-------------------"), tr("锁定人:%1").arg(lock->owner)};
    if (!lock->reason.isEmpty())
        lines << tr("原因:%1").arg(lock->reason);
    // The end is shown in local time as month-day hour:minute.
    lines << tr("截止:%1").arg(lock->end().toLocalTime().toString(QStringLiteral("MM-dd HH:mm")));
    if (lockOverridden(output))
        lines << tr("已被外部改动!");
    return lines;
}

// ---------------------------------------------------------------- seeing the locks

void TForm1::forgetLocks()
{
    m_locks.clear();
    m_overrides.clear();
    // m_matrixRead stays false until locksReadBack and is handed to the override check, which
    // knows from it whether the matrix's state has been read back.
    m_matrixRead = false;
    m_memoOutput = 0;
    if (m_lockTimer)
        m_lockTimer->stop();
    updateLockButton();
}

void TForm1::locksReadBack()
{
    m_matrixRead = true;
    // Looked at once no exchange runs: an owner's announcement is read anew from the table.
    if (!m_locks.isEmpty())
        TablesChanged({QStringLiteral("LockDB")});
}

void TForm1::LocksChanged()
{
    reviewLocks();
}

void TForm1::reviewLocks()
{
    if (!matrixLoaded())
        return;
    const QDateTime at = now();
    try {
        // On success the whole map is replaced; on a table error the previous map stays.
        m_locks = locks::LockStore(DatabaseFolder).live(CurrentMatrixName, at);
    } catch (const store::TableError &e) {
        // The locks last read stay honoured until the tables answer again.
        qCWarning(lcLock).noquote() << QStringLiteral("[%1] the locks cannot be read: %2").arg(CurrentMatrixName, e.message());
        showLocks();
        return;
    }
    // A row of another program for an output this matrix does not have holds nothing here.
    while (!m_locks.isEmpty() && m_locks.lastKey() > CurrentMatrix.OutNum)
        m_locks.erase(std::prev(m_locks.end()));
    // Each output the override check returns is logged with the inputs its video, audio and
    // composite layers now carry.
    const QList<int> changed = m_overrides.look(
        m_locks, [this](int o) { return undo::layerInputs(CrosspointTable, o, CurrentMatrix.InNum); },
        at.toMSecsSinceEpoch(), m_matrixRead);
    for (int o : changed) {
        const locks::Routing carried = undo::layerInputs(CrosspointTable, o, CurrentMatrix.InNum);
        qCInfo(lcLock).noquote() << QStringLiteral("[%1] output %2, locked by %3, changed by another controller: video %4, audio %5, composite %6")
                                        .arg(CurrentMatrixName)
                                        .arg(o)
                                        .arg(m_locks.value(o).owner)
                                        .arg(carried[0])
                                        .arg(carried[1])
                                        .arg(carried[2]);
    }
    showLocks();
}

void TForm1::locksEnded()
{
    const QDateTime at = now();
    // Ended locks are erased in place; erase returns the next iterator.
    for (auto it = m_locks.begin(); it != m_locks.end();) {
        if (it->liveAt(at))
            ++it;
        else
            it = m_locks.erase(it);
    }
    showLocks();
}

void TForm1::showLocks()
{
    QHash<int, StringGrid::HeadingMark> marks;
    // std::as_const keeps the loop from detaching the shared map.
    for (const locks::Lock &lock : std::as_const(m_locks)) {
        if (outputLock(lock.output))
            marks.insert(lock.output, {lockLines(lock.output).mid(1).join(QLatin1Char('\n')), lockOverridden(lock.output)});
    }
    StringGrid1->setHeadingMarks(marks);
    // The information memo is redrawn only while it shows an output.
    if (m_memoOutput >= 1)
        showInformationLines();
    updateLockButton();
    if (!m_take.isEmpty())
        refreshTake();
    armLockTimer();
}

void TForm1::armLockTimer()
{
    if (!m_lockTimer)
        return;
    m_lockTimer->stop();
    const QDateTime at = now();
    // wait ends as the shortest time left on any live lock: locks ending in 90 s and 10 min give
    // 90000 ms.
    qint64 wait = -1;
    for (const locks::Lock &lock : std::as_const(m_locks)) {
        if (lock.liveAt(at)) {
            const qint64 left = at.msecsTo(lock.end());
            wait = wait < 0 ? left : qMin(wait, left);
        }
    }
    if (wait >= 0)
        m_lockTimer->start(int(qMin(wait + 20, LongestWaitMs)));
}
