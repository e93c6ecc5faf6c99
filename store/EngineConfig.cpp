/*
 * Reads engine.conf into an EngineConfig and describes where the tables are for errors and the
 * administrator. readEngineConfig looks for the file in the program folder and passes its bytes to
 * parseEngineConfig, which checks each "name = value" line and throws EngineConfigError through
 * refuse, naming the file and line. Connection strings go through libpq's PQconninfoParse, held in
 * ConninfoOptions; checkConnectionString, server() and description() all read them this way.
 * parseEngineConfig leaves folder empty; only readEngineConfig fills it.
 */
#include "store/Engine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

#include <libpq-fe.h>

#include <memory>

namespace store {

namespace {

QString fileName() { return QStringLiteral("engine.conf"); }

[[noreturn]] void refuse(const QString &where, const QString &reason)
{
    throw EngineConfigError(QStringLiteral("Engine configuration %1: %2").arg(where, reason));
}

QString lineOf(const QString &file, int line) { return QStringLiteral("\"%1\", line %2").arg(file).arg(line); }

// Owns the option array PQconninfoParse returns and frees it when destroyed, so each early refuse
// or return releases it.
struct ConninfoOptions
{
    PQconninfoOption *options = nullptr;
    ~ConninfoOptions() { PQconninfoFree(options); }
    QString value(const char *keyword) const
    {
        // Walks the array up to the entry with a null keyword; an unset keyword, or no array at
        // all, gives an empty string.
        for (PQconninfoOption *o = options; o && o->keyword; ++o)
            if (qstrcmp(o->keyword, keyword) == 0 && o->val)
                return QString::fromUtf8(o->val);
        return QString();
    }
};

// The options a connection string sets (libpq's parser: keywords or a URI); nullptr options
// and the parser's complaint when it cannot read it.
std::unique_ptr<ConninfoOptions> parseConninfo(const QString &connection, QString *error)
{
    auto parsed = std::make_unique<ConninfoOptions>();
    char *message = nullptr;
    parsed->options = PQconninfoParse(connection.toUtf8().constData(), &message);
    // On failure libpq may give no message, which it does when out of memory.
    if (!parsed->options) {
        *error = message ? QString::fromUtf8(message).trimmed() : QStringLiteral("out of memory");
        PQfreemem(message);
    }
    // Always returns an object, so callers test options instead of the pointer.
    return parsed;
}

} // namespace

void checkConnectionString(const QString &connection, const QString &where)
{
    QString error;
    const auto parsed = parseConninfo(connection, &error);
    if (!parsed->options)
        refuse(where, QStringLiteral("the connection string cannot be read: %1").arg(error));
    // Only a non-empty password value is refused.
    if (!parsed->value("password").isEmpty())
        refuse(where, QStringLiteral("the connection string holds a password; a password goes in ~/.pgpass of the "
                                     "user who starts the console (or the server uses peer or certificate "
                                     "authentication), never in this file"));
}

EngineConfig parseEngineConfig(const QByteArray &text, const QString &file)
{
    EngineConfig config;
    config.file = file;
    QString engine;
    int engineLine = 0;
    QMap<QString, int> seen;
    // Splitting on '\n' leaves a '\r' from CRLF files, which trimmed() then removes; number counts
    // lines from 1, blank and comment lines included.
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // Covers both a line with no '=' (-1) and one starting with it (0): "= x" is refused.
        if (eq <= 0)
            refuse(lineOf(file, number), QStringLiteral("\"%1\" is not of the form name = value").arg(line));
        // Lower-cased, so "Engine" and "engine" are the same setting for the duplicate check
        // below.
        const QString name = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        static const QStringList names{QStringLiteral("engine"), QStringLiteral("connection"), QStringLiteral("service"),
                                       QStringLiteral("schema")};
        if (!names.contains(name))
            refuse(lineOf(file, number), QStringLiteral("\"%1\" is not a setting (engine, connection, service, schema)")
                                             .arg(line.left(eq).trimmed()));
        if (seen.contains(name))
            refuse(lineOf(file, number), QStringLiteral("%1 is set again (first on line %2)").arg(name).arg(seen.value(name)));
        seen.insert(name, number);
        if (value.isEmpty())
            refuse(lineOf(file, number), QStringLiteral("%1 has no value").arg(name));
        if (name == QLatin1String("engine")) {
            // Compared lower-case, so "SQLite" and "PostgreSQL" are accepted; engineLine is kept
            // to name the line in the check after the loop.
            engine = value.toLower();
            engineLine = number;
            if (engine != QLatin1String("sqlite") && engine != QLatin1String("postgresql"))
                refuse(lineOf(file, number), QStringLiteral("the engine \"%1\" is not known (sqlite or postgresql)").arg(value));
        } else if (name == QLatin1String("connection")) {
            // Refused wherever it stands: a password must not be kept in this file at all.
            checkConnectionString(value, lineOf(file, number));
            config.connection = value;
        } else if (name == QLatin1String("service")) {
            // A service name with whitespace, '=' or a single quote is refused.
            if (value.contains(QRegularExpression(QStringLiteral("[\\s=']"))))
                refuse(lineOf(file, number), QStringLiteral("\"%1\" is not a service name").arg(value));
            config.service = value;
        } else {
            // An identifier that needs no quoting anywhere it is used.
            if (!QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]{0,39}$")).match(value).hasMatch())
                refuse(lineOf(file, number), QStringLiteral("the schema \"%1\" is not a plain lower-case name").arg(value));
            config.schema = value;
        }
    }
    // For sqlite or no engine line, connection and service lines were still checked but are
    // ignored.
    if (engine != QLatin1String("postgresql"))
        return config; // SQLite, as without the file
    config.kind = EngineConfig::Kind::PostgreSQL;
    // Exactly one of the two is needed: both empty or both set is refused, blamed on the engine
    // line.
    if (config.connection.isEmpty() == config.service.isEmpty())
        refuse(lineOf(file, engineLine), config.connection.isEmpty() ? QStringLiteral("postgresql needs a connection or a service line")
                                                                     : QStringLiteral("give a connection or a service, not both"));
    return config;
}

EngineConfig readEngineConfig(const QString &programFolder)
{
    const QString path = QDir(programFolder).filePath(fileName());
    EngineConfig config;
    QFile f(path);
    // A missing file, and a link to none (the installed program's link before the
    // administrator writes the file), name no engine.
    if (!QFileInfo::exists(path)) {
        config.folder = QDir(programFolder).filePath(QStringLiteral("KorvathDB"));
        return config;
    }
    if (!f.open(QIODevice::ReadOnly))
        refuse(QStringLiteral("\"%1\"").arg(path), QStringLiteral("cannot be read: %1").arg(f.errorString()));
    // parseEngineConfig returns a fresh config, so the folder is set afterwards.
    config = parseEngineConfig(f.readAll(), path);
    config.folder = QDir(programFolder).filePath(QStringLiteral("KorvathDB"));
    return config;
}

// Tries in turn the service setting, the string's service keyword, host, hostaddr and the PGHOST
// environment variable; "host=db1,db2 port=5433" gives "db1,db2 port 5433".
QString EngineConfig::server() const
{
    if (!service.isEmpty())
        return QStringLiteral("service %1").arg(service);
    QString error;
    const auto parsed = parseConninfo(connection, &error);
    // An unreadable string is shown as it stands.
    if (!parsed->options)
        return connection;
    if (!parsed->value("service").isEmpty())
        return QStringLiteral("service %1").arg(parsed->value("service"));
    QString hosts = parsed->value("host");
    if (hosts.isEmpty())
        hosts = parsed->value("hostaddr");
    if (hosts.isEmpty())
        hosts = qEnvironmentVariable("PGHOST");
    if (hosts.isEmpty())
        return QStringLiteral("the local server");
    const QString port = parsed->value("port");
    return port.isEmpty() ? hosts : hosts + QStringLiteral(" port ") + port;
}

QString EngineConfig::description() const
{
    if (kind == Kind::SQLite)
        return QStringLiteral("SQLite files in %1").arg(folder);
    // With a service the database is not known here, so it is left out.
    QString database;
    if (service.isEmpty()) {
        QString error;
        const auto parsed = parseConninfo(connection, &error);
        if (parsed->options)
            database = parsed->value("dbname");
    }
    // For example "PostgreSQL server db1,db2, database sarvelon, schema sarvelon".
    return QStringLiteral("PostgreSQL server %1%2, schema %3")
        .arg(server(), database.isEmpty() ? QString() : QStringLiteral(", database ") + database, schema);
}

} // namespace store
