// The Debian package of this build, as a machine would receive it: built with CPack, unpacked
// with dpkg-deb into scratch trees, its maintainer scripts run against those trees (never
// against this machine's /etc, /var or /opt; as root, also with a member of the tables' group
// planting links and renaming folders around them), and the installed console started through
// /usr/bin in a mount namespace of its own where the scratch tree stands at /opt, /var/opt,
// /etc/opt and /usr/bin.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "store/Table.h"

#include <QMap>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run runTool(const QString &program, const QStringList &args, int timeoutMs = 120000,
            const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Run r;
    if (!process.waitForStarted(10000))
        return r;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
    }
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

QString linkText(const QString &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QString::fromLocal8Bit(buffer, int(n)) : QString();
}

// Owner, group and mode bits (setgid included) of a path, as "root:sarvelon 2770".
QString ownership(const QString &path)
{
    struct stat st{};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    const passwd *pw = ::getpwuid(st.st_uid);
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid);
    const group *gr = ::getgrgid(st.st_gid);
    const QString grp = gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid);
    return QStringLiteral("%1:%2 %3").arg(user, grp).arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

QString userName()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(::geteuid());
}

QString groupName()
{
    const group *gr = ::getgrgid(::getegid());
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(::getegid());
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every entry under folder and the folder itself, as lstat shows them: owner, group, mode,
// and a file's bytes or a link's text. Whatever a script did there shows as a difference.
QStringList snapshot(const QString &folder)
{
    QStringList entries{QStringLiteral(". ") + ownership(folder)};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QString entry = QDir(folder).relativeFilePath(path) + QLatin1Char(' ') + ownership(path);
        const QFileInfo info(path);
        if (info.isSymLink())
            entry += QStringLiteral(" -> ") + linkText(path);
        else if (info.isFile())
            entry += QLatin1Char(' ') + QString::fromLatin1(contents(path).toHex());
        entries << entry;
    }
    entries.sort();
    return entries;
}

void writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions mode)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    f.close();
    f.setPermissions(mode);
}

// The delivered tables and the program's own (configuration and locks), which the postinst
// makes too so that they belong to the group like the others.
const QStringList installedTables{QStringLiteral("ChannelDescDB.DB"), QStringLiteral("Config.DB"), QStringLiteral("LockDB.DB"),
                                  QStringLiteral("MatrixDB.DB"), QStringLiteral("RoleDB.db"), QStringLiteral("ScreenDescDB.DB")};

// A tables folder's catalogue: each matrix with its connection mode, and how many channel
// and preset rows each matrix name has.
QStringList catalogue(const QString &folder)
{
    QStringList lines;
    store::Table t;
    t.setDatabaseName(folder);
    t.setTableName(QStringLiteral("MatrixDB.DB"));
    t.open();
    for (t.first(); !t.eof(); t.next())
        lines << QStringLiteral("matrix %1 %2").arg(t.fieldByName(QStringLiteral("Name")).asString(),
                                                    t.fieldByName(QStringLiteral("ComType")).asString());
    t.close();
    for (const auto &[table, field] : {std::pair{"ChannelDescDB.DB", "MatrixName"}, std::pair{"ScreenDescDB", "Name"}}) {
        QMap<QString, int> rows;
        t.setTableName(QLatin1String(table));
        t.open();
        for (t.first(); !t.eof(); t.next())
            ++rows[t.fieldByName(QLatin1String(field)).asString()];
        t.close();
        for (auto it = rows.cbegin(); it != rows.cend(); ++it)
            lines << QStringLiteral("%1 %2 %3").arg(QLatin1String(table), it.key()).arg(it.value());
    }
    return lines;
}

// What an installed copy is given: the offline demo matrix alone, with its 72 + 72 channel
// rows and 32 preset rows.
const QStringList offlineCatalogue{QStringLiteral("matrix 离线演示矩阵 离线模式"), QStringLiteral("ChannelDescDB.DB 离线演示矩阵 144"),
                                   QStringLiteral("ScreenDescDB 离线演示矩阵 32")};

} // namespace

class PackageTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void controlFields();
    void programFolderAndLinks();
    void desktopEntryIconsAndMetadata();
    void maintainerScriptsWriteTablesOnlyWhereAbsent();
    void membersCannotTurnRootsWorkOutsideTheTables_data();
    void membersCannotTurnRootsWorkOutsideTheTables();
    void installedCatalogueIsTheOfflineMatrixAlone();
    void installedConsoleStartsFromUsrBin();
    void cmakeInstallUnderAPrefix();
    void lintianReportsNoErrors();
    void appstreamValidates();

private:
    // The package unpacked into a fresh scratch root; with configure, its postinst run there.
    QString unpack(const QString &name, bool configure);
    Run maintainerScript(const QString &root, const QString &script, const QString &argument,
                         const QString &owner = userName(), const QString &group = groupName());

    QTemporaryDir m_work;
    QString m_deb;
    QString m_control; // the package's control files
    QString m_root;    // an unpacked tree, not configured
};

void PackageTest::initTestCase()
{
    QVERIFY(m_work.isValid());
    for (const char *tool : {"dpkg-deb", "dpkg-shlibdeps"})
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP("dpkg-dev is not installed");
    const QString out = m_work.filePath(QStringLiteral("package"));
    const Run cpack = runTool(QStringLiteral(SARVELON_CPACK),
                              {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                               QStringLiteral(SARVELON_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out},
                              600000);
    QVERIFY2(cpack.code == 0, qPrintable(cpack.out + cpack.err));
    const QStringList debs = QDir(out).entryList({QStringLiteral("*.deb")}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = QDir(out).filePath(debs.first());
    QVERIFY2(debs.first().startsWith(QStringLiteral("sarvelon_" SARVELON_VERSION "_")), qPrintable(debs.first()));

    m_control = m_work.filePath(QStringLiteral("control"));
    const Run control = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), m_deb, m_control});
    QVERIFY2(control.code == 0, qPrintable(control.err));
    m_root = unpack(QStringLiteral("tree"), false);
}

QString PackageTest::unpack(const QString &name, bool configure)
{
    const QString root = m_work.filePath(name);
    const Run x = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_deb, root});
    if (x.code != 0) {
        qWarning("dpkg-deb -x: %s", qPrintable(x.err));
        return QString();
    }
    if (configure) {
        const Run r = maintainerScript(root, QStringLiteral("postinst"), QStringLiteral("configure"));
        if (r.code != 0) {
            qWarning("postinst: %s", qPrintable(r.out + r.err));
            return QString();
        }
    }
    return root;
}

Run PackageTest::maintainerScript(const QString &root, const QString &script, const QString &argument,
                                  const QString &owner, const QString &group)
{
    // The scratch root stands in for /, the owner and group (by default the running user's)
    // for root and sarvelon.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SARVELON_ROOT"), root);
    env.insert(QStringLiteral("SARVELON_OWNER"), owner);
    env.insert(QStringLiteral("SARVELON_GROUP"), group);
    return runTool(QDir(m_control).filePath(script), {argument}, 120000, env);
}

void PackageTest::controlFields()
{
    const Run r = runTool(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_deb, QStringLiteral("Package"),
                                                       QStringLiteral("Version"), QStringLiteral("Depends"), QStringLiteral("Suggests")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("Package: sarvelon\n")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Version: " SARVELON_VERSION "\n")), qPrintable(r.out));
    // Found from the shared libraries, and named beyond them.
    for (const char *dependency : {"libqt6widgets6", "libqt6serialport6", "libsqlite3-0", "libpq5", "libc6",
                                   "fonts-noto-cjk", "libqt6svg6", "adduser"})
        QVERIFY2(r.out.contains(QRegularExpression(QStringLiteral("[ ,]%1( |,|\\n|$)").arg(QLatin1String(dependency)))),
                 qPrintable(dependency + QStringLiteral(" missing in ") + r.out));
    // The server of shared tables is usually another machine's.
    QVERIFY2(r.out.contains(QStringLiteral("Suggests: postgresql\n")), qPrintable(r.out));
    QVERIFY2(!r.out.contains(QRegularExpression(QStringLiteral("Depends:.*postgresql[ ,\n]"))), qPrintable(r.out));
    for (const char *script : {"postinst", "postrm"})
        QVERIFY(QFileInfo(QDir(m_control).filePath(QLatin1String(script))).isExecutable());
}

void PackageTest::programFolderAndLinks()
{
    const QDir root(m_root);
    for (const char *program : {"sarvelon", "matrix-sim", "sarvelon-ports", "sarvelon-db", "sarvelon-mkdb"}) {
        const QFileInfo info(root.filePath(QStringLiteral("opt/sarvelon/") + QLatin1String(program)));
        QVERIFY2(info.isFile() && !info.isSymLink() && info.isExecutable(), program);
    }
    QCOMPARE(linkText(root.filePath(QStringLiteral("opt/sarvelon/KorvathDB"))), QStringLiteral("/var/opt/sarvelon/KorvathDB"));
    QCOMPARE(linkText(root.filePath(QStringLiteral("opt/sarvelon/ports"))), QStringLiteral("/etc/opt/sarvelon/ports"));
    QCOMPARE(linkText(root.filePath(QStringLiteral("opt/sarvelon/engine.conf"))), QStringLiteral("/etc/opt/sarvelon/engine.conf"));
    for (const char *program : {"sarvelon", "matrix-sim", "sarvelon-ports", "sarvelon-db"})
        QCOMPARE(linkText(root.filePath(QStringLiteral("usr/bin/") + QLatin1String(program))),
                 QStringLiteral("/opt/sarvelon/") + QLatin1String(program));
    // The tables and the port links are this machine's: written by the postinst, never
    // shipped, so no upgrade replaces them.
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("var"))));
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("etc"))));
    for (const char *doc : {"usr/share/doc/sarvelon/copyright", "usr/share/doc/sarvelon/changelog.gz",
                            "usr/share/man/man1/sarvelon.1.gz", "usr/share/man/man1/matrix-sim.1.gz",
                            "usr/share/man/man1/sarvelon-ports.1.gz", "usr/share/man/man1/sarvelon-db.1.gz"})
        QVERIFY2(QFileInfo(root.filePath(QLatin1String(doc))).size() > 0, doc);
}

void PackageTest::desktopEntryIconsAndMetadata()
{
    const QDir root(m_root);
    const QString desktop = QString::fromUtf8(contents(root.filePath(QStringLiteral("usr/share/applications/" SARVELON_APP_ID ".desktop"))));
    for (const QString &line : {QStringLiteral("Name=Sarvelon矩阵管理系统"), QStringLiteral("Name[zh_CN]=Sarvelon矩阵管理系统"),
                                QStringLiteral("Exec=sarvelon"), QStringLiteral("Icon=" SARVELON_APP_ID),
                                QStringLiteral("Type=Application")})
        QVERIFY2(desktop.split(QLatin1Char('\n')).contains(line), qPrintable(line));
    QVERIFY(desktop.contains(QRegularExpression(QStringLiteral("\\nCategories=[A-Za-z;]+\\n"))));
    if (!QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty()) {
        const Run r = runTool(QStringLiteral("desktop-file-validate"),
                              {root.filePath(QStringLiteral("usr/share/applications/" SARVELON_APP_ID ".desktop"))});
        QVERIFY2(r.code == 0 && r.out.isEmpty(), qPrintable(r.out + r.err));
    }

    const QString svg = root.filePath(QStringLiteral("usr/share/icons/hicolor/scalable/apps/" SARVELON_APP_ID ".svg"));
    QVERIFY(contents(svg).contains("<svg"));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage png(root.filePath(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/" SARVELON_APP_ID ".png").arg(size)));
        QCOMPARE(png.size(), QSize(size, size));
    }
    const QString metainfo = QString::fromUtf8(contents(root.filePath(QStringLiteral("usr/share/metainfo/" SARVELON_APP_ID ".metainfo.xml"))));
    QVERIFY(metainfo.contains(QStringLiteral("<id>" SARVELON_APP_ID "</id>")));
    QVERIFY(metainfo.contains(QStringLiteral("<launchable type=\"desktop-id\">" SARVELON_APP_ID ".desktop</launchable>")));
    QVERIFY(metainfo.contains(QStringLiteral("<release version=\"" SARVELON_VERSION "\"")));
}

void PackageTest::maintainerScriptsWriteTablesOnlyWhereAbsent()
{
    const QString root = unpack(QStringLiteral("scripts"), true);
    QVERIFY(!root.isEmpty());
    const QString tables = root + QStringLiteral("/var/opt/sarvelon/KorvathDB");
    const QString owner = userName() + QLatin1Char(':') + groupName();
    // Only the group reaches the tables (users and their password hashes); every member writes them.
    QCOMPARE(ownership(tables), owner + QStringLiteral(" 2770"));
    for (const QString &table : installedTables)
        QCOMPARE(ownership(tables + QLatin1Char('/') + table), owner + QStringLiteral(" 0660"));
    // A member adds port links, and changes or removes only their own.
    QCOMPARE(ownership(root + QStringLiteral("/etc/opt/sarvelon/ports")), owner + QStringLiteral(" 1775"));
    QVERIFY(contents(tables + QStringLiteral("/RoleDB.db")).startsWith("SQLite format 3"));
    // Nothing else is left in the folder, nor beside it (no work folder).
    const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
    QCOMPARE(QDir(tables).entryList(all, QDir::Name), installedTables);
    QCOMPARE(QDir(root + QStringLiteral("/var/opt/sarvelon")).entryList(all), QStringList{QStringLiteral("KorvathDB")});
    QVERIFY(ownership(root + QStringLiteral("/var/opt/sarvelon")).endsWith(QStringLiteral(" 0755")));

    // An upgrade keeps the users and the catalogue as they are and writes back only a
    // table that went missing.
    QFile users(tables + QStringLiteral("/RoleDB.db"));
    QVERIFY(users.open(QIODevice::Append));
    users.write("a user's own change");
    users.close();
    const QByteArray changedUsers = contents(tables + QStringLiteral("/RoleDB.db"));
    const QByteArray catalogue = contents(tables + QStringLiteral("/MatrixDB.DB"));
    const QByteArray config = contents(tables + QStringLiteral("/Config.DB"));
    QVERIFY(QFile::remove(tables + QStringLiteral("/ScreenDescDB.DB")));
    Run r = maintainerScript(root, QStringLiteral("postinst"), QStringLiteral("configure"));
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QCOMPARE(contents(tables + QStringLiteral("/RoleDB.db")), changedUsers);
    QCOMPARE(contents(tables + QStringLiteral("/MatrixDB.DB")), catalogue);
    QCOMPARE(contents(tables + QStringLiteral("/Config.DB")), config);
    QCOMPARE(ownership(tables + QStringLiteral("/ScreenDescDB.DB")), owner + QStringLiteral(" 0660"));

    // Removing keeps the tables and the port links; purging removes them.
    QVERIFY(QFile::link(QStringLiteral("/dev/ttyUSB0"), root + QStringLiteral("/etc/opt/sarvelon/ports/COM1")));
    r = maintainerScript(root, QStringLiteral("postrm"), QStringLiteral("remove"));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(contents(tables + QStringLiteral("/RoleDB.db")), changedUsers);
    QVERIFY(QFileInfo(root + QStringLiteral("/etc/opt/sarvelon/ports/COM1")).isSymLink());
    r = maintainerScript(root, QStringLiteral("postrm"), QStringLiteral("purge"));
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/var/opt/sarvelon")));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/etc/opt/sarvelon")));
    QVERIFY(QFileInfo(root + QStringLiteral("/opt/sarvelon/sarvelon")).isFile());
}

void PackageTest::membersCannotTurnRootsWorkOutsideTheTables_data()
{
    // Shell run as a member of the tables' group: "before" ahead of the script, "during" from
    // inside it, when the table maker has written the tables into the work folder W. T is the
    // tables folder, P the ports folder, V a file and D a folder of root's outside both.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("during");
    QTest::addColumn<QStringList>("membersNames"); // names in T that stay as the member left them
    QTest::newRow("work folder swapped for a link")
        << "postinst configure" << QString()
        << QStringLiteral("mv \"$W\" \"$T/.away\" && mkdir \"$T/.mine\" && "
                          "for t in MatrixDB.DB ChannelDescDB.DB ScreenDescDB.DB RoleDB.db; do ln -s \"$V\" \"$T/.mine/$t\"; done && "
                          "ln -s \"$D\" \"$T/.mine/Config.DB\" && ln -s \"$T/.mine\" \"$W\"")
        << QStringList();
    QTest::newRow("table names taken by links")
        << "postinst configure"
        << QStringLiteral("ln -s \"$V\" \"$T/MatrixDB.DB\" && ln -s \"$D\" \"$T/Config.DB\" && ln -s \"$D/made\" \"$T/RoleDB.db\"")
        << QString() << QStringList{QStringLiteral("Config.DB"), QStringLiteral("MatrixDB.DB"), QStringLiteral("RoleDB.db")};
    QTest::newRow("purge over a member's links")
        << "postrm purge"
        << QStringLiteral("ln -s \"$D\" \"$T/folder\" && mkdir \"$T/sub\" && ln -s \"$V\" \"$T/sub/file\" && "
                          "ln -s \"$D\" \"$T/sub/folder\" && ln -s \"$D\" \"$P/COM1\"")
        << QString() << QStringList();
}

void PackageTest::membersCannotTurnRootsWorkOutsideTheTables()
{
    QFETCH(QString, script);
    QFETCH(QString, before);
    QFETCH(QString, during);
    QFETCH(QStringList, membersNames);
    if (::geteuid() != 0)
        QSKIP("acting as a member of the tables' group beside root needs root (setpriv)");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        QSKIP("setpriv (util-linux) is not installed");
    // The member: the user nobody in a group of no name, the stand-in for sarvelon.
    gid_t gid = 64000;
    while (::getgrgid(gid) && gid < 65000)
        ++gid;
    const QString member = QStringLiteral("--regid=%1").arg(gid);
    const QStringList asMember{QStringLiteral("--reuid=65534"), member, QStringLiteral("--clear-groups")};

    static int attack = 0;
    const QString name = QStringLiteral("attack%1").arg(++attack);
    QVERIFY(QFile::setPermissions(m_work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                                     | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
    const QString root = unpack(name, false);
    QVERIFY(!root.isEmpty());
    const QString tables = root + QStringLiteral("/var/opt/sarvelon/KorvathDB");
    const QString outside = m_work.filePath(name + QStringLiteral("-outside"));
    QVERIFY(QDir().mkpath(outside + QStringLiteral("/folder")));
    writeFile(outside + QStringLiteral("/victim"), "root's own", QFile::ReadOwner | QFile::WriteOwner);
    writeFile(outside + QStringLiteral("/folder/inside"), "root's too", QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(QFile::setPermissions(outside + QStringLiteral("/folder"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    // A machine with the package configured whose tables went missing: the script writes them.
    const QString group = QString::number(gid);
    Run r = maintainerScript(root, QStringLiteral("postinst"), QStringLiteral("configure"), QStringLiteral("root"), group);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    for (const QString &table : installedTables)
        QVERIFY(QFile::remove(tables + QLatin1Char('/') + table));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("T"), tables);
    env.insert(QStringLiteral("P"), root + QStringLiteral("/etc/opt/sarvelon/ports"));
    env.insert(QStringLiteral("V"), outside + QStringLiteral("/victim"));
    env.insert(QStringLiteral("D"), outside + QStringLiteral("/folder"));
    const QString log = m_work.filePath(name + QStringLiteral("-member.log"));
    if (!before.isEmpty()) {
        r = runTool(QStringLiteral("setpriv"), asMember + QStringList{QStringLiteral("sh"), QStringLiteral("-c"), before}, 20000, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }
    if (!during.isEmpty()) {
        // The table maker, then the member's move while the script is between two steps.
        const QString maker = root + QStringLiteral("/opt/sarvelon/sarvelon-mkconfig");
        QVERIFY(QFile::rename(maker, maker + QStringLiteral(".real")));
        writeFile(m_work.filePath(name + QStringLiteral("-during.sh")), during.toUtf8(),
                  QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        writeFile(maker,
                  QStringLiteral("#!/bin/sh\n\"$0.real\" \"$@\" || exit\n"
                                 "W=\"$1\" T='%1' P='%2' V='%3' D='%4' setpriv %5 sh '%6' >>'%7' 2>&1\n"
                                 "echo \"member's move: $?\" >>'%7'\n")
                      .arg(env.value(QStringLiteral("T")), env.value(QStringLiteral("P")), env.value(QStringLiteral("V")),
                           env.value(QStringLiteral("D")), asMember.join(QLatin1Char(' ')),
                           m_work.filePath(name + QStringLiteral("-during.sh")), log)
                      .toUtf8(),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    const QStringList outsideBefore = snapshot(outside);
    const QStringList step = script.split(QLatin1Char(' '));
    r = maintainerScript(root, step[0], step[1], QStringLiteral("root"), group);
    const QString told = r.out + r.err + QStringLiteral("\n--- member:\n") + QString::fromUtf8(contents(log));
    QVERIFY2(r.code == 0, qPrintable(told));
    // Nothing outside the tables folder changed: no owner, mode, byte or entry.
    QCOMPARE(snapshot(outside), outsideBefore);

    if (step[0] == QLatin1String("postrm")) {
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/var/opt/sarvelon")));
        QVERIFY(!QFileInfo::exists(root + QStringLiteral("/etc/opt/sarvelon")));
        return;
    }
    // The tables are the script's own files, except a name the member took first.
    for (const QString &table : installedTables) {
        const QString path = tables + QLatin1Char('/') + table;
        if (membersNames.contains(table))
            QVERIFY2(QFileInfo(path).isSymLink(), qPrintable(table));
        else
            QVERIFY2(!QFileInfo(path).isSymLink() && ownership(path) == QStringLiteral("root:%1 0660").arg(group),
                     qPrintable(table + QLatin1Char(' ') + ownership(path) + QLatin1Char('\n') + told));
    }
}

void PackageTest::installedCatalogueIsTheOfflineMatrixAlone()
{
    // An installed console's first start shows a grid and opens no port: no serial or network
    // matrix of the demo is installed.
    const QString root = unpack(QStringLiteral("catalogue"), true);
    QVERIFY(!root.isEmpty());
    QCOMPARE(catalogue(root + QStringLiteral("/var/opt/sarvelon/KorvathDB")), offlineCatalogue);

    // The build's demo folder (make run, beside its two simulators) keeps all three.
    const QStringList built = catalogue(QStringLiteral(SARVELON_BIN_DIR "/KorvathDB"));
    for (const QString &line : offlineCatalogue
                                   + QStringList{QStringLiteral("matrix 串口演示矩阵 串口"), QStringLiteral("matrix 网口演示矩阵 网口"),
                                                 QStringLiteral("ChannelDescDB.DB 串口演示矩阵 16"),
                                                 QStringLiteral("ChannelDescDB.DB 网口演示矩阵 32"),
                                                 QStringLiteral("ScreenDescDB 串口演示矩阵 32"), QStringLiteral("ScreenDescDB 网口演示矩阵 32")})
        QVERIFY2(built.contains(line), qPrintable(line + QStringLiteral(" missing in:\n") + built.join(QLatin1Char('\n'))));
}

void PackageTest::installedConsoleStartsFromUsrBin()
{
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("unshare (util-linux) is not installed");
    const QString root = unpack(QStringLiteral("started"), true);
    QVERIFY(!root.isEmpty());

    const QString home = m_work.filePath(QStringLiteral("home"));
    const QString report = m_work.filePath(QStringLiteral("probe-report.txt"));
    QVERIFY(QDir().mkpath(home));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SARVELON_PROBE));
    env.insert(QStringLiteral("SARVELON_PROBE_REPORT"), report);
    // A sanitized build's runtime comes after the preloaded probe.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));

    // The scratch tree at /opt, /var/opt, /etc/opt and /usr/bin, for this process only.
    QStringList args{QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private")};
    if (::geteuid() != 0)
        args << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    args << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c")
         << QStringLiteral("for d in opt var/opt etc/opt usr/bin; do mount --bind \"$0/$d\" \"/$d\" || exit 99; done; "
                           "exec /usr/bin/sarvelon")
         << root;
    const Run r = runTool(QStringLiteral("unshare"), args, 120000, env);
    if (r.code == 99 || r.err.contains(QStringLiteral("unshare failed")))
        QSKIP(qPrintable(QStringLiteral("no private mount namespace here: ") + r.err));
    const QStringList lines = QString::fromUtf8(contents(report)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString all = lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- stderr:\n") + r.err;
    QVERIFY2(r.code == 0, qPrintable(all));

    // Started through the link in /usr/bin, the console takes /opt/sarvelon as its folder.
    QVERIFY2(lines.contains(QStringLiteral("folder /opt/sarvelon")), qPrintable(all));
    QVERIFY2(lines.contains(QStringLiteral("desktop " SARVELON_APP_ID)), qPrintable(all));
    QVERIFY2(lines.contains(QStringLiteral("icon 64x64")), qPrintable(all));
    // Only the login window is on screen; a login against the installed tables shows the
    // main window, and nothing else (no connection failure), with the offline demo matrix
    // alone: its grid, every cell a blank, and no device touched.
    QVERIFY2(lines.filter(QStringLiteral("before visible ")) == QStringList{QStringLiteral("before visible TForm6 登录")},
             qPrintable(all));
    QVERIFY2(lines.filter(QStringLiteral("after visible ")) == QStringList{QStringLiteral("after visible TForm1 Sarvelon矩阵管理系统")},
             qPrintable(all));
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^tab "))), QStringList{QStringLiteral("tab 离线演示矩阵")});
    QVERIFY2(lines.contains(QStringLiteral("grid shown 72x72 ' '")), qPrintable(all));
    // The tables stay the group's, the configuration table included.
    for (const QString &table : installedTables) {
        const QString path = root + QStringLiteral("/var/opt/sarvelon/KorvathDB/") + table;
        QVERIFY2(ownership(path).endsWith(QStringLiteral(" 0660")), qPrintable(path + QLatin1Char(' ') + ownership(path)));
    }
}

void PackageTest::cmakeInstallUnderAPrefix()
{
    // Without the package: the same tree, and the tables written as the postinst writes them.
    const QString root = m_work.filePath(QStringLiteral("cmake-install"));
    const Run r = runTool(QStringLiteral(SARVELON_CMAKE), {QStringLiteral("--install"), QStringLiteral(SARVELON_BINARY_DIR),
                                                           QStringLiteral("--prefix"), root}, 300000);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    QVERIFY(QFileInfo(root + QStringLiteral("/opt/sarvelon/sarvelon")).isExecutable());
    QCOMPARE(linkText(root + QStringLiteral("/usr/bin/sarvelon")), QStringLiteral("/opt/sarvelon/sarvelon"));
    QCOMPARE(linkText(root + QStringLiteral("/opt/sarvelon/KorvathDB")), QStringLiteral("/var/opt/sarvelon/KorvathDB"));
    const QString owner = userName() + QLatin1Char(':') + groupName();
    QCOMPARE(ownership(root + QStringLiteral("/var/opt/sarvelon/KorvathDB")), owner + QStringLiteral(" 2770"));
    QCOMPARE(QDir(root + QStringLiteral("/var/opt/sarvelon/KorvathDB")).entryList(QDir::Files, QDir::Name), installedTables);
    QCOMPARE(catalogue(root + QStringLiteral("/var/opt/sarvelon/KorvathDB")), offlineCatalogue);
}

void PackageTest::lintianReportsNoErrors()
{
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty())
        QSKIP("lintian is not installed (make package installs it)");
    const Run r = runTool(QStringLiteral("lintian"), {QStringLiteral("--fail-on"), QStringLiteral("error"), m_deb}, 600000);
    const QStringList errors = r.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^E: ")));
    QVERIFY2(r.code == 0 && errors.isEmpty(), qPrintable(r.out + r.err));
}

void PackageTest::appstreamValidates()
{
    if (QStandardPaths::findExecutable(QStringLiteral("appstreamcli")).isEmpty())
        QSKIP("appstreamcli is not installed (make package installs it)");
    const Run r = runTool(QStringLiteral("appstreamcli"),
                          {QStringLiteral("validate"), QStringLiteral("--no-net"),
                           m_root + QStringLiteral("/usr/share/metainfo/" SARVELON_APP_ID ".metainfo.xml")});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
}

QTEST_GUILESS_MAIN(PackageTest)
#include "tst_deb.moc"
