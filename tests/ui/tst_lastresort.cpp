// The application's event dispatch as the last resort: an error that unwinds through Qt's own
// frames is still shown and the program goes on. Qt does not carry exceptions through its
// dispatch and leaks the event it was delivering; that is why every handler of ours catches its
// own errors (ui::runHandler), and why this one test runs without the leak check.
#include "core/PlatformError.h"
#include "ui/Application.h"
#include "ui/Messages.h"

#include <QPushButton>
#include <QTest>

class LastResortTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { Messages::setTestMode(true); }

    void raisedErrorIsShownAndProgramGoesOn()
    {
        Messages::clearRecords();
        QPushButton button;
        int after = 0;
        QObject::connect(&button, &QPushButton::clicked, [] { throw PlatformError("表 \"MatrixDB.DB\": 缺失"); });
        QObject::connect(&button, &QPushButton::clicked, [&] { ++after; });
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        // Only the handler that was running ends; the error is shown once.
        const auto records = Messages::records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).text, QString::fromUtf8("表 \"MatrixDB.DB\": 缺失"));
        QCOMPARE(after, 0);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(Messages::records().size(), 2);
    }
};

int main(int argc, char **argv)
{
    SarvelonApplication app(argc, argv);
    LastResortTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lastresort.moc"
