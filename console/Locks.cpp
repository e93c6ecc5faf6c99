/*
 * Keeps output locks as rows of LockDB and tells outside changes of locked outputs. Ends are
 * stored as fixed-form UTC text; parseEnd accepts only that form, and liveAt treats any other as
 * no lock. Each LockStore write clears the filter, opens the table for the call and works inside a
 * one-table transaction that is committed only after the row is posted; refusals return before any
 * field is written. OverrideWatch compares, per live lock, its end text and routing with those it
 * remembered at the last look.
 */
#include "console/Locks.h"

#include "store/TableScope.h"
#include "store/Transaction.h"

#include <QTimeZone>

namespace locks {

Q_LOGGING_CATEGORY(lcLock, "sarvelon.lock", QtInfoMsg)

namespace {

const QString Table = QStringLiteral("LockDB");
// The shortest lock boundedEnd allows.
constexpr qint64 MinimumSeconds = 60;

} // namespace

QDateTime Lock::end() const
{
    return parseEnd(endText);
}

bool Lock::liveAt(const QDateTime &now) const
{
    const QDateTime until = end();
    return until.isValid() && until > now;
}

QString endText(const QDateTime &time)
{
    // Local 08:30:15 at UTC+8 becomes "…T00:30:15Z"; milliseconds are dropped by the format.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

QDateTime parseEnd(const QString &text)
{
    // Length and the T and Z positions are checked first, so a text in any other form, such as one
    // without Z, is invalid rather than read in another zone.
    if (text.size() != 20 || text.at(10) != QLatin1Char('T') || text.at(19) != QLatin1Char('Z'))
        return {};
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("HH:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, QTimeZone::utc());
}

QDateTime boundedEnd(const QDateTime &wanted, const QDateTime &now)
{
    const QDateTime earliest = now.addSecs(MinimumSeconds);
    const QDateTime latest = now.addDays(MaxDays);
    // An invalid wanted end means none was offered and takes DefaultHours after now; a wanted end
    // 30 s after now is raised to earliest, 60 s after now.
    QDateTime end = wanted.isValid() ? wanted.toUTC() : now.addSecs(DefaultHours * 3600);
    if (end < earliest)
        end = earliest;
    if (end > latest)
        end = latest;
    // Dropping the milliseconds makes the value equal what endText stores and parseEnd reads back.
    return end.addMSecs(-end.time().msec()); // kept to the second
}

LockStore::LockStore(const QString &databaseFolder)
{
    m_table.setDatabaseName(databaseFolder);
    m_table.setTableName(Table);
}

Lock LockStore::current()
{
    Lock lock;
    // Reads the row the handle is on; a field that cannot be read raises TableError, which live
    // and take catch.
    lock.output = m_table.fieldByName(QStringLiteral("OutputNo")).asInteger();
    lock.owner = m_table.fieldByName(QStringLiteral("Owner")).asString();
    lock.reason = m_table.fieldByName(QStringLiteral("Reason")).asString();
    lock.endText = m_table.fieldByName(QStringLiteral("EndTime")).asString();
    return lock;
}

// True when a row for this matrix and output exists; the handle then sits on it for current, edit
// or deleteRow.
bool LockStore::gotoOutput(const QString &matrix, int output)
{
    m_table.setKey();
    m_table.setKeyValue(QStringLiteral("MatrixName"), matrix);
    m_table.setKeyValue(QStringLiteral("OutputNo"), output);
    return m_table.gotoKey();
}

QMap<int, Lock> LockStore::live(const QString &matrix, const QDateTime &now)
{
    m_table.setFilter(QStringLiteral("MatrixName = '") + matrix + QStringLiteral("'"));
    m_table.setFiltered(true);
    const store::TableScope scope(m_table);
    QMap<int, Lock> locks;
    for (m_table.first(); !m_table.eof(); m_table.next()) {
        Lock lock;
        try {
            lock = current();
        } catch (const store::TableError &) {
            continue; // a row another program wrote that names no output: it holds nothing
        }
        // Output 0 or less, an ended lock and an unreadable end are all skipped; for a repeated
        // output, insert keeps the later row.
        if (lock.output >= 1 && lock.liveAt(now))
            locks.insert(lock.output, lock);
    }
    return locks;
}

bool LockStore::take(const QString &matrix, const Lock &lock, const QDateTime &now, Lock *holder)
{
    // live leaves a filter on the shared handle; clearing it lets gotoOutput reach any matrix's
    // row.
    m_table.setFiltered(false);
    const store::TableScope scope(m_table);
    store::Transaction change({&m_table});
    if (gotoOutput(matrix, lock.output)) {
        Lock there;
        try {
            there = current();
        } catch (const store::TableError &) {
            there = Lock(); // unreadable: holds nothing, and is written over
        }
        // The same owner may renew even a live lock, getting the new reason and end; an ended lock
        // of another owner is written over.
        if (there.liveAt(now) && there.owner != lock.owner) {
            if (holder)
                *holder = there;
            return false;
        }
        m_table.edit();
    } else {
        // Key fields are set only for a new row; an edited row keeps its key.
        m_table.append();
        m_table.fieldByName(QStringLiteral("MatrixName")).setAsString(matrix);
        m_table.fieldByName(QStringLiteral("OutputNo")).setAsInteger(lock.output);
    }
    m_table.fieldByName(QStringLiteral("Owner")).setAsString(lock.owner);
    m_table.fieldByName(QStringLiteral("Reason")).setAsString(lock.reason);
    m_table.fieldByName(QStringLiteral("EndTime")).setAsString(lock.endText);
    m_table.post();
    change.commit();
    return true;
}

bool LockStore::release(const QString &matrix, const Lock &lock)
{
    m_table.setFiltered(false);
    const store::TableScope scope(m_table);
    store::Transaction change({&m_table});
    if (!gotoOutput(matrix, lock.output))
        return false;
    // Another owner's lock in its place since (the one seen had ended) stays.
    if (m_table.fieldByName(QStringLiteral("Owner")).asString() != lock.owner)
        return false;
    m_table.deleteRow();
    change.commit();
    return true;
}

bool LockStore::stamp(const QString &matrix, int output, const QString &owner, const QDateTime &now)
{
    m_table.setFiltered(false);
    const store::TableScope scope(m_table);
    store::Transaction change({&m_table});
    if (!gotoOutput(matrix, output))
        return false;
    const Lock there = current();
    if (there.owner != owner || !there.liveAt(now))
        return false;
    // Sixty different ends within the minute: two routes between one look of another
    // console and the next still read as a change. Never back past now, which would end it.
    const QDateTime end = there.end();
    // The end moves within its minute: 18:00:30 becomes 18:00:31, and 18:00:59 wraps to 18:00:00.
    // With now 18:00:00 that would be no later than now plus a second, so the check below picks
    // 18:00:58 instead.
    QDateTime next = end.time().second() < 59 ? end.addSecs(1) : end.addSecs(-59);
    if (next <= now.addSecs(1))
        next = end.addSecs(-1) > now.addSecs(1) ? end.addSecs(-1) : end.addSecs(1);
    m_table.edit();
    m_table.fieldByName(QStringLiteral("EndTime")).setAsString(endText(next));
    m_table.post();
    change.commit();
    return true;
}

QList<int> OverrideWatch::look(const QMap<int, Lock> &locks, const std::function<Routing(int)> &routing, qint64 nowMs,
                               bool matrixRead)
{
    // Outputs whose lock is no longer live are forgotten, so a lock taken again later starts
    // afresh.
    for (auto it = m_seen.begin(); it != m_seen.end();) {
        if (locks.contains(it.key()))
            ++it;
        else
            it = m_seen.erase(it);
    }
    QList<int> changed;
    for (const Lock &lock : locks) {
        const Routing now = routing(lock.output);
        auto seen = m_seen.find(lock.output);
        // A first sight is remembered only once the matrix has been read, with no owner window;
        // until then nothing is recorded, and the next look tries again.
        if (seen == m_seen.end()) {
            if (matrixRead)
                m_seen.insert(lock.output, Seen{lock.endText, now, false, 0});
            continue;
        }
        if (seen->endText != lock.endText) {
            // Taken anew, or its owner routes through it: what it carries, and what it comes
            // to carry while the owner's route goes out, is the owner's.
            *seen = Seen{lock.endText, now, false, nowMs + OwnerRouteMs};
            continue;
        }
        // The same routing as agreed: nothing to report.
        if (seen->routing == now)
            continue;
        seen->routing = now;
        // For OwnerRouteMs after the end moved, a change is taken as the owner's: with the end
        // moved at 10000 ms, a change at 12500 is accepted silently, while one at 13500 is
        // reported.
        if (seen->ownerUntil > nowMs)
            continue;
        // Reported once: the routing is already updated, so the same routing at the next look
        // matches, and overridden stays set until the end text changes.
        seen->overridden = true;
        changed << lock.output;
    }
    return changed;
}

} // namespace locks
