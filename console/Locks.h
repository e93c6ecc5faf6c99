#pragma once

#include "store/Table.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QMap>
#include <QString>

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

} // namespace locks
