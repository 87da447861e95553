// Access to the current printer's PPD: one handle per process, opened through the current
// print session's printer and kept until PPDCloseCurrent; the PPD's texts as strings; menus and
// popups filled with an option's choices; the ticket's PPD dictionary; conversions between PPD
// choice names and the maker's ticket values (PPDTables.h); the custom page size limits.
//
// Texts: the handle's language encoding, looked up by PPDGetEncoding, decodes every name and
// text. libcups converts a PPD's option and choice texts to UTF-8 while it reads the file and
// then reports "UTF-8" as the language encoding, so no text is decoded twice. A file that names
// no encoding is Mac Roman: libcups has read its texts as ISO Latin 1, and that reading is
// undone before the file's bytes are read as Mac Roman.
//
// Ticket values are 32-bit signed (a `long` of the platform is 32-bit here); -1 stands for a
// keyword or choice that the tables do not have (which "Lighten1" shares, see PPDTables.cpp).
// Diagnostics, on standard error only: "Expected PPD option not found: KEYWORD" and
// "Skipped unrecognized choice in PPD: CHOICE", one line each.
//
// Threads: main thread only; the cached handle has no lock. Ownership: functions with Copy in
// their names return a new string that the caller releases; PPD handles, menus, controls and
// tickets are borrowed.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <Printing/Printing.h>
#include <Toolbox/Controls.h>
#include <Toolbox/Menus.h>
#include <cups/ppd.h>

PDE_EXTERN_C_BEGIN

// The identifier of the sibling features PDE whose "PimCups.plugin" (in its Resources folder)
// may export "InvokeLocalizedPPD(ppd_file_t*)", which localizes a freshly opened handle.
#define kPPDLocalizerBundleIdentifier "com.sarvi.print.pde.sarvifeatures.kp240.mnc"
#define kPPDLocalizerPlugInPath "/Contents/Resources/PimCups.plugin/"
#define kPPDLocalizerFunctionName "InvokeLocalizedPPD"

// The cached handle, opened first when needed from the current print session's printer (its
// "PMPPDDescriptionType" description URL). On 10.5 and later the sibling PDE's localizing hook
// runs once right after opening. NULL when there is no session, printer or readable PPD (a
// regular file of at most 32 MiB, also once unpacked when it is gzip-compressed); the next call
// tries again. The handle does not follow a
// change of printer until PPDCloseCurrent. Callers never close it.
PDE_EXPORT ppd_file_t* PPDGetCurrent(void);
// Closes and forgets the cached handle (and lets the localizing plug-in go); nothing when none.
PDE_EXPORT void PPDCloseCurrent(void);
// The text encoding of the handle's names and texts: the LanguageEncoding name libcups reports,
// looked up in PPDEncodingMap; Mac Roman for a name the table lacks, for a handle that names
// none and for NULL.
PDE_EXPORT CFStringEncoding PPDGetEncoding(ppd_file_t* ppd);
// A new string with the display text of the option's choice, or NULL when an argument is NULL
// or the option or choice is not there.
PDE_EXPORT CFStringRef PPDCopyChoiceText(ppd_file_t* ppd, CFStringRef keyword, CFStringRef choice);
// A new string with the option's default choice as the PPD states it, or NULL.
PDE_EXPORT CFStringRef PPDCopyDefaultChoice(ppd_file_t* ppd, CFStringRef keyword);
// Empties menu and appends one item per choice of the option that the tables know, in PPD
// order: the choice's text, command commandID, the ticket value as reference value. With
// constrain, the defaults are marked first and a choice is left out when marking it puts the
// option into a conflict with another option's marked choice (UIConstraints); the option's
// default choice always stays, also when the defaults conflict. The handle's marks are then the
// defaults again. Returns the item count (0 for a NULL argument or a missing option).
PDE_EXPORT UInt16 PPDPopulateMenuWithChoices(MenuRef menu, ppd_file_t* ppd, CFStringRef keyword, UInt32 commandID,
                                             bool constrain);
// Fills the popup's menu as above with command 0 and sets the popup's maximum to the count,
// which it returns; the popup's value is left alone. 0 for a NULL argument or no menu.
PDE_EXPORT UInt16 PPDPopulatePopupWithChoices(ControlRef popup, ppd_file_t* ppd, CFStringRef keyword, bool constrain);
// A copy of the ticket's PPD-dictionary choice for keyword, or NULL.
PDE_EXPORT CFStringRef PPDCopyCurrentChoice(PMTicketRef ticket, CFStringRef keyword);
// Sets keyword to choice in the ticket's PPD dictionary; nothing when an argument is NULL.
PDE_EXPORT void PPDSetCurrentChoice(PMTicketRef ticket, CFStringRef keyword, CFStringRef choice);
// The ticket value of the keyword's choice, or -1.
PDE_EXPORT SInt32 PPDTicketValueForChoice(CFStringRef keyword, CFStringRef choice);
// The first choice of the keyword's map with the value (the table's own constant string, not
// to be released), or NULL.
PDE_EXPORT CFStringRef PPDChoiceForTicketValue(CFStringRef keyword, SInt32 value);
// *outValue becomes the ticket value of the ticket's choice for keyword, or else of the PPD's
// default (-1 for a choice the tables lack); left alone when neither has a choice.
PDE_EXPORT void PPDGetTicketValueForChoiceOrDefault(ppd_file_t* ppd, PMTicketRef ticket, CFStringRef keyword,
                                                    SInt32* outValue);
// The current PPD's custom page size limits in points, as they stand (zeros included); 432,
// 432, 864, 864 without a current PPD. NULL out-pointers are skipped.
PDE_EXPORT void GetMediaLimits(float* minWidth, float* minHeight, float* maxWidth, float* maxHeight);

PDE_EXTERN_C_END

#ifdef __cplusplus
// The process-wide cached handle behind PPDGetCurrent. Main thread only.
extern ppd_file_t* ppd;

namespace support {
// Opens a PPD file the way PPDGetCurrent does: a regular file of at most the platform's PPD
// limit (PlatformBase::kPPDMaxBytes, <PlatformBase/FileRead.h>), opened without blocking, that
// may be gzip-compressed and then unpacks within that limit too, read by libcups. NULL for
// anything else.
ppd_file_t* OpenPPDFile(const char* path);
}  // namespace support
#endif
