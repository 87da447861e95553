// The installed-feature store: which optional hardware a printer has, read once from the
// default choices of the options in its PPD's "InstallableOptions" group, and answered through
// a table that the PDE supplies.
//
// Calling order: LoadInstallableOptions once (or again after UnloadInstallableOptions), any
// number of queries, UnloadInstallableOptions. The store reflects the PPD handle as it was at
// loading. While nothing is loaded (no table, no store) every query answers "not installed".
//
// Threads: main thread only; the store is process-wide and has no lock.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <cups/ppd.h>

PDE_EXTERN_C_BEGIN

// One row of a PDE's table; the table ends with a row whose featureName is NULL. The store
// keeps a pointer to the table (no copy), so it must live until UnloadInstallableOptions.
typedef struct InstalledFeatureMap {
  CFStringRef featureName;      // the feature's name; NULL ends the table
  CFStringRef optionKeyword;    // main keyword of an "InstallableOptions" option; NULL: unconditional row
  CFStringRef installedChoice;  // the choice that option must have for the row to hold
  CFStringRef localizationKey;  // key of the feature's text in a bundle's default strings table, or NULL
  SInt32 ticketValue;           // the ticket value of this installed variant
} InstalledFeatureMap;

// Installs table and reads the marked defaults of the "InstallableOptions" options of ppd
// (after ppdMarkDefaults, which resets the handle's marks). True when at least one option was
// stored. False and nothing changed when something is loaded already or ppd or table is NULL;
// false with the table installed and an empty store when the group is missing or has no marks.
PDE_EXPORT Boolean LoadInstallableOptions(ppd_file_t* ppd, const InstalledFeatureMap* table);
// Releases the store and forgets the table; nothing when nothing is loaded.
PDE_EXPORT void UnloadInstallableOptions(void);
// True when the store has a choice for keyword; *outChoice (may be NULL) then receives it,
// borrowed from the store.
PDE_EXPORT Boolean getInstallableOptionValue(CFStringRef keyword, CFStringRef* outChoice);
// True when a row named name holds.
PDE_EXPORT Boolean getInstalledFeature(CFStringRef name);
// True when a row named name holds; *outValue receives the first such row's ticket value and is
// left alone otherwise. The platform's `long` is 32-bit here.
PDE_EXPORT Boolean getInstallableOptionTicketValue(CFStringRef name, SInt32* outValue);
// A new string (the caller releases it): bundle's text for the feature's localization key, or
// NULL when no row gives one.
PDE_EXPORT CFStringRef CopyLocalizedStringForInstalledFeatureFromPlugin(CFStringRef name, CFBundleRef bundle);
// Creates the bundle name in host's Contents/PlugIns folder and loads its code. True when it
// loaded; *outBundle then holds it (the caller releases it; the code stays loaded). On false
// *outBundle is NULL.
PDE_EXPORT Boolean LoadPrivateBundle(CFBundleRef host, CFStringRef name, CFBundleRef* outBundle);

PDE_EXTERN_C_END

#ifdef __cplusplus
// The store's state, written only by LoadInstallableOptions and UnloadInstallableOptions: the
// installable option keyword to its marked choice (NULL while nothing is loaded), and the
// installed table (NULL while nothing is loaded).
extern CFMutableDictionaryRef installableOptionsDict;
extern const InstalledFeatureMap* featureMap;
#endif
