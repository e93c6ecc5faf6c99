#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Finding a crosspoint by what the operator types into the route box: an input, then an
// output, each by its number or by words of its description. The sides are parted by ">",
// "->" or "→", or by a space; the words of one side may come in any order and match
// anywhere in a description, letter case aside. Without a separator every way of parting
// the words is tried.
namespace routefind {

// How well one side matched: by number, by the whole description, by words of it.
enum Rank { ByNumber = 0, WholeDescription = 1, DescriptionWords = 2 };

struct Candidate
{
    int input;
    int output;
    int rank; // the two sides' ranks added: lower is better
    bool operator==(const Candidate &o) const { return input == o.input && output == o.output && rank == o.rank; }
};

// Why there is no candidate.
enum class Miss {
    None,       // there are candidates
    Incomplete, // an input or an output is still to be typed
    NoInput,    // nothing matches the input side, however the words are parted
    NoOutput,   // the input side matches, the output side never does
    NoPair,     // each side matches under some parting, never both under the same
};

struct Result
{
    QList<Candidate> candidates; // best first, then by input and output number
    Miss miss = Miss::None;
};

// inputs and outputs: entry k-1 describes channel k; an empty entry or "NULL" has no
// description. At most limit candidates are returned.
Result findRoutes(const QString &typed, const QStringList &inputs, const QStringList &outputs, int limit = 60);

} // namespace routefind
