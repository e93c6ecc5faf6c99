/*
 * Converts bytes exchanged with a matrix into the escaped, quoted text of a traffic line and back,
 * and assembles the whole line. quoted writes the escaped form, shown caps it for logging, unquote
 * reads it back, and line joins a label, the transport, the arrow and an already quoted form.
 */
#include "core/Traffic.h"

namespace core::traffic {

namespace {

const char hexDigits[] = "0123456789ABCDEF";

// Gives the digit's value, or -1 for any character that is not a hex digit, which lets unquote
// reject a bad \x escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

const char *arrow(Direction direction)
{
    return direction == Direction::Sent ? "->" : "<-";
}

std::string quoted(std::string_view bytes, std::size_t shown)
{
    // The default npos is larger than any size, so every byte is taken.
    const std::size_t n = shown < bytes.size() ? shown : bytes.size();
    // Written into one buffer of the longest it can be: a status reply is hundreds of bytes,
    // and every reply passes through here.
    std::string out(n * 4 + 2, '\0');
    char *at = out.data();
    *at++ = '"';
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == '"' || byte == '\\') {
            *at++ = '\\';
            *at++ = char(byte);
        } else if (byte >= 0x20 && byte < 0x7F) {
            *at++ = char(byte);
        } else {
            *at++ = '\\';
            *at++ = 'x';
            *at++ = hexDigits[byte >> 4];
            *at++ = hexDigits[byte & 0xF];
        }
    }
    *at++ = '"';
    // Trims to what was written: the bytes ab give 4 characters, the two letters inside quotes.
    out.resize(std::size_t(at - out.data()));
    return out;
}

std::string shown(std::string_view bytes)
{
    std::string text = quoted(bytes, ShownBytes);
    // With 5000 bytes the first 4096 are quoted, then " and 904 more bytes" follows.
    if (bytes.size() > ShownBytes)
        text += " and " + std::to_string(bytes.size() - ShownBytes) + " more bytes";
    return text;
}

bool unquote(std::string_view text, std::string &bytes, std::size_t &used)
{
    // bytes is emptied even when the read fails; used is set only on success.
    bytes.clear();
    if (text.empty() || text[0] != '"')
        return false;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            used = i + 1;
            return true;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // A backslash as the last character of text is an incomplete escape.
        if (++i >= text.size())
            return false;
        if (text[i] == '"' || text[i] == '\\') {
            bytes += text[i];
        } else if (text[i] == 'x' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            bytes += char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    // Text ran out before a closing quote.
    return false;
}

std::string line(std::string_view label, std::string_view transport, Direction direction, std::string_view quotedBytes)
{
    std::string out;
    // The 8 extra characters cover the brackets, the spaces and the two-character arrow.
    out.reserve(label.size() + transport.size() + quotedBytes.size() + 8);
    if (!label.empty()) {
        out += '[';
        out += label;
        out += "] ";
    }
    out += transport;
    out += ' ';
    out += arrow(direction);
    out += ' ';
    out += quotedBytes;
    return out;
}

} // namespace core::traffic
