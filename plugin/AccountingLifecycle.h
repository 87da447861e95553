// The PDE operations that create, describe and free an Accounting pane instance.
//
// Slots 3, 4, 6, 8 and 9 of the PDE interface; Sync (slot 5) and Open (slot 7) are in accounting/.
// Each calls its support-library hook first. No exception leaves any of them.
#pragma once

#include <Printing/PDEInterface.h>

#include "plugin/AccountingContext.h"

#define kAccountingBundleID "com.sarvi.print.pde.Accounting_kp240mnc"
#define kAccountingPaneKind "com.sarvi.print.pde.AccountingKind"
enum : OSType { kAccountingCreator = PDE_FOUR_CHAR('p', 'd', 'e', ' ') };
enum : UInt32 { kAccountingPaneWidth = 150, kAccountingPaneHeight = 378 };

// The record made by the most recent Prolog, until its Terminate (then NULL). Read by the key
// filter to learn the accounting mode.
extern AccountingContext* gContext;

// Allocates and describes a new instance. -9530 without memory, out-parameters untouched then.
OSStatus Prolog(PMPDEContext* context, OSType* creator, CFStringRef* paneKind, CFStringRef* title, UInt32* maxH,
                UInt32* maxV) noexcept;
// Takes the parent user pane and the session, loads the record from the ticket, finds the Print
// button and installs the window handler.
OSStatus Initialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parentUserPane,
                    PMPrintSession printSession) noexcept;
// Adds no summary lines; the arrays stay as the host set them.
OSStatus GetSummaryText(PMPDEContext context, CFArrayRef* titleArray, CFArrayRef* summaryArray) noexcept;
// Removes the command handler that Open installed. -9530 for a null context.
OSStatus Close(PMPDEContext context) noexcept;
// Releases what the record owns and frees it. -9530 for a null context.
OSStatus Terminate(PMPDEContext context, OSStatus status) noexcept;

// Removes and disposes of the command handler installation of Open, if there is one.
void RemoveAccountingCommandHandler(AccountingContext* ctx) noexcept;
