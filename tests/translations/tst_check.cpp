// The build's check of the English translation file: it refuses a source text without a
// finished translation and a translation that loses a place marker, and lets a file through
// whose every text is translated.
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString tsFile(const QString &messages)
{
    // Wraps the messages in a minimal translation file with one context, English from Chinese.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n"
                          "<TS version=\"2.1\" language=\"en\" sourcelanguage=\"zh_CN\">\n"
                          "<context>\n    <name>TForm6</name>\n")
         + messages + QStringLiteral("</context>\n</TS>\n");
}

QString message(const char *source, const char *translation)
{
    // The translation element is passed in as raw XML, so rows can set attributes such as
    // type="unfinished".
    return QStringLiteral("    <message>\n        <source>%1</source>\n        %2\n    </message>\n")
        .arg(QString::fromUtf8(source), QString::fromUtf8(translation));
}

} // namespace

class TranslationCheckTest : public QObject
{
    Q_OBJECT

private slots:
    void check_data();
    void check();
};

void TranslationCheckTest::check_data()
{
    QTest::addColumn<QString>("messages");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("named"); // the text the report names
    // A finished message goes into most rows, so a failure can only come from the row's other
    // message.
    const QString done = message("登录", "<translation>Log in</translation>");
    // "%1" and "%2" both survive in the translation, so the file passes.
    QTest::newRow("all translated") << done + message("第%1行%2", "<translation>line %1%2</translation>") << 0 << QString();
    QTest::newRow("unfinished") << done + message("用户名", "<translation type=\"unfinished\"></translation>") << 1
                                << QString::fromUtf8("用户名");
    QTest::newRow("unfinished with a draft")
        << done + message("用户名", "<translation type=\"unfinished\">User</translation>") << 1 << QString::fromUtf8("用户名");
    // An empty translation without a type fails too, here placed before the finished message.
    QTest::newRow("empty") << message("密码", "<translation></translation>") + done << 1 << QString::fromUtf8("密码");
    // The translation drops "%1", which the check refuses.
    QTest::newRow("marker lost") << done + message(" 等%1行", "<translation> lines</translation>") << 1
                                 << QString::fromUtf8(" 等%1行");
    // A vanished text does not fail the check, but the report still names it.
    QTest::newRow("no longer in the sources, only reported")
        << done + message("旧文字", "<translation type=\"vanished\">Old</translation>") << 0 << QString::fromUtf8("旧文字");
    // Broken XML gives exit code 2 and names no text, so the name check is skipped.
    QTest::newRow("not a translation file") << QStringLiteral("<message><source>x") << 2 << QString();
}

void TranslationCheckTest::check()
{
    QFETCH(QString, messages);
    QFETCH(int, exitCode);
    QFETCH(QString, named);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("sarvelon_en.ts")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(tsFile(messages).toUtf8());
    file.close();
    QProcess check;
    // SARVELON_TSCHECK is the checker's path, given to the test as a macro.
    check.start(QStringLiteral(SARVELON_TSCHECK), {file.fileName()});
    QVERIFY(check.waitForFinished(30000));
    // The report is read from standard error and shown whenever a check fails.
    const QString report = QString::fromUtf8(check.readAllStandardError());
    QVERIFY2(check.exitCode() == exitCode, qPrintable(report));
    if (!named.isEmpty())
        QVERIFY2(report.contains(QLatin1Char('"') + named + QLatin1Char('"')), qPrintable(report));
}

QTEST_GUILESS_MAIN(TranslationCheckTest)
#include "tst_check.moc"
