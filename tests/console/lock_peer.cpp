// console-lock-peer <program folder> <user> <role> <time-out ms>: another console on the same
// tables for tst_console_locks, a real main window in a process of its own (offscreen). It
// loads the first matrix, then carries out one command per line read from stdin and answers
// each with the messages it showed ("message kind|text"), what it says, and "done":
//   lock <output> <reason>          the lock dialog's 确定 (eight hours)
//   click <output> <input> yes|no   a click on the cell; a question is answered so
//   release <output> yes|no         the heading menu's 解除锁定
//   mark <output>                   "mark 0|1|2": no lock, locked, overridden
//   route <output>                  "route <input>": the video input the grid shows
#include "PeerInput.h"

#include "console/Main.h"
#include "ui/Messages.h"
#include "ui/StringGrid.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void answer(const QString &word)
{
    Messages::queueQuestionAnswer(word == QLatin1String("yes"));
}

void run(TForm1 &form, const QStringList &words)
{
    Messages::clearRecords();
    const QString command = words.value(0);
    const int output = words.value(1).toInt();
    if (command == QLatin1String("lock")) {
        form.lockOutput(output, words.mid(2).join(QLatin1Char(' ')), QDateTime::currentDateTimeUtc().addSecs(8 * 3600));
    } else if (command == QLatin1String("click")) {
        answer(words.value(3));
        bool allow = false;
        form.StringGrid1SelectCell(output, words.value(2).toInt(), allow);
    } else if (command == QLatin1String("release")) {
        answer(words.value(2));
        form.ReleaseOutputClick(output);
    } else if (command == QLatin1String("mark")) {
        const StringGrid *grid = form.StringGrid1;
        say(QStringLiteral("mark %1").arg(!grid->hasHeadingMark(output) ? 0 : grid->headingMark(output).alert ? 2 : 1));
    } else if (command == QLatin1String("route")) {
        int input = 0;
        for (int i = 1; i <= form.CurrentMatrix.InNum; ++i)
            if (form.CrosspointTable.get(output, i) & core::LayerVideo)
                input = i;
        say(QStringLiteral("route %1").arg(input));
    }
    for (const Messages::Record &r : Messages::records())
        say(QStringLiteral("message %1|%2").arg(r.kind == Messages::Kind::Question ? QStringLiteral("question") : QStringLiteral("box"), r.text));
    say(QStringLiteral("done"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 5)
        return 2;
    Messages::setTestMode(true);
    TForm1 form(QString::fromLocal8Bit(argv[1]));
    form.UserName = QString::fromLocal8Bit(argv[2]);
    form.UserRole = QString::fromLocal8Bit(argv[3]).toInt();
    form.Link->setCommTimeout(QString::fromLocal8Bit(argv[4]).toInt());
    form.show();

    QByteArray pending;
    QSocketNotifier input(peerinput::Descriptor, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        const QByteArray chunk = peerinput::readAvailable();
        if (chunk.isEmpty()) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(chunk);
        for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            run(form, line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        }
    });
    say(QStringLiteral("ready"));
    return app.exec();
}
