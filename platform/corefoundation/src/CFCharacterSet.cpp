// Character sets over ICU's sets of code points. The predefined sets are built once from
// general-category patterns and never freed, so they outlive every static destructor.
#include "CFBaseInternal.h"
#include "CFStringInternal.h"

#include <CoreFoundation/CFCharacterSet.h>

#include <unicode/uset.h>

#include <array>
#include <mutex>

struct __CFCharacterSet : CFObject {
  CFTypeID typeID() const override { return kCFRuntimeIDCharacterSet; }
  bool equals(const CFObject* other) const override {
    return uset_equals(set, static_cast<const __CFCharacterSet*>(other)->set);
  }
  CFHashCode hash() const override { return static_cast<CFHashCode>(uset_size(set)); }
  ~__CFCharacterSet() override {
    if (set) uset_close(set);
  }

  USet* set = nullptr;
  bool isMutable = false;
};

namespace {

constexpr UTF32Char kLastCodePoint = 0x10FFFF;

const __CFCharacterSet* setFrom(CFTypeRef ref) {
  return CFIsType(ref, kCFRuntimeIDCharacterSet) ? static_cast<const __CFCharacterSet*>(CFObjectFrom(ref)) : nullptr;
}

__CFCharacterSet* mutableFrom(CFTypeRef ref) {
  const __CFCharacterSet* s = setFrom(ref);
  return s && s->isMutable ? const_cast<__CFCharacterSet*>(s) : nullptr;
}

// A new set object that owns uset (closed here when no object can be had).
__CFCharacterSet* wrap(USet* uset, bool isMutable) {
  if (!uset) return nullptr;
  auto* s = new (std::nothrow) __CFCharacterSet();
  if (!s) {
    uset_close(uset);
    return nullptr;
  }
  s->set = uset;
  s->isMutable = isMutable;
  return s;
}

// True when theRange names code points 0...U+10FFFF.
bool validRange(CFRange range) {
  return range.location >= 0 && range.length >= 0 &&
         static_cast<UTF32Char>(range.location) <= kLastCodePoint + 1 &&
         static_cast<UTF32Char>(range.location + range.length) <= kLastCodePoint + 1;
}

void addRange(USet* set, CFRange range) {
  if (range.length == 0) return;
  uset_addRange(set, static_cast<UChar32>(range.location), static_cast<UChar32>(range.location + range.length - 1));
}

void addString(USet* set, CFStringRef string) {
  std::u16string_view units = CFStringUnits(string);
  if (!units.empty())
    uset_addAllCodePoints(set, reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()));
}

// The ICU pattern of each predefined set, in the order of the public enumeration.
const char16_t* const kPredefinedPatterns[] = {
    u"[[:Cc:][:Cf:]]",
    u"[[:Zs:]\\u0009]",
    u"[[:Z:]\\u0009-\\u000D\\u0085]",
    u"[:Nd:]",
    u"[[:L:][:M:]]",
    u"[:Ll:]",
    u"[[:Lu:][:Lt:]]",
    u"[:M:]",
    u"[:^NFD_Quick_Check=Yes:]",
    u"[[:L:][:M:][:N:]]",
    u"[:P:]",
    u"[:Cn:]",
    u"[:Lt:]",
    u"[:S:]",
    u"[\\u000A-\\u000D\\u0085\\u2028\\u2029]",
};
constexpr size_t kPredefinedCount = sizeof kPredefinedPatterns / sizeof kPredefinedPatterns[0];

// A frozen, immortal set for the pattern; NULL when ICU refuses it.
__CFCharacterSet* makePredefined(const char16_t* pattern) {
  UErrorCode error = U_ZERO_ERROR;
  USet* uset = uset_openPattern(reinterpret_cast<const UChar*>(pattern), -1, &error);
  if (U_FAILURE(error)) {
    if (uset) uset_close(uset);
    return nullptr;
  }
  uset_freeze(uset);
  __CFCharacterSet* s = wrap(uset, false);
  if (s) s->immortal = true;
  return s;
}

}  // namespace

// The type ID of character sets.
CFTypeID CFCharacterSetGetTypeID(void) { return kCFRuntimeIDCharacterSet; }

// One of the predefined sets, made the first time it is asked for.
CFCharacterSetRef CFCharacterSetGetPredefined(CFCharacterSetPredefinedSet theSetIdentifier) {
  if (theSetIdentifier < 1 || static_cast<size_t>(theSetIdentifier) > kPredefinedCount) return nullptr;
  return PlatformBase::Guarded<CFCharacterSetRef>(nullptr, [&]() -> CFCharacterSetRef {
    static std::array<__CFCharacterSet*, kPredefinedCount>* sets = new std::array<__CFCharacterSet*, kPredefinedCount>();
    static std::mutex* lock = new std::mutex();
    std::lock_guard<std::mutex> hold(*lock);
    size_t index = static_cast<size_t>(theSetIdentifier) - 1;
    if (!(*sets)[index]) (*sets)[index] = makePredefined(kPredefinedPatterns[index]);
    return (*sets)[index];
  });
}

// A new set of the code points in the range.
CFCharacterSetRef CFCharacterSetCreateWithCharactersInRange(CFAllocatorRef, CFRange theRange) {
  if (!validRange(theRange)) return nullptr;
  USet* uset = uset_openEmpty();
  if (uset) addRange(uset, theRange);
  return wrap(uset, false);
}

// A new set of the string's characters.
CFCharacterSetRef CFCharacterSetCreateWithCharactersInString(CFAllocatorRef, CFStringRef theString) {
  if (!CFStringFrom(theString)) return nullptr;
  USet* uset = uset_openEmpty();
  if (uset) addString(uset, theString);
  return wrap(uset, false);
}

// A new set of what theSet lacks.
CFCharacterSetRef CFCharacterSetCreateInvertedSet(CFAllocatorRef, CFCharacterSetRef theSet) {
  const __CFCharacterSet* s = setFrom(theSet);
  if (!s) return nullptr;
  USet* uset = uset_cloneAsThawed(s->set);
  if (uset) uset_complement(uset);
  return wrap(uset, false);
}

// A new immutable copy.
CFCharacterSetRef CFCharacterSetCreateCopy(CFAllocatorRef, CFCharacterSetRef theSet) {
  const __CFCharacterSet* s = setFrom(theSet);
  if (!s) return nullptr;
  return wrap(uset_cloneAsThawed(s->set), false);
}

// A new empty mutable set.
CFMutableCharacterSetRef CFCharacterSetCreateMutable(CFAllocatorRef) { return wrap(uset_openEmpty(), true); }

// A new mutable copy (an empty set for NULL).
CFMutableCharacterSetRef CFCharacterSetCreateMutableCopy(CFAllocatorRef, CFCharacterSetRef theSet) {
  const __CFCharacterSet* s = setFrom(theSet);
  if (theSet && !s) return nullptr;
  USet* uset = s ? uset_cloneAsThawed(s->set) : uset_openEmpty();
  return wrap(uset, true);
}

// Adds the range's code points.
void CFCharacterSetAddCharactersInRange(CFMutableCharacterSetRef theSet, CFRange theRange) {
  __CFCharacterSet* s = mutableFrom(theSet);
  if (s && validRange(theRange)) addRange(s->set, theRange);
}

// Adds the string's characters.
void CFCharacterSetAddCharactersInString(CFMutableCharacterSetRef theSet, CFStringRef theString) {
  __CFCharacterSet* s = mutableFrom(theSet);
  if (s && CFStringFrom(theString)) addString(s->set, theString);
}

// Adds every character of the other set.
void CFCharacterSetUnion(CFMutableCharacterSetRef theSet, CFCharacterSetRef theOtherSet) {
  __CFCharacterSet* s = mutableFrom(theSet);
  const __CFCharacterSet* other = setFrom(theOtherSet);
  if (s && other) uset_addAll(s->set, other->set);
}

// Turns the set into its complement.
void CFCharacterSetInvert(CFMutableCharacterSetRef theSet) {
  __CFCharacterSet* s = mutableFrom(theSet);
  if (s) uset_complement(s->set);
}

// True when the set holds the UTF-16 unit as a character.
Boolean CFCharacterSetIsCharacterMember(CFCharacterSetRef theSet, UniChar theChar) {
  const __CFCharacterSet* s = setFrom(theSet);
  return s && uset_contains(s->set, theChar);
}

// True when the set holds the code point.
Boolean CFCharacterSetIsLongCharacterMember(CFCharacterSetRef theSet, UTF32Char theChar) {
  const __CFCharacterSet* s = setFrom(theSet);
  return s && theChar <= kLastCodePoint && uset_contains(s->set, static_cast<UChar32>(theChar));
}

// True when the set holds all of the other set.
Boolean CFCharacterSetIsSupersetOfSet(CFCharacterSetRef theSet, CFCharacterSetRef theOtherSet) {
  const __CFCharacterSet* s = setFrom(theSet);
  const __CFCharacterSet* other = setFrom(theOtherSet);
  return s && other && uset_containsAll(s->set, other->set);
}
