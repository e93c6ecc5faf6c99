#pragma once

#include <QByteArray>
#include <QPlainTextEdit>
#include <QString>
#include <QTimer>

// Every byte as two uppercase hexadecimal digits and a blank, in order: 0x41 0x0D 0xB0 gives
// "41 0D B0 "; nothing gives nothing.
QString TextToHex(const QByteArray &bytes);

// The receive area of the debug assistants: what arrives, as text (code page 936) or as
// hexadecimal, either joined to what came before (serial) or one line per arrival (network).
// It stays editable. An arrival costs only its own text, and the area keeps the newest few
// million characters, so a device that floods the line leaves the window responsive.
class ReceiveArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    enum class Arrivals { Joined, OneLineEach };

    explicit ReceiveArea(Arrivals arrivals, QWidget *parent = nullptr);

    // Shows one arrival. As text, a double-byte character split between two arrivals shows
    // whole with the second.
    void putData(const QByteArray &bytes, bool hex);

    // The whole text as the operator sees it, edits included, lines separated by "\n".
    QString text() const;
    bool contains(const QString &text) const { return this->text().contains(text); }
    bool isEmpty() const;
    // Empties the area and forgets half a character still awaited.
    void clearArea();

    // From markArrivals() on, the area also keeps what arrives apart, as shown: a test for a
    // reply then looks at what came after its own query, whatever the area held before or
    // the operator types into it meanwhile. endMark() forgets it.
    void markArrivals();
    void endMark();
    bool arrivedSinceMark(const QString &text) const { return m_marked && m_sinceMark.contains(text); }

    // Past MaxChars characters the oldest go, down to about KeptChars.
    static constexpr int MaxChars = 4'000'000;
    static constexpr int KeptChars = 3'000'000;
    // Long text is laid out in pieces of at most this many characters, each continuing the
    // one before it without a line break: laying out one piece stays cheap however much
    // arrives without a line end.
    static constexpr int PieceChars = 2048;

private:
    QString decode(const QByteArray &bytes);
    void append(const QString &text, bool onNewLine);
    void appendLine(QTextCursor &cursor, QStringView line);
    void keepNewest();

    Arrivals m_arrivals;
    // Following the newest text is done at most this often: each time lays out what then
    // shows, so a flood costs the text it appends, not one layout per arrival.
    QTimer m_followEnd;
    static constexpr int FollowEndMs = 50;
    QByteArray m_heldLeadByte; // the first byte of a double-byte character, its second to come
    bool m_marked = false;
    QString m_sinceMark;
};
