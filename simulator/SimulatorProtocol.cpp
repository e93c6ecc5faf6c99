// What the matrix does with each command it receives, and what it says back.
#include "simulator/SimulatorPrivate.h"

#include "simulator/Recording.h"

namespace sim {

namespace {

// Once the received-bytes log passes 1 << 20 = 1048576 bytes, logReceived cuts it down to the
// newest 524288 bytes. Trimming to half, not to the limit, means the front is not erased again on
// every later append.
constexpr int kReceivedLogLimit = 1 << 20;
// Once the command log passes 100000 entries, the oldest 50000 are erased in one step, and the
// newest 50000 are kept.
constexpr int kCommandLogLimit = 100000;

} // namespace

using wire::Client;
using wire::ReplyPart;

// Queues an "update" at once (delay 0) for each served client other than origin. Commands applied
// from the API pass a null origin, so every served client gets one. Clients that are not served
// are skipped.
void MatrixSimulator::Private::changed(Client *origin)
{
    for (auto &c : clients) {
        if (c.get() != origin && c->served())
            enqueue(c.get(), "update", 0);
    }
    emit q->stateChanged();
}

// Queues nothing for a null client (a command applied from the API), while silent is set, or for a
// command listed in dropEcho. A per-command delay from delayFor wins over replyDelay, and each
// part goes out at that delay plus its own laterMs.
void MatrixSimulator::Private::reply(Client *c, const QByteArray &command, QList<ReplyPart> parts)
{
    if (!c || silent || dropEcho.contains(command))
        return;
    const int delay = delayFor.value(command, replyDelay);
    // Cuts only a reply longer than resetMidReply bytes; one of exactly that length passes whole.
    // Example: with a limit of 5 and parts "0102V" and "update" (11 bytes), the first is kept
    // whole and left drops to 0, so the loop stops there. Only the last kept piece is queued with
    // the final argument true.
    if (resetMidReply > 0) {
        qint64 left = resetMidReply;
        qint64 total = 0;
        for (const ReplyPart &p : parts)
            total += p.data.size();
        if (total > left) {
            QList<ReplyPart> kept;
            for (ReplyPart p : parts) {
                p.data.truncate(left);
                left -= p.data.size();
                kept << p;
                if (left == 0)
                    break;
            }
            for (int i = 0; i < kept.size(); ++i)
                enqueue(c, kept[i].data, delay + kept[i].laterMs, i == kept.size() - 1);
            return;
        }
    }
    for (const ReplyPart &p : parts)
        enqueue(c, p.data, delay + p.laterMs);
}

void MatrixSimulator::Private::replyEcho(Client *c, const QByteArray &command, const QByteArray &text)
{
    // With updateInReplies, "update" goes straight after the echo in the same part, so "K02" is
    // sent as "K02update".
    reply(c, command, {{updateInReplies ? text + "update" : text, 0}});
}

void MatrixSimulator::Private::replyStatus(Client *c, const QByteArray &command)
{
    // The status reply is built as: the junk line (given a '\r' if it lacks one), then the status
    // body, then "update" if asked, and last the closing 'I'.
    QByteArray rest = junkLine;
    if (!rest.isEmpty() && !rest.endsWith('\r'))
        rest += '\r';
    rest += state.statusBody();
    if (updateInReplies)
        rest += "update";
    // With identFirst the 'I' is a part of its own at the reply's delay, and the rest follows
    // identFirst ms later.
    if (identFirst > 0)
        reply(c, command, {{"I", 0}, {rest, identFirst}});
    else
        reply(c, command, {{rest + 'I', 0}});
}

// What a command does and says; c is null for commands applied from the API.
void MatrixSimulator::Private::respond(Client *c, const Token &t)
{
    const QByteArray text = QByteArray::fromStdString(t.text);
    // Test, Reset and Function queue no reply at all. Reset only changes the state, which
    // handleCommand then compares.
    switch (t.kind) {
    case Token::Test:
        break;
    case Token::Identify:
        replyEcho(c, text, ident);
        break;
    case Token::Reset:
        state.reset();
        break;
    case Token::Status:
        replyStatus(c, text);
        break;
    case Token::Route:
        state.applyRoute(t.letter, t.first, t.second);
        // The echo puts t.letter in front of the first four characters of the command text.
        replyEcho(c, text, t.letter + text.left(4));
        break;
    case Token::StorePreset:
        state.storePreset(t.first);
        // The echo is "K" and the first two characters of the command text, so "02K" is answered
        // with "K02". Recall answers the same way with "P".
        replyEcho(c, text, "K" + text.left(2));
        break;
    case Token::RecallPreset:
        state.recallPreset(t.first);
        replyEcho(c, text, "P" + text.left(2));
        break;
    case Token::Function:
        // Only the values 0 (off) and 1 (on) change the function. Any other value is ignored, and
        // nothing is replied.
        if (t.first == 0 || t.first == 1)
            state.setFunction(t.letter, t.first == 1);
        break;
    }
}

// A recorded exchange's pieces are timed from the moment the command was heard, each at that time
// plus its recorded delay in nanoseconds. c is dereferenced when the command is not found, so this
// path needs a real client.
void MatrixSimulator::Private::replayAnswer(Client *c, const QByteArray &command)
{
    if (const Replay::Exchange *e = replay->take(command)) {
        const qint64 heard = now();
        for (const Replay::Piece &piece : e->answer)
            enqueueAt(c, piece.bytes, heard + piece.delayNs);
        return;
    }
    const Replay::Exchange *near = replay->nearest(command);
    emit q->notInRecording(c->label, command, near ? near->command : QByteArray(), near ? near->line : 0);
}

void MatrixSimulator::Private::logReceived(const QByteArray &data)
{
    received += data;
    if (received.size() > kReceivedLogLimit)
        received.remove(0, received.size() - kReceivedLogLimit / 2);
}

void MatrixSimulator::Private::handleBytes(Client *c, const QByteArray &data)
{
    logReceived(data);
    const int id = c->id;
    // traffic is emitted before anything else, and a slot may close the client. From here on the
    // client is checked through its id, because the pointer may already be dangling.
    emit q->traffic(c->label, core::traffic::Direction::Sent, data);
    if (!alive(id))
        return;
    // All commands completed by these bytes are served in order, and the loop stops early once the
    // client is no longer served.
    const std::vector<Token> tokens = c->tokenizer.feed(data.constData(), size_t(data.size()));
    for (const Token &t : tokens) {
        if (!c->served())
            break; // the connection is on its way out: the rest is not served
        handleCommand(c, t);
        if (!alive(id))
            return; // a slot of ours closed it (closeAll from a signal)
    }
}

void MatrixSimulator::Private::handleCommand(Client *c, const Token &t)
{
    const QByteArray text = QByteArray::fromStdString(t.text);
    // The command is counted and logged before any signal, so a pty-gone-after or close-after
    // limit counts it even if it is never served.
    ++c->commands;
    commands.append(text);
    if (commands.size() > kCommandLogLimit)
        commands.erase(commands.begin(), commands.begin() + kCommandLogLimit / 2);
    const int id = c->id;
    // The label is copied before the signals run, so commandFrom still carries it after a
    // commandReceived slot has closed the client.
    const QString label = c->label; // a slot may close the client under us
    emit q->commandReceived(text);
    if (!alive(id))
        return;
    emit q->commandFrom(label, text);
    if (!alive(id))
        return;

    // The limit is checked after counting, so with a value of 3 the third command from the pty
    // cuts the line, and that command gets no answer.
    if (c->pty && ptyGoneAfter > 0 && c->commands >= ptyGoneAfter) {
        startCut(c); // gone before the command is served
        return;
    }

    if (replay) {
        replayAnswer(c, text);
    } else {
        // The state is compared before and after the command, so only a command that really
        // changes it sends "update" to the other clients. A repeated route or a status request
        // sends none.
        const MatrixState before = state;
        respond(c, t);
        if (state != before)
            changed(c);
    }
    if (!alive(id))
        return;

    // close-after applies to TCP clients that are not being cut. With replies still queued, pump
    // is not called here; the client is only marked as closing.
    if (!c->pty && closeAfter > 0 && c->commands >= closeAfter && !c->cut) {
        c->closing = true;
        if (c->outbox.empty())
            pump(c);
    }
}

} // namespace sim
