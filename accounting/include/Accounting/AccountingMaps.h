// The setting maps of the accounting popups: the localized item keys and the ticket values they
// stand for. Exported from the bundle with C linkage for the maker's other PDEs; each is ended
// by an all-zero entry, uses command ID 0 and depends on no installed feature.
#pragma once

#include <Support/SettingMaps.h>

PDE_EXTERN_C_BEGIN

// Popup 101, ticket key On: "None" 1, "Accounting Enabled" 3.
PDE_EXPORT extern const SettingMap AccountingMap[];
// Popup 124 of the pane and 505 of the prompt, ticket key AT: "Default Group Account" 1,
// "General Account" 2, "Group Account" 3.
PDE_EXPORT extern const SettingMap AccountingTypeMap[];
// The prompt-mode values 1 to 5, from "Do Not Prompt" to "Only Prompt For Color and Fax".
PDE_EXPORT extern const SettingMap AccountingPromptMap[];
// "Do Not Prompt" 1, "Always Prompt" 2.
PDE_EXPORT extern const SettingMap AccountingNetworkPromptMap[];

PDE_EXTERN_C_END
