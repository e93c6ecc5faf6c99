// The guide's two languages are one guide: the English guide is the README's user-facing
// sections as they stand, and the Chinese guide has the same sections in the same order, with
// the same pictures and links to the same sections, and the same marked places for sections
// still to come.
#include "guide/GuideDocument.h"
#include "tests/guide/GuideFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

namespace {

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// A section of the guide: a heading (level 2 or 3) or a marked place for a section to come
// (level 0, its mark as title), with what stands under it up to the next one.
struct Section
{
    int level = 0;
    QString title;
    QString anchor;
    QStringList pictures;  // file names, in order
    QStringList links;     // anchors linked to, in order
};

QList<Section> sectionsOf(const QString &markdown)
{
    static const QRegularExpression heading(QStringLiteral("^(#{2,3}) (.+)$"));
    static const QRegularExpression place(QStringLiteral("^<!-- guide: (.+) -->$"));
    static const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    static const QRegularExpression link(QStringLiteral("(?<!!)\\[[^\\]]*\\]\\(#([^)]+)\\)"));
    QList<Section> sections;
    for (const QString &line : markdown.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("    ")) || line.trimmed().isEmpty())
            continue; // an example, not the guide's own text
        if (const auto m = heading.match(line); m.hasMatch()) {
            sections.append(Section{int(m.captured(1).size()), m.captured(2), guide::anchorName(m.captured(2)), {}, {}});
            continue;
        }
        if (const auto m = place.match(line); m.hasMatch()) {
            sections.append(Section{0, m.captured(1), QString(), {}, {}});
            continue;
        }
        if (sections.isEmpty())
            sections.append(Section{});
        for (auto it = picture.globalMatch(line); it.hasNext();)
            sections.last().pictures << it.next().captured(1);
        for (auto it = link.globalMatch(line); it.hasNext();)
            sections.last().links << it.next().captured(1);
    }
    return sections;
}

// The section a link leads to, by its place in the guide; -1 when none has that anchor.
int sectionOf(const QList<Section> &sections, const QString &anchor)
{
    for (int i = 0; i < sections.size(); ++i)
        if (sections.at(i).level > 0 && sections.at(i).anchor == anchor)
            return i;
    return -1;
}

} // namespace

class GuideSourcesTest : public QObject
{
    Q_OBJECT

private slots:
    void englishIsTheReadmesSections();
    void bothLanguagesHaveTheSameSections();
    void everyPictureIsThere_data();
    void everyPictureIsThere();
};

void GuideSourcesTest::englishIsTheReadmesSections()
{
    const QString readme = readText(QStringLiteral(SARVELON_SOURCE_DIR "/README.md"));
    const QLatin1String mark("<!-- guide -->");
    const int begin = readme.indexOf(mark) + mark.size();
    const int end = readme.indexOf(QLatin1String("<!-- /guide -->"));
    QVERIFY(begin >= mark.size() && end > begin);
    QString sections = readme.mid(begin, end - begin);
    sections.replace(QLatin1String("](docs/images/"), QLatin1String("](images/"));
    QCOMPARE(readText(guidetest::builtGuide() + QStringLiteral("/guide.en.md")), sections);
    QCOMPARE(readText(guidetest::builtGuide() + QStringLiteral("/guide.zh.md")),
             readText(QStringLiteral(SARVELON_SOURCE_DIR "/docs/guide.zh.md")));
}

void GuideSourcesTest::bothLanguagesHaveTheSameSections()
{
    const QList<Section> english = sectionsOf(readText(guidetest::builtGuide() + QStringLiteral("/guide.en.md")));
    const QList<Section> chinese = sectionsOf(readText(guidetest::builtGuide() + QStringLiteral("/guide.zh.md")));
    QVERIFY(english.size() >= 10);
    QCOMPARE(english.first().title, QStringLiteral("First steps"));
    QCOMPARE(chinese.size(), english.size());
    for (int i = 0; i < english.size(); ++i) {
        const Section &e = english.at(i);
        const Section &c = chinese.at(i);
        const QString where = e.title + QStringLiteral(" / ") + c.title;
        QVERIFY2(e.level == c.level, qPrintable(where));
        if (e.level == 0) // a place marked for a section to come: the same mark in both
            QVERIFY2(e.title == c.title, qPrintable(where));
        QStringList englishPictures, chinesePictures;
        for (const QString &picture : e.pictures)
            englishPictures << QFileInfo(picture).fileName();
        for (const QString &picture : c.pictures)
            chinesePictures << QFileInfo(picture).fileName();
        QVERIFY2(englishPictures == chinesePictures, qPrintable(where));
        QVERIFY2(e.links.size() == c.links.size(), qPrintable(where));
        for (int k = 0; k < e.links.size(); ++k) {
            const int to = sectionOf(english, e.links.at(k));
            QVERIFY2(to >= 0, qPrintable(e.links.at(k)));
            QVERIFY2(sectionOf(chinese, c.links.at(k)) == to, qPrintable(c.links.at(k)));
        }
    }
}

void GuideSourcesTest::everyPictureIsThere_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("English") << "guide.en.md";
    QTest::newRow("Chinese") << "guide.zh.md";
}

// A Chinese picture for every picture; an English one (images/en/) where the window it shows
// is translated.
void GuideSourcesTest::everyPictureIsThere()
{
    QFETCH(QString, file);
    int pictures = 0;
    for (const Section &section : sectionsOf(readText(guidetest::builtGuide() + QLatin1Char('/') + file))) {
        for (const QString &picture : section.pictures) {
            QVERIFY2(QFileInfo::exists(guidetest::builtGuide() + QLatin1Char('/') + picture), qPrintable(picture));
            const QString chinese = QStringLiteral("images/") + QFileInfo(picture).fileName();
            QVERIFY2(QFileInfo::exists(guidetest::builtGuide() + QLatin1Char('/') + chinese), qPrintable(chinese));
            ++pictures;
        }
    }
    QVERIFY(pictures >= 9);
}

QTEST_MAIN(GuideSourcesTest)
#include "tst_sources.moc"
