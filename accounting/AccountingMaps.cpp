// The accounting popups' setting maps.
#include <Accounting/AccountingMaps.h>

// Pairs popup item texts with the numbers that the pane and the prompt act on; a table is passed
// without a count, so its null entry has to stay last.
const SettingMap AccountingMap[] = {
    {CFSTR("None"), 1, 0, nullptr, false},
    {CFSTR("Accounting Enabled"), 3, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

// In mode 2, type 1 needs no Account ID, while 2 and 3 do.
const SettingMap AccountingTypeMap[] = {
    {CFSTR("Default Group Account"), 1, 0, nullptr, false},
    {CFSTR("General Account"), 2, 0, nullptr, false},
    {CFSTR("Group Account"), 3, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

// The pane's hit handler treats 2 to 5 as prompting, and 3 also raises the color alert.
const SettingMap AccountingPromptMap[] = {
    {CFSTR("Do Not Prompt"), 1, 0, nullptr, false},
    {CFSTR("Always Prompt"), 2, 0, nullptr, false},
    {CFSTR("Only Prompt For Color"), 3, 0, nullptr, false},
    {CFSTR("Only Prompt For Fax"), 4, 0, nullptr, false},
    {CFSTR("Only Prompt For Color and Fax"), 5, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};

const SettingMap AccountingNetworkPromptMap[] = {
    {CFSTR("Do Not Prompt"), 1, 0, nullptr, false},
    {CFSTR("Always Prompt"), 2, 0, nullptr, false},
    {nullptr, 0, 0, nullptr, false},
};
