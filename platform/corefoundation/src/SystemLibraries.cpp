/*
 * Defines ICU and libplist functions under their own names, so that callers use the ordinary
 * headers while the libraries are loaded at run time. The first call of a forwarder goes through
 * resolve, which opens the library if no other forwarder has done so and looks the function up;
 * the address then stays in a static local of the forwarder, and later calls go straight to it. No
 * setup call is needed, and first calls may come from several threads at once. A failed load or
 * lookup ends the process, so callers have no such error to handle.
 */
#include "SystemLibraries.h"

#include <plist/plist.h>
#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/unum.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace {

// A system library opened on first use and kept for the life of the process. The names are
// the libraries' sonames, given by the build from the very files it compiled against, so the
// library loaded is the one a link would have named.
struct OnDemandLibrary {
  // Both the argument of dlopen and the name shown in the message when opening fails.
  const char* soname;
  // Shared by all functions of one library, so the first of them to be called opens it for the
  // rest. A once_flag can't be copied or moved, which is why the libraries are passed by
  // reference.
  std::once_flag opened;
  // Written only inside the call_once on opened, and to be read only after that call_once has
  // returned, which makes the write visible to the reading thread without a lock. It is never
  // closed, because the forwarders keep addresses that point into the library.
  void* handle = nullptr;
};

// The initializers are constants, so these objects are ready before any dynamic initialization
// runs, and a static constructor in another source file may already call a forwarder. Their order
// follows the fields: soname, opened, handle.
OnDemandLibrary gIcuCommon{PDE_ICUUC_SONAME, {}, nullptr};
OnDemandLibrary gIcuI18n{PDE_ICUI18N_SONAME, {}, nullptr};
OnDemandLibrary gPlist{PDE_PLIST_SONAME, {}, nullptr};

// A library or function that cannot be found is a broken installation, the case in which the
// dynamic loader would have refused to start the program had the library been linked: the
// process ends the same way, with the loader's message and its exit status.
[[noreturn]] void missing(const char* what, const char* reason) {
  // dlerror may return null, for example when a symbol exists but its address is null, and a null
  // argument for %s is undefined. The message for plist_free would then read "cannot load
  // plist_free: unknown error".
  std::fprintf(stderr, "cannot load %s: %s\n", what, reason ? reason : "unknown error");
  // Skips exit handlers and static destructors. This can run inside call_once and during the
  // initialization of a forwarder's static, and a destructor that called the same forwarder would
  // enter that unfinished initialization again. The message is not lost, since stderr is
  // unbuffered by default.
  _exit(127);
}

// Returns the address of name in the library, opening the library first if needed. The result is
// never null, so callers cast and call it without a check. It does a lookup on each call; keeping
// the address is left to the caller's static.
void* resolve(OnDemandLibrary& library, const char* name) {
  // Threads that arrive during the opening wait here until handle is set. A failed opening doesn't
  // return, so there is no retry to provide for.
  std::call_once(library.opened, [&library] {
    // RTLD_NOW binds the library's undefined functions at once, so a broken dependency shows up
    // here with a message and not in the middle of a later call. RTLD_LOCAL keeps its symbols out
    // of the global scope, so they have to be looked up through handle.
    library.handle = dlopen(library.soname, RTLD_NOW | RTLD_LOCAL);
    if (!library.handle) missing(library.soname, dlerror());
  });
  // The lookup goes through handle, which covers the library and its dependencies. A search of the
  // global scope could find the forwarder of the same name defined below, which would then call
  // itself.
  void* function = dlsym(library.handle, name);
  // dlerror is read before any other dl call, as it reports the latest failure and the next call
  // may replace it.
  if (!function) missing(name, dlerror());
  return function;
}

}  // namespace

// Two steps are needed because # takes its argument unexpanded. The outer macro lets ICU's
// renaming macros act first: if the header turns u_foldCase into u_foldCase_NN, the text is
// "u_foldCase_NN", the name that the library exports. With # applied directly it would be
// "u_foldCase", and the lookup could fail. A name that is not a macro, such as plist_free, passes
// through unchanged.
#define PDE_NAME_TEXT(name) PDE_NAME_TEXT_(name)
#define PDE_NAME_TEXT_(name) #name

// Defines NAME (after ICU's renaming to its versioned name) with the declared PARAMS, calling
// the loaded library's NAME with ARGS. The declaration in the library's header checks PARAMS.
#define PDE_FORWARD(library, result, name, params, args)                                                \
  result name params {                                                                                 \
    static const auto function = reinterpret_cast<decltype(&name)>(resolve(library, PDE_NAME_TEXT(name))); \
    return function args;                                                                              \
  }

namespace cf_internal {

// The library's own callback, to be given to ucnv_setToUCallBack. It is passed on as a value and
// not called here, so it is fetched as an address and needs no forwarder. With it a converter
// stops at malformed bytes and reports an error, where ICU's default puts in a substitution
// character: a byte FF in UTF-8 input ends the conversion.
UConverterToUCallback IcuToUnicodeStopCallback() {
  // The static is initialized once, even with several threads, so the lookup is not repeated. The
  // target type is written by hand and must match the callback's declaration in ICU's header.
  static const auto callback =
      reinterpret_cast<UConverterToUCallback>(resolve(gIcuCommon, PDE_NAME_TEXT(UCNV_TO_U_CALLBACK_STOP)));
  return callback;
}

// The counterpart for the other direction, for ucnv_setFromUCallBack. A character that the target
// encoding lacks ends the conversion with an error: U+20AC, the euro sign, has no place in
// ISO-8859-1 and would otherwise be replaced by a substitution character.
UConverterFromUCallback IcuFromUnicodeStopCallback() {
  static const auto callback =
      reinterpret_cast<UConverterFromUCallback>(resolve(gIcuCommon, PDE_NAME_TEXT(UCNV_FROM_U_CALLBACK_STOP)));
  return callback;
}

}  // namespace cf_internal

// ICU, common part: characters, case mapping, normalization, sets, converters.
PDE_FORWARD(gIcuCommon, UChar32, u_foldCase, (UChar32 c, uint32_t options), (c, options))
PDE_FORWARD(gIcuCommon, UBool, u_isUWhiteSpace, (UChar32 c), (c))
PDE_FORWARD(gIcuCommon, int32_t, u_strFoldCase,
            (UChar * dest, int32_t destCapacity, const UChar* src, int32_t srcLength, uint32_t options,
             UErrorCode* pErrorCode),
            (dest, destCapacity, src, srcLength, options, pErrorCode))
PDE_FORWARD(gIcuCommon, int32_t, u_strToLower,
            (UChar * dest, int32_t destCapacity, const UChar* src, int32_t srcLength, const char* locale,
             UErrorCode* pErrorCode),
            (dest, destCapacity, src, srcLength, locale, pErrorCode))
PDE_FORWARD(gIcuCommon, int32_t, u_strToUpper,
            (UChar * dest, int32_t destCapacity, const UChar* src, int32_t srcLength, const char* locale,
             UErrorCode* pErrorCode),
            (dest, destCapacity, src, srcLength, locale, pErrorCode))
PDE_FORWARD(gIcuCommon, const UNormalizer2*, unorm2_getNFDInstance, (UErrorCode * pErrorCode), (pErrorCode))
PDE_FORWARD(gIcuCommon, int32_t, unorm2_normalize,
            (const UNormalizer2* norm2, const UChar* src, int32_t length, UChar* dest, int32_t capacity,
             UErrorCode* pErrorCode),
            (norm2, src, length, dest, capacity, pErrorCode))
PDE_FORWARD(gIcuCommon, USet*, uset_openEmpty, (void), ())
PDE_FORWARD(gIcuCommon, USet*, uset_openPattern, (const UChar* pattern, int32_t patternLength, UErrorCode* ec),
            (pattern, patternLength, ec))
PDE_FORWARD(gIcuCommon, USet*, uset_cloneAsThawed, (const USet* set), (set))
PDE_FORWARD(gIcuCommon, void, uset_close, (USet * set), (set))
PDE_FORWARD(gIcuCommon, void, uset_freeze, (USet * set), (set))
PDE_FORWARD(gIcuCommon, void, uset_complement, (USet * set), (set))
PDE_FORWARD(gIcuCommon, void, uset_addAll, (USet * set, const USet* additionalSet), (set, additionalSet))
PDE_FORWARD(gIcuCommon, void, uset_addAllCodePoints, (USet * set, const UChar* str, int32_t strLen),
            (set, str, strLen))
PDE_FORWARD(gIcuCommon, void, uset_addRange, (USet * set, UChar32 start, UChar32 end), (set, start, end))
PDE_FORWARD(gIcuCommon, UBool, uset_contains, (const USet* set, UChar32 c), (set, c))
PDE_FORWARD(gIcuCommon, UBool, uset_containsAll, (const USet* set1, const USet* set2), (set1, set2))
PDE_FORWARD(gIcuCommon, UBool, uset_equals, (const USet* set1, const USet* set2), (set1, set2))
PDE_FORWARD(gIcuCommon, int32_t, uset_size, (const USet* set), (set))
PDE_FORWARD(gIcuCommon, UConverter*, ucnv_open, (const char* converterName, UErrorCode* err), (converterName, err))
PDE_FORWARD(gIcuCommon, void, ucnv_close, (UConverter * converter), (converter))
PDE_FORWARD(gIcuCommon, void, ucnv_reset, (UConverter * converter), (converter))
PDE_FORWARD(gIcuCommon, void, ucnv_setToUCallBack,
            (UConverter * converter, UConverterToUCallback newAction, const void* newContext,
             UConverterToUCallback* oldAction, const void** oldContext, UErrorCode* err),
            (converter, newAction, newContext, oldAction, oldContext, err))
PDE_FORWARD(gIcuCommon, void, ucnv_setFromUCallBack,
            (UConverter * converter, UConverterFromUCallback newAction, const void* newContext,
             UConverterFromUCallback* oldAction, const void** oldContext, UErrorCode* err),
            (converter, newAction, newContext, oldAction, oldContext, err))
PDE_FORWARD(gIcuCommon, void, ucnv_toUnicode,
            (UConverter * converter, UChar** target, const UChar* targetLimit, const char** source,
             const char* sourceLimit, int32_t* offsets, UBool flush, UErrorCode* err),
            (converter, target, targetLimit, source, sourceLimit, offsets, flush, err))
PDE_FORWARD(gIcuCommon, void, ucnv_fromUnicode,
            (UConverter * converter, char** target, const char* targetLimit, const UChar** source,
             const UChar* sourceLimit, int32_t* offsets, UBool flush, UErrorCode* err),
            (converter, target, targetLimit, source, sourceLimit, offsets, flush, err))

// ICU, internationalization part: collation and number formats.
PDE_FORWARD(gIcuI18n, UCollator*, ucol_open, (const char* loc, UErrorCode* status), (loc, status))
PDE_FORWARD(gIcuI18n, void, ucol_close, (UCollator * coll), (coll))
PDE_FORWARD(gIcuI18n, void, ucol_setAttribute,
            (UCollator * coll, UColAttribute attr, UColAttributeValue value, UErrorCode* status),
            (coll, attr, value, status))
PDE_FORWARD(gIcuI18n, void, ucol_setStrength, (UCollator * coll, UCollationStrength strength), (coll, strength))
PDE_FORWARD(gIcuI18n, UCollationResult, ucol_strcoll,
            (const UCollator* coll, const UChar* source, int32_t sourceLength, const UChar* target,
             int32_t targetLength),
            (coll, source, sourceLength, target, targetLength))
PDE_FORWARD(gIcuI18n, UNumberFormat*, unum_open,
            (UNumberFormatStyle style, const UChar* pattern, int32_t patternLength, const char* locale,
             UParseError* parseErr, UErrorCode* status),
            (style, pattern, patternLength, locale, parseErr, status))
PDE_FORWARD(gIcuI18n, void, unum_close, (UNumberFormat * fmt), (fmt))
PDE_FORWARD(gIcuI18n, int32_t, unum_formatDouble,
            (const UNumberFormat* fmt, double number, UChar* result, int32_t resultLength, UFieldPosition* pos,
             UErrorCode* status),
            (fmt, number, result, resultLength, pos, status))
PDE_FORWARD(gIcuI18n, int32_t, unum_formatInt64,
            (const UNumberFormat* fmt, int64_t number, UChar* result, int32_t resultLength, UFieldPosition* pos,
             UErrorCode* status),
            (fmt, number, result, resultLength, pos, status))
PDE_FORWARD(gIcuI18n, int32_t, unum_getAttribute, (const UNumberFormat* fmt, UNumberFormatAttribute attr),
            (fmt, attr))
PDE_FORWARD(gIcuI18n, void, unum_setAttribute,
            (UNumberFormat * fmt, UNumberFormatAttribute attr, int32_t newValue), (fmt, attr, newValue))
PDE_FORWARD(gIcuI18n, int32_t, unum_getSymbol,
            (const UNumberFormat* fmt, UNumberFormatSymbol symbol, UChar* buffer, int32_t size, UErrorCode* status),
            (fmt, symbol, buffer, size, status))
PDE_FORWARD(gIcuI18n, void, unum_setSymbol,
            (UNumberFormat * fmt, UNumberFormatSymbol symbol, const UChar* value, int32_t length,
             UErrorCode* status),
            (fmt, symbol, value, length, status))

// libplist: binary property lists, which it parses and this library then reads node by node.
PDE_FORWARD(gPlist, void, plist_from_bin, (const char* plist_bin, uint32_t length, plist_t* plist),
            (plist_bin, length, plist))
PDE_FORWARD(gPlist, void, plist_free, (plist_t plist), (plist))
PDE_FORWARD(gPlist, plist_type, plist_get_node_type, (plist_t node), (node))
PDE_FORWARD(gPlist, uint32_t, plist_array_get_size, (plist_t node), (node))
PDE_FORWARD(gPlist, void, plist_array_new_iter, (plist_t node, plist_array_iter* iter), (node, iter))
PDE_FORWARD(gPlist, void, plist_array_next_item, (plist_t node, plist_array_iter iter, plist_t* item),
            (node, iter, item))
PDE_FORWARD(gPlist, uint32_t, plist_dict_get_size, (plist_t node), (node))
PDE_FORWARD(gPlist, void, plist_dict_new_iter, (plist_t node, plist_dict_iter* iter), (node, iter))
PDE_FORWARD(gPlist, void, plist_dict_next_item, (plist_t node, plist_dict_iter iter, char** key, plist_t* val),
            (node, iter, key, val))
PDE_FORWARD(gPlist, void, plist_get_bool_val, (plist_t node, uint8_t* val), (node, val))
PDE_FORWARD(gPlist, void, plist_get_uint_val, (plist_t node, uint64_t* val), (node, val))
PDE_FORWARD(gPlist, void, plist_get_uid_val, (plist_t node, uint64_t* val), (node, val))
PDE_FORWARD(gPlist, void, plist_get_real_val, (plist_t node, double* val), (node, val))
PDE_FORWARD(gPlist, void, plist_get_string_val, (plist_t node, char** val), (node, val))
PDE_FORWARD(gPlist, const char*, plist_get_string_ptr, (plist_t node, uint64_t* length), (node, length))
PDE_FORWARD(gPlist, void, plist_get_data_val, (plist_t node, char** val, uint64_t* length), (node, val, length))
PDE_FORWARD(gPlist, void, plist_get_date_val, (plist_t node, int32_t* sec, int32_t* usec), (node, sec, usec))
