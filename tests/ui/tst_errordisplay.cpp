// The default error display at a handler's entry, the boxes and the message module's test mode.
#include "core/PlatformError.h"
#include "ui/Application.h"
#include "ui/Handler.h"
#include "ui/Messages.h"

#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <QTest>

// Runs with Messages in test mode, so each test reads what would have been shown from the recorded
// texts and records instead of from windows.
class ErrorDisplayTest : public QObject
{
    Q_OBJECT

private slots:
    // Switched on once, before every test function; in this mode a question with no queued answer
    // returns No instead of waiting.
    void initTestCase() { Messages::setTestMode(true); }

    // Our handlers catch their own errors where Qt enters them: the error is shown once, ends
    // only that handler, and never unwinds through Qt's dispatch, so the signal's next
    // receiver still runs.
    void handlerErrorEndsOnlyThatHandler()
    {
        // Emptied first so that the single record this test expects is at index 0, whatever
        // earlier tests left behind.
        Messages::clearRecords();
        QPushButton button;
        int ran = 0, after = 0;
        // The guarded receiver is connected first; after reaching 1 proves the throw stopped
        // inside it and the later receiver still ran.
        QObject::connect(&button, &QPushButton::clicked, &button, ui::guarded([&] {
            ++ran;
            throw PlatformError("Table \"RoleDB.db\": locked");
        }));
        QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(ran, 1);
        QCOMPARE(after, 1);
        QCOMPARE(Messages::texts(), QStringList{QStringLiteral("Table \"RoleDB.db\": locked")});
        // An error shown from a handler carries the application's title as its caption.
        QCOMPARE(Messages::records().at(0).caption, QString::fromUtf8("Sarvelon矩阵管理系统"));
    }

    // A box is wide enough for its whole caption, however short its text.
    void boxesShowTheirWholeCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("yesNo");
        QTest::newRow("title") << QString::fromUtf8("Sarvelon矩阵管理系统") << false;
        QTest::newRow("error") << QString::fromUtf8("错误提示") << false;
        QTest::newRow("question") << QString::fromUtf8("警告") << true;
    }
    void boxesShowTheirWholeCaption()
    {
        QFETCH(QString, caption);
        QFETCH(bool, yesNo);
        // The text is a single character, so any width beyond it comes from the caption; the
        // unique_ptr deletes the box at the end of each row.
        std::unique_ptr<QMessageBox> box(Messages::createBox(QStringLiteral("!"), caption, yesNo));
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        const QFontMetrics title(QApplication::font("QMdiSubWindowTitleBar"));
        // The box must be wider than the caption's advance in the title-bar font by at least 100
        // pixels.
        QVERIFY2(box->width() >= title.horizontalAdvance(caption) + 100,
                 qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(title.horizontalAdvance(caption))));
        QCOMPARE(box->icon(), QMessageBox::NoIcon);
        QCOMPARE(box->windowTitle(), caption);
    }

    void testModeRecordsAndAnswers()
    {
        Messages::clearRecords();
        Messages::info(QStringLiteral("a"));
        Messages::error(QStringLiteral("b"));
        Messages::plain(QStringLiteral("c"));
        QVERIFY(!Messages::question(QStringLiteral("d"), QString::fromUtf8("警告"))); // none queued: No
        Messages::queueQuestionAnswer(true);
        QVERIFY(Messages::question(QStringLiteral("e"), QString::fromUtf8("警告")));
        QString value = QStringLiteral("1000");
        // One queued answer serves one call: the first input takes 250, and the second finds none,
        // returns false and leaves value unchanged.
        Messages::queueInputAnswer(true, QStringLiteral("250"));
        QVERIFY(Messages::input(QStringLiteral("t"), QStringLiteral("p"), value));
        QCOMPARE(value, QStringLiteral("250"));
        QVERIFY(!Messages::input(QStringLiteral("t"), QStringLiteral("p"), value));
        QCOMPARE(value, QStringLiteral("250"));
        const auto r = Messages::records();
        // Seven calls were made (three messages, two questions and two inputs), and each is
        // recorded whether it was answered or not.
        QCOMPARE(r.size(), 7);
        QCOMPARE(r.at(0).caption, QString::fromUtf8("信息提示"));
        QCOMPARE(r.at(1).caption, QString::fromUtf8("错误提示"));
        QCOMPARE(r.at(2).caption, QString::fromUtf8("Sarvelon矩阵管理系统"));
        QVERIFY(r.at(2).kind == Messages::Kind::Plain);
    }
};

int main(int argc, char **argv)
{
    // The program's own application class is built here instead of by QTEST_MAIN.
    SarvelonApplication app(argc, argv);
    ErrorDisplayTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_errordisplay.moc"
