// How the kit's messages show a word or a file name they got from outside: bytes that
// a terminal would act on (an escape sequence, a bell, a carriage return) are written
// as escapes, so a message is always one line of plain text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace bevel::kit {

namespace quoting {

// The length of the well-formed UTF-8 sequence at the start of `s` that is a printable
// character (not a C1 control, U+0080 to U+009F), or 0.
inline size_t printable_utf8_length(std::string_view s) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto continuation = [&](size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const unsigned char lead = b(0);
  size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0 || lead > 0xF4) return 0;
  for (size_t i = 1; i < n; ++i) {
    if (!continuation(i)) return 0;
  }
  uint32_t code = lead & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) code = code << 6 | (b(i) & 0x3F);
  const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;  // overlong, surrogate
  if (code >= 0x80 && code <= 0x9F) return 0;  // C1 controls: 0x9B starts an escape sequence too
  return n;
}

}  // namespace quoting

// `text` with every byte a terminal would act on written as an escape: \n, \t, \r, \\,
// \" (when `quote` is set) and \xNN for the other control bytes, DEL and bytes that are
// not part of a printable UTF-8 character.
inline std::string escaped(std::string_view text, bool quote = false) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      if (size_t n = quoting::printable_utf8_length(text.substr(i)); n > 0) {
        out.append(text.substr(i, n));
        i += n;
        continue;
      }
    }
    ++i;
    if (c == '\\' || (quote && c == '"')) {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out.append("\\n");
    } else if (c == '\t') {
      out.append("\\t");
    } else if (c == '\r') {
      out.append("\\r");
    } else if (c < 0x20 || c >= 0x7F) {
      out.append("\\x");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// What a message quotes of a word at most: a longer one (a 10 MB line of a script) is
// cut there, at a character's start, and its length said.
inline constexpr size_t kMaxQuotedBytes = 200;

// The word in double quotes, escaped, so an empty or blank word is visible in a message
// and no byte of it reaches the terminal as a control; a word over kMaxQuotedBytes
// bytes shows its beginning: "abc..." (10485760 bytes).
inline std::string quoted(std::string_view word) {
  if (word.size() <= kMaxQuotedBytes) return '"' + escaped(word, true) + '"';
  size_t cut = kMaxQuotedBytes;
  while (cut > kMaxQuotedBytes - 3 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
  return '"' + escaped(word.substr(0, cut), true) + "...\" (" + std::to_string(word.size()) + " bytes)";
}

}  // namespace bevel::kit
