// The support library's per-operation hooks and its record of the current print session.
//
// Every PDE operation of a PDE built on this library calls its hook first, with exactly its own
// arguments, before it does anything else (null arguments included). The hooks keep the print
// session of the PDE instance that was initialized last, which the PPD access reads through
// GetCurrentPrintSession. They are exported from the bundle under these plain names.
//
// Threads: main thread only, like the PDE operations that call them. Ownership: every argument
// is borrowed for the call; no hook retains, releases or writes through any of them, except
// that Initialize keeps the session pointer (borrowed, until Terminate). All hooks return 0; the
// list says what the calling operation does with that result.
#pragma once

#include <Printing/PDEInterface.h>

PDE_EXTERN_C_BEGIN

// Prolog's hook. Does nothing; the out-parameters are the operation's to fill. Its result is
// ignored.
PDE_EXPORT OSStatus SarviPDEProlog(PMPDEContext* context, OSType* creator, CFStringRef* paneKind, CFStringRef* title,
                                   UInt32* maxH, UInt32* maxV);
// Initialize's hook. Makes printSession the current print session (NULL included). Initialize
// returns this result when it has no context or no session to work with.
PDE_EXPORT OSStatus SarviPDEInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parentUserPane,
                                       PMPrintSession printSession);
// Sync's hook, either direction. Does nothing. Its result is ignored.
PDE_EXPORT OSStatus SarviPDESync(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection);
// GetSummaryText's hook. Creates no arrays and leaves both out-parameters as they are.
// GetSummaryText returns this result to the host.
PDE_EXPORT OSStatus SarviPDEGetSummaryText(PMPDEContext context, CFArrayRef* titleArray, CFArrayRef* summaryArray);
// Open's hook. Does nothing. Open returns this result to the host unless it fails itself.
PDE_EXPORT OSStatus SarviPDEOpen(PMPDEContext context);
// Close's hook. Does nothing. Close returns this result to the host unless its context is null.
PDE_EXPORT OSStatus SarviPDEClose(PMPDEContext context);
// Terminate's hook. Forgets the current print session. Terminate returns this result.
PDE_EXPORT OSStatus SarviPDETerminate(PMPDEContext context, OSStatus status);

// The current print session, borrowed; NULL before the first Initialize and after a Terminate.
PDE_EXPORT PMPrintSession GetCurrentPrintSession(void);

PDE_EXTERN_C_END

// The session behind GetCurrentPrintSession. Defined in PDEHooks.cpp and written only by
// SarviPDEInitialize and SarviPDETerminate; everyone else reads it. Main thread only.
extern PMPrintSession gCurrentPrintSession;
