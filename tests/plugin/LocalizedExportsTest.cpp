// The localized control helpers, ticket access, text view and tab helpers are reachable by
// name in the assembled bundle, as the maker's other PDEs find them.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(BundleExports, LocalizedTextViewAndTicketHelpersAreExported) {
  const char* dir = std::getenv("PDE_BUNDLE_DIR");
  ASSERT_NE(dir, nullptr);
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(dir),
                                                              static_cast<CFIndex>(std::strlen(dir)), true));
  CFRef<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  ASSERT_TRUE(bundle);
  ASSERT_TRUE(CFBundleLoadExecutable(bundle.get()));
  const char* const names[] = {
      "SetLocalizedStaticText", "SetLocalizedStaticTextWithArguments", "SetLocalizedControlTitle",
      "SetLocalizedControlTitleWithArguments", "SetLocalizedWindowTitle", "SetLocalizedWindowTitleWithArguments",
      "SetLocalizedMenuTitle", "SetLocalizedMenuTitleWithArguments", "SetControlBestRect", "EmbedAndShowControl",
      "DisplayHelp", "CreateLocalizedCFStringFromNumberWithDecimals", "CountDigits", "RunningOn104OrLater",
      "RunningOn105OrLater", "AppendViewFromWindowAndUnpack", "TranslateView", "GetTicketFromSession",
      "GetCFIndexFromCFDictionary", "WriteTicketValue", "SetupTextViewControl", "UpdateSummaryTextView",
      "UpdateTabControl", "selectItemOfTabControl",
  };
  for (const char* name : names) {
    CFRef<CFStringRef> symbol(CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8));
    EXPECT_NE(CFBundleGetFunctionPointerForName(bundle.get(), symbol.get()), nullptr) << name;
  }
}
