/*
 * Shows received bytes in a QPlainTextEdit. putData turns them into hexadecimal through TextToHex
 * or into code page 936 text through decode, which holds a trailing lead byte back for the next
 * arrival. append writes at the document's end, splitting at line ends, and appendLine cuts long
 * lines into pieces marked with the user state Continued, so that text() can join them again.
 * keepNewest drops the oldest blocks past MaxChars, and a single-shot timer scrolls to the end at
 * most once per FollowEndMs. Between markArrivals and endMark appended text is also gathered for
 * arrivedSinceMark.
 */
#include "tools/ReceiveArea.h"

#include "store/GbkText.h"
#include "ui/Handler.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

namespace {

// The user state of a block that continues the one before it: no line break between them.
constexpr int Continued = 1;

// The byte after a lead byte is taken as its second byte whatever its value.
bool isGbkLeadByte(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value >= 0x81 && value <= 0xFE;
}

} // namespace

QString TextToHex(const QByteArray &bytes)
{
    static const char hexDigits[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        out += QLatin1Char(hexDigits[value >> 4]);
        out += QLatin1Char(hexDigits[value & 0xF]);
        out += QLatin1Char(' ');
    }
    return out;
}

ReceiveArea::ReceiveArea(Arrivals arrivals, QWidget *parent)
    : QPlainTextEdit(parent), m_arrivals(arrivals)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true); // Tab moves on, as from every field of the window
    // Received text is not undone; an undo history would also grow without bound.
    document()->setUndoRedoEnabled(false);
    m_followEnd.setSingleShot(true);
    m_followEnd.setInterval(FollowEndMs);
    connect(&m_followEnd, &QTimer::timeout, this,
            ui::guarded([this] { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }));
}

void ReceiveArea::putData(const QByteArray &bytes, bool hex)
{
    const bool onNewLine = m_arrivals == Arrivals::OneLineEach;
    if (hex) {
        // The held byte is decoded alone and joined to the line before (false), ahead of the
        // hexadecimal text.
        if (!m_heldLeadByte.isEmpty()) // half a character from a text arrival: shown as it is
            append(store::fromGbk(std::exchange(m_heldLeadByte, QByteArray())), false);
        append(TextToHex(bytes), onNewLine);
        return;
    }
    const QString text = decode(bytes);
    // An arrival that is only a held lead byte, such as the single byte B0, appends nothing, so no
    // empty line starts; empty bytes with nothing held still append, which in OneLineEach starts
    // an empty line.
    if (!text.isEmpty() || m_heldLeadByte.isEmpty())
        append(text, onNewLine);
}

QString ReceiveArea::decode(const QByteArray &bytes)
{
    // Example: 41 B0 keeps "A" and holds B0; a next arrival A1 42 makes B0 A1 42, where B0 takes
    // A1 as its second byte, and all of it decodes.
    QByteArray whole = std::exchange(m_heldLeadByte, QByteArray()) + bytes;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (!isGbkLeadByte(whole.at(i)))
            continue;
        if (i + 1 == whole.size()) {
            m_heldLeadByte = whole.right(1);
            whole.chop(1);
            break;
        }
        ++i; // its second byte
    }
    return store::fromGbk(whole);
}

void ReceiveArea::append(const QString &text, bool onNewLine)
{
    if (m_marked) {
        m_sinceMark += text;
        // Past MaxChars only the last KeptChars characters are kept, the same bounds the document
        // uses.
        if (m_sinceMark.size() > MaxChars)
            m_sinceMark.remove(0, m_sinceMark.size() - KeptChars);
    }
    // The view follows the newest text when it showed the end before.
    const bool follow = m_followEnd.isActive() || verticalScrollBar()->value() == verticalScrollBar()->maximum();

    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    if (onNewLine && !isEmpty()) {
        cursor.insertBlock();
        // -1 marks a real line break, as text() reads it, rather than a continued piece.
        cursor.block().setUserState(-1);
    }
    // Line ends in the text ("\r\n", "\r" or "\n") become line breaks of the area.
    const QStringView all(text);
    qsizetype at = 0;
    // The loop runs once more after a last line end: "a\n" appends "a", a break and an empty line;
    // "a\r\nb" gives two lines, "\r\n" counting as one break.
    while (at <= all.size()) {
        qsizetype end = at;
        while (end < all.size() && all.at(end) != QLatin1Char('\r') && all.at(end) != QLatin1Char('\n'))
            ++end;
        appendLine(cursor, all.mid(at, end - at));
        if (end == all.size())
            break;
        at = end + 1;
        if (all.at(end) == QLatin1Char('\r') && at < all.size() && all.at(at) == QLatin1Char('\n'))
            ++at;
        cursor.insertBlock();
        cursor.block().setUserState(-1);
    }
    cursor.endEditBlock();

    keepNewest();
    if (follow && !m_followEnd.isActive())
        m_followEnd.start();
}

void ReceiveArea::appendLine(QTextCursor &cursor, QStringView line)
{
    qsizetype at = 0;
    while (at < line.size()) {
        // length() counts the block's separator, hence the 1. Example: a block holding 2000
        // characters leaves room for 48; the next 52 of a 100-character line go to a new Continued
        // block.
        qsizetype room = PieceChars - (cursor.block().length() - 1);
        if (room <= 0) {
            cursor.insertBlock();
            cursor.block().setUserState(Continued);
            room = PieceChars;
        }
        const qsizetype take = qMin(room, line.size() - at); // code page 936 has no surrogate pairs
        cursor.insertText(line.mid(at, take).toString());
        at += take;
    }
}

void ReceiveArea::keepNewest()
{
    QTextDocument *doc = document();
    if (doc->characterCount() <= MaxChars)
        return;
    // The removal stops at the start of the block holding the cut position, so slightly more than
    // KeptChars characters remain.
    const QTextBlock firstKept = doc->findBlock(doc->characterCount() - KeptChars);
    QTextCursor cursor(doc);
    cursor.setPosition(firstKept.position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // A continued piece that now comes first starts the area, so its state is reset.
    doc->firstBlock().setUserState(-1);
}

QString ReceiveArea::text() const
{
    const QTextDocument *doc = document();
    QString out;
    out.reserve(doc->characterCount());
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // Pieces of one long line join without "\n"; every other boundary between blocks gives
        // one.
        if (block != doc->begin() && block.userState() != Continued)
            out += QLatin1Char('\n');
        out += block.text();
    }
    return out;
}

bool ReceiveArea::isEmpty() const
{
    return document()->isEmpty();
}

void ReceiveArea::clearArea()
{
    clear();
    // The mark and what arrived since it are kept.
    m_heldLeadByte.clear();
}

void ReceiveArea::markArrivals()
{
    m_marked = true;
    m_sinceMark.clear();
}

void ReceiveArea::endMark()
{
    m_marked = false;
    m_sinceMark.clear();
}
