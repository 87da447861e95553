// The PDE operations that create, describe and free an Accounting pane instance.
//
// Slots 3, 4, 6 and 9 of the PDE interface; Sync (slot 5) and the Open/Close pair (slots 7 and 8)
// are in accounting/. Each calls its support-library hook first. No exception leaves any of them.
#pragma once

#include <Printing/PDEInterface.h>

#include <Plugin/AccountingContext.h>

#define kAccountingBundleID "com.sarvi.print.pde.Accounting_kp240mnc"
#define kAccountingPaneKind "com.sarvi.print.pde.AccountingKind"
enum : OSType { kAccountingCreator = PDE_FOUR_CHAR('p', 'd', 'e', ' ') };
enum : UInt32 { kAccountingPaneWidth = 150, kAccountingPaneHeight = 378 };

// gContext, the newest record, is declared with the record (Plugin/AccountingContext.h) so that
// the key filter can read it; only Prolog and Terminate here write it.

// Allocates and describes a new instance and makes it gContext. The title is the record's own
// (released by Terminate); the kind is a constant string. -9530 without memory and -50 for a
// null context pointer, out-parameters untouched then.
OSStatus Prolog(PMPDEContext* context, OSType* creator, CFStringRef* paneKind, CFStringRef* title, UInt32* maxH,
                UInt32* maxV) noexcept;
// Takes the parent user pane and the session (borrowed until Terminate), runs Sync with
// kSyncDirectionSetUserSettings (which only checks for the ticket today), finds the host's
// window and Print button when that succeeds, and installs the window handler. With a null
// context or session it returns the hook's result and does nothing else.
OSStatus Initialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parentUserPane,
                    PMPrintSession printSession) noexcept;
// Adds no summary lines: creates no arrays and leaves both out-parameters as the host set them.
OSStatus GetSummaryText(PMPDEContext context, CFArrayRef* titleArray, CFArrayRef* summaryArray) noexcept;
// Releases what the record owns (title, handler installations, image manager) and frees it.
// -9530 for a null context.
OSStatus Terminate(PMPDEContext context, OSStatus status) noexcept;
