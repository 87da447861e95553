// The string object and the C++ helpers that other units of the library use to make and read
// strings without going through the C interface (not exported).
#pragma once

#include "CFBaseInternal.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <PlatformBase/Utf.h>
#include <PlatformBase/Wipe.h>

// A string and its text in one block: the object is followed by its UTF-16 units and a NUL unit
// (made by CFStringAllocateBlock, freed with the block). A mutable string keeps reading those units
// until its first change, which moves the text into a growable buffer of its own, so a string
// that is only read costs a single allocation whether it is mutable or not. A mutable copy of an
// immutable string stores no units at all: it retains that string and reads its units until its
// first change (copy on write), so the copy costs one small block whatever the text's length.
//
// Any string may hold a secret (an accounting code from a masked field, read back, put into a
// ticket): every string's text is wiped when the string goes, so that no freed block keeps it.

// Called with every block of units that is wiped, right after the wipe (the tests' hook).
void CFStringNoteWipedUnits(const char16_t* units, size_t count) noexcept;

// An allocator for text buffers that wipes each block before it goes back to the heap: a
// growing buffer frees its old block at every growth, with the text still in it.
template <typename T>
struct CFWipingAllocator {
  using value_type = T;
  CFWipingAllocator() noexcept = default;
  template <typename U>
  CFWipingAllocator(const CFWipingAllocator<U>&) noexcept {}
  T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
  void deallocate(T* block, size_t count) noexcept {
    PlatformBase::WipeBytes(block, count * sizeof(T));
    CFStringNoteWipedUnits(reinterpret_cast<const char16_t*>(block), count * sizeof(T) / sizeof(char16_t));
    std::allocator<T>().deallocate(block, count);
  }
  friend bool operator==(const CFWipingAllocator&, const CFWipingAllocator&) noexcept { return true; }
  friend bool operator!=(const CFWipingAllocator&, const CFWipingAllocator&) noexcept { return false; }
};

// A text buffer of a mutable string, or a temporary one that holds a string's text on its way.
using CFStringText = std::basic_string<char16_t, std::char_traits<char16_t>, CFWipingAllocator<char16_t>>;

struct __CFString : CFObject {
  ~__CFString() override;
  CFTypeID typeID() const override { return kCFRuntimeIDString; }
  bool equals(const CFObject* other) const override;
  CFHashCode hash() const override;
  std::string describe() const override;

  // The text as UTF-16 code units.
  inline std::u16string_view units() const;

  // The literal of a constant string, handed out by CFStringGetCStringPtr; nullptr otherwise.
  inline const char* constantUTF8() const;

  // Kept small (the flags share the base object's padding) so that a short string's block
  // stays in the allocator's cheapest size classes.
  uint32_t storedLength = 0;  // units stored after the object
  bool isMutable = false;
  bool isConstant = false;
  bool changed = false;  // mutable strings only: the text has moved to CFMutableStringObject::chars

  // Blocks come from CFStringAllocateBlock only; the last release frees the whole block.
  static void* operator new(size_t, void* place) noexcept { return place; }
  static void operator delete(void*, void*) noexcept {}
  static void operator delete(void* block) noexcept;

 protected:
  __CFString() = default;
  friend __CFString* CFStringAllocateBlock(size_t length, bool isMutable, char16_t*& stored);
  friend CFStringRef __CFStringMakeConstantString(const char* cStr);

  // The units stored right after the object, whose size depends on the kind of string.
  inline const char16_t* storedUnits() const;
};

// A mutable string: after its first change the text lives in chars; before it, in the stored
// units or, for a copy of an immutable string, in that string's units (shared).
struct CFMutableStringObject : __CFString {
  // The text for a change, moved out of the stored or shared units on first use (may throw
  // bad_alloc, leaving the string as it was).
  CFStringText& text() {
    if (!changed) {
      chars.assign(units());
      changed = true;
      releaseShared();
    }
    return chars;
  }
  // Takes replacement's text as the string's own (replacement receives the old buffer).
  void setText(CFStringText& replacement) noexcept {
    chars.swap(replacement);
    changed = true;
    releaseShared();
  }

  // An immutable string whose units this one reads until its first change (retained), or
  // nullptr. Only an immutable string may be shared: its units never change, and they are wiped
  // by its own destructor once its last owner, this string or another, lets it go.
  const __CFString* shared = nullptr;
  CFStringText chars;

  ~CFMutableStringObject() override;

 private:
  CFMutableStringObject() { isMutable = true; }
  friend __CFString* CFStringAllocateBlock(size_t length, bool isMutable, char16_t*& stored);
  friend struct __CFString;

  // Drops the shared string once the text has moved to chars.
  void releaseShared() noexcept;
};

// A constant string: immortal, with the literal it was made from.
struct CFConstantStringObject : __CFString {
  const char* literal = nullptr;

 private:
  CFConstantStringObject() { isConstant = true; }
  friend CFStringRef __CFStringMakeConstantString(const char* cStr);
};

inline const char* __CFString::constantUTF8() const {
  return isConstant ? static_cast<const CFConstantStringObject*>(this)->literal : nullptr;
}

// The size of the object before the units that its block stores.
inline size_t CFStringObjectSize(bool isMutable, bool isConstant) {
  return isMutable ? sizeof(CFMutableStringObject) : isConstant ? sizeof(CFConstantStringObject) : sizeof(__CFString);
}

inline const char16_t* __CFString::storedUnits() const {
  size_t size = CFStringObjectSize(isMutable, isConstant);
  return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + size);
}

inline std::u16string_view __CFString::units() const {
  if (isMutable) {
    auto* string = static_cast<const CFMutableStringObject*>(this);
    if (string->changed) return string->chars;
    if (string->shared) return string->shared->units();
  }
  return std::u16string_view(storedUnits(), storedLength);
}

// A new string (mutable or not) with a copy of units in its block; nullptr when memory runs out
// or units is too long for a CFIndex.
__CFString* CFStringAllocate(std::u16string_view units, bool isMutable);
// The same with room for length units that the caller writes at stored (the NUL unit after
// them is written).
__CFString* CFStringAllocateBlock(size_t length, bool isMutable, char16_t*& stored);

// A new mutable string with source's text: one that shares source's units when source is
// immutable (or is an unchanged mutable copy of one), a copy of them otherwise; nullptr when
// memory runs out.
__CFString* CFStringAllocateMutableCopy(const __CFString* source);

// The object behind a string reference; nullptr when ref is NULL or not a string.
inline const __CFString* CFStringFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDString) ? static_cast<const __CFString*>(CFObjectFrom(ref)) : nullptr;
}

// New immutable string holding the UTF-16 code units; NULL when memory runs out.
CFStringRef CFStringCreateFromUTF16(std::u16string_view units);
// New immutable string from UTF-8; NULL when the bytes are not valid UTF-8 or memory runs out.
CFStringRef CFStringCreateFromUTF8(std::string_view utf8);
// New mutable string holding the code units; NULL when memory runs out.
CFMutableStringRef CFStringCreateMutableFromUTF16(std::u16string_view units);
// New mutable string from UTF-8; NULL when the bytes are not valid UTF-8 or memory runs out.
CFMutableStringRef CFStringCreateMutableFromUTF8(std::string_view utf8);

// The string's text as UTF-8; a lone surrogate becomes U+FFFD. Empty for NULL.
std::string CFStringToUTF8(CFStringRef str);
// The string's code units, or an empty view for NULL / not a string.
std::u16string_view CFStringUnits(CFStringRef str);

// UTF-8 itself converts through PlatformBase::Utf8ToUtf16 and Utf16ToUtf8 (PlatformBase/Utf.h).

// Decodes bytes in a platform encoding into UTF-16, strictly: false (out unchanged) when a
// byte sequence is invalid or the encoding is not supported. external: the bytes are an
// external representation (a byte order mark is honoured and removed).
bool CFStringDecodeBytes(const UInt8* bytes, size_t length, CFStringEncoding encoding, bool external, std::u16string& out);

// Encodes code units into bytes of a platform encoding. Stops at the first character that the
// encoding cannot represent when lossByte is 0 (or substitutes lossByte otherwise).
// Returns the number of code units consumed; *complete tells whether all of them were.
// external: UTF-16 and UTF-32 output starts with a byte order mark. Conversion also stops
// before a character whose bytes would take the output past maxBytes.
size_t CFStringEncodeUnits(std::u16string_view units, CFStringEncoding encoding, UInt8 lossByte, bool external,
                           std::string& out, bool* complete, size_t maxBytes = SIZE_MAX);

// True when this library can convert the encoding.
bool CFStringEncodingSupported(CFStringEncoding encoding);

// Finds needle inside units[from, to) with the options kCFCompareCaseInsensitive,
// kCFCompareBackwards and kCFCompareAnchored; found receives the index of the match.
// An empty needle is never found.
bool CFStringFindUnits(std::u16string_view units, std::u16string_view needle, size_t from, size_t to,
                       CFStringCompareFlags options, size_t& found);

// Appends the text of a printf-style format with %@ (see CFStringCreateWithFormat) to out.
// The arguments are read from a copy of the list. False only when memory runs out.
bool CFStringAppendFormatted(std::u16string& out, std::u16string_view format, va_list arguments);
// The same with a known number of arguments: a conversion that needs an argument beyond
// argumentCount (its value, or a * width or precision) is copied into the text as written,
// and no argument past argumentCount is read.
bool CFStringAppendFormatted(std::u16string& out, std::u16string_view format, int argumentCount, va_list arguments);
