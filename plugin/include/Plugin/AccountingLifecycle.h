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

// The record made by the most recent Prolog, until its Terminate (then NULL). Written only by
// Prolog and Terminate (AccountingLifecycle.cpp); everyone else reads it. Main thread only.
extern AccountingContext* gContext;

// Allocates and describes a new instance. -9530 without memory, out-parameters untouched then.
OSStatus Prolog(PMPDEContext* context, OSType* creator, CFStringRef* paneKind, CFStringRef* title, UInt32* maxH,
                UInt32* maxV) noexcept;
// Takes the parent user pane and the session, loads the record from the ticket, finds the Print
// button and installs the window handler.
OSStatus Initialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parentUserPane,
                    PMPrintSession printSession) noexcept;
// Adds no summary lines: creates no arrays and leaves both out-parameters as the host set them.
OSStatus GetSummaryText(PMPDEContext context, CFArrayRef* titleArray, CFArrayRef* summaryArray) noexcept;
// Releases what the record owns (title, handler installations, image manager) and frees it.
// -9530 for a null context.
OSStatus Terminate(PMPDEContext context, OSStatus status) noexcept;
