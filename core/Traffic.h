#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The form in which traffic with a matrix is written down, one piece per line: the console's
// trail, the simulator's tap and its recordings all write it, and a recording is read back
// from it. A line is "[label] transport -> bytes" ("<-" for what came back), the bytes quoted:
// printable ASCII as it is, a quote and a backslash escaped with a backslash, every other byte
// as \xHH.
namespace core::traffic {

// As the console sees it: sent to the matrix, or received from it.
enum class Direction { Sent, Received };

const char *arrow(Direction direction); // "->" or "<-"

// The quoted form of the first `shown` bytes (all of them by default).
std::string quoted(std::string_view bytes, std::size_t shown = std::string_view::npos);

// Bytes of one line past this are counted, not shown: a flooding peer must not flood a log.
constexpr std::size_t ShownBytes = 4096;
// The quoted form as a log line shows it: past ShownBytes, " and <n> more bytes".
std::string shown(std::string_view bytes);

// Reads a quoted form at the start of text back into bytes; `used` is set to its length,
// closing quote included. False when text does not start with a whole quoted form.
bool unquote(std::string_view text, std::string &bytes, std::size_t &used);

// One line of traffic; an empty label leaves out the "[label] ".
std::string line(std::string_view label, std::string_view transport, Direction direction, std::string_view quotedBytes);

} // namespace core::traffic
