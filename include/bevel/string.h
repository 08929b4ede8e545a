/// @file
/// bevel toolkit: String, the byte string of titles, labels, family and colour names.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

/// A byte string with value semantics. Comparison is byte for byte and
/// case-sensitive. A String may hold NUL bytes (a word read from a file can); its
/// length counts them, and it then equals no NUL-terminated string.
class String {
 public:
  String() = default;  ///< the empty string
  /// A copy of the NUL-terminated `s`; a null pointer makes the empty string.
  /// Implicit: names are mostly written as literals.
  String(const char* s);
  /// A copy of the n bytes at `bytes`, NUL bytes included.
  String(const char* bytes, std::size_t n);

  std::size_t length() const { return bytes_.size(); }  ///< bytes held
  bool empty() const { return bytes_.empty(); }         ///< true when no byte is held
  /// The bytes, NUL-terminated; valid until the String is next changed or destroyed.
  const char* c_str() const { return bytes_.c_str(); }
  /// Byte i, without a check: i must be below length().
  char operator[](std::size_t i) const { return bytes_[i]; }

  /// Appends `tail`.
  String& operator+=(const String& tail);
  void clear() { bytes_.clear(); }                       ///< makes the string empty
  void push_back(char byte) { bytes_.push_back(byte); }  ///< appends one byte

  /// Byte for byte equality.
  friend bool operator==(const String& a, const String& b) = default;
  /// Equality with a NUL-terminated string; a null pointer compares as the empty
  /// string.
  friend bool operator==(const String& a, const char* b);

 private:
  std::string bytes_;
};

/// `head` followed by `tail`.
String operator+(String head, const String& tail);

/// Reads one word: leading whitespace (space, tab, LF, VT, FF, CR) is skipped, the
/// word runs to the next whitespace byte, which is consumed with it, or to the end of
/// the input. Every other byte, NUL and 128-255 included, belongs to the word. With
/// no word left the String becomes empty and the stream fails. A word longer than
/// 255 bytes is no word either: the read stops after its 256th byte, the String
/// empty and the stream failed, so an endless input never grows a String without
/// bound. A stream buffer that throws leaves the stream bad, never an exception.
std::istream& operator>>(std::istream& in, String& word);
/// Writes the bytes of `s`, NUL bytes included.
std::ostream& operator<<(std::ostream& out, const String& s);
