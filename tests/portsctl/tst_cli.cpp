// sarvelon-ports as a user runs it, from a copy in a program folder of its own, over a device
// folder whose entries are links to real pseudo-terminals standing in for serial adapters.
#include "tests/link/Pty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// What a file link reads, as ls -l shows it.
QString linkText(const QString &path)
{
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return n > 0 ? QString::fromLocal8Bit(buffer, int(n)) : QString();
}

bool makeLink(const QString &target, const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

// Bytes written through a port link arrive at the adapter's far end.
bool reaches(const QString &portLink, Pty &adapter)
{
    const int fd = ::open(QFile::encodeName(portLink).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const QByteArray probe("00#");
    const bool written = ::write(fd, probe.constData(), size_t(probe.size())) == probe.size();
    ::close(fd);
    return written && adapter.read(probe.size(), 2000) == probe;
}

} // namespace

class PortsCliTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void listShowsStableNamesKernelNamesAndLinks();
    void linkByKernelNameKeepsTheAdapterAfterAReplug();
    void relinkAndUnlink();
    void missingDevicesAreReportedClearly();
    void refusals_data();
    void refusals();
    void otherCharacterDevicesAreNoSerialDevices();
    void bareNameIsADeviceUnderTheDeviceFolderOnly();
    void linkTextsAreShownWithControlCharactersEscaped();
    void installedPortsFolderIsMadeWhereItsLinkPoints();
    void userOutsideTheDeviceGroupIsToldHowToJoin();
    void membersChangeOnlyTheirOwnLinks();

private:
    Run run(const QStringList &args, const QStringList &prefix = {}, const QString &folder = QString());
    QString dev(const QString &name) const { return m_root->filePath(QStringLiteral("dev/") + name); }
    QString port(const QString &name) const { return m_root->filePath(QStringLiteral("prog/ports/") + name); }

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<Pty> m_usb;  // a USB adapter with a serial number: ttyUSB0 and its by-id name
    std::unique_ptr<Pty> m_acm;  // a modem-class device without one: ttyACM0
    QString m_byId;
};

void PortsCliTest::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("prog"))));
    QVERIFY(QFile::copy(QStringLiteral(SARVELON_PORTS_PROGRAM), m_root->filePath(QStringLiteral("prog/sarvelon-ports"))));
    QVERIFY(QFile::setPermissions(m_root->filePath(QStringLiteral("prog/sarvelon-ports")),
                                  QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));

    m_usb = std::make_unique<Pty>();
    m_acm = std::make_unique<Pty>();
    QVERIFY(m_usb->isOpen() && m_acm->isOpen());
    m_byId = dev(QStringLiteral("serial/by-id/usb-Test_Adapter_A1B2-if00-port0"));
    QVERIFY(makeLink(m_usb->slaveName(), dev(QStringLiteral("ttyUSB0"))));
    QVERIFY(makeLink(QStringLiteral("../../ttyUSB0"), m_byId)); // relative, as udev writes it
    QVERIFY(makeLink(m_acm->slaveName(), dev(QStringLiteral("ttyACM0"))));
}

Run PortsCliTest::run(const QStringList &args, const QStringList &prefix, const QString &folder)
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    const QString program = m_root->filePath(QStringLiteral("prog/sarvelon-ports"));
    QStringList all = QStringList{QStringLiteral("--dev"), m_root->filePath(QStringLiteral("dev"))} + args;
    if (prefix.isEmpty()) {
        process.start(program, all);
    } else {
        process.start(prefix.first(), prefix.mid(1) + QStringList{program} + all);
    }
    Run r;
    if (!process.waitForFinished(20000))
        return r;
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

void PortsCliTest::listShowsStableNamesKernelNamesAndLinks()
{
    const Run r = run({QStringLiteral("list")});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    // The adapter appears once, by its stable name, with the kernel name it stands for.
    const QStringList usb = lines.filter(QStringLiteral("ttyUSB0"));
    QCOMPARE(usb.size(), 1);
    QVERIFY2(usb.first().contains(m_byId), qPrintable(r.out));
    const QStringList acm = lines.filter(QStringLiteral("ttyACM0"));
    QCOMPARE(acm.size(), 1);
    QVERIFY2(acm.first().contains(QStringLiteral("no stable name")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("Links in %1:\n  none").arg(m_root->filePath(QStringLiteral("prog/ports")))),
             qPrintable(r.out));
    // Running with no command lists too.
    QCOMPARE(run({}).out, r.out);
}

void PortsCliTest::linkByKernelNameKeepsTheAdapterAfterAReplug()
{
    Run r = run({QStringLiteral("link"), QStringLiteral("com1"), dev(QStringLiteral("ttyUSB0"))});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("COM1 -> ") + m_byId), qPrintable(r.out));
    QCOMPARE(linkText(port(QStringLiteral("COM1"))), m_byId);
    QVERIFY(reaches(port(QStringLiteral("COM1")), *m_usb));

    r = run({QStringLiteral("list")});
    const QStringList usb = r.out.split(QLatin1Char('\n')).filter(m_byId);
    QCOMPARE(usb.size(), 2); // the device with its port, and the link
    QVERIFY2(usb[0].trimmed().endsWith(QStringLiteral("COM1")), qPrintable(r.out));
    QVERIFY2(usb[1].contains(QStringLiteral("COM1  -> ")), qPrintable(r.out));

    // Replugged: the kernel gives the adapter another number; its stable name follows it.
    m_usb = std::make_unique<Pty>();
    QFile::remove(dev(QStringLiteral("ttyUSB0")));
    QVERIFY(makeLink(m_usb->slaveName(), dev(QStringLiteral("ttyUSB1"))));
    QVERIFY(makeLink(QStringLiteral("../../ttyUSB1"), m_byId));
    QVERIFY(reaches(port(QStringLiteral("COM1")), *m_usb));
    r = run({QStringLiteral("list")});
    QVERIFY2(r.out.split(QLatin1Char('\n')).filter(QStringLiteral("ttyUSB1")).first().trimmed().endsWith(QStringLiteral("COM1")),
             qPrintable(r.out));
}

void PortsCliTest::relinkAndUnlink()
{
    QCOMPARE(run({QStringLiteral("link"), QStringLiteral("COM2"), m_byId}).code, 0);
    // A bare name is a device under the device folder.
    Run r = run({QStringLiteral("link"), QStringLiteral("COM2"), QStringLiteral("ttyACM0")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("was ") + m_byId), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("no stable name")), qPrintable(r.out));
    QCOMPARE(linkText(port(QStringLiteral("COM2"))), dev(QStringLiteral("ttyACM0")));
    QVERIFY(reaches(port(QStringLiteral("COM2")), *m_acm));
    // Nothing is left of the replaced link but the new one.
    QCOMPARE(QDir(m_root->filePath(QStringLiteral("prog/ports"))).entryList(QDir::System | QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("COM2")});

    r = run({QStringLiteral("unlink"), QStringLiteral("COM2")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.contains(QStringLiteral("was %1); it now opens /dev/ttyS1").arg(dev(QStringLiteral("ttyACM0")))),
             qPrintable(r.out));
    QVERIFY(!QFileInfo(port(QStringLiteral("COM2"))).isSymLink());

    r = run({QStringLiteral("unlink"), QStringLiteral("COM2")});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("COM2 is not linked")), qPrintable(r.err));
}

void PortsCliTest::missingDevicesAreReportedClearly()
{
    // Linking to a device that is not there is refused, and nothing is written.
    Run r = run({QStringLiteral("link"), QStringLiteral("COM3"), dev(QStringLiteral("ttyUSB9"))});
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(dev(QStringLiteral("ttyUSB9")) + QStringLiteral(": no such device")), qPrintable(r.err));
    QVERIFY(!QFileInfo(port(QStringLiteral("COM3"))).isSymLink());

    // A linked adapter unplugged: the link stays and the list says its device is missing.
    QCOMPARE(run({QStringLiteral("link"), QStringLiteral("COM3"), m_byId}).code, 0);
    QFile::remove(m_byId);
    QFile::remove(dev(QStringLiteral("ttyUSB0")));
    r = run({QStringLiteral("list")});
    QCOMPARE(r.code, 0);
    const QStringList line = r.out.split(QLatin1Char('\n')).filter(QStringLiteral("COM3  -> "));
    QCOMPARE(line.size(), 1);
    QVERIFY2(line.first().contains(m_byId + QStringLiteral("   MISSING")), qPrintable(r.out));
}

void PortsCliTest::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");
    const QString usb = QStringLiteral("ttyUSB0"); // made absolute below
    QTest::newRow("COM0") << QStringList{"link", "COM0", usb} << 2 << "\"COM0\" is not a port name";
    QTest::newRow("COM100") << QStringList{"link", "COM100", usb} << 2 << "\"COM100\" is not a port name";
    QTest::newRow("LPT1") << QStringList{"unlink", "LPT1"} << 2 << "\"LPT1\" is not a port name";
    QTest::newRow("not a device") << QStringList{"link", "COM1", "plain-file"} << 1 << "is not a serial device";
    // Character devices that are no serial line: as a path, and by a bare name under /dev.
    QTest::newRow("/dev/null") << QStringList{"link", "COM1", "/dev/null"} << 1 << "/dev/null is not a serial device";
    QTest::newRow("a pty's master side") << QStringList{"link", "COM1", "/dev/ptmx"} << 1 << "/dev/ptmx is not a serial device";
    QTest::newRow("bare name of /dev/null") << QStringList{"link", "COM1", "ttyUSB7"} << 1 << "ttyUSB7 is not a serial device";
    QTest::newRow("unknown command") << QStringList{"relink", "COM1"} << 2 << "usage: sarvelon-ports";
    QTest::newRow("link without device") << QStringList{"link", "COM1"} << 2 << "usage: sarvelon-ports";
}

void PortsCliTest::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, says);
    QFile plain(dev(QStringLiteral("plain-file")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    QVERIFY(makeLink(QStringLiteral("/dev/null"), dev(QStringLiteral("ttyUSB7"))));
    for (QString &arg : args)
        if (arg == QLatin1String("ttyUSB0") || arg == QLatin1String("plain-file"))
            arg = dev(arg);
    const Run r = run(args);
    QCOMPARE(r.code, code);
    QVERIFY2(r.err.contains(says), qPrintable(r.err));
    QVERIFY(!QFileInfo::exists(port(QStringLiteral("COM1"))));
}

void PortsCliTest::otherCharacterDevicesAreNoSerialDevices()
{
    // Named like serial devices, but /dev/null and a pty's master side: not listed as devices,
    // and a port linked to one by hand is shown as no serial device.
    QVERIFY(makeLink(QStringLiteral("/dev/null"), dev(QStringLiteral("ttyS5"))));
    QVERIFY(makeLink(QStringLiteral("/dev/ptmx"), dev(QStringLiteral("ttyUSB5"))));
    QVERIFY(makeLink(QStringLiteral("/dev/null"), port(QStringLiteral("COM5"))));
    const Run r = run({QStringLiteral("list")});
    QCOMPARE(r.code, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    QVERIFY2(lines.filter(QStringLiteral("ttyS5")).isEmpty() && lines.filter(QStringLiteral("ttyUSB5")).isEmpty(), qPrintable(r.out));
    QVERIFY2(lines.contains(QStringLiteral("  COM5  -> /dev/null   NOT A SERIAL DEVICE: /dev/null")), qPrintable(r.out));
}

void PortsCliTest::bareNameIsADeviceUnderTheDeviceFolderOnly()
{
    // The current folder holds names of its own, links to another pty (somebody else's).
    const QString here = m_root->filePath(QStringLiteral("here"));
    QVERIFY(makeLink(m_acm->slaveName(), here + QStringLiteral("/ttyUSB0")));
    QVERIFY(makeLink(m_acm->slaveName(), here + QStringLiteral("/ttyUSB9")));

    Run r = run({QStringLiteral("link"), QStringLiteral("COM1"), QStringLiteral("ttyUSB0")}, {}, here);
    QCOMPARE(r.code, 0);
    QCOMPARE(linkText(port(QStringLiteral("COM1"))), m_byId);
    QVERIFY(reaches(port(QStringLiteral("COM1")), *m_usb));

    r = run({QStringLiteral("link"), QStringLiteral("COM2"), QStringLiteral("ttyUSB9")}, {}, here);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(dev(QStringLiteral("ttyUSB9")) + QStringLiteral(": no such device")), qPrintable(r.err));
    QVERIFY(!QFileInfo(port(QStringLiteral("COM2"))).isSymLink());

    // A path says where it is: ./ttyUSB9 is the current folder's.
    r = run({QStringLiteral("link"), QStringLiteral("COM2"), QStringLiteral("./ttyUSB9")}, {}, here);
    QCOMPARE(r.code, 0);
    QCOMPARE(linkText(port(QStringLiteral("COM2"))), here + QStringLiteral("/ttyUSB9"));
}

void PortsCliTest::linkTextsAreShownWithControlCharactersEscaped()
{
    // Anybody who may write the ports folder writes link texts: one that would clear the
    // screen and forge a line of the list.
    const QString forged = QStringLiteral("/dev/\x1b[2J\rCOM1  -> ") + m_byId + QStringLiteral("\n\\x0a");
    QVERIFY(makeLink(forged, port(QStringLiteral("COM6"))));
    const QString escaped = QStringLiteral("/dev/\\x1b[2J\\x0dCOM1  -> ") + m_byId + QStringLiteral("\\x0a\\\\x0a");

    Run r = run({QStringLiteral("list")});
    QCOMPARE(r.code, 0);
    for (const QChar c : {QChar(0x1b), QChar(u'\r')})
        QVERIFY2(!r.out.contains(c), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("\n  COM6  -> ") + escaped + QStringLiteral("   MISSING")), qPrintable(r.out));
    QVERIFY2(!r.out.contains(QStringLiteral("\n  COM1  -> ")), qPrintable(r.out));

    r = run({QStringLiteral("unlink"), QStringLiteral("COM6")});
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.startsWith(QStringLiteral("COM6 unlinked (was ") + escaped + QStringLiteral("); ")), qPrintable(r.out));
}

void PortsCliTest::installedPortsFolderIsMadeWhereItsLinkPoints()
{
    // As installed: ports/ beside the program links to this machine's folder, not made yet.
    const QString machine = m_root->filePath(QStringLiteral("etc/opt/sarvelon/ports"));
    QVERIFY(makeLink(machine, m_root->filePath(QStringLiteral("prog/ports"))));
    QCOMPARE(run({QStringLiteral("link"), QStringLiteral("COM4"), m_byId}).code, 0);
    QVERIFY(QFileInfo(m_root->filePath(QStringLiteral("prog/ports"))).isSymLink());
    QCOMPARE(linkText(machine + QStringLiteral("/COM4")), m_byId);
    QVERIFY(reaches(port(QStringLiteral("COM4")), *m_usb));
}

void PortsCliTest::userOutsideTheDeviceGroupIsToldHowToJoin()
{
    if (::geteuid() != 0)
        QSKIP("acting as a user outside the device's group needs root (setpriv)");
    const group *dialout = ::getgrnam("dialout");
    if (!dialout)
        QSKIP("this machine has no group dialout");
    // The adapter as a serial device: root:dialout 0660. The user "nobody" is in no group.
    QVERIFY(::chown(QFile::encodeName(m_usb->slaveName()).constData(), 0, dialout->gr_gid) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_usb->slaveName()).constData(), 0660) == 0);
    QVERIFY(QFile::setPermissions(m_root->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    const QStringList asNobody{QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"),
                               QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups")};

    Run r = run({QStringLiteral("list")}, asNobody);
    QCOMPARE(r.code, 0);
    QVERIFY2(r.out.split(QLatin1Char('\n')).filter(m_byId).first().contains(QStringLiteral("no access: group dialout")),
             qPrintable(r.out + r.err));
    QVERIFY2(r.out.contains(QStringLiteral("is not in group \"dialout\"")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral("sudo adduser ")), qPrintable(r.out));
    QVERIFY2(r.out.contains(QStringLiteral(" dialout\nthen log out and in again")), qPrintable(r.out));

    // Nor may that user write the program's ports folder: told to ask root.
    QVERIFY(QDir().mkpath(m_root->filePath(QStringLiteral("prog/ports"))));
    r = run({QStringLiteral("link"), QStringLiteral("COM1"), m_byId}, asNobody);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(QStringLiteral("Run it as root")), qPrintable(r.err));
    QVERIFY(!QFileInfo(port(QStringLiteral("COM1"))).isSymLink());
}

void PortsCliTest::membersChangeOnlyTheirOwnLinks()
{
    if (::geteuid() != 0)
        QSKIP("two members of the ports folder's group beside root need root (setpriv)");
    // The installed ports folder: root's, group-writable and sticky, and two members of its
    // group, a group of no name.
    gid_t gid = 64000;
    while (::getgrgid(gid) && gid < 65000)
        ++gid;
    const QString ports = m_root->filePath(QStringLiteral("prog/ports"));
    QVERIFY(QDir().mkpath(ports));
    QVERIFY(::chown(QFile::encodeName(ports).constData(), 0, gid) == 0);
    QVERIFY(::chmod(QFile::encodeName(ports).constData(), 01775) == 0);
    QVERIFY(QFile::setPermissions(m_root->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    const auto member = [gid](int uid) {
        return QStringList{QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(uid),
                           QStringLiteral("--regid=%1").arg(gid), QStringLiteral("--clear-groups")};
    };
    const QStringList ann = member(65533), bob = member(65534);
    const QString refused = QStringLiteral("'s link: only ");

    // Ann's COM1 stays Ann's: Bob may neither re-point nor remove it, but adds his own.
    QCOMPARE(run({QStringLiteral("link"), QStringLiteral("COM1"), m_byId}, ann).code, 0);
    Run r = run({QStringLiteral("link"), QStringLiteral("COM1"), dev(QStringLiteral("ttyACM0"))}, bob);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(port(QStringLiteral("COM1")) + QStringLiteral(" is ")) && r.err.contains(refused)
                 && r.err.contains(QStringLiteral(" or root may change or remove it")),
             qPrintable(r.err));
    r = run({QStringLiteral("unlink"), QStringLiteral("COM1")}, bob);
    QCOMPARE(r.code, 1);
    QVERIFY2(r.err.contains(refused), qPrintable(r.err));
    QCOMPARE(linkText(port(QStringLiteral("COM1"))), m_byId);
    QCOMPARE(run({QStringLiteral("link"), QStringLiteral("COM2"), dev(QStringLiteral("ttyACM0"))}, bob).code, 0);
    // Nothing of Bob's tries is left beside the links.
    QCOMPARE(QDir(ports).entryList(QDir::System | QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("COM1"), QStringLiteral("COM2")}));

    // Root's links stay root's; root changes anybody's; Ann removes her own.
    QCOMPARE(run({QStringLiteral("link"), QStringLiteral("COM3"), m_byId}).code, 0);
    QVERIFY2(run({QStringLiteral("unlink"), QStringLiteral("COM3")}, ann).err.contains(refused), "root's COM3");
    QCOMPARE(run({QStringLiteral("link"), QStringLiteral("COM2"), m_byId}).code, 0);
    QCOMPARE(linkText(port(QStringLiteral("COM2"))), m_byId);
    QCOMPARE(run({QStringLiteral("unlink"), QStringLiteral("COM1")}, ann).code, 0);
    QCOMPARE(QDir(ports).entryList(QDir::System | QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("COM2"), QStringLiteral("COM3")}));
}

QTEST_GUILESS_MAIN(PortsCliTest)
#include "tst_cli.moc"
