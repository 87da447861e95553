/* Character sets: immutable sets of Unicode characters, made from the predefined classes, from
 * the characters of a string or from a range, and asked whether they hold a character or every
 * character of another set. Mutable sets grow by ranges and strings. */
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFString.h>

PDE_EXTERN_C_BEGIN

typedef const struct __CFCharacterSet* CFCharacterSetRef;
typedef struct __CFCharacterSet* CFMutableCharacterSetRef;
typedef UInt32 UTF32Char;

/* The predefined sets, by Unicode general category. */
typedef CFIndex CFCharacterSetPredefinedSet;
enum {
  kCFCharacterSetControl = 1,          /* Cc and Cf */
  kCFCharacterSetWhitespace,           /* Zs and tab */
  kCFCharacterSetWhitespaceAndNewline, /* Z*, U+0009 to U+000D, U+0085 */
  kCFCharacterSetDecimalDigit,         /* Nd */
  kCFCharacterSetLetter,               /* L* and M* */
  kCFCharacterSetLowercaseLetter,      /* Ll */
  kCFCharacterSetUppercaseLetter,      /* Lu and Lt */
  kCFCharacterSetNonBase,              /* M* */
  kCFCharacterSetDecomposable,         /* characters that canonical decomposition changes */
  kCFCharacterSetAlphaNumeric,         /* L*, M* and N* */
  kCFCharacterSetPunctuation,          /* P* */
  kCFCharacterSetIllegal,              /* unassigned code points (Cn) */
  kCFCharacterSetCapitalizedLetter,    /* Lt */
  kCFCharacterSetSymbol,               /* S* */
  kCFCharacterSetNewline               /* U+000A to U+000D, U+0085, U+2028, U+2029 */
};

PDE_EXPORT CFTypeID CFCharacterSetGetTypeID(void);

/* A predefined set; it lives for the whole process (retain and release do nothing on it).
 * NULL for a value outside the list above. */
PDE_EXPORT CFCharacterSetRef CFCharacterSetGetPredefined(CFCharacterSetPredefinedSet theSetIdentifier);
/* A new set of the characters from theRange.location for theRange.length code points; NULL
 * for a negative length or a range that goes past U+10FFFF. */
PDE_EXPORT CFCharacterSetRef CFCharacterSetCreateWithCharactersInRange(CFAllocatorRef alloc, CFRange theRange);
/* A new set of the characters of the string (a surrogate pair counts as its one character);
 * NULL for a NULL string. */
PDE_EXPORT CFCharacterSetRef CFCharacterSetCreateWithCharactersInString(CFAllocatorRef alloc, CFStringRef theString);
/* A new set of every character that theSet does not hold. */
PDE_EXPORT CFCharacterSetRef CFCharacterSetCreateInvertedSet(CFAllocatorRef alloc, CFCharacterSetRef theSet);
/* A new immutable copy. */
PDE_EXPORT CFCharacterSetRef CFCharacterSetCreateCopy(CFAllocatorRef alloc, CFCharacterSetRef theSet);

/* A new empty mutable set, or a mutable copy of theSet. */
PDE_EXPORT CFMutableCharacterSetRef CFCharacterSetCreateMutable(CFAllocatorRef alloc);
PDE_EXPORT CFMutableCharacterSetRef CFCharacterSetCreateMutableCopy(CFAllocatorRef alloc, CFCharacterSetRef theSet);
/* Add to a mutable set; an immutable set, a NULL argument or a bad range change nothing. */
PDE_EXPORT void CFCharacterSetAddCharactersInRange(CFMutableCharacterSetRef theSet, CFRange theRange);
PDE_EXPORT void CFCharacterSetAddCharactersInString(CFMutableCharacterSetRef theSet, CFStringRef theString);
PDE_EXPORT void CFCharacterSetUnion(CFMutableCharacterSetRef theSet, CFCharacterSetRef theOtherSet);
PDE_EXPORT void CFCharacterSetInvert(CFMutableCharacterSetRef theSet);

/* Membership; false for a NULL set. A lone surrogate unit is tested as itself. */
PDE_EXPORT Boolean CFCharacterSetIsCharacterMember(CFCharacterSetRef theSet, UniChar theChar);
PDE_EXPORT Boolean CFCharacterSetIsLongCharacterMember(CFCharacterSetRef theSet, UTF32Char theChar);
/* True when theSet holds every character of theOtherSet (an empty other set included); false
 * when either is NULL. */
PDE_EXPORT Boolean CFCharacterSetIsSupersetOfSet(CFCharacterSetRef theSet, CFCharacterSetRef theOtherSet);

PDE_EXTERN_C_END
