// Wiping memory that held a secret (an accounting code typed into a masked field) before it is
// given back or goes out of scope, so that no freed block, stack frame or core file keeps a copy.
// The stores go through explicit_bzero, which the compiler may not drop as dead stores before a
// free or the end of an object's life.
#pragma once

#include <cstddef>
#include <string>

namespace PlatformBase {

// Sets size bytes at bytes to zero; nothing for a null pointer or size 0.
void WipeBytes(void* bytes, size_t size) noexcept;

// Wipes the whole buffer of the string, past its size up to its capacity (what a shorter text
// left behind there), and leaves the string empty with its buffer kept.
template <typename Char, typename Traits, typename Allocator>
void WipeString(std::basic_string<Char, Traits, Allocator>& text) noexcept {
  // The buffer is made the string's size first, so that every unit wiped is one the string owns.
  text.resize(text.capacity());
  WipeBytes(text.data(), text.size() * sizeof(Char));
  text.clear();
}

// Wipes the string when the scope ends, whatever way it ends: for a local copy of a secret.
template <typename Text>
class WipeAtExit {
 public:
  explicit WipeAtExit(Text& text) noexcept : text_(text) {}
  WipeAtExit(const WipeAtExit&) = delete;
  WipeAtExit& operator=(const WipeAtExit&) = delete;
  ~WipeAtExit() { WipeString(text_); }

 private:
  Text& text_;
};

// Replaces text by next without leaving the old text in a freed block: the old buffer is wiped
// before it goes. next is left empty.
template <typename Char>
void ReplaceWiping(std::basic_string<Char>& text, std::basic_string<Char>& next) noexcept {
  WipeString(text);
  text.swap(next);
  WipeString(next);
}

}  // namespace PlatformBase
