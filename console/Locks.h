#pragma once

#include "store/Table.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QString>

#include <array>
#include <functional>

// Output locks (输出锁定): who holds an output of a matrix, why and until when, as the rows of
// LockDB keep it for every console on the same tables.
namespace locks {

// "sarvelon.lock": locks taken and released, routes through a lock, locks overridden.
Q_DECLARE_LOGGING_CATEGORY(lcLock)

constexpr int DefaultHours = 8;
constexpr int MaxDays = 7;

struct Lock
{
    int output = 0;
    QString owner;
    QString reason;
    QString endText; // as stored, in UTC: "yyyy-MM-ddTHH:mm:ssZ"

    QDateTime end() const; // invalid when the text has another form
    // Holds until its end; a row whose end cannot be read holds nothing.
    bool liveAt(const QDateTime &now) const;
    bool operator==(const Lock &o) const
    {
        return output == o.output && owner == o.owner && reason == o.reason && endText == o.endText;
    }
};

QString endText(const QDateTime &time);
QDateTime parseEnd(const QString &text);
// An end a lock may be given: at least a minute and at most MaxDays after now.
QDateTime boundedEnd(const QDateTime &wanted, const QDateTime &now);

// LockDB of a database folder. Each operation opens the table and closes it again; errors
// of the table (TableError, TablesUnreachable) are thrown.
class LockStore
{
public:
    explicit LockStore(const QString &databaseFolder);

    // The locks of a matrix that hold at `now`, by output, read anew. An ended row is left
    // as it is and read as no lock: the next lock of that output takes its place. Deleting
    // it here could delete a lock another console has just put there instead.
    QMap<int, Lock> live(const QString &matrix, const QDateTime &now);

    // Takes the lock, or renews it for its owner, in one transaction. False, writing
    // nothing, when another owner's lock holds the output: `holder` gets that lock.
    bool take(const QString &matrix, const Lock &lock, const QDateTime &now, Lock *holder = nullptr);

    // Removes the lock when it is still the one given (the same owner and end); false when
    // it has gone or changed meanwhile.
    bool release(const QString &matrix, const Lock &lock);

    // Tells every console that the owner routes the output through the lock: the stored
    // end moves by one second within its minute, so the lock still ends in the minute the
    // operator chose, and a console that sees the output change next knows who changed it.
    // False when the owner holds no lock of it at `now`.
    bool stamp(const QString &matrix, int output, const QString &owner, const QDateTime &now);

private:
    bool gotoOutput(const QString &matrix, int output);
    Lock current();

    store::Table m_table;
};

// Per layer (video, audio, composite) the input an output takes; 0 for none.
using Routing = std::array<int, 3>;

// Tells a change of a locked output by another controller (the front panel, another program)
// from one by the lock's owner. A console remembers what it last agreed each locked output
// carries, with the lock's end as it was then; the owner announces a route by moving the end
// (LockStore::stamp) before sending it. A change of the routing without a change of the end
// came from elsewhere; changes for a while after the end moved are the owner's route, which
// may be several commands read back one by one.
class OverrideWatch
{
public:
    static constexpr qint64 OwnerRouteMs = 3000;

    // The live locks as read now and how the console shows each output. Only what the matrix
    // said counts (matrixRead): before that, nothing is agreed. Returns the outputs found
    // changed from elsewhere since the last look, each once per change.
    QList<int> look(const QMap<int, Lock> &locks, const std::function<Routing(int output)> &routing, qint64 nowMs,
                    bool matrixRead);
    // Changed from elsewhere since its lock was taken, renewed or routed through by its owner.
    bool overridden(int output) const { return m_seen.value(output).overridden; }
    void clear() { m_seen.clear(); }

private:
    struct Seen
    {
        QString endText;
        Routing routing{};
        bool overridden = false;
        qint64 ownerUntil = 0; // changes until then are the owner's route
    };
    QHash<int, Seen> m_seen;
};

} // namespace locks
