// XML entity unescaping: predefined entities, numeric character references and the caller's
// named entities decoded into a new string.
#include <Support/XMLUnescape.h>

#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr UniChar kAmpersand = '&';
constexpr UniChar kSemicolon = ';';
constexpr UniChar kHash = '#';
// A reference whose value ends up here is looked up by name; a numeric reference of exactly this
// value therefore is too.
constexpr uint32_t kNamedMark = 0xFFFF;
constexpr uint32_t kLastScalarValue = 0x10FFFF;
constexpr UniChar kReplacementCharacter = 0xFFFD;
// Values past the last scalar value all give U+FFFD, so accumulation stops growing here and
// cannot wrap round to a value that means something (a wrapped value could come out as "<").
constexpr uint32_t kPastLastScalarValue = kLastScalarValue + 1;
constexpr int kLookAheadUnits = 64;
// Positions in the input: wider than a CFIndex, since a reference at the end reads one past it.
using Position = int64_t;
constexpr size_t kMaxResultUnits = static_cast<size_t>(std::numeric_limits<CFIndex>::max());

// The result as it grows. Short pieces gather in a local buffer that goes to the result string
// when full; longer pieces go to the result at once, in slices, so that every copy made on the
// way stays small and the result's own storage is the only large allocation of the call.
class Output {
 public:
  explicit Output(CFMutableStringRef result) : result_(result) {}

  void append(const UniChar* units, size_t count) {
    if (count > kBufferUnits - used_) {
      flush();
      if (count >= kBufferUnits) {
        appendToResult(units, count);
        return;
      }
    }
    std::memcpy(buffer_ + used_, units, count * sizeof(UniChar));
    used_ += count;
  }
  void append(UniChar unit) {
    if (used_ == kBufferUnits) flush();
    buffer_[used_++] = unit;
  }
  void append(const std::u16string& units) { append(reinterpret_cast<const UniChar*>(units.data()), units.size()); }

  // Hands the rest to the result; false when the result did not take every unit (memory ran
  // out, or it would outgrow a string).
  bool finish() {
    flush();
    return static_cast<uint64_t>(CFStringGetLength(result_)) == total_;
  }

 private:
  static constexpr size_t kBufferUnits = 2048;
  static constexpr size_t kSliceUnits = 16384;

  void flush() {
    appendToResult(buffer_, used_);
    used_ = 0;
  }
  void appendToResult(const UniChar* units, size_t count) {
    total_ += count;
    if (total_ > kMaxResultUnits) return;
    for (size_t done = 0; done < count; done += kSliceUnits) {
      CFStringAppendCharacters(result_, units + done, static_cast<CFIndex>(std::min(kSliceUnits, count - done)));
    }
  }

  CFMutableStringRef result_;
  UniChar buffer_[kBufferUnits];
  size_t used_ = 0;
  uint64_t total_ = 0;
};

// Reads the input straight from its UTF-16 storage. Positions at or past the end read as NUL.
class StorageReader {
 public:
  StorageReader(const UniChar* units, Position length) : units_(units), length_(length) {}

  UniChar at(Position i) const { return i < length_ ? units_[i] : 0; }

  // The position of the first "&" at or after from; the length when there is none.
  Position findAmpersand(Position from) const {
    const UniChar* p = units_ + from;
    const UniChar* end = units_ + length_;
#if defined(__SSE2__)
    // Long plain text goes 64 units a round: the eight compares are folded into one test, and
    // only the round that holds an "&" is looked at again sixteen units at a time.
    const __m128i ampersand = _mm_set1_epi16(static_cast<short>(kAmpersand));
    while (end - p >= 64) {
      const __m128i* v = reinterpret_cast<const __m128i*>(p);
      __m128i any = _mm_or_si128(
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v), ampersand),
                                    _mm_cmpeq_epi16(_mm_loadu_si128(v + 1), ampersand)),
                       _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v + 2), ampersand),
                                    _mm_cmpeq_epi16(_mm_loadu_si128(v + 3), ampersand))),
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v + 4), ampersand),
                                    _mm_cmpeq_epi16(_mm_loadu_si128(v + 5), ampersand)),
                       _mm_or_si128(_mm_cmpeq_epi16(_mm_loadu_si128(v + 6), ampersand),
                                    _mm_cmpeq_epi16(_mm_loadu_si128(v + 7), ampersand))));
      if (_mm_movemask_epi8(any) != 0) break;
      p += 64;
    }
    // Sixteen units a round: compare both halves against "&" and test the combined mask.
    while (end - p >= 16) {
      __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
      unsigned lowMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(low, ampersand)));
      unsigned highMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(high, ampersand)));
      if (lowMask | highMask) {
        unsigned mask = lowMask | (highMask << 16);
        return (p - units_) + __builtin_ctz(mask) / 2;
      }
      p += 16;
    }
#endif
    for (; p < end; ++p) {
      if (*p == kAmpersand) return p - units_;
    }
    return length_;
  }

  // Appends the input's units [from, to), cut at its end.
  void copy(Position from, Position to, Output& out) const {
    to = std::min(to, length_);
    if (to > from) out.append(units_ + from, static_cast<size_t>(to - from));
  }

 private:
  const UniChar* units_;
  Position length_;
};

// Reads the input through a buffer of 64 units, refilled around the position being read, for a
// string that does not hand out its storage. Positions at or past the end read as NUL.
class LookAheadReader {
 public:
  LookAheadReader(CFStringRef string, Position length) : string_(string), length_(length) {}

  UniChar at(Position i) const {
    if (i >= length_) return 0;
    if (i < bufferStart_ || i >= bufferEnd_) refill(i);
    return buffer_[i - bufferStart_];
  }

  Position findAmpersand(Position from) const {
    for (Position i = from; i < length_; ++i) {
      if (at(i) == kAmpersand) return i;
    }
    return length_;
  }

  void copy(Position from, Position to, Output& out) const {
    to = std::min(to, length_);
    // A long piece is read a look-ahead buffer at a time.
    for (; from < to; from += kLookAheadUnits) {
      UniChar piece[kLookAheadUnits];
      Position count = std::min<Position>(kLookAheadUnits, to - from);
      CFStringGetCharacters(string_, CFRangeMake(static_cast<CFIndex>(from), static_cast<CFIndex>(count)), piece);
      out.append(piece, static_cast<size_t>(count));
    }
  }

 private:
  // Loads the units around i, a few before it for the look back at a reference's name.
  void refill(Position i) const {
    bufferStart_ = std::max<Position>(0, i - 4);
    bufferEnd_ = std::min(length_, bufferStart_ + kLookAheadUnits);
    CFRange range = CFRangeMake(static_cast<CFIndex>(bufferStart_), static_cast<CFIndex>(bufferEnd_ - bufferStart_));
    CFStringGetCharacters(string_, range, buffer_);
  }

  CFStringRef string_;
  Position length_;
  mutable UniChar buffer_[kLookAheadUnits];
  mutable Position bufferStart_ = 0;
  mutable Position bufferEnd_ = 0;
};

// The units of a replacement value; none for a value that is not a string.
std::u16string unitsOf(CFTypeRef value) {
  std::u16string units;
  if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return units;
  auto string = static_cast<CFStringRef>(value);
  CFIndex length = CFStringGetLength(string);
  units.resize(static_cast<size_t>(length));
  if (length > 0) CFStringGetCharacters(string, CFRangeMake(0, length), reinterpret_cast<UniChar*>(units.data()));
  return units;
}

// The entity table: the caller's entries, with the five predefined names added where the caller
// has none. The predefined names are matched here without a dictionary lookup; any other name
// goes to the caller's dictionary.
class EntityTable {
 public:
  EntityTable(CFAllocatorRef allocator, CFDictionaryRef entities) : allocator_(allocator), entities_(entities) {
    static const struct {
      const char* name;
      CFStringRef key;
      char16_t replacement;
    } kPredefined[] = {
        {"amp", CFSTR("amp"), u'&'}, {"quot", CFSTR("quot"), u'"'}, {"lt", CFSTR("lt"), u'<'},
        {"gt", CFSTR("gt"), u'>'},   {"apos", CFSTR("apos"), u'\''},
    };
    for (size_t k = 0; k < kCount; ++k) {
      Predefined& entry = predefined_[k];
      entry.length = std::strlen(kPredefined[k].name);
      for (size_t u = 0; u < entry.length; ++u) entry.name[u] = static_cast<UniChar>(kPredefined[k].name[u]);
      const void* value = nullptr;
      if (entities_ && CFDictionaryGetValueIfPresent(entities_, kPredefined[k].key, &value)) {
        entry.replacement = unitsOf(value);
      } else {
        entry.replacement.assign(1, kPredefined[k].replacement);
      }
    }
  }

  // Appends the replacement of the name at [from, to) of the input and answers true, or
  // answers false when the table has no such name.
  template <typename Reader>
  bool append(const Reader& in, CFStringRef string, Position from, Position to, Output& out) const {
    Position length = to - from;
    for (const Predefined& entry : predefined_) {
      if (static_cast<size_t>(length) != entry.length) continue;
      Position u = 0;
      while (u < length && in.at(from + u) == entry.name[u]) ++u;
      if (u == length) {
        out.append(entry.replacement);
        return true;
      }
    }
    if (!entities_) return false;
    CFRef<CFStringRef> name(CFStringCreateWithSubstring(
        allocator_, string, CFRangeMake(static_cast<CFIndex>(from), static_cast<CFIndex>(length))));
    if (!name) throw std::bad_alloc();
    const void* value = nullptr;
    if (!CFDictionaryGetValueIfPresent(entities_, name.get(), &value)) return false;
    out.append(unitsOf(value));
    return true;
  }

 private:
  static constexpr size_t kCount = 5;
  struct Predefined {
    UniChar name[4] = {};
    size_t length = 0;
    std::u16string replacement;
  };

  CFAllocatorRef allocator_;
  CFDictionaryRef entities_;
  Predefined predefined_[kCount];
};

// The worth of c as a digit in base (10 or 16), or -1.
int digitValue(UniChar c, uint32_t base) {
  if (c >= '0' && c <= '9') return c - '0';
  if (base == 16) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

// Appends the character of a numeric reference's value (never kNamedMark): one unit in the Basic
// Multilingual Plane, a surrogate pair above it, U+FFFD for a surrogate or a value past the last
// scalar value.
void appendScalar(uint32_t value, Output& out) {
  if (value > kLastScalarValue || (value >= 0xD800 && value <= 0xDFFF)) {
    out.append(kReplacementCharacter);
  } else if (value < 0x10000) {
    out.append(static_cast<UniChar>(value));
  } else {
    uint32_t offset = value - 0x10000;
    out.append(static_cast<UniChar>(0xD800 + (offset >> 10)));
    out.append(static_cast<UniChar>(0xDC00 + (offset & 0x3FF)));
  }
}

// The scan over the whole input of length n: plain runs are copied whole, each reference from
// its "&" up to its terminator is decoded or copied as written.
template <typename Reader>
void unescape(const Reader& in, CFStringRef string, Position n, const EntityTable& table, Output& out) {
  Position i = 0;
  Position run = 0;
  while (i < n) {
    Position start = in.findAmpersand(i);
    if (start >= n) break;
    in.copy(run, start, out);
    i = start + 1;
    UniChar c = in.at(i++);

    uint32_t value = kNamedMark;
    if (c == kHash) {
      c = in.at(i++);
      uint32_t base = 10;
      if (c == 'x') {
        base = 16;
        c = in.at(i++);
      }
      value = 0;
      for (int digit; (digit = digitValue(c, base)) >= 0;) {
        value = std::min(value * base + static_cast<uint32_t>(digit), kPastLastScalarValue);
        if (i >= n) break;
        c = in.at(i++);
      }
    }

    // Everything up to and including the terminator belongs to the reference.
    while (i < n && c != kSemicolon) c = in.at(i++);

    if (value != kNamedMark) {
      appendScalar(value, out);
    } else if (!table.append(in, string, start + 1, i - 1, out)) {
      in.copy(start, i, out);
    }
    run = i;
  }
  in.copy(run, n, out);
}

template <typename Reader>
CFMutableStringRef create(CFAllocatorRef allocator, CFStringRef string, CFDictionaryRef entities, const Reader& in,
                          Position n) {
  // Text without a single "&" is one plain run: the result is a copy of the input.
  if (in.findAmpersand(0) >= n) return CFStringCreateMutableCopy(allocator, 0, string);
  EntityTable table(allocator, entities);
  CFRef<CFMutableStringRef> result(CFStringCreateMutable(allocator, 0));
  if (!result) return nullptr;
  Output out(result.get());
  unescape(in, string, n, table, out);
  return out.finish() ? result.release() : nullptr;
}

}  // namespace

namespace XMLUnescape {

CFMutableStringRef CreateStringByUnescapingEntities(CFAllocatorRef allocator, CFStringRef string,
                                                    CFDictionaryRef entities, Reading reading) noexcept {
  if (!string || CFGetTypeID(string) != CFStringGetTypeID()) return nullptr;
  if (entities && CFGetTypeID(entities) != CFDictionaryGetTypeID()) return nullptr;
  // Memory running out inside the standard library ends the call with NULL here; nothing made
  // so far outlives it.
  try {
    CFIndex n = CFStringGetLength(string);
    const UniChar* storage = reading == Reading::kStorageWhenAvailable ? CFStringGetCharactersPtr(string) : nullptr;
    if (storage) return create(allocator, string, entities, StorageReader(storage, n), n);
    return create(allocator, string, entities, LookAheadReader(string, n), n);
  } catch (...) {
    return nullptr;
  }
}

}  // namespace XMLUnescape

extern "C" CFMutableStringRef XMLCreateStringByUnescapingEntities(CFAllocatorRef allocator, CFStringRef string,
                                                                  CFDictionaryRef entities) {
  return XMLUnescape::CreateStringByUnescapingEntities(allocator, string, entities,
                                                       XMLUnescape::Reading::kStorageWhenAvailable);
}
