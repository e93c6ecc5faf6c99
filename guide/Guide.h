#pragma once

#include "guide/GuideDocument.h"

#include <QDialog>
#include <QList>
#include <QString>

class QListWidget;
class QTextBrowser;
class QUrl;

// The user guide, in the language shown: its contents down the left, the text with its
// pictures on the right. The guide's files are in the program folder's guide/: guide.en.md (the
// README's user-facing sections), guide.zh.md and the pictures in images/. It stays open beside
// the main window while the operator works.
class GuideWindow : public QDialog
{
    Q_OBJECT
public:
    // appDirectory: the program's folder with its trailing "/".
    explicit GuideWindow(const QString &appDirectory, QWidget *parent = nullptr);

    // The guide file of a language code ("zh", "en").
    QString guideFile(const QString &languageCode) const;
    // The file shown, "" before the first showing.
    QString shownFile() const { return m_shownFile; }
    const QList<guide::Heading> &headings() const { return m_headings; }
    // Scrolls to a heading's anchor; false when the guide has none of that name.
    bool showAnchor(const QString &anchor);

    QListWidget *Contents;
    QTextBrowser *Browser;

protected:
    // Showing it reads the guide of the language shown, when another is shown.
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void load();
    void fitPictures();
    void ContentsClick();
    void BrowserAnchorClicked(const QUrl &link);

    static constexpr int PictureWidth = 640;

    QString m_guideFolder;
    QString m_shownFile;
    QList<guide::Heading> m_headings;
};
