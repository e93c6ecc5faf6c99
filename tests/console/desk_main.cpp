// console-desk <program folder>: the other position of tst_console_positions, in a process of
// its own: a console's main window, shown (it loads its first matrix and watches the tables),
// and its matrix editor. It says "ready", then for each line read from stdin
//   "add NAME IN OUT" | "rename NAME NEW" | "delete NAME"
// makes the change through the editor's buttons and says "done <CLOCK_MONOTONIC µs>" once it
// is stored, or "refused <what the editor showed>". It ends at the end of its input.

#include "tests/console/EditorDesk.h"
#include "ui/Application.h"
#include "ui/Messages.h"

#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <thread>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

qint64 nowMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

QString run(consoletest::EditorDesk &desk, const QStringList &words)
{
    const QString command = words.value(0);
    if (command == QLatin1String("add") && words.size() == 4)
        return desk.add(words[1], words[2].toInt(), words[3].toInt());
    if (command == QLatin1String("rename") && words.size() == 3)
        return desk.rename(words[1], words[2]);
    if (command == QLatin1String("delete") && words.size() == 2)
        return desk.remove(words[1]);
    return QStringLiteral("unknown command");
}

} // namespace

int main(int argc, char **argv)
{
    SarvelonApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: console-desk <program folder>\n");
        return 64;
    }
    Messages::setTestMode(true);
    consoletest::EditorDesk desk(QString::fromLocal8Bit(argv[1]), true);
    if (!Messages::texts().isEmpty()) {
        say(QStringLiteral("refused ") + Messages::texts().first().simplified());
        return 2;
    }
    say(QStringLiteral("ready"));

    // The lines are read on a thread of their own and run on the windows' thread, in order.
    std::thread reader([&desk] {
        std::string line;
        while (std::getline(std::cin, line)) {
            const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QMetaObject::invokeMethod(qApp, [&desk, words] {
                const QString outcome = run(desk, words);
                say(outcome.isEmpty() ? QStringLiteral("done %1").arg(nowMicroseconds())
                                      : QStringLiteral("refused ") + outcome.simplified());
            }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
    });
    reader.detach();
    return app.exec();
}
