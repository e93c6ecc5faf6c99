#pragma once

#include <QList>
#include <QString>

class QTextDocument;

// The user guide as a text document: its headings, each the target of the links that name it
// the way the guide's Markdown names it on a repository page ("#first-steps", "#第一步").
namespace guide {

struct Heading
{
    int level;    // 2 for a section, 3 for a part of one
    QString text;
    QString anchor;
    int position; // in the document
};

// The anchor of a heading: its text in lower case, letters, digits, "-" and "_" kept, each
// blank a "-", everything else left out.
QString anchorName(const QString &headingText);

// Gives every heading of the document its anchor (the second of a name gets "-1", the third
// "-2", ...) and a little room above it, and lists them in order.
QList<Heading> anchorHeadings(QTextDocument *document);

} // namespace guide
