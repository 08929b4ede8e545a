// How the kit's setting and script errors show the word they could not read.
#pragma once

#include <string>
#include <string_view>

namespace bevel::kit {

// The word in double quotes, so an empty or blank word is visible in a message.
inline std::string quoted(std::string_view word) {
  std::string q;
  q.reserve(word.size() + 2);
  q.push_back('"');
  q.append(word);
  q.push_back('"');
  return q;
}

}  // namespace bevel::kit
