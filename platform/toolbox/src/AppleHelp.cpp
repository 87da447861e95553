// The help viewer calls: a page or an anchor of a help book is handed to the host's presenter.
#include "Presenters.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"

#include <string>

extern "C" {

OSStatus AHGotoPage(CFStringRef bookname, CFStringRef path, CFStringRef anchor) {
  if (!bookname) return paramErr;
  return TBGuard([&]() -> OSStatus {
    std::string page = TBUtf8(TBStringFromCF(path));
    std::string mark = TBUtf8(TBStringFromCF(anchor));
    TBPresentHelp(TBUtf8(TBStringFromCF(bookname)), path ? &page : nullptr, anchor ? &mark : nullptr);
    return noErr;
  });
}

OSStatus AHLookupAnchor(CFStringRef bookname, CFStringRef anchor) {
  if (!bookname || !anchor) return paramErr;
  return TBGuard([&]() -> OSStatus {
    std::string mark = TBUtf8(TBStringFromCF(anchor));
    TBPresentHelp(TBUtf8(TBStringFromCF(bookname)), nullptr, &mark);
    return noErr;
  });
}

}  // extern "C"
