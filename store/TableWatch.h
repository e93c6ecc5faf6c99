#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

namespace store {

namespace detail {
class ChangeSource;
class Engine;
}

// Tells which tables of a database folder were changed by another handle, window, program or
// console on the same tables, within a second of the change's commit: on SQLite by looking
// at the table files four times a second (a stat and a counter per file; nothing measurable
// while they rest), on a server by the NOTIFY each change sends in its own transaction
// (LISTEN on a connection of its own, never waiting on this thread). This console's own
// changes are told too.
//
// tablesChanged arrives queued, at the next moment the event loop runs: inside a wait that
// processes events too, so the receiver decides whether it may act now. Changes close
// together come as one signal with every table named once. The names are the tables' names
// as the windows give them: "MatrixDB.DB", "ChannelDescDB.DB", "ScreenDescDB", "Config.DB",
// "RoleDB.db", "LockDB". After the server was away, every table is named once it is back.
class TableWatch : public QObject
{
    Q_OBJECT

public:
    // Watches nothing when the folder's engine configuration cannot be used (the start-up
    // step reports that); a server away is listened to again every second until it answers.
    explicit TableWatch(const QString &databaseFolder, QObject *parent = nullptr);
    ~TableWatch() override;

    bool watching() const { return m_source != nullptr; }

signals:
    void tablesChanged(const QStringList &tables);

private:
    void seen(const QStringList &tables);

    std::shared_ptr<detail::Engine> m_engine;
    std::unique_ptr<detail::ChangeSource> m_source;
    QStringList m_pending;
};

} // namespace store
