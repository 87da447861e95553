// What the host's fuzz targets check of every result: a broken promise aborts, which libFuzzer
// reports with the input that broke it.
#pragma once

#include <PlatformBase/Excerpt.h>

#include <cstdlib>
#include <string_view>

namespace fuzzchecks {

inline void check(bool condition) {
  if (!condition) std::abort();
}

// True when a message is one line a terminal shows as it is.
inline bool printableLine(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    PlatformBase::TextCharacter character = PlatformBase::CharacterAt(text, pos);
    if (!character.printable) return false;
    pos += character.length;
  }
  return true;
}

}  // namespace fuzzchecks
