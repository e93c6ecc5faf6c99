// The user guide window: opened from the help menu, its tool bar button and F1, in the
// language shown; its contents list leads to each section; every link within it and every
// picture of it resolves, in either language.
#include "access/Login.h"
#include "app/Startup.h"
#include "console/Main.h"
#include "guide/Guide.h"
#include "tests/guide/GuideFolder.h"
#include "tests/support/TempProgramFolder.h"
#include "ui/Language.h"
#include "ui/Messages.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFragment>
#include <QToolButton>

using testsupport::MatrixSpec;
using testsupport::TempProgramFolder;

namespace {

// Every test builds either a whole Program, whose windows are driven through the main window's
// menu, tool button and keys, or a bare GuideWindow over a TempProgramFolder it fills itself.
// Either way the guide files are copied in first, so the window finds them in the program folder.
// initTestCase must run before any test: it puts Messages in test mode, whose records one test
// expects to stay empty, and sends saved settings to a temporary folder. cleanup sets Chinese
// again after each test, and tests that take no language from their data rely on starting in
// Chinese.
ui::Language languageOf(const QString &code)
{
    return ui::languageFromCode(code);
}

// A program folder with the guide, an offline matrix and the administrator, logged in.
struct Program
{
    // Declared before w, so the folder is made before the windows and removed only after they are
    // destroyed.
    TempProgramFolder dir;
    Windows w;

    Program()
    {
        MatrixSpec m;
        m.name = QStringLiteral("Demo");
        m.comType = QString::fromUtf8("离线模式");
        dir.addMatrix(m);
        dir.addUser(QStringLiteral("admin"), QStringLiteral("admin"), 0);
        QVERIFY(guidetest::copyGuide(dir.appDirectory()));
        createWindows(w, dir.appDirectory());
        // Fills Form6's two edits with the user added above and clicks Button1, so each test
        // starts with the main window shown.
        w.Form6->Edit1->setText(QStringLiteral("admin"));
        w.Form6->Edit2->setText(QStringLiteral("admin"));
        w.Form6->Button1->click();
    }
};

} // namespace

class GuideWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { ui::setLanguage(ui::Language::Chinese); }

    void opensInTheLanguageShown_data();
    void opensInTheLanguageShown();
    void followsTheLanguageWhileOpen();
    void linksAndPicturesResolve_data();
    void linksAndPicturesResolve();
    void contentsLeadToTheSections();
    void missingGuideSaysSo();

private:
    QTemporaryDir m_settings;
};

void GuideWindowTest::initTestCase()
{
    Messages::setTestMode(true);
    QVERIFY(m_settings.isValid());
    // Both the environment variable and QSettings point user settings at the temporary folder, so
    // a language a test picks is not saved where the user's own settings are.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settings.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
}

void GuideWindowTest::opensInTheLanguageShown_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("firstSection");
    // Each way of opening, crossed with each language, gives six rows, such as "F1, English".
    for (const char *how : {"menu", "tool button", "F1"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, Chinese").arg(QLatin1String(how)))) << how << "zh" << QString::fromUtf8("第一步");
        QTest::newRow(qPrintable(QStringLiteral("%1, English").arg(QLatin1String(how)))) << how << "en" << "First steps";
    }
}

void GuideWindowTest::opensInTheLanguageShown()
{
    QFETCH(QString, how);
    QFETCH(QString, language);
    QFETCH(QString, firstSection);
    Program p;
    TForm1 *main = p.w.Form1;
    QVERIFY(main->isVisible());
    // The language is changed after the windows exist and before the guide opens, so the guide
    // must take the language shown at the moment it opens.
    ui::setLanguage(languageOf(language));
    QVERIFY(!p.w.Guide->isVisible());
    if (how == QLatin1String("menu")) {
        main->U2->trigger();
    } else if (how == QLatin1String("tool button")) {
        QTest::mouseClick(main->ToolButton5, Qt::LeftButton);
    } else {
        // A key click reaches the window only once it is active, so F1 is sent only after the main
        // window is active.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        QTest::keyClick(main, Qt::Key_F1);
    }
    QVERIFY(p.w.Guide->isVisible());
    QCOMPARE(p.w.Guide->shownFile(), p.w.Guide->guideFile(language));
    QCOMPARE(p.w.Guide->windowTitle(), language == QLatin1String("en") ? QStringLiteral("User Guide") : QString::fromUtf8("用户指南"));
    QVERIFY(p.w.Guide->Contents->count() >= 8);
    QCOMPARE(p.w.Guide->Contents->item(0)->text(), firstSection);
    QVERIFY(p.w.Guide->Browser->toPlainText().contains(firstSection));
    QVERIFY(Messages::records().isEmpty());
    p.w.Guide->close();
}

void GuideWindowTest::followsTheLanguageWhileOpen()
{
    Program p;
    p.w.Form1->U2->trigger();
    QCOMPARE(p.w.Guide->Contents->item(0)->text(), QString::fromUtf8("第一步"));
    // N15 should switch the guide, while it stays open, to the English file, title and contents;
    // N12 should switch it back to Chinese.
    p.w.Form1->N15->trigger();
    QCOMPARE(p.w.Guide->shownFile(), p.w.Guide->guideFile(QStringLiteral("en")));
    QCOMPARE(p.w.Guide->Contents->item(0)->text(), QStringLiteral("First steps"));
    QCOMPARE(p.w.Guide->windowTitle(), QStringLiteral("User Guide"));
    p.w.Form1->N12->trigger();
    QCOMPARE(p.w.Guide->Contents->item(0)->text(), QString::fromUtf8("第一步"));
    p.w.Guide->close();
}

void GuideWindowTest::linksAndPicturesResolve_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Chinese") << "zh";
    QTest::newRow("English") << "en";
}

// Every link of the guide names one of its sections (or a web page), and every picture is one
// of the guide's files.
void GuideWindowTest::linksAndPicturesResolve()
{
    QFETCH(QString, language);
    TempProgramFolder dir;
    QVERIFY(guidetest::copyGuide(dir.appDirectory()));
    ui::setLanguage(languageOf(language));
    GuideWindow guide(dir.appDirectory());
    guide.show();
    QCOMPARE(guide.shownFile(), guide.guideFile(language));

    int links = 0;
    int pictures = 0;
    const QTextDocument *document = guide.Browser->document();
    // Goes through every fragment of every block, and checks those that hold a picture or a link.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QString name = format.toImageFormat().name();
                // The picture is loaded through the browser, as it would be for display, so a name
                // that does not lead to a readable image gives a null image.
                const QVariant data = guide.Browser->loadResource(QTextDocument::ImageResource, QUrl(name));
                const QImage image = QImage::fromData(data.toByteArray());
                QVERIFY2(!image.isNull(), qPrintable(name));
                // A wide picture is shown no wider than the text.
                if (image.width() > 640)
                    QCOMPARE(format.toImageFormat().width(), 640.0);
                ++pictures;
            } else if (format.isAnchor() && !format.anchorHref().isEmpty()) {
                const QUrl link(format.anchorHref());
                if (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https"))
                    continue;
                // A link that is not a web page must be only a fragment ("#" and an anchor), and
                // showAnchor must find the section it names.
                QVERIFY2(link.scheme().isEmpty() && link.path().isEmpty(), qPrintable(format.anchorHref()));
                QVERIFY2(guide.showAnchor(link.fragment(QUrl::FullyDecoded)), qPrintable(format.anchorHref()));
                // A click on it shows the section as the contents list would.
                guide.Browser->verticalScrollBar()->setValue(0);
                emit guide.Browser->anchorClicked(link);
                QVERIFY2(guide.Browser->verticalScrollBar()->value() > 0, qPrintable(format.anchorHref()));
                ++links;
            }
        }
    }
    // Lower bounds, so a guide shown empty or without its pictures does not pass.
    QVERIFY(pictures >= 9);
    QVERIFY(links >= 1);
}

void GuideWindowTest::contentsLeadToTheSections()
{
    TempProgramFolder dir;
    QVERIFY(guidetest::copyGuide(dir.appDirectory()));
    GuideWindow guide(dir.appDirectory());
    guide.show();
    // The contents list has one item per heading the window found.
    QCOMPARE(guide.Contents->count(), guide.headings().size());
    QListWidget *contents = guide.Contents;
    QListWidgetItem *last = contents->item(contents->count() - 1);
    QCOMPARE(last->text(), QString::fromUtf8("故障排除"));
    // Clicks at the middle of the last item's rectangle, as a user would, rather than selecting
    // the item in code.
    QTest::mouseClick(contents->viewport(), Qt::LeftButton, {}, contents->visualItemRect(last).center());
    // The section's heading is on screen: at the top, or as far down as the text goes.
    const QTextBlock heading = guide.Browser->document()->findBlock(guide.headings().last().position);
    const QRectF at = guide.Browser->document()->documentLayout()->blockBoundingRect(heading);
    const int scrolled = guide.Browser->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    // The heading's whole block must lie between the scroll position and that position plus the
    // viewport's height.
    QVERIFY(at.top() >= scrolled && at.bottom() <= scrolled + guide.Browser->viewport()->height());
}

void GuideWindowTest::missingGuideSaysSo()
{
    TempProgramFolder dir; // no guide folder
    GuideWindow guide(dir.appDirectory());
    guide.show();
    // With no guide folder, the text shown names the file that was looked for, and the contents
    // list stays empty.
    QVERIFY(guide.Browser->toPlainText().contains(guide.guideFile(QStringLiteral("zh"))));
    QCOMPARE(guide.Contents->count(), 0);
}

QTEST_MAIN(GuideWindowTest)
#include "tst_window.moc"
