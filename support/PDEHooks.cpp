// The per-operation hooks of the support library.
#include <Support/PDEHooks.h>

PMPrintSession gCurrentPrintSession = nullptr;

// Nothing to do before a pane is described.
OSStatus SarviPDEProlog(PMPDEContext*, OSType*, CFStringRef*, CFStringRef*, UInt32*, UInt32*) { return noErr; }

// Remembers the session for the PPD access.
OSStatus SarviPDEInitialize(PMPDEContext, PMPDEFlags*, PMPDERef, ControlRef, PMPrintSession printSession) {
  gCurrentPrintSession = printSession;
  return noErr;
}

// Nothing to do around a Sync.
OSStatus SarviPDESync(PMPDEContext, PMPrintSession, PMPDESyncDirection) { return noErr; }

// Contributes no summary lines.
OSStatus SarviPDEGetSummaryText(PMPDEContext, CFArrayRef*, CFArrayRef*) { return noErr; }

// Nothing to do when a pane is shown.
OSStatus SarviPDEOpen(PMPDEContext) { return noErr; }

// Nothing to do when a pane is hidden.
OSStatus SarviPDEClose(PMPDEContext) { return noErr; }

// The instance ends: its session is no longer current.
OSStatus SarviPDETerminate(PMPDEContext, OSStatus) {
  gCurrentPrintSession = nullptr;
  return noErr;
}

// The session of the instance initialized last.
PMPrintSession GetCurrentPrintSession(void) { return gCurrentPrintSession; }
