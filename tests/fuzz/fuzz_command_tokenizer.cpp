// Feeds arbitrary byte streams, in arbitrary pieces, to the simulator's command tokenizer and
// checks it against a plain description of the commands it must find.
// Input: byte 0 seeds the piece lengths, the rest is the stream.
#include "simulator/CommandTokenizer.h"
#include "tests/fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using sim::CommandTokenizer;
using sim::Token;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isRouteLetter(char c) { return c != 0 && std::strchr("VACvac", c); }

// Digits a closing character takes; -1: it closes nothing.
int digitsBefore(char c)
{
    if (isRouteLetter(c))
        return 4;
    if (c == 'K' || c == 'P' || c == '#')
        return 2;
    if (c == 'W' || c == 'O' || c == 'Q')
        return 1;
    if (c == 'I' || c == 'R')
        return 0;
    return -1;
}

bool allDigits(const std::string &s, std::size_t from, std::size_t count)
{
    for (std::size_t i = from; i < from + count; ++i)
        if (!isDigit(s[i]))
            return false;
    return true;
}

struct Expected
{
    std::vector<std::string> commands;
    std::string pending;
};

// A command is "test", or its closing character with the digits it takes right in front of
// it ("00" for "#"), none of them part of an earlier command. What is left after the last
// command waits: a beginning of "test" at the very end, else its last digits (four at most).
Expected describe(const std::string &stream)
{
    Expected e;
    std::size_t lastEnd = 0;
    for (std::size_t j = 0; j < stream.size(); ++j) {
        const char c = stream[j];
        if (c == 't' && j >= lastEnd + 3 && stream.compare(j - 3, 4, "test") == 0) {
            e.commands.push_back("test");
            lastEnd = j + 1;
            continue;
        }
        const int need = digitsBefore(c);
        if (need < 0 || j < lastEnd + std::size_t(need) || !allDigits(stream, j - need, need))
            continue;
        if (c == '#' && stream.compare(j - 2, 2, "00") != 0)
            continue;
        e.commands.push_back(stream.substr(j - need, need + 1));
        lastEnd = j + 1;
    }
    const std::string tail = stream.substr(lastEnd);
    for (const char *prefix : {"tes", "te", "t"}) {
        const std::size_t n = std::strlen(prefix);
        if (tail.size() >= n && tail.compare(tail.size() - n, n, prefix) == 0) {
            e.pending = prefix;
            return e;
        }
    }
    std::size_t digits = 0;
    while (digits < tail.size() && isDigit(tail[tail.size() - 1 - digits]))
        ++digits;
    e.pending = tail.substr(tail.size() - std::min<std::size_t>(digits, CommandTokenizer::MaxPending));
    return e;
}

int number(const std::string &text, std::size_t from, std::size_t count)
{
    return std::stoi(text.substr(from, count));
}

// The fields of a token agree with its text.
void checkToken(const Token &t)
{
    const std::string &s = t.text;
    FUZZ_CHECK(!s.empty());
    switch (t.kind) {
    case Token::Test:
        FUZZ_CHECK(s == "test" && t.letter == 't');
        return;
    case Token::Identify:
        FUZZ_CHECK(s == "I" && t.letter == 'I');
        return;
    case Token::Reset:
        FUZZ_CHECK(s == "R" && t.letter == 'R');
        return;
    case Token::Status:
        FUZZ_CHECK(s == "00#" && t.letter == '#');
        return;
    case Token::Route:
        FUZZ_CHECK(s.size() == 5 && allDigits(s, 0, 4) && isRouteLetter(s[4]));
        FUZZ_CHECK(t.first == number(s, 0, 2) && t.second == number(s, 2, 2));
        break;
    case Token::StorePreset:
    case Token::RecallPreset:
        FUZZ_CHECK(s.size() == 3 && allDigits(s, 0, 2));
        FUZZ_CHECK(s[2] == (t.kind == Token::StorePreset ? 'K' : 'P'));
        FUZZ_CHECK(t.first == number(s, 0, 2));
        break;
    case Token::Function:
        FUZZ_CHECK(s.size() == 2 && isDigit(s[0]) && (s[1] == 'W' || s[1] == 'O' || s[1] == 'Q'));
        FUZZ_CHECK(t.first == s[0] - '0');
        break;
    }
    FUZZ_CHECK(t.letter == s.back());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    uint32_t seed = data[0] * 2654435761u + 1;
    const std::string stream(reinterpret_cast<const char *>(data + 1), size - 1);

    // Whole, and in pieces of 0 to 7 bytes.
    CommandTokenizer whole;
    const std::vector<Token> tokens = whole.feed(stream);
    CommandTokenizer pieces;
    std::vector<Token> pieceTokens;
    for (std::size_t at = 0; at < stream.size();) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t n = std::min<std::size_t>((seed >> 16) % 8, stream.size() - at);
        for (Token &t : pieces.feed(stream.data() + at, n))
            pieceTokens.push_back(std::move(t));
        FUZZ_CHECK(pieces.pending().size() <= CommandTokenizer::MaxPending);
        at += n;
    }

    const Expected expected = describe(stream);
    FUZZ_CHECK(tokens.size() == expected.commands.size());
    std::size_t counted = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        checkToken(tokens[i]);
        FUZZ_CHECK(tokens[i].text == expected.commands[i]);
        counted += tokens[i].text.size();
    }
    FUZZ_CHECK(whole.pending() == expected.pending);
    // Every byte went into a command, was dropped, or waits.
    FUZZ_CHECK(counted + whole.discarded() + whole.pending().size() == stream.size());

    // Pieces change nothing.
    FUZZ_CHECK(pieceTokens.size() == tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i)
        FUZZ_CHECK(pieceTokens[i].text == tokens[i].text && pieceTokens[i].kind == tokens[i].kind);
    FUZZ_CHECK(pieces.pending() == whole.pending() && pieces.discarded() == whole.discarded());
    return 0;
}
