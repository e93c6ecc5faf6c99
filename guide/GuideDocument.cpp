/*
 * Turns each heading block of a rich text document into a named link target, using the slug that
 * anchorName builds from its trimmed text, and returns the headings in document order. A per-slug
 * counter tells repeated headings apart, and each heading block also gets extra space above and
 * below it.
 */
#include "guide/GuideDocument.h"

#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace guide {

QString anchorName(const QString &headingText)
{
    QString anchor;
    // Worked example: "First Steps!" gives "first-steps". Only the plain space becomes "-"; tabs
    // and punctuation are dropped.
    for (const QChar c : headingText) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            anchor += c.toLower();
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

QList<Heading> anchorHeadings(QTextDocument *document)
{
    QList<Heading> headings;
    QHash<QString, int> used;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level <= 0)
            continue;
        const QString text = block.text().trimmed();
        QString anchor = anchorName(text);
        // The third heading named "Setup" finds seen == 2 and becomes "setup-2".
        const int seen = used.value(anchor);
        used[anchor] = seen + 1;
        if (seen > 0)
            anchor += QLatin1Char('-') + QString::number(seen);

        QTextCursor cursor(block);
        QTextBlockFormat spaced = block.blockFormat();
        // Levels 1 and 2 get 18 above, deeper levels 12.
        spaced.setTopMargin(level <= 2 ? 18 : 12);
        spaced.setBottomMargin(6);
        cursor.setBlockFormat(spaced);
        // The selection spans the whole block text, so every character of the heading carries the
        // anchor name.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat named;
        named.setAnchor(true);
        named.setAnchorNames({anchor});
        cursor.mergeCharFormat(named);
        // The position recorded is where the heading block starts.
        headings.append({level, text, anchor, block.position()});
    }
    return headings;
}

} // namespace guide
