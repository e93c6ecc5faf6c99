/*
 * Writes and reads text recordings of line traffic and turns them into a replay table.
 * RecordWriter stamps each piece with the time since open() started its clock, quotes the bytes
 * and writes one line per piece. parseRecording reads that format back, line by line. Replay
 * groups pieces by side: it splits each side's sent bytes into commands with that side's own
 * tokenizer and attaches each later received piece to that side's latest command. take() and
 * nearest() then look up an exchange for a live command.
 */
#include "simulator/Recording.h"

#include "simulator/CommandTokenizer.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace sim {

using core::traffic::Direction;

const char *const RecordWriter::Header = "# matrix-sim recording 1";

bool RecordWriter::open(const QString &path, QString &error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        error = m_file.errorString();
        return false;
    }
    m_clock.start();
    write(Header);
    return true;
}

void RecordWriter::piece(const QString &client, Direction direction, const QByteArray &bytes)
{
    if (bytes.isEmpty() || !m_file.isOpen())
        return;
    const std::string quoted = core::traffic::quoted(std::string_view(bytes.constData(), size_t(bytes.size())));
    // Milliseconds with three decimals: 1021337000 ns elapsed becomes "1021.337".
    write(QByteArray::number(double(m_clock.nsecsElapsed()) / 1e6, 'f', 3) + ' ' + client.toUtf8() + ' '
          + core::traffic::arrow(direction) + ' ' + QByteArray::fromStdString(quoted));
}

void RecordWriter::note(const QString &text)
{
    if (m_file.isOpen())
        write("# " + QByteArray::number(double(m_clock.nsecsElapsed()) / 1e6, 'f', 3) + ' ' + text.toUtf8());
}

void RecordWriter::write(const QByteArray &line)
{
    m_file.write(line + '\n');
    m_file.flush();
}

bool readRecording(const QString &path, QList<RecordedPiece> &pieces, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    return parseRecording(file.readAll(), pieces, error);
}

bool parseRecording(const QByteArray &text, QList<RecordedPiece> &pieces, QString &error)
{
    pieces.clear();
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (line.endsWith('\r'))
            line.chop(1);
        // This also skips the header, which is written as a note.
        if (line.trimmed().isEmpty() || line.startsWith('#'))
            continue;
        const auto bad = [&](const char *why) {
            error = QStringLiteral("line %1: %2").arg(i + 1).arg(QLatin1String(why));
            return false;
        };
        // time, side, arrow: three words, then the quoted bytes.
        QList<QByteArray> words;
        qsizetype at = 0;
        while (words.size() < 3) {
            const qsizetype space = line.indexOf(' ', at);
            // space <= at rejects a missing space (-1) and an empty word from two spaces in a row,
            // so "12.0  pty -> ..." fails here.
            if (space <= at)
                return bad("wants a time, a side, \"->\" or \"<-\" and quoted bytes");
            words << line.mid(at, space - at);
            at = space + 1;
        }
        RecordedPiece p;
        bool ok = false;
        p.ms = words[0].toDouble(&ok);
        if (!ok || p.ms < 0)
            return bad("the time is not a number of milliseconds");
        // Equal times pass; only a strictly earlier time than the previous piece fails.
        if (!pieces.isEmpty() && p.ms < pieces.last().ms)
            return bad("the time goes back");
        p.client = QString::fromUtf8(words[1]);
        if (words[2] == "->")
            p.direction = Direction::Sent;
        else if (words[2] == "<-")
            p.direction = Direction::Received;
        else
            return bad("the direction is neither \"->\" nor \"<-\"");
        std::string bytes;
        std::size_t used = 0;
        const QByteArray rest = line.mid(at);
        // unquote reports how many bytes it consumed; anything but whitespace after the quoted
        // text fails the line.
        if (!core::traffic::unquote(std::string_view(rest.constData(), size_t(rest.size())), bytes, used)
            || !rest.mid(qsizetype(used)).trimmed().isEmpty())
            return bad("the bytes are not one quoted text");
        p.bytes = QByteArray::fromStdString(bytes);
        // From 1, so error messages and exchanges can point into the file.
        p.line = i + 1;
        pieces << p;
    }
    return true;
}

Replay::Replay(const QList<RecordedPiece> &pieces)
{
    struct Side
    {
        CommandTokenizer tokenizer;
        int last = -1; // its latest exchange
    };
    QHash<QString, Side> sides;
    std::vector<double> heardAt; // of each exchange, ms
    for (const RecordedPiece &p : pieces) {
        Side &side = sides[p.client];
        if (p.direction == Direction::Sent) {
            // The tokenizer keeps a partial command across pieces, so one piece may complete none
            // or several commands. Each command becomes its own exchange, stamped with that
            // piece's time.
            for (const Token &t : side.tokenizer.feed(p.bytes.constData(), size_t(p.bytes.size()))) {
                m_exchanges.append({QByteArray::fromStdString(t.text), p.line, {}});
                heardAt.push_back(p.ms);
                side.last = int(m_exchanges.size()) - 1;
            }
        } else if (side.last >= 0) {
            // Milliseconds to nanoseconds: a command heard at 1021.337 and answered at 1024.912
            // gives 3575000 ns. It is clamped at 0 because Replay accepts lists that were not
            // checked for order.
            const qint64 delay = qint64((p.ms - heardAt[size_t(side.last)]) * 1e6);
            m_exchanges[side.last].answer.append({qMax<qint64>(0, delay), p.bytes});
        } else {
            // Received bytes that come before any command on this side have no exchange to attach
            // to.
            m_unplayed += p.bytes.size();
        }
    }
}

const Replay::Exchange *Replay::take(const QByteArray &command)
{
    // A forward match moves the cursor past it, so the same command sent again plays the
    // recording's next answer to it.
    for (int i = m_next; i < m_exchanges.size(); ++i) {
        if (m_exchanges[i].command == command) {
            m_next = i + 1;
            return &m_exchanges[i];
        }
    }
    // With no match ahead, the latest earlier occurrence answers and the cursor stays put.
    // Repeating past the end therefore replays the last answer.
    for (int i = std::min<int>(m_next, int(m_exchanges.size())) - 1; i >= 0; --i) {
        if (m_exchanges[i].command == command)
            return &m_exchanges[i];
    }
    return nullptr;
}

namespace {

// Levenshtein distance kept in one row; diagonal holds the previous row's value at j-1 before it
// is overwritten.
int editDistance(const QByteArray &a, const QByteArray &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            // Delete, insert or substitute: "00#" against "01#" gives 1.
            row[size_t(j)] = std::min({above + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

const Replay::Exchange *Replay::nearest(const QByteArray &command) const
{
    const Exchange *best = nullptr;
    int bestDistance = 0;
    for (const Exchange &e : m_exchanges) {
        const int d = editDistance(command, e.command);
        // The strict < keeps the earliest exchange when distances tie.
        if (!best || d < bestDistance) {
            best = &e;
            bestDistance = d;
        }
    }
    return best;
}

} // namespace sim
