/*
 * Turns the route box text into ranked input-output candidates. partings splits the text into
 * input and output word lists, and matchSide finds the channels each side names, each with a rank.
 * findRoutes pairs every input with every output of a parting and keeps each pair's lowest rank
 * sum over all partings. It then sorts and cuts the list, and when nothing is left it says which
 * side failed.
 */
#include "console/RouteFinder.h"

#include <QHash>
#include <QPair>

#include <algorithm>

namespace routefind {

namespace {

using Matches = QList<QPair<int, int>>; // channel, rank

QStringList wordsOf(const QString &text)
{
    QString spaced = text;
    // Both kinds of comma become spaces and simplified collapses the runs, so "a, b" yields the
    // two words "a" and "b".
    spaced.replace(QLatin1Char(','), QLatin1Char(' ')).replace(QChar(0xFF0C), QLatin1Char(' ')); // "," and "，"
    return spaced.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool hasDescription(const QString &desc)
{
    return !desc.isEmpty() && desc != QLatin1String("NULL");
}

// The channels one side's words name, each with its best rank.
Matches matchSide(const QStringList &words, const QStringList &descs)
{
    Matches found;
    if (words.isEmpty())
        return found;
    int byNumber = 0;
    if (words.size() == 1) {
        bool isNumber = false;
        const int n = words.first().toInt(&isNumber);
        // A single plain number from 1 to descs.size() names a channel directly; "+3" and "-3" are
        // refused even though toInt reads them.
        if (isNumber && !words.first().startsWith(QLatin1Char('+')) && !words.first().startsWith(QLatin1Char('-'))
            && n >= 1 && n <= descs.size()) {
            byNumber = n;
            found << qMakePair(n, int(ByNumber));
        }
    }
    const QString whole = words.join(QLatin1Char(' '));
    for (int k = 1; k <= descs.size(); ++k) {
        const QString &desc = descs.at(k - 1);
        // The channel already named by number is not added again by its words, so it keeps rank
        // ByNumber.
        if (k == byNumber || !hasDescription(desc))
            continue;
        const bool all = std::all_of(words.begin(), words.end(),
                                     [&](const QString &w) { return desc.contains(w, Qt::CaseInsensitive); });
        if (!all)
            continue;
        // A match is whole when the description, with its spaces collapsed, equals the words
        // joined by single spaces: "Cam 1" typed as "cam 1" is whole.
        const bool exact = desc.simplified().compare(whole, Qt::CaseInsensitive) == 0;
        found << qMakePair(k, int(exact ? WholeDescription : DescriptionWords));
    }
    return found;
}

// The sides of the typed text: one parting when a separator is typed, every parting of the
// words otherwise.
QList<QPair<QStringList, QStringList>> partings(const QString &typed)
{
    QString text = typed;
    text.replace(QStringLiteral("->"), QStringLiteral(">"))
        .replace(QChar(0x2192), QLatin1Char('>'))  // "→"
        .replace(QChar(0xFF1E), QLatin1Char('>')); // "＞"
    QList<QPair<QStringList, QStringList>> out;
    // Only the first '>' separates the sides; any later ones become spaces on the output side.
    const qsizetype at = text.indexOf(QLatin1Char('>'));
    if (at >= 0) {
        QString rest = text.mid(at + 1);
        rest.replace(QLatin1Char('>'), QLatin1Char(' '));
        out << qMakePair(wordsOf(text.left(at)), wordsOf(rest));
        return out;
    }
    const QStringList words = wordsOf(text);
    // Every split between words is tried: "a b c" gives (a | b c) and (a b | c), and a single word
    // gives none.
    for (int k = 1; k < words.size(); ++k)
        out << qMakePair(words.mid(0, k), words.mid(k));
    return out;
}

} // namespace

Result findRoutes(const QString &typed, const QStringList &inputs, const QStringList &outputs, int limit)
{
    Result result;
    const auto parts = partings(typed);
    QHash<QPair<int, int>, int> best; // (input, output) -> rank
    bool anyInput = false, anyOutput = false, complete = false;
    for (const auto &[inWords, outWords] : parts) {
        // A side left empty, as in "3 >", is no parting at all and leaves complete false.
        if (inWords.isEmpty() || outWords.isEmpty())
            continue;
        complete = true;
        const Matches ins = matchSide(inWords, inputs);
        const Matches outs = matchSide(outWords, outputs);
        anyInput = anyInput || !ins.isEmpty();
        anyOutput = anyOutput || !outs.isEmpty();
        for (const auto &[input, inRank] : ins) {
            for (const auto &[output, outRank] : outs) {
                const auto key = qMakePair(input, output);
                const auto found = best.constFind(key);
                // A pair reached under several partings keeps its lowest sum; "3 12", with enough
                // channels, gives rank 0 through the numbers.
                if (found == best.constEnd() || *found > inRank + outRank)
                    best.insert(key, inRank + outRank);
            }
        }
    }
    for (auto it = best.constBegin(); it != best.constEnd(); ++it)
        result.candidates << Candidate{it.key().first, it.key().second, it.value()};
    // The sort goes by rank, then input, then output, so the order does not depend on the hash.
    std::sort(result.candidates.begin(), result.candidates.end(), [](const Candidate &a, const Candidate &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.input != b.input)
            return a.input < b.input;
        return a.output < b.output;
    });
    if (result.candidates.size() > limit)
        result.candidates.resize(limit);
    // The causes are checked in this order, so an incomplete text is reported before a side that
    // matched nothing, and anyInput and anyOutput count matches under any parting.
    if (!result.candidates.isEmpty())
        result.miss = Miss::None;
    else if (!complete)
        result.miss = Miss::Incomplete;
    else if (!anyInput)
        result.miss = Miss::NoInput;
    else if (!anyOutput)
        result.miss = Miss::NoOutput;
    else
        result.miss = Miss::NoPair;
    return result;
}

} // namespace routefind
