// The installed-feature store: the marked defaults of a PPD's "InstallableOptions" options, a
// PDE's table of features over them, and private bundles from the plug-in's PlugIns folder.
#include <Support/InstalledFeatures.h>

#include <CoreFoundation/CFRef.h>

#include <cstring>


CFMutableDictionaryRef installableOptionsDict = nullptr;
const InstalledFeatureMap* featureMap = nullptr;

namespace {

// A new string for PPD bytes taken as UTF-8, or NULL when they are not UTF-8.
CFRef<CFStringRef> utf8String(const char* bytes) {
  return CFRef<CFStringRef>(bytes ? CFStringCreateWithCString(kCFAllocatorDefault, bytes, kCFStringEncodingUTF8) : nullptr);
}

bool sameName(CFStringRef a, CFStringRef b) { return CFStringCompare(a, b, 0) == kCFCompareEqualTo; }

// True when the row is unconditional or the store holds its installed choice.
bool rowHolds(const InstalledFeatureMap& row) {
  if (!row.optionKeyword) return true;
  CFStringRef choice = nullptr;
  return row.installedChoice && getInstallableOptionValue(row.optionKeyword, &choice) && sameName(choice, row.installedChoice);
}

// The first row named name that holds, or NULL; NULL too while no table is installed.
const InstalledFeatureMap* holdingRow(CFStringRef name) {
  if (!name || !featureMap) return nullptr;
  for (const InstalledFeatureMap* row = featureMap; row->featureName; ++row) {
    if (sameName(row->featureName, name) && rowHolds(*row)) return row;
  }
  return nullptr;
}

// Stores keyword to marked choice for each option of the group that has a marked choice and
// decodes; the number stored.
int storeMarkedChoices(const ppd_group_t& group) {
  int stored = 0;
  for (int i = 0; i < group.num_options; ++i) {
    const ppd_option_t& option = group.options[i];
    const ppd_choice_t* marked = nullptr;
    for (int c = 0; c < option.num_choices && !marked; ++c) {
      if (option.choices[c].marked) marked = &option.choices[c];
    }
    if (!marked) continue;
    CFRef<CFStringRef> keyword = utf8String(option.keyword);
    CFRef<CFStringRef> choice = utf8String(marked->choice);
    if (!keyword || !choice) continue;
    CFDictionarySetValue(installableOptionsDict, keyword.get(), choice.get());
    ++stored;
  }
  return stored;
}

}  // namespace

Boolean LoadInstallableOptions(ppd_file_t* ppd, const InstalledFeatureMap* table) {
  if (installableOptionsDict || featureMap || !ppd || !table) return false;
  featureMap = table;
  // libcups marks its PPD interface deprecated; the store reads PPDs through it on purpose.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ppdMarkDefaults(ppd);
#pragma GCC diagnostic pop
  installableOptionsDict =
      CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  if (!installableOptionsDict) return false;
  for (int g = 0; g < ppd->num_groups; ++g) {
    const ppd_group_t& group = ppd->groups[g];
    if (std::strcmp(group.name, "InstallableOptions") == 0) return storeMarkedChoices(group) > 0;
  }
  return false;
}

void UnloadInstallableOptions(void) {
  if (!installableOptionsDict) return;
  CFRelease(installableOptionsDict);
  installableOptionsDict = nullptr;
  featureMap = nullptr;
}

Boolean getInstallableOptionValue(CFStringRef keyword, CFStringRef* outChoice) {
  if (!installableOptionsDict || !keyword) return false;
  const void* choice = nullptr;
  if (!CFDictionaryGetValueIfPresent(installableOptionsDict, keyword, &choice)) return false;
  if (outChoice) *outChoice = static_cast<CFStringRef>(choice);
  return true;
}

Boolean getInstalledFeature(CFStringRef name) { return holdingRow(name) != nullptr; }

Boolean getInstallableOptionTicketValue(CFStringRef name, SInt32* outValue) {
  if (!outValue) return false;
  const InstalledFeatureMap* row = holdingRow(name);
  if (!row) return false;
  *outValue = row->ticketValue;
  return true;
}

CFStringRef CopyLocalizedStringForInstalledFeatureFromPlugin(CFStringRef name, CFBundleRef bundle) {
  if (!name || !bundle || !featureMap) return nullptr;
  for (const InstalledFeatureMap* row = featureMap; row->featureName; ++row) {
    if (!sameName(row->featureName, name)) continue;
    // An unconditional row ends the walk, with its text or with none.
    if (!row->optionKeyword && !row->localizationKey) return nullptr;
    if (!rowHolds(*row) || !row->localizationKey) continue;
    return CFBundleCopyLocalizedString(bundle, row->localizationKey, CFSTR("STRING NOT FOUND"), nullptr);
  }
  return nullptr;
}

Boolean LoadPrivateBundle(CFBundleRef host, CFStringRef name, CFBundleRef* outBundle) {
  if (!outBundle) return false;
  *outBundle = nullptr;
  if (!host || !name) return false;
  CFRef<CFURLRef> plugIns(CFBundleCopyBuiltInPlugInsURL(host));
  if (!plugIns) return false;
  CFRef<CFURLRef> url(CFURLCreateCopyAppendingPathComponent(kCFAllocatorDefault, plugIns.get(), name, false));
  if (!url) return false;
  CFRef<CFBundleRef> bundle(CFBundleCreate(kCFAllocatorDefault, url.get()));
  if (!bundle || !CFBundleLoadExecutable(bundle.get())) return false;
  *outBundle = bundle.release();
  return true;
}
