#include "store/sqlite/SqliteEngine.h"

#include "store/sqlite/SqliteSql.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <sys/stat.h>

#include <map>

namespace store::detail {

namespace {

// How often the files are looked at: well within the second another console may take to see
// a change, and nothing to measure while the tables rest (a look is one stat and one read of
// a counter SQLite keeps in memory per file).
constexpr int PollMilliseconds = 250;

// Watches each table file through a read-only connection of its own: SQLite's data_version
// changes with every commit of any other connection to the file, this process's included.
// The files are only ever opened through SQLite: closing a file this process opened itself
// would drop the locks SQLite holds on it for the handles.
class SqliteWatch : public ChangeSource
{
public:
    SqliteWatch(const QString &folder, ChangesSeen seen) : m_folder(folder), m_seen(std::move(seen))
    {
        look(false);
        m_timer.setInterval(PollMilliseconds);
        m_timer.setTimerType(Qt::CoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(true); });
        m_timer.start();
    }
    ~SqliteWatch() override
    {
        for (auto &[name, file] : m_files)
            sqlite3_close(file.db);
    }

private:
    struct File
    {
        sqlite3 *db = nullptr;
        ino_t inode = 0;
        qint64 version = -1;
    };

    static qint64 dataVersion(sqlite3 *db)
    {
        sqlite3_stmt *st = nullptr;
        qint64 v = -1;
        if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            v = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return v; // -1 when the file is busy this moment: looked at again next time
    }

    // True when the table's file changed since the last look.
    bool changed(const TableSchema &schema, File &file)
    {
        const QString path = QDir(m_folder).filePath(schema.fileName);
        struct stat st {};
        const bool present = ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
        if (!present) {
            const bool was = file.db != nullptr;
            sqlite3_close(file.db);
            file = File();
            return was;
        }
        if (!file.db || file.inode != st.st_ino) {
            // New, or replaced by another file (the delivered tables are put in place so).
            const bool was = file.db != nullptr;
            sqlite3_close(file.db);
            file = File();
            if (sqlite3_open_v2(fileUri(path).constData(), &file.db, SQLITE_OPEN_URI | SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr)
                != SQLITE_OK) {
                sqlite3_close(file.db);
                file.db = nullptr;
                return was;
            }
            file.inode = st.st_ino;
            file.version = dataVersion(file.db);
            return true;
        }
        const qint64 v = dataVersion(file.db);
        if (v < 0 || v == file.version)
            return false;
        file.version = v;
        return true;
    }

    void look(bool report)
    {
        QStringList tables;
        for (const TableSchema &s : allSchemas()) {
            const bool known = m_files.count(s.table) > 0;
            if (changed(s, m_files[s.table]) && known)
                tables << s.table;
        }
        if (report && !tables.isEmpty())
            m_seen(tables);
    }

    QString m_folder;
    ChangesSeen m_seen;
    std::map<QString, File> m_files;
    QTimer m_timer;
};

} // namespace

std::unique_ptr<ChangeSource> SqliteEngine::watch(ChangesSeen seen)
{
    return std::make_unique<SqliteWatch>(resolvedFolder(), std::move(seen));
}

} // namespace store::detail
