/*
 * A byte string over std::string, with stream input that takes one word at a time straight from
 * the stream's buffer. Callers learn the outcome from the stream's state, and a failed read leaves
 * the word empty.
 */
#include "bevel/string.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "toolkit/wordread.h"

String::String(const char* s) {
  if (s != nullptr) bytes_.assign(s);
}

String::String(const char* bytes, std::size_t n) : bytes_(bytes, n) {}

String& String::operator+=(const String& tail) {
  bytes_ += tail.bytes_;
  return *this;
}

// Null equals the empty string, as in the constructor. A string holding a zero byte equals no C
// string.
bool operator==(const String& a, const char* b) {
  if (b == nullptr) return a.empty();
  const std::size_t n = std::strlen(b);
  return a.length() == n && std::memcmp(a.c_str(), b, n) == 0;
}

String operator+(String head, const String& tail) {
  head += tail;
  return head;
}

std::istream& operator>>(std::istream& in, String& word) {
  word.clear();
  skip_word_space(in);
  std::streambuf* buf = in.rdbuf();
  if (!in.good() || buf == nullptr) {
    in.setstate(std::ios::failbit);
    return in;
  }
  using traits = std::istream::traits_type;
  guarded_read(in, [&] {
    for (;;) {
      const traits::int_type byte = buf->sbumpc();
      if (traits::eq_int_type(byte, traits::eof())) {
        // A word ended by the end of input still counts: only eofbit is set, so the read tests
        // true.
        in.setstate(word.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
        return;
      }
      if (is_word_space(byte)) return;
      // A word of exactly max_word_length bytes passes; one byte more fails.
      if (word.length() == max_word_length) {
        word.clear();
        in.setstate(std::ios::failbit);
        return;
      }
      word.push_back(traits::to_char_type(byte));
    }
  });
  if (in.bad()) word.clear();
  return in;
}

std::ostream& operator<<(std::ostream& out, const String& s) {
  return out.write(s.c_str(), static_cast<std::streamsize>(s.length()));
}
