/*
 * Copies text byte by byte, escaping control bytes. EscapeLogLine keeps one trailing newline
 * outside the escaping.
 */
#include "platform/LogText.h"

namespace platform {

namespace {

bool IsControlByte(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

} // namespace

std::string EscapeControlBytes(std::string_view text, LogLineEnds ends)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Only the pair is kept: a lone CR or LF is still escaped.
        if (ends == LogLineEnds::KeepCrLf && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            escaped.append("\r\n");
            ++i;
            continue;
        }
        if (!IsControlByte(c)) {
            escaped.push_back(static_cast<char>(c));
            continue;
        }
        // For example, ESC (0x1B) picks kHex[1] and kHex[11] and is written as \x1b.
        escaped.append("\\x");
        escaped.push_back(kHex[c >> 4]);
        escaped.push_back(kHex[c & 0x0F]);
    }
    return escaped;
}

std::string EscapeLogLine(std::string_view line)
{
    // Only one final newline is spared: "a\n\n" becomes "a\x0a\n".
    const bool ended = !line.empty() && line.back() == '\n';
    if (ended)
        line.remove_suffix(1);
    std::string escaped = EscapeControlBytes(line);
    if (ended)
        escaped.push_back('\n');
    return escaped;
}

} // namespace platform
