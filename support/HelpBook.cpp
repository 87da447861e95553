// The bundle's help book.
#include <Support/HelpBook.h>

extern "C" {

OSStatus DisplayHelp(CFBundleRef bundle, CFStringRef page, CFStringRef anchor) {
  if (!bundle) return paramErr;
  CFTypeRef book = CFBundleGetValueForInfoDictionaryKey(bundle, CFSTR("CFBundleHelpBookName"));
  // A property list value can have another type, so it is checked before the cast to a string.
  if (!book || CFGetTypeID(book) != CFStringGetTypeID()) return paramErr;
  CFStringRef bookName = static_cast<CFStringRef>(book);
  // An anchor without a page is looked up across the whole book.
  if (!page && anchor) return AHLookupAnchor(bookName, anchor);
  return AHGotoPage(bookName, page, anchor);
}

}  // extern "C"
