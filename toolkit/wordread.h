// bevel toolkit: the token rules shared by the colour table and scheme files.
#pragma once

#include <cstddef>
#include <istream>

#include "bevel/string.h"

// Space, tab, line feed, vertical tab, form feed and carriage return; nothing else,
// whatever the locale.
constexpr bool is_word_space(int byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\v' || byte == '\f' ||
         byte == '\r';
}

// The longest word the readers take: far beyond any colour name or scheme key, and
// small enough that an endless input (a huge sparse file) costs no memory. A longer
// word ends the read as a file cut short does.
constexpr std::size_t max_word_length = 255;

// Runs `read`, which takes bytes from the stream's buffer directly. A buffer may
// throw (a file stream over a directory does on its first read); the stream is then
// marked bad, as the stream's own operations would, and the reader goes no further.
template <typename Read>
void guarded_read(std::istream& in, Read read) {
  try {
    read();
  } catch (...) {
    in.setstate(std::ios::badbit);
  }
}

// Consumes whitespace up to the next other byte or the end of the input.
void skip_word_space(std::istream& in);

// Reads a decimal number: whitespace, an optional sign, whitespace again, then one
// or more digits. The first byte after the digits is left in the stream. Without a
// digit the stream fails and `value` is unchanged. A value beyond the range of int
// saturates at INT_MAX or INT_MIN, all its digits consumed.
std::istream& read_number(std::istream& in, int& value);

// Reads a word and tells whether it is exactly `expected`.
bool read_keyword(std::istream& in, const char* expected);

// Reads and drops the word that closes a file. It may be missing: an input that ends
// instead keeps only its end-of-input mark, so the stream stays usable as a sign
// that the file was complete.
void skip_closing_word(std::istream& in);
