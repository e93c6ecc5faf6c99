#pragma once

// Test support: a throwaway PostgreSQL 15 cluster for one test program, started at its first
// use and stopped when the program ends (a watchdog stops it and removes its folder should
// the program die). It listens on a Unix socket in its own temporary folder only, with
// trust authentication; under root (as CI runs) it runs as the user postgres, in folders
// that user owns. A cluster that cannot be started is an error the tests report: they fail,
// they are never skipped.
//
//   testsupport::PgCluster &pg = testsupport::PgCluster::instance();
//   QVERIFY2(pg.ok(), qPrintable(pg.error()));
//   pg.connection()            // "host=/tmp/... port=5432 dbname=postgres user=postgres"
//   pg.exec("CREATE ROLE reader LOGIN");
//   pg.stop(); ... pg.start(); // the server away and back, same socket

#include <QString>
#include <QStringList>

namespace testsupport {

class PgCluster
{
public:
    static PgCluster &instance();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    QString socketFolder() const { return m_folder + QStringLiteral("/socket"); }
    // A libpq connection string for the given database user (trust: no password).
    QString connection(const QString &user = QStringLiteral("postgres")) const;

    // Runs SQL as the superuser; an empty text when it worked, else the server's complaint.
    QString exec(const QString &sql) const;
    // The rows of a query as texts ("" for NULL), as the superuser.
    QVector<QStringList> query(const QString &sql) const;

    bool stop();  // fast shutdown: connections are ended
    bool start();
    bool running() const { return m_running; }

    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

private:
    PgCluster();
    bool run(const QString &program, const QStringList &arguments, QString *output = nullptr) const;

    QString m_folder; // data/, socket/, log
    QString m_error;
    bool m_running = false;
    bool m_asPostgres = false;
};

} // namespace testsupport
