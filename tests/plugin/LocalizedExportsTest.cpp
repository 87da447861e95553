// The localized control helpers, ticket access, text view and tab helpers are reachable by
// name in the assembled bundle, as the maker's other PDEs find them.
#include "BundleExports.h"

#include <gtest/gtest.h>

TEST(BundleExports, LocalizedTextViewAndTicketHelpersAreExported) {
  CFRef<CFBundleRef> bundle = LoadedAccountingBundle();
  ASSERT_TRUE(bundle);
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
