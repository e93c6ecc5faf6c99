/*
 * A dialog that shows a Markdown guide chosen by the interface language, with its headings listed
 * on the left and the rendered text on the right. load reads guide.<code>.md from the guide
 * folder, gathers the anchored headings, shrinks wide pictures and fills the list. A show reloads
 * only when the file for the current language differs from the one shown, and a language change
 * reloads only a guide already shown. List clicks and links in the text both go through
 * showAnchor, which scrolls only to anchors the loaded headings carry.
 */
#include "guide/Guide.h"

#include "ui/FormLook.h"
#include "ui/Handler.h"
#include "ui/Language.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

GuideWindow::GuideWindow(const QString &appDirectory, QWidget *parent)
    : QDialog(parent, ui::dialogFlags() | Qt::WindowMinMaxButtonsHint)
    , m_guideFolder(appDirectory + QStringLiteral("guide"))
{
    resize(960, 680);
    Contents = new QListWidget(this);
    Contents->setObjectName(QStringLiteral("Contents"));
    Browser = new QTextBrowser(this);
    Browser->setObjectName(QStringLiteral("Browser"));
    // The browser follows no link itself; BrowserAnchorClicked decides what a click does.
    Browser->setOpenLinks(false);
    // Relative picture names in the Markdown are resolved against the guide folder.
    Browser->setSearchPaths({m_guideFolder});

    auto *splitter = new QSplitter(this);
    splitter->addWidget(Contents);
    splitter->addWidget(Browser);
    // Only the text pane grows when the dialog is resized.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 720});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(splitter);

    connect(Contents, &QListWidget::itemClicked, this, ui::guarded([this] { ContentsClick(); }));
    // Activation, by keyboard or double click, jumps to the section just as a single click does.
    connect(Contents, &QListWidget::itemActivated, this, ui::guarded([this] { ContentsClick(); }));
    connect(Browser, &QTextBrowser::anchorClicked, this, ui::handler(this, &GuideWindow::BrowserAnchorClicked));
    retranslateUi();
}

QString GuideWindow::guideFile(const QString &languageCode) const
{
    return m_guideFolder + QStringLiteral("/guide.") + languageCode + QStringLiteral(".md");
}

void GuideWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // An unchanged language keeps the loaded text and its scroll position.
    if (m_shownFile != guideFile(ui::languageCode(ui::language())))
        ui::runHandler([this] { load(); });
}

void GuideWindow::retranslateUi()
{
    setWindowTitle(tr("用户指南"));
}

void GuideWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslateUi();
    // A guide once shown follows the language; one never shown is read when it opens.
    if (!m_shownFile.isEmpty())
        ui::runHandler([this] { load(); });
}

void GuideWindow::load()
{
    const QString fileName = guideFile(ui::languageCode(ui::language()));
    // The name is recorded before the open, so a missing file is not retried on each show until
    // the language changes.
    m_shownFile = fileName;
    Contents->clear();
    QFile file(fileName);
    // On failure the path is shown and the headings are emptied, so showAnchor then finds nothing.
    if (!file.open(QIODevice::ReadOnly)) {
        Browser->setPlainText(tr("找不到用户指南: %1").arg(fileName));
        m_headings.clear();
        return;
    }
    Browser->document()->setMarkdown(QString::fromUtf8(file.readAll()));
    // The headings are read from the document just parsed, before pictures are resized.
    m_headings = guide::anchorHeadings(Browser->document());
    fitPictures();
    for (const guide::Heading &heading : m_headings) {
        auto *item = new QListWidgetItem(heading.text, Contents);
        item->setData(Qt::UserRole, heading.anchor);
        // Headings below level 2 are indented by four spaces; levels 1 and 2 stay flush.
        if (heading.level > 2)
            item->setText(QStringLiteral("    ") + heading.text);
    }
    // A new file always starts at the top.
    Browser->verticalScrollBar()->setValue(0);
}

// A picture wider than the text is shown at the text's width, its proportions kept.
void GuideWindow::fitPictures()
{
    // The formats are changed in a second pass, since setting a character format can split or
    // merge the fragments this walk iterates.
    QList<std::pair<int, QTextImageFormat>> wide; // each picture's place and its new size
    for (QTextBlock block = Browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat picture = fragment.charFormat().toImageFormat();
            const QByteArray data = Browser->loadResource(QTextDocument::ImageResource, QUrl(picture.name())).toByteArray();
            const QSize size = QImage::fromData(data).size();
            // A picture that does not load has width 0 and is left alone; 1280 x 720 becomes 640 x
            // 360.
            if (size.width() <= PictureWidth)
                continue;
            picture.setWidth(PictureWidth);
            picture.setHeight(qreal(size.height()) * PictureWidth / size.width());
            wide.append({fragment.position(), picture});
        }
    }
    QTextCursor cursor(Browser->document());
    for (const auto &[position, picture] : wide) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor); // a picture is one character
        cursor.setCharFormat(picture);
    }
}

bool GuideWindow::showAnchor(const QString &anchor)
{
    for (const guide::Heading &heading : m_headings) {
        // Only anchors of the loaded headings scroll, so an unknown name returns false without
        // moving.
        if (heading.anchor != anchor)
            continue;
        Browser->scrollToAnchor(anchor);
        return true;
    }
    return false;
}

void GuideWindow::ContentsClick()
{
    if (const QListWidgetItem *item = Contents->currentItem())
        showAnchor(item->data(Qt::UserRole).toString());
}

// A link within the guide shows its section; a web address opens in the desktop's browser.
void GuideWindow::BrowserAnchorClicked(const QUrl &link)
{
    // Web links leave the guide for the desktop's browser.
    if (link.scheme() == QLatin1String("http") || link.scheme() == QLatin1String("https")) {
        QDesktopServices::openUrl(link);
        return;
    }
    // Only a bare "#anchor" link, with neither scheme nor path, scrolls; the fragment is fully
    // decoded so percent-encoded anchors match. Any other link does nothing.
    if (link.scheme().isEmpty() && link.path().isEmpty() && link.hasFragment())
        showAnchor(link.fragment(QUrl::FullyDecoded));
}
