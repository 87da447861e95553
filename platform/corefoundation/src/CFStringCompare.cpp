// Comparing, searching, splitting and joining strings.
#include "CFStringInternal.h"

#include <CoreFoundation/CFArray.h>

#include <unicode/ucol.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

bool isSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }
bool isDigit(char16_t u) { return u >= '0' && u <= '9'; }

// Simple case folding of one code unit; surrogates and units that fold outside the BMP stay.
char16_t foldUnit(char16_t u) {
  // ASCII is folded by arithmetic, 'A' (65) becoming 'a' (97), so the common case never reaches
  // ICU.
  if (u < 0x80) return (u >= 'A' && u <= 'Z') ? static_cast<char16_t>(u + 32) : u;
  // Half of a surrogate pair has no case mapping of its own, so supplementary letters match only
  // when their units are identical.
  if (isSurrogate(u)) return u;
  UChar32 folded = u_foldCase(u, U_FOLD_CASE_DEFAULT);
  // A folded value above the BMP would need two units. Keeping the original preserves the
  // one-to-one mapping that CFStringFindUnits relies on when it compares at equal offsets.
  return folded < 0x10000 ? static_cast<char16_t>(folded) : u;
}

// Applies an ICU string transform (normalization or full case folding) to text.
template <typename Transform>
std::u16string transformed(const std::u16string& text, Transform transform) {
  // The slack lets short text grow without a second pass, since decomposition and full folding can
  // both lengthen it; "ß" folds to "ss".
  std::u16string result(text.size() + 16, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = transform(result.data(), static_cast<int32_t>(result.size()), &status);
    // On overflow ICU still reports the length it needs, so the second attempt runs with a buffer
    // of exactly that size. Filling it completely leaves no room for a terminator, which is a
    // warning in ICU and passes the U_FAILURE test.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.assign(static_cast<size_t>(length), u'\0');
      continue;
    }
    // Any other error hands back the input unchanged, so a comparison still gets an answer.
    if (U_FAILURE(status)) return text;
    result.resize(static_cast<size_t>(length));
    return result;
  }
  return text;
}

// The text as the options want it compared: decomposed for non-literal comparison and fully
// case folded for case-insensitive comparison.
std::u16string preparedForCompare(std::u16string_view units, CFStringCompareFlags options) {
  std::u16string text(units);
  if (options & kCFCompareNonliteral) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    if (U_SUCCESS(status)) {
      // The lambda reads text while the output goes to a separate buffer inside transformed; text
      // is replaced only after the call returns. With this step, U+00E9 and "e" followed by U+0301
      // become the same units.
      text = transformed(text, [&](UChar* out, int32_t capacity, UErrorCode* error) {
        return unorm2_normalize(nfd, text.data(), static_cast<int32_t>(text.size()), out, capacity, error);
      });
    }
  }
  if (options & kCFCompareCaseInsensitive) {
    text = transformed(text, [&](UChar* out, int32_t capacity, UErrorCode* error) {
      return u_strFoldCase(out, capacity, text.data(), static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, error);
    });
  }
  return text;
}

CFComparisonResult sign(int difference) {
  return difference < 0 ? kCFCompareLessThan : (difference > 0 ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

// Code unit order, except that with numeric set runs of ASCII digits compare by their value.
CFComparisonResult compareUnits(std::u16string_view a, std::u16string_view b, bool numeric) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (numeric && isDigit(a[i]) && isDigit(b[j])) {
      // Runs are measured first, then leading zeros are skipped. The last digit always stays, so
      // "0" and "000" both reduce to "0".
      size_t endA = i, endB = j;
      while (endA < a.size() && isDigit(a[endA])) ++endA;
      while (endB < b.size() && isDigit(b[endB])) ++endB;
      while (i + 1 < endA && a[i] == '0') ++i;
      while (j + 1 < endB && b[j] == '0') ++j;
      // With leading zeros gone, the longer run is the larger number: in "file10" against "file9"
      // the runs have 2 and 1 digits, so the first is greater. No integer is built, so a run of
      // any length cannot overflow.
      if (endA - i != endB - j) return sign(endA - i < endB - j ? -1 : 1);
      // Runs of equal length are decided by their first differing digit. If none differs, both
      // indexes stand just past their runs, so "007" and "7" count as equal and comparison goes on
      // with what follows.
      for (; i < endA; ++i, ++j)
        if (a[i] != b[j]) return sign(a[i] < b[j] ? -1 : 1);
      continue;
    }
    // This is UTF-16 unit order, not code point order: U+10000 starts with 0xD800 and so sorts
    // before U+E000.
    if (a[i] != b[j]) return sign(a[i] < b[j] ? -1 : 1);
    ++i;
    ++j;
  }
  // One string is a prefix of the other here, up to digit runs of equal value, and the one with
  // units left is greater.
  if (i < a.size()) return kCFCompareGreaterThan;
  if (j < b.size()) return kCFCompareLessThan;
  return kCFCompareEqualTo;
}

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};

// Root-locale collation for kCFCompareLocalized, one collator per thread.
CFComparisonResult compareLocalized(std::u16string_view a, std::u16string_view b, CFStringCompareFlags options) {
  thread_local std::unique_ptr<UCollator, CollatorCloser> collator;
  // A failed open leaves the pointer null, so the next call on this thread tries again; meanwhile
  // the order falls back to code units.
  if (!collator) {
    UErrorCode status = U_ZERO_ERROR;
    collator.reset(ucol_open("", &status));
    if (U_FAILURE(status)) collator.reset();
  }
  if (!collator) return compareUnits(a, b, options & kCFCompareNumerically);
  UErrorCode status = U_ZERO_ERROR;
  // The collator keeps its settings between calls, so strength and numeric mode are set every
  // time, including back to their defaults. Secondary strength ignores case but still tells "a"
  // from "á".
  ucol_setStrength(collator.get(), (options & kCFCompareCaseInsensitive) ? UCOL_SECONDARY : UCOL_TERTIARY);
  ucol_setAttribute(collator.get(), UCOL_NUMERIC_COLLATION, (options & kCFCompareNumerically) ? UCOL_ON : UCOL_OFF, &status);
  UCollationResult result = ucol_strcoll(collator.get(), a.data(), static_cast<int32_t>(a.size()), b.data(),
                                         static_cast<int32_t>(b.size()));
  return result == UCOL_LESS ? kCFCompareLessThan : (result == UCOL_GREATER ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

}  // namespace

// Finds needle in units[from, to).
bool CFStringFindUnits(std::u16string_view units, std::u16string_view needle, size_t from, size_t to,
                       CFStringCompareFlags options, size_t& found) {
  // The order of the tests matters: from > to is ruled out before to - from is computed, which
  // would otherwise wrap. An empty needle is never found, and found is left untouched on failure.
  if (needle.empty() || to > units.size() || from > to || needle.size() > to - from) return false;
  bool caseless = options & kCFCompareCaseInsensitive;
  auto matchesAt = [&](size_t at) {
    for (size_t k = 0; k < needle.size(); ++k) {
      char16_t a = units[at + k], b = needle[k];
      // Equal units skip folding. Folding works unit by unit, so "ß" does not match "ss" here,
      // although CFStringCompareWithOptions treats them as equal when ignoring case.
      if (a != b && (!caseless || foldUnit(a) != foldUnit(b))) return false;
    }
    return true;
  };
  // The last start at which the needle still fits: with to at 6 and a needle of 2 units, that is
  // 4. The guard above keeps this from going below from.
  size_t last = to - needle.size();
  if (options & kCFCompareBackwards) {
    // The test runs before the decrement, so the loop visits last down to from inclusive and stops
    // correctly at 0 with an unsigned index.
    for (size_t at = last + 1; at-- > from;) {
      if (matchesAt(at)) {
        found = at;
        return true;
      }
      // An anchored backwards search tries one position only, so the match must end exactly at to.
      if (options & kCFCompareAnchored) break;
    }
  } else {
    for (size_t at = from; at <= last; ++at) {
      if (matchesAt(at)) {
        found = at;
        return true;
      }
      // Anchored forwards, the match must begin exactly at from.
      if (options & kCFCompareAnchored) break;
    }
  }
  return false;
}

// Orders two strings; NULL compares as the empty string.
CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2, CFStringCompareFlags compareOptions) {
  return CFStringCompareWithOptions(theString1, theString2, CFRangeMake(0, CFStringGetLength(theString1)), compareOptions);
}

// Orders the range of theString1 against theString2 under the options (case-insensitive,
// numeric, non-literal and localized; backwards and anchored do not change an order).
CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions) {
  std::u16string_view a = CFStringUnits(theString1);
  std::u16string_view b = CFStringUnits(theString2);
  // Negative values are rejected before the casts, and the sum of two non-negative CFIndex values
  // fits in size_t, so the bounds test cannot overflow.
  if (rangeToCompare.location < 0 || rangeToCompare.length < 0 ||
      static_cast<size_t>(rangeToCompare.location) + static_cast<size_t>(rangeToCompare.length) > a.size()) {
    CFReportMisuse("CFStringCompareWithOptions", "range out of bounds");
    // A bad range is reported, then clamped. On 10 units, {8, 5} compares the last two, and {12,
    // 3} becomes an empty view, because substr would throw for a start past the end.
    size_t location = std::min(a.size(), static_cast<size_t>(std::max<CFIndex>(rangeToCompare.location, 0)));
    a = a.substr(location, static_cast<size_t>(std::max<CFIndex>(rangeToCompare.length, 0)));
  } else {
    a = a.substr(rangeToCompare.location, rangeToCompare.length);
  }
  return PlatformBase::Guarded(kCFCompareEqualTo, [&] {
    if (compareOptions & kCFCompareLocalized) return compareLocalized(a, b, compareOptions);
    // Without these two options the views are compared directly, with no copies made.
    if (!(compareOptions & (kCFCompareCaseInsensitive | kCFCompareNonliteral)))
      return compareUnits(a, b, compareOptions & kCFCompareNumerically);
    // Both sides get the same preparation, after the range has been cut. Ignoring case, "Straße"
    // and "STRASSE" both become "strasse" and compare equal.
    std::u16string left = preparedForCompare(a, compareOptions);
    std::u16string right = preparedForCompare(b, compareOptions);
    return compareUnits(left, right, compareOptions & kCFCompareNumerically);
  });
}

// The first (or with kCFCompareBackwards the last) occurrence; {kCFNotFound, 0} when none.
CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions) {
  // CFStringFindWithOptions writes its result only on a match, so this initial value is what a
  // failed search returns.
  CFRange result = CFRangeMake(kCFNotFound, 0);
  CFStringFindWithOptions(theString, stringToFind, CFRangeMake(0, CFStringGetLength(theString)), compareOptions, &result);
  return result;
}

// Searches the range; true and the match's range in result when found.
Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange* result) {
  std::u16string_view units = CFStringUnits(theString);
  std::u16string_view needle = CFStringUnits(stringToFind);
  if (rangeToSearch.location < 0 || rangeToSearch.length < 0 ||
      static_cast<size_t>(rangeToSearch.location) + static_cast<size_t>(rangeToSearch.length) > units.size()) {
    CFReportMisuse("CFStringFindWithOptions", "range out of bounds");
    // Unlike the comparison, a search does not clamp a bad range; it finds nothing.
    return false;
  }
  size_t found;
  if (!CFStringFindUnits(units, needle, rangeToSearch.location, rangeToSearch.location + rangeToSearch.length, searchOptions,
                         found))
    return false;
  // Matching is unit for unit, so the match is as long as the needle. A caller that needs only the
  // yes or no can pass null.
  if (result) *result = CFRangeMake(static_cast<CFIndex>(found), static_cast<CFIndex>(needle.size()));
  return true;
}

// True when the string starts with a non-empty prefix.
Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix) {
  std::u16string_view units = CFStringUnits(theString);
  std::u16string_view start = CFStringUnits(prefix);
  // starts_with accepts an empty prefix, hence the separate test.
  return !start.empty() && units.starts_with(start);
}

// True when the string ends with a non-empty suffix.
Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix) {
  std::u16string_view units = CFStringUnits(theString);
  std::u16string_view end = CFStringUnits(suffix);
  return !end.empty() && units.ends_with(end);
}

// The pieces between separators, as a new array of strings. A string without the separator
// (or an empty separator) gives one piece, the whole string.
CFArrayRef CFStringCreateArrayBySeparatingStrings(CFAllocatorRef, CFStringRef theString, CFStringRef separatorString) {
  if (!CFStringFrom(theString)) return nullptr;
  return PlatformBase::Guarded<CFArrayRef>(nullptr, [&]() -> CFArrayRef {
    std::u16string_view units = CFStringUnits(theString);
    std::u16string_view separator = CFStringUnits(separatorString);
    CFMutableArrayRef pieces = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    if (!pieces) return nullptr;
    CFRef<CFMutableArrayRef> hold(pieces);
    size_t start = 0;
    for (;;) {
      // Searching for an empty separator would match at start forever without advancing, so it is
      // treated as not found.
      size_t at = separator.empty() ? std::u16string_view::npos : units.find(separator, start);
      size_t end = at == std::u16string_view::npos ? units.size() : at;
      // Adjacent, leading and trailing separators give empty pieces: "a,,b" split at "," gives
      // "a", "" and "b". After a trailing separator start equals the size, which substr accepts.
      CFRef<CFStringRef> piece(CFStringCreateFromUTF16(units.substr(start, end - start)));
      if (!piece) return nullptr;
      // CFArrayAppendValue returns nothing, so the count shows whether the piece went in. If it
      // did not, the caller gets null instead of a list with a piece missing.
      CFIndex before = CFArrayGetCount(pieces);
      CFArrayAppendValue(pieces, piece.get());
      if (CFArrayGetCount(pieces) != before + 1) return nullptr;
      if (at == std::u16string_view::npos) break;
      start = at + separator.size();
    }
    // The caller receives a separate immutable copy and must release it; the mutable array serves
    // only to collect the pieces.
    CFArrayRef result = CFArrayCreateCopy(nullptr, pieces);
    return result;
  });
}

// The array's strings joined with the separator, as a new string. An element that is not a
// string contributes its description.
CFStringRef CFStringCreateByCombiningStrings(CFAllocatorRef, CFArrayRef theArray, CFStringRef separatorString) {
  if (!theArray) return nullptr;
  return PlatformBase::Guarded<CFStringRef>(nullptr, [&]() -> CFStringRef {
    std::u16string joined;
    std::u16string_view separator = CFStringUnits(separatorString);
    CFIndex count = CFArrayGetCount(theArray);
    for (CFIndex i = 0; i < count; ++i) {
      // The separator goes before each element except the first, so one element is joined without
      // any and an empty array gives an empty string.
      if (i) joined += separator;
      CFTypeRef element = CFArrayGetValueAtIndex(theArray, i);
      if (CFStringFrom(element))
        joined += CFStringUnits(static_cast<CFStringRef>(element));
      else
        PlatformBase::Utf8ToUtf16(CFDescribe(element), joined, PlatformBase::UtfErrors::Replace);
    }
    return CFStringCreateFromUTF16(joined);
  });
}
