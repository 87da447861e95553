// Strings: the object, constant strings, creation, access, conversion to bytes and mutation.
#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFData.h>

#include <PlatformBase/Wipe.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <atomic>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {
// Strings longer than this cannot be indexed with a CFIndex.
constexpr size_t kMaxUnits = static_cast<size_t>(INT32_MAX);

// True when range lies inside a string of the given length.
bool rangeInside(CFRange range, size_t length) {
  return range.location >= 0 && range.length >= 0 &&
         static_cast<size_t>(range.location) + static_cast<size_t>(range.length) <= length;
}

// The mutable string behind ref, or nullptr after reporting the misuse.
CFMutableStringObject* mutableString(CFMutableStringRef ref, const char* function) {
  const __CFString* string = CFStringFrom(ref);
  if (!string) {
    CFReportMisuse(function, "not a string");
    return nullptr;
  }
  if (!string->isMutable) {
    CFReportMisuse(function, "string is immutable");
    return nullptr;
  }
  return static_cast<CFMutableStringObject*>(const_cast<__CFString*>(string));
}

// True when the encoding writes ASCII text as the same bytes, so that a constant string's
// ASCII literal can stand for it.
bool asciiCompatible(CFStringEncoding encoding) {
  switch (encoding) {
    case kCFStringEncodingUTF8:
    case kCFStringEncodingASCII:
    case kCFStringEncodingMacRoman:
    case kCFStringEncodingWindowsLatin1:
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingISOLatin2:
    case kCFStringEncodingISOLatin5:
      return true;
    default:
      return false;
  }
}

bool isASCII(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Replaces units [location, location + length) with replacement, refusing results that
// outgrow a CFIndex. The replacement is copied first so that it may view the string itself.
void replaceUnits(CFMutableStringObject* string, size_t location, size_t length, std::u16string_view replacement) {
  if (string->units().size() - length + replacement.size() > kMaxUnits) return;
  CFStringText copy(replacement);
  PlatformBase::WipeAtExit wipe(copy);
  string->text().replace(location, length, copy);
}

bool isASCIISpace(char16_t u) { return u == ' ' || (u >= '\t' && u <= '\r'); }
}  // namespace

// --- The object ---------------------------------------------------------------------------------

// Strings are equal when their code units are, mutable or not.
bool __CFString::equals(const CFObject* other) const {
  return units() == static_cast<const __CFString*>(other)->units();
}

// Hash of the code units: equal text, equal hash, whatever the text was made from.
CFHashCode __CFString::hash() const {
  std::u16string_view text = units();
  return CFHashBytes(text.data(), text.size() * sizeof(char16_t));
}

// A string describes itself with its own text.
std::string __CFString::describe() const {
  std::string text;
  PlatformBase::Utf16ToUtf8(units(), text, PlatformBase::UtfErrors::Replace);
  return text;
}

namespace {
std::atomic<void (*)(const UniChar*, size_t)> wipeHook{nullptr};
}  // namespace

void CFStringSetWipeHookForTesting(void (*hook)(const UniChar* units, size_t count)) {
  wipeHook.store(hook, std::memory_order_relaxed);
}

void CFStringNoteWipedUnits(const char16_t* units, size_t count) noexcept {
  if (auto hook = wipeHook.load(std::memory_order_relaxed)) hook(reinterpret_cast<const UniChar*>(units), count);
}

// The units stored in the block, and their NUL, are wiped before the block goes.
__CFString::~__CFString() {
  auto* units = const_cast<char16_t*>(storedUnits());
  size_t count = size_t{storedLength} + 1;
  PlatformBase::WipeBytes(units, count * sizeof(char16_t));
  CFStringNoteWipedUnits(units, count);
}

// A mutable string's own buffer is wiped too (the stored units go in the base's destructor).
// A shared string is only released: it wipes its units itself when its last owner goes.
CFMutableStringObject::~CFMutableStringObject() {
  PlatformBase::WipeString(chars);
  releaseShared();
}

void CFMutableStringObject::releaseShared() noexcept {
  if (const __CFString* string = shared) {
    shared = nullptr;
    CFRelease(string);
  }
}

// The block is the one that CFStringAllocate took from malloc.
void __CFString::operator delete(void* block) noexcept { std::free(block); }

// A new string whose block has room for length units (and the NUL unit, already written);
// stored receives where the caller writes the units. nullptr when memory runs out.
__CFString* CFStringAllocateBlock(size_t length, bool isMutable, char16_t*& stored) {
  if (length > kMaxUnits) return nullptr;
  static_assert(sizeof(__CFString) % alignof(char16_t) == 0 && sizeof(CFMutableStringObject) % alignof(char16_t) == 0 &&
                sizeof(CFConstantStringObject) % alignof(char16_t) == 0);
  size_t objectSize = CFStringObjectSize(isMutable, false);
  void* block = std::malloc(objectSize + (length + 1) * sizeof(char16_t));
  if (!block) return nullptr;
  __CFString* string = isMutable ? static_cast<__CFString*>(new (block) CFMutableStringObject()) : new (block) __CFString();
  stored = reinterpret_cast<char16_t*>(static_cast<char*>(block) + objectSize);
  stored[length] = u'\0';
  string->storedLength = static_cast<uint32_t>(length);
  return string;
}

__CFString* CFStringAllocate(std::u16string_view units, bool isMutable) {
  char16_t* stored = nullptr;
  __CFString* string = CFStringAllocateBlock(units.size(), isMutable, stored);
  if (string && !units.empty()) std::memcpy(stored, units.data(), units.size() * sizeof(char16_t));
  return string;
}

// The type ID of strings.
CFTypeID CFStringGetTypeID(void) { return kCFRuntimeIDString; }

CFStringRef CFStringCreateFromUTF16(std::u16string_view units) { return CFStringAllocate(units, false); }

CFMutableStringRef CFStringCreateMutableFromUTF16(std::u16string_view units) { return CFStringAllocate(units, true); }

__CFString* CFStringAllocateMutableCopy(const __CFString* source) {
  // A mutable source can change behind the copy; only the immutable string that an unchanged
  // mutable copy still reads may be shared in its place.
  const __CFString* immutable = source;
  if (source->isMutable) {
    auto* string = static_cast<const CFMutableStringObject*>(source);
    immutable = string->changed ? nullptr : string->shared;
  }
  if (!immutable) return CFStringAllocate(source->units(), true);
  char16_t* stored = nullptr;
  __CFString* copy = CFStringAllocateBlock(0, true, stored);
  if (!copy) return nullptr;
  CFRetain(immutable);
  static_cast<CFMutableStringObject*>(copy)->shared = immutable;
  return copy;
}

namespace {
// Widens each byte of text to one unit at out; true when every byte was ASCII (the units are
// then the text). Sixteen and eight bytes at a time where SSE2 is there, the rest one by one.
bool widenASCII(std::string_view text, char16_t* out) {
  const char* in = text.data();
  size_t n = text.size();
  size_t k = 0;
  unsigned high = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i seen = zero;
  for (; k + 16 <= n; k += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k));
    seen = _mm_or_si128(seen, bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(bytes, zero));
  }
  if (k + 8 <= n) {
    __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + k));
    seen = _mm_or_si128(seen, bytes);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(bytes, zero));
    k += 8;
  }
  high = static_cast<unsigned>(_mm_movemask_epi8(seen));
#endif
  for (; k < n; ++k) {
    auto byte = static_cast<unsigned char>(in[k]);
    high |= byte & 0x80;
    out[k] = byte;
  }
  return high == 0;
}

// A new string decoded from UTF-8 straight into its own block: ASCII text is widened in one
// loop, anything else goes through the strict decoder. NULL for ill-formed UTF-8.
__CFString* makeFromUTF8(std::string_view utf8, bool isMutable) {
  if (utf8.size() > kMaxUnits) return nullptr;
  // Widened into a block of one unit per byte and tested for ASCII in the same pass; the rare
  // other text is decoded again into a block of its own length.
  char16_t* out = nullptr;
  __CFString* string = CFStringAllocateBlock(utf8.size(), isMutable, out);
  if (!string) return nullptr;
  if (widenASCII(utf8, out)) return string;
  delete string;
  return PlatformBase::Guarded<__CFString*>(nullptr, [&]() -> __CFString* {
    std::u16string units;
    PlatformBase::WipeAtExit wipe(units);
    if (!PlatformBase::Utf8ToUtf16(utf8, units)) return nullptr;
    return CFStringAllocate(units, isMutable);
  });
}
}  // namespace

CFStringRef CFStringCreateFromUTF8(std::string_view utf8) { return makeFromUTF8(utf8, false); }

CFMutableStringRef CFStringCreateMutableFromUTF8(std::string_view utf8) { return makeFromUTF8(utf8, true); }

std::string CFStringToUTF8(CFStringRef str) {
  std::string text;
  PlatformBase::Utf16ToUtf8(CFStringUnits(str), text, PlatformBase::UtfErrors::Replace);
  return text;
}

std::u16string_view CFStringUnits(CFStringRef str) {
  const __CFString* string = CFStringFrom(str);
  return string ? string->units() : std::u16string_view();
}

// --- Constant strings ---------------------------------------------------------------------------

// The interned, immortal string for a literal. The table is never destroyed, so constant
// strings stay valid even in static destructors of other libraries.
CFStringRef __CFStringMakeConstantString(const char* cStr) {
  if (!cStr) return nullptr;
  // Looked up by string_view, so that a literal costs no allocation once it is interned.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
  };
  static auto* table = new std::unordered_map<std::string, __CFString*, TextHash, std::equal_to<>>();
  static auto* lock = new std::mutex();
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
    std::lock_guard<std::mutex> hold(*lock);
    auto found = table->find(std::string_view(cStr));
    if (found != table->end()) return found->second;
    std::u16string units;
    PlatformBase::Utf8ToUtf16(cStr, units, PlatformBase::UtfErrors::Replace);
    size_t objectSize = CFStringObjectSize(false, true);
    void* block = std::malloc(objectSize + (units.size() + 1) * sizeof(char16_t));
    if (!block) return nullptr;
    auto* string = new (block) CFConstantStringObject();
    auto* stored = reinterpret_cast<char16_t*>(static_cast<char*>(block) + objectSize);
    std::memcpy(stored, units.data(), units.size() * sizeof(char16_t));
    stored[units.size()] = u'\0';
    string->storedLength = static_cast<uint32_t>(units.size());
    try {
      // The literal handed out is the table's own copy, which stays where it is.
      auto entry = table->emplace(cStr, string).first;
      string->literal = entry->first.c_str();
    } catch (...) {
      delete string;
      throw;
    }
    string->immortal = true;
    return string;
  });
}

// --- Encodings ----------------------------------------------------------------------------------

// The system encoding: UTF-8.
CFStringEncoding CFStringGetSystemEncoding(void) { return kCFStringEncodingUTF8; }

// True for the encodings this library converts.
Boolean CFStringIsEncodingAvailable(CFStringEncoding encoding) { return CFStringEncodingSupported(encoding); }

// --- Creation -----------------------------------------------------------------------------------

// A string from a NUL-terminated byte string in the encoding; NULL when invalid in it.
CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  if (!cStr) return nullptr;
  return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(cStr), static_cast<CFIndex>(std::strlen(cStr)),
                                 encoding, false);
}

// A string from bytes in the encoding; NULL when they are not valid in it.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean isExternalRepresentation) {
  if (numBytes < 0 || (!bytes && numBytes > 0)) return nullptr;
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
    std::u16string units;
    PlatformBase::WipeAtExit wipe(units);
    if (!CFStringDecodeBytes(bytes, static_cast<size_t>(numBytes), encoding, isExternalRepresentation, units)) return nullptr;
    return CFStringCreateFromUTF16(units);
  });
}

// A string holding a copy of the UTF-16 code units.
CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex numChars) {
  if (numChars < 0 || (!chars && numChars > 0)) return nullptr;
  if (numChars == 0) return CFStringCreateFromUTF16({});
  return CFStringCreateFromUTF16(std::u16string_view(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars)));
}

// A string from a length-prefixed byte string in the encoding.
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStringPtr pStr, CFStringEncoding encoding) {
  if (!pStr) return nullptr;
  return CFStringCreateWithBytes(nullptr, pStr + 1, pStr[0], encoding, false);
}

// An immutable copy; an immutable string is simply retained.
CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef theString) {
  const __CFString* string = CFStringFrom(theString);
  if (!string) return nullptr;
  if (!string->isMutable) return static_cast<CFStringRef>(CFRetain(theString));
  return CFStringCreateFromUTF16(string->units());
}

// A string of the units in range; NULL when the range leaves the string.
CFStringRef CFStringCreateWithSubstring(CFAllocatorRef, CFStringRef str, CFRange range) {
  const __CFString* string = CFStringFrom(str);
  if (!string || !rangeInside(range, string->units().size())) return nullptr;
  return CFStringCreateFromUTF16(string->units().substr(range.location, range.length));
}

// A string from a file system path (UTF-8).
CFStringRef CFStringCreateWithFileSystemRepresentation(CFAllocatorRef, const char* buffer) {
  if (!buffer) return nullptr;
  return CFStringCreateFromUTF8(buffer);
}

// The string's bytes in the encoding as a new data object (see the header for lossByte).
CFDataRef CFStringCreateExternalRepresentation(CFAllocatorRef, CFStringRef theString, CFStringEncoding encoding, UInt8 lossByte) {
  const __CFString* string = CFStringFrom(theString);
  if (!string) return nullptr;
  return PlatformBase::Guarded<CFDataRef>(nullptr, [&]() -> CFDataRef {
    std::string bytes;
    PlatformBase::WipeAtExit wipe(bytes);
    bool complete = false;
    CFStringEncodeUnits(string->units(), encoding, lossByte, true, bytes, &complete);
    if (!complete || bytes.size() > kMaxUnits) return nullptr;
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size()));
  });
}

// A string from a data object's bytes, a byte order mark honoured.
CFStringRef CFStringCreateFromExternalRepresentation(CFAllocatorRef, CFDataRef data, CFStringEncoding encoding) {
  if (!data) return nullptr;
  return CFStringCreateWithBytes(nullptr, CFDataGetBytePtr(data), CFDataGetLength(data), encoding, true);
}

// --- Access -------------------------------------------------------------------------------------

// Number of UTF-16 code units; 0 for NULL.
CFIndex CFStringGetLength(CFStringRef theString) {
  return static_cast<CFIndex>(CFStringUnits(theString).size());
}

// The code unit at idx; 0 when idx is outside the string.
UniChar CFStringGetCharacterAtIndex(CFStringRef theString, CFIndex idx) {
  std::u16string_view units = CFStringUnits(theString);
  if (idx < 0 || static_cast<size_t>(idx) >= units.size()) {
    CFReportMisuse("CFStringGetCharacterAtIndex", "index out of range");
    return 0;
  }
  return units[idx];
}

// Copies the units in range into buffer; places outside the string are filled with 0.
void CFStringGetCharacters(CFStringRef theString, CFRange range, UniChar* buffer) {
  if (!buffer || range.length <= 0) return;
  std::u16string_view units = CFStringUnits(theString);
  if (!rangeInside(range, units.size())) CFReportMisuse("CFStringGetCharacters", "range out of bounds");
  for (CFIndex i = 0; i < range.length; ++i) {
    int64_t at = static_cast<int64_t>(range.location) + i;
    buffer[i] = (at >= 0 && static_cast<size_t>(at) < units.size()) ? units[at] : 0;
  }
}

// The whole string as a NUL-terminated byte string in the encoding.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  buffer[0] = '\0';
  const __CFString* string = CFStringFrom(theString);
  if (!string) return false;
  return PlatformBase::Guarded(false, [&] {
    std::string bytes;
    PlatformBase::WipeAtExit wipe(bytes);
    bool complete = false;
    CFStringEncodeUnits(string->units(), encoding, 0, false, bytes, &complete, static_cast<size_t>(bufferSize) - 1);
    if (!complete) return false;
    std::memcpy(buffer, bytes.data(), bytes.size());
    buffer[bytes.size()] = '\0';
    return true;
  });
}

// The whole string as a length-prefixed byte string (at most 255 bytes) in the encoding.
Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  if (!buffer || bufferSize <= 0) return false;
  buffer[0] = 0;
  const __CFString* string = CFStringFrom(theString);
  if (!string) return false;
  return PlatformBase::Guarded(false, [&] {
    std::string bytes;
    PlatformBase::WipeAtExit wipe(bytes);
    bool complete = false;
    size_t room = std::min<size_t>(255, static_cast<size_t>(bufferSize) - 1);
    CFStringEncodeUnits(string->units(), encoding, 0, false, bytes, &complete, room);
    if (!complete) return false;
    buffer[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(buffer + 1, bytes.data(), bytes.size());
    return true;
  });
}

// A constant string's literal when it is valid in the encoding as it is; NULL otherwise.
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
  const __CFString* string = CFStringFrom(theString);
  if (!string) return nullptr;
  const char* literal = string->constantUTF8();
  if (!literal) return nullptr;
  if (encoding == kCFStringEncodingUTF8 || (asciiCompatible(encoding) && isASCII(literal))) return literal;
  return nullptr;
}

// The string's own code units; valid until the string changes or goes.
const UniChar* CFStringGetCharactersPtr(CFStringRef theString) {
  const __CFString* string = CFStringFrom(theString);
  return string ? reinterpret_cast<const UniChar*>(string->units().data()) : nullptr;
}

// Converts units of range into buffer (or only measures when buffer is NULL); returns the
// number of units converted, stopping at an unconvertible character when lossByte is 0.
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding, UInt8 lossByte,
                         Boolean isExternalRepresentation, UInt8* buffer, CFIndex maxBufLen, CFIndex* usedBufLen) {
  if (usedBufLen) *usedBufLen = 0;
  const __CFString* string = CFStringFrom(theString);
  if (!string || !rangeInside(range, string->units().size())) return 0;
  if (buffer && maxBufLen < 0) return 0;
  return PlatformBase::Guarded<CFIndex>(0, [&] {
    std::string bytes;
    PlatformBase::WipeAtExit wipe(bytes);
    size_t limit = buffer ? static_cast<size_t>(maxBufLen) : SIZE_MAX;
    size_t converted = CFStringEncodeUnits(string->units().substr(range.location, range.length), encoding,
                                           lossByte, isExternalRepresentation, bytes, nullptr, limit);
    if (bytes.size() > kMaxUnits) return CFIndex(0);
    if (buffer) std::memcpy(buffer, bytes.data(), bytes.size());
    if (usedBufLen) *usedBufLen = static_cast<CFIndex>(bytes.size());
    return static_cast<CFIndex>(converted);
  });
}

// The most bytes that length units can take in the encoding; kCFNotFound when too large.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (length < 0) return kCFNotFound;
  int64_t perUnit;
  int64_t extra = 0;
  switch (encoding) {
    case kCFStringEncodingUTF8: perUnit = 3; break;
    case kCFStringEncodingUTF16: perUnit = 2; extra = 2; break;
    case kCFStringEncodingUTF16BE:
    case kCFStringEncodingUTF16LE: perUnit = 2; break;
    case kCFStringEncodingUTF32: perUnit = 4; extra = 4; break;
    case kCFStringEncodingUTF32BE:
    case kCFStringEncodingUTF32LE: perUnit = 4; break;
    case kCFStringEncodingShiftJIS: perUnit = 2; break;
    case kCFStringEncodingNonLossyASCII: perUnit = 6; break;
    default: perUnit = 1; break;
  }
  int64_t size = perUnit * length + extra;
  return size > INT32_MAX ? static_cast<CFIndex>(kCFNotFound) : static_cast<CFIndex>(size);
}

// The string as a NUL-terminated UTF-8 path.
Boolean CFStringGetFileSystemRepresentation(CFStringRef string, char* buffer, CFIndex maxBufLen) {
  return CFStringGetCString(string, buffer, maxBufLen, kCFStringEncodingUTF8);
}

// Room that CFStringGetFileSystemRepresentation needs, terminator included.
CFIndex CFStringGetMaximumSizeOfFileSystemRepresentation(CFStringRef string) {
  CFIndex size = CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8);
  return size == kCFNotFound || size == INT32_MAX ? static_cast<CFIndex>(kCFNotFound) : size + 1;
}

// The leading decimal integer after blanks; 0 when there is none, clamped on overflow.
SInt32 CFStringGetIntValue(CFStringRef str) {
  std::u16string_view units = CFStringUnits(str);
  size_t i = 0;
  while (i < units.size() && isASCIISpace(units[i])) ++i;
  bool negative = false;
  if (i < units.size() && (units[i] == '+' || units[i] == '-')) negative = units[i++] == '-';
  int64_t value = 0;
  for (; i < units.size() && units[i] >= '0' && units[i] <= '9'; ++i) {
    value = value * 10 + (units[i] - '0');
    if (value > int64_t(INT32_MAX) + 1) break;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<SInt32>(value);
}

// The leading decimal number after blanks (C locale); 0.0 when there is none.
double CFStringGetDoubleValue(CFStringRef str) {
  std::u16string_view units = CFStringUnits(str);
  size_t i = 0;
  while (i < units.size() && isASCIISpace(units[i])) ++i;
  std::string ascii;
  for (size_t k = i; k < units.size() && units[k] < 0x80 && !isASCIISpace(units[k]); ++k) ascii += static_cast<char>(units[k]);
  const char* begin = ascii.data();
  const char* end = begin + ascii.size();
  bool negative = false;
  if (begin != end && (*begin == '+' || *begin == '-')) negative = *begin++ == '-';
  if (begin != end && (*begin == '+' || *begin == '-')) return 0.0;
  double value = 0.0;
  if (std::from_chars(begin, end, value).ec != std::errc()) return 0.0;
  return negative ? -value : value;
}

// --- Mutable strings ----------------------------------------------------------------------------

// A new empty mutable string; maxLength is a capacity hint.
CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) { return CFStringCreateMutableFromUTF16({}); }

// A new mutable string with theString's text.
CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef theString) {
  const __CFString* string = CFStringFrom(theString);
  if (!string) return nullptr;
  return CFStringAllocateMutableCopy(string);
}

// Appends another string's text.
void CFStringAppend(CFMutableStringRef theString, CFStringRef appendedString) {
  CFMutableStringObject* string = mutableString(theString, "CFStringAppend");
  if (!string) return;
  PlatformBase::GuardedVoid([&] { replaceUnits(string, string->units().size(), 0, CFStringUnits(appendedString)); });
}

// Appends UTF-16 code units.
void CFStringAppendCharacters(CFMutableStringRef theString, const UniChar* chars, CFIndex numChars) {
  CFMutableStringObject* string = mutableString(theString, "CFStringAppendCharacters");
  if (!string || !chars || numChars <= 0) return;
  PlatformBase::GuardedVoid([&] {
    replaceUnits(string, string->units().size(), 0,
                 std::u16string_view(reinterpret_cast<const char16_t*>(chars), static_cast<size_t>(numChars)));
  });
}

// Appends a NUL-terminated byte string in the encoding; nothing when it is invalid there.
void CFStringAppendCString(CFMutableStringRef theString, const char* cStr, CFStringEncoding encoding) {
  CFMutableStringObject* string = mutableString(theString, "CFStringAppendCString");
  if (!string || !cStr) return;
  PlatformBase::GuardedVoid([&] {
    std::u16string units;
    PlatformBase::WipeAtExit wipe(units);
    if (!CFStringDecodeBytes(reinterpret_cast<const UInt8*>(cStr), std::strlen(cStr), encoding, false, units)) {
      CFReportMisuse("CFStringAppendCString", "bytes are not valid in the encoding");
      return;
    }
    replaceUnits(string, string->units().size(), 0, units);
  });
}

// Inserts a string's text before the unit at idx (idx may be the length).
void CFStringInsert(CFMutableStringRef str, CFIndex idx, CFStringRef insertedStr) {
  CFMutableStringObject* string = mutableString(str, "CFStringInsert");
  if (!string) return;
  if (idx < 0 || static_cast<size_t>(idx) > string->units().size()) {
    CFReportMisuse("CFStringInsert", "index out of range");
    return;
  }
  PlatformBase::GuardedVoid([&] { replaceUnits(string, idx, 0, CFStringUnits(insertedStr)); });
}

// Removes the units in range.
void CFStringDelete(CFMutableStringRef theString, CFRange range) {
  CFMutableStringObject* string = mutableString(theString, "CFStringDelete");
  if (!string) return;
  if (!rangeInside(range, string->units().size())) {
    CFReportMisuse("CFStringDelete", "range out of bounds");
    return;
  }
  PlatformBase::GuardedVoid([&] { string->text().erase(range.location, range.length); });
}

// Replaces the units in range with another string's text.
void CFStringReplace(CFMutableStringRef theString, CFRange range, CFStringRef replacement) {
  CFMutableStringObject* string = mutableString(theString, "CFStringReplace");
  if (!string) return;
  if (!rangeInside(range, string->units().size())) {
    CFReportMisuse("CFStringReplace", "range out of bounds");
    return;
  }
  PlatformBase::GuardedVoid([&] { replaceUnits(string, range.location, range.length, CFStringUnits(replacement)); });
}

// Replaces the whole text.
void CFStringReplaceAll(CFMutableStringRef theString, CFStringRef replacement) {
  CFMutableStringObject* string = mutableString(theString, "CFStringReplaceAll");
  if (!string) return;
  PlatformBase::GuardedVoid([&] { replaceUnits(string, 0, string->units().size(), CFStringUnits(replacement)); });
}

// Replaces every occurrence in the range; returns how many were replaced.
CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions) {
  CFMutableStringObject* string = mutableString(theString, "CFStringFindAndReplace");
  if (!string || !CFStringFrom(stringToFind)) return 0;
  if (!rangeInside(rangeToSearch, string->units().size())) {
    CFReportMisuse("CFStringFindAndReplace", "range out of bounds");
    return 0;
  }
  return PlatformBase::Guarded<CFIndex>(0, [&] {
    CFStringText needle(CFStringUnits(stringToFind));
    CFStringText replacement(CFStringUnits(replacementString));
    PlatformBase::WipeAtExit wipeNeedle(needle);
    PlatformBase::WipeAtExit wipeReplacement(replacement);
    // Find every match on the unchanged text first, then rebuild it in one pass.
    std::vector<size_t> matches;
    size_t from = rangeToSearch.location;
    size_t to = from + rangeToSearch.length;
    CFStringCompareFlags forward = compareOptions & ~CFStringCompareFlags(kCFCompareBackwards);
    size_t found;
    std::u16string_view current = string->units();
    while (from < to && CFStringFindUnits(current, needle, from, to, forward, found)) {
      matches.push_back(found);
      from = found + needle.size();
      if (compareOptions & kCFCompareAnchored) break;
    }
    if (compareOptions & kCFCompareBackwards && compareOptions & kCFCompareAnchored) {
      matches.clear();
      if (CFStringFindUnits(current, needle, rangeToSearch.location, to, compareOptions, found)) matches.push_back(found);
    }
    if (matches.empty()) return CFIndex(0);
    CFStringText rebuilt;
    PlatformBase::WipeAtExit wipeRebuilt(rebuilt);
    size_t copied = 0;
    for (size_t at : matches) {
      rebuilt.append(current.substr(copied, at - copied));
      rebuilt += replacement;
      copied = at + needle.size();
    }
    rebuilt.append(current.substr(copied));
    if (rebuilt.size() > kMaxUnits) return CFIndex(0);
    string->setText(rebuilt);
    return static_cast<CFIndex>(matches.size());
  });
}

// Removes white space and line ends at both ends.
void CFStringTrimWhitespace(CFMutableStringRef theString) {
  CFMutableStringObject* string = mutableString(theString, "CFStringTrimWhitespace");
  if (!string) return;
  std::u16string_view chars = string->units();
  size_t end = chars.size();
  while (end > 0 && u_isUWhiteSpace(chars[end - 1])) --end;
  size_t begin = 0;
  while (begin < end && u_isUWhiteSpace(chars[begin])) ++begin;
  if (begin == 0 && end == chars.size()) return;
  PlatformBase::GuardedVoid([&] {
    CFStringText& text = string->text();
    text.erase(end);
    text.erase(0, begin);
  });
}

namespace {
// Applies an ICU full case mapping (which may change the length) to the whole string.
template <typename Mapper>
void mapCase(CFMutableStringObject* string, Mapper mapper) {
  PlatformBase::GuardedVoid([&] {
    std::u16string_view chars = string->units();
    if (chars.empty()) return;
    CFStringText result(chars.size() + 16, u'\0');
    PlatformBase::WipeAtExit wipeResult(result);
    for (int attempt = 0; attempt < 2; ++attempt) {
      UErrorCode status = U_ZERO_ERROR;
      int32_t length = mapper(result.data(), static_cast<int32_t>(result.size()), chars.data(),
                              static_cast<int32_t>(chars.size()), "", &status);
      if (status == U_BUFFER_OVERFLOW_ERROR && static_cast<size_t>(length) <= kMaxUnits) {
        result.assign(static_cast<size_t>(length), u'\0');
        continue;
      }
      if (U_FAILURE(status)) return;
      result.resize(static_cast<size_t>(length));
      string->setText(result);
      return;
    }
  });
}
}  // namespace

// Maps the text to upper case (root locale rules; the locale argument is not used).
void CFStringUppercase(CFMutableStringRef theString, CFLocaleRef) {
  if (CFMutableStringObject* string = mutableString(theString, "CFStringUppercase")) mapCase(string, u_strToUpper);
}

// Maps the text to lower case (root locale rules; the locale argument is not used).
void CFStringLowercase(CFMutableStringRef theString, CFLocaleRef) {
  if (CFMutableStringObject* string = mutableString(theString, "CFStringLowercase")) mapCase(string, u_strToLower);
}
