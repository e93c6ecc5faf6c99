#pragma once

#include "core/Traffic.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QString>

// Recordings of what passed between a console and a matrix, and their replay. A recording is a
// plain text file, one line per piece on the line, in the order they passed:
//
//   # matrix-sim recording 1
//   1021.337 pty -> "00#"
//   1024.912 pty <- "PST:00,00,00,00,00,00,00,00,\rV01,02,\r"
//
// each line the time since the recording began in milliseconds, the console's side ("pty", or
// "tcp#<n>" for its n-th connection), "->" for bytes the console sent or "<-" for bytes the
// matrix sent, and the bytes quoted as the traffic trail quotes them. Lines starting with "#"
// are notes (what else happened) and are skipped when read.
namespace sim {

struct RecordedPiece
{
    double ms = 0;
    QString client;
    core::traffic::Direction direction = core::traffic::Direction::Sent;
    QByteArray bytes;
    int line = 0; // in the file, from 1
};

// Writes a recording as the pieces pass, each line flushed at once (a recording stopped by
// a kill keeps what it had).
class RecordWriter
{
public:
    static const char *const Header; // "# matrix-sim recording 1"

    bool open(const QString &path, QString &error);
    void piece(const QString &client, core::traffic::Direction direction, const QByteArray &bytes);
    void note(const QString &text);

private:
    void write(const QByteArray &line);

    QFile m_file;
    QElapsedTimer m_clock;
};

// Reads a recording; false with the line and the reason in error.
bool readRecording(const QString &path, QList<RecordedPiece> &pieces, QString &error);
bool parseRecording(const QByteArray &text, QList<RecordedPiece> &pieces, QString &error);

// What a recording says the matrix answered: each command the console sent, as the matrix
// reads commands out of its bytes, with what the matrix then sent that same side before the
// console's next command there, each piece with its delay after the command.
class Replay
{
public:
    struct Piece
    {
        qint64 delayNs = 0;
        QByteArray bytes;
    };
    struct Exchange
    {
        QByteArray command;
        int line = 0;
        QList<Piece> answer;
    };

    explicit Replay(const QList<RecordedPiece> &pieces);
    const QList<Exchange> &exchanges() const { return m_exchanges; }
    // Bytes the matrix sent a side before that side sent any command: nothing to play them after.
    qint64 unplayedBytes() const { return m_unplayed; }

    // The exchange for a command the console sends now: the next one of that command from where
    // the last match was, else its last one before; null when the recording never holds it.
    const Exchange *take(const QByteArray &command);
    // The recorded exchange whose command is nearest to this one (fewest characters changed);
    // null when the recording holds no command.
    const Exchange *nearest(const QByteArray &command) const;

private:
    QList<Exchange> m_exchanges;
    qint64 m_unplayed = 0;
    int m_next = 0;
};

} // namespace sim
