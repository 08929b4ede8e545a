/*
 * Reads the words and decimal numbers of a text file directly from the stream's buffer and reports
 * the outcome through the stream's state bits. Both number and space readers go through
 * guarded_read, and read_number skips leading whitespace before read_digits takes the sign and
 * digits.
 */
#include "toolkit/wordread.h"

#include <climits>

namespace {

using traits = std::istream::traits_type;

bool at_end(traits::int_type byte) { return traits::eq_int_type(byte, traits::eof()); }

bool is_digit(traits::int_type byte) { return byte >= '0' && byte <= '9'; }

// The sign and the digits of read_number, from the first byte after the leading
// whitespace.
void read_digits(std::istream& in, std::streambuf& buf, int& value) {
  bool negative = false;
  traits::int_type byte = buf.sgetc();
  if (byte == '+' || byte == '-') {
    negative = byte == '-';
    buf.sbumpc();
    skip_word_space(in);
    byte = buf.sgetc();
  }
  if (!is_digit(byte)) {
    in.setstate(std::ios::failbit);
    return;
  }
  // Capped one past INT_MAX: enough to tell saturation, never overflowing.
  long long magnitude = 0;
  constexpr long long limit = static_cast<long long>(INT_MAX) + 1;
  // The cap is tested before multiplying, so magnitude can still reach 21474836479 (2147483647
  // followed by a 9), which long long holds. Later digits are consumed without being added.
  while (is_digit(byte)) {
    if (magnitude < limit) magnitude = magnitude * 10 + (byte - '0');
    byte = buf.snextc();
  }
  if (at_end(byte)) in.setstate(std::ios::eofbit);
  if (negative) {
    value = magnitude >= limit ? INT_MIN : static_cast<int>(-magnitude);
  } else {
    value = magnitude > INT_MAX ? INT_MAX : static_cast<int>(magnitude);
  }
}

}  // namespace

void skip_word_space(std::istream& in) {
  std::streambuf* buf = in.rdbuf();
  if (!in.good() || buf == nullptr) return;
  guarded_read(in, [&] {
    traits::int_type byte = buf->sgetc();
    while (!at_end(byte) && is_word_space(byte)) byte = buf->snextc();
    if (at_end(byte)) in.setstate(std::ios::eofbit);
  });
}

std::istream& read_number(std::istream& in, int& value) {
  skip_word_space(in);
  std::streambuf* buf = in.rdbuf();
  if (!in.good() || buf == nullptr) {
    in.setstate(std::ios::failbit);
    return in;
  }
  guarded_read(in, [&] { read_digits(in, *buf, value); });
  return in;
}

bool read_keyword(std::istream& in, const char* expected) {
  String word;
  return static_cast<bool>(in >> word) && word == expected;
}

void skip_closing_word(std::istream& in) {
  String closing;
  // A missing word leaves failbit beside eofbit; clear replaces the whole state, so eofbit alone
  // remains. A failure that is not at the end of input stays as it is.
  if (!(in >> closing) && in.eof()) in.clear(std::ios::eofbit);
}
