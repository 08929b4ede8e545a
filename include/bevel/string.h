// bevel toolkit: String, the byte string of titles, labels, family and colour names.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

// A byte string with value semantics. Comparison is byte for byte and
// case-sensitive. A String may hold NUL bytes (a word read from a file can); its
// length counts them, and it then equals no NUL-terminated string.
class String {
 public:
  String() = default;
  // A null pointer makes the empty string.
  String(const char* s);  // implicit: names are mostly written as literals
  String(const char* bytes, std::size_t n);

  std::size_t length() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  // NUL-terminated; valid until the String is next changed or destroyed.
  const char* c_str() const { return bytes_.c_str(); }
  char operator[](std::size_t i) const { return bytes_[i]; }

  String& operator+=(const String& tail);
  void clear() { bytes_.clear(); }
  void push_back(char byte) { bytes_.push_back(byte); }

  friend bool operator==(const String& a, const String& b) = default;
  // A null pointer compares as the empty string.
  friend bool operator==(const String& a, const char* b);

 private:
  std::string bytes_;
};

String operator+(String head, const String& tail);

// Reads one word: leading whitespace (space, tab, LF, VT, FF, CR) is skipped, the
// word runs to the next whitespace byte, which is consumed with it, or to the end of
// the input. Every other byte, NUL and 128-255 included, belongs to the word. With
// no word left the String becomes empty and the stream fails. A word longer than
// 255 bytes is no word either: the read stops after its 256th byte, the String
// empty and the stream failed, so an endless input never grows a String without
// bound. A stream buffer that throws leaves the stream bad, never an exception.
std::istream& operator>>(std::istream& in, String& word);
std::ostream& operator<<(std::ostream& out, const String& s);
