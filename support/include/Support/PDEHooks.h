// The support library's per-operation hooks and its record of the current print session.
//
// Every PDE operation of a PDE built on this library calls its hook first, with exactly its own
// arguments. The hooks keep the print session of the PDE instance that was initialized last, which
// the PPD access reads through GetCurrentPrintSession. All hooks return 0.
#pragma once

#include <Printing/PDEInterface.h>

PDE_EXTERN_C_BEGIN

PDE_EXPORT OSStatus SarviPDEProlog(PMPDEContext* context, OSType* creator, CFStringRef* paneKind, CFStringRef* title,
                                   UInt32* maxH, UInt32* maxV);
// Makes printSession the current print session (NULL included).
PDE_EXPORT OSStatus SarviPDEInitialize(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parentUserPane,
                                       PMPrintSession printSession);
PDE_EXPORT OSStatus SarviPDESync(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection);
// Leaves both arrays as they are.
PDE_EXPORT OSStatus SarviPDEGetSummaryText(PMPDEContext context, CFArrayRef* titleArray, CFArrayRef* summaryArray);
PDE_EXPORT OSStatus SarviPDEOpen(PMPDEContext context);
PDE_EXPORT OSStatus SarviPDEClose(PMPDEContext context);
// Forgets the current print session.
PDE_EXPORT OSStatus SarviPDETerminate(PMPDEContext context, OSStatus status);

// The current print session, borrowed; NULL before the first Initialize and after a Terminate.
PDE_EXPORT PMPrintSession GetCurrentPrintSession(void);

PDE_EXTERN_C_END

// The session behind GetCurrentPrintSession. Main thread only, like every PDE operation.
extern PMPrintSession gCurrentPrintSession;
