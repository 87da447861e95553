// The assembled bundle as the maker's other PDEs reach it, for the tests that look its exported
// names up: opened with its executable loaded, or NULL; or its executable
// opened with dlopen, so that a name is found with dlsym alone.
#pragma once

#include "testsupport/Bundle.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

using testsupport::LoadedAccountingBundle;

// Every name that the bundle's executable exports, and whether it names data (a table) rather
// than a function: the one list of them for the tests, checked against the bundle and against
// its linker version script (plugin/Accounting.version).
struct BundleExport {
  const char* name;
  bool data;
};
inline constexpr BundleExport kBundleExports[] = {
    // the plug-in entry point, the support library's hooks and its current print session
    {"AccountingPluginFactory", false},
    {"SarviPDEProlog", false},
    {"SarviPDEInitialize", false},
    {"SarviPDESync", false},
    {"SarviPDEGetSummaryText", false},
    {"SarviPDEOpen", false},
    {"SarviPDEClose", false},
    {"SarviPDETerminate", false},
    {"GetCurrentPrintSession", false},
    // the accounting popups' setting maps
    {"AccountingMap", true},
    {"AccountingTypeMap", true},
    {"AccountingPromptMap", true},
    {"AccountingNetworkPromptMap", true},
        // images
        {"DrawImage", false},
        {"DrawIconEventHandler", false},
        {"InitializeIcon", false},
        {"ImageImportManagerFilterProc", false},
        {"CreateImageImportManager", false},
        {"DeleteImageImportManager", false},
        {"ImageImportManagerIconForFilename", false},
        {"ImageImportManagerImageForFilename", false},
        // maps, features, preferences
        {"PopulateMenuFromMap", false},
        {"PopulatePopupButtonFromMap", false},
        {"PopulatePopupButtonFromMapAndHistory", false},
        {"SetPopupButtonToTicketValue", false},
        {"GetPopupButtonTicketValue", false},
        {"LocalizedKeyForTicketValue", false},
        {"LocalizedKeyForPaperSizeTicketValue", false},
        {"CountMaps", false},
        {"UIToTicket", false},
        {"TicketToUI", false},
        {"LoadInstallableOptions", false},
        {"UnloadInstallableOptions", false},
        {"getInstallableOptionValue", false},
        {"getInstalledFeature", false},
        {"getInstallableOptionTicketValue", false},
        {"CopyLocalizedStringForInstalledFeatureFromPlugin", false},
        {"LoadPrivateBundle", false},
        {"CopyPreferenceFileURL", false},
        {"CopyXMLData", false},
        {"CopyUserPreferences", false},
        {"WriteUserPreferences", false},
        // limited input
        {"LimitInputLengthAndCharacters", false},
        {"LimitInputEventHandler", false},
        {"RunModalCustomValueDialog", false},
        {"CustomValueEventHandler", false},
        // watermark store
        {"loadWatermarkList", false},
        {"saveWatermarkList", false},
        {"loadWatermarkData", false},
        {"saveWatermarkData", false},
        {"removeWatermarkData", false},
        {"loadFontData", false},
        {"storeFontData", false},
        // PPD access and its tables
        {"PPDGetCurrent", false},
        {"PPDCloseCurrent", false},
        {"PPDGetEncoding", false},
        {"PPDCopyChoiceText", false},
        {"PPDCopyDefaultChoice", false},
        {"PPDPopulateMenuWithChoices", false},
        {"PPDPopulatePopupWithChoices", false},
        {"PPDCopyCurrentChoice", false},
        {"PPDSetCurrentChoice", false},
        {"PPDTicketValueForChoice", false},
        {"PPDChoiceForTicketValue", false},
        {"PPDGetTicketValueForChoiceOrDefault", false},
        {"GetMediaLimits", false},
        {"MainKeywordMap", true},
        {"BannerPageMap", true},
        {"SRVGrayLineMap", true},
        {"RequestOffsetMap", true},
        {"JCLTrueGrayGraphicsMap", true},
        {"JCLTrueGrayImagesMap", true},
        {"LightenDarkenMap", true},
        {"MediaColorMap", true},
        {"MediaTypeMap", true},
        {"PPDDuplexMap", true},
        {"JCLPrintQualityMap", true},
        {"SVRGBColorSpaceMap", true},
        {"SVCMYKColorSpaceMap", true},
        {"JCLColorCorrectionMap", true},
        {"PageSizeMap", true},
        {"OutputBinMap", true},
        {"SVFoldMap", true},
        {"SVPunchMap", true},
        {"SVStapleMap", true},
        {"DraftModeMap", true},
        {"PPDOutputOptionMap", true},
        {"PPDResolutionMap", true},
        {"ColorModeMap", true},
        {"InputSlotMap", true},
        {"FeedEdgeMap", true},
        {"SlipSheetMap", true},
        {"GlossLevelMap", true},
        {"PPDEncodingMap", true},
    // localized control helpers, system version, ticket access, text view and tabs
    {"SetLocalizedStaticText", false},
    {"SetLocalizedStaticTextWithArguments", false},
    {"SetLocalizedControlTitle", false},
    {"SetLocalizedControlTitleWithArguments", false},
    {"SetLocalizedWindowTitle", false},
    {"SetLocalizedWindowTitleWithArguments", false},
    {"SetLocalizedMenuTitle", false},
    {"SetLocalizedMenuTitleWithArguments", false},
    {"SetControlBestRect", false},
    {"EmbedAndShowControl", false},
    {"DisplayHelp", false},
    {"CreateLocalizedCFStringFromNumberWithDecimals", false},
    {"CountDigits", false},
    {"RunningOn104OrLater", false},
    {"RunningOn105OrLater", false},
    {"AppendViewFromWindowAndUnpack", false},
    {"TranslateView", false},
    {"GetTicketFromSession", false},
    {"GetCFIndexFromCFDictionary", false},
    {"WriteTicketValue", false},
    {"SetupTextViewControl", false},
    {"UpdateSummaryTextView", false},
    {"UpdateTabControl", false},
    {"selectItemOfTabControl", false},
    // XML entity unescaping
    {"XMLCreateStringByUnescapingEntities", false},
};

// The bundle's executable opened with dlopen; symbol() is dlsym. The code stays mapped after
// the handle is closed (RTLD_NODELETE), as a loaded bundle's does: what its static
// initialization made stays reachable for the leak check.
class AccountingExecutable {
 public:
  AccountingExecutable() {
    if (const std::string dir = testsupport::AccountingBundleDir(); !dir.empty())
      handle_ = dlopen((dir + "/Contents/MacOS/Accounting").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  }
  ~AccountingExecutable() {
    if (handle_) dlclose(handle_);
  }
  AccountingExecutable(const AccountingExecutable&) = delete;
  AccountingExecutable& operator=(const AccountingExecutable&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  // The named function of the executable cast to F, or nullptr.
  template <typename F>
  F symbol(const char* name) const {
    return handle_ ? reinterpret_cast<F>(dlsym(handle_, name)) : nullptr;
  }

 private:
  void* handle_ = nullptr;
};
