/* The boundary between the print dialog (the PDE host) and a printing dialog extension (PDE).
 *
 * Order of calls made by a host, for one extension instance:
 *   1. CFPlugIn finds the bundle's factories for kPDETypeID and calls one of them; the host asks
 *      the returned factory object's QueryInterface for kPDEInterfaceID and releases the factory
 *      object (the interface object lives on by itself).
 *   2. GetAPIVersion.
 *   3. Prolog: the extension makes its context and describes its pane.
 *   4. Initialize: the extension gets its parent user pane and the print session, and loads
 *      itself from the session's print-settings ticket.
 *   5. Any number of times, in any order:
 *        Sync(kSyncDirectionSetUserSettings) when the ticket was put in place or changed under
 *          the extension, and before every Open;
 *        Open ... Close around each time the pane is shown (never two Opens without a Close);
 *        Sync(kSyncDirectionSetTicket) whenever the host is about to use the ticket (a Print
 *          that goes on), followed by GetSummaryText.
 *   6. Close if the pane is still shown, then Terminate: the context is gone.
 *   7. The interface's Release.
 *
 * Threads: every slot is called on the host's main thread only, inside its event dispatch; an
 * extension takes no locks and starts no threads for the boundary. Every slot after Prolog gets
 * back the context that Prolog produced. No slot lets a C++ exception out.
 *
 * Ownership: the host owns its window, the parent user pane, the print session and its ticket;
 * the extension borrows them from Initialize until Terminate. Controls the extension embeds into
 * the parent user pane belong to the host's window from then on. What the extension hands out
 * (the pane kind and title strings) stays the extension's; the host does not release it and may
 * use it until Terminate. Only GetSummaryText hands over ownership (see there).
 *
 * Statuses are signed 32-bit, 0 for success. */
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <Printing/Printing.h>

PDE_EXTERN_C_BEGIN

/* Identifiers, as constant UUID objects (they live for the whole process; retain and release do
 * nothing on them) and as strings for the bundle's Info.plist. */
/* The plug-in type of print-dialog extensions: a bundle registers its factory for it. */
#define kPDETypeIDStr "BDB091F4-E57F-11D3-B5CC-0050E4603277"
#define kPDETypeID                                                                                              \
  CFUUIDGetConstantUUIDWithBytes(NULL, 0xBD, 0xB0, 0x91, 0xF4, 0xE5, 0x7F, 0x11, 0xD3, 0xB5, 0xCC, 0x00, 0x50, \
                                 0xE4, 0x60, 0x32, 0x77)
/* The interface that a factory object's QueryInterface hands out: an object whose first field
 * points at a PDEInterfaceTable. */
#define kPDEInterfaceIDStr "A996FD7E-B738-11D3-8519-0050E4603277"
#define kPDEInterfaceID                                                                                         \
  CFUUIDGetConstantUUIDWithBytes(NULL, 0xA9, 0x96, 0xFD, 0x7E, 0xB7, 0x38, 0x11, 0xD3, 0x85, 0x19, 0x00, 0x50, \
                                 0xE4, 0x60, 0x32, 0x77)

/* The pane's parent control in the host's window (the toolbox's control reference). */
typedef struct OpaqueControlRef* ControlRef;

/* The extension's per-instance state, an address kept by the host in a pointer-sized slot. */
typedef void* PMPDEContext;
typedef UInt32 PMPDEFlags;
typedef SInt32 PMPDERef;
/* Which way Sync copies: a Boolean on the wire. */
typedef UInt8 PMPDESyncDirection;
enum {
  /* false: write the extension's settings (its pane and record) into the ticket. */
  kSyncDirectionSetTicket = 0,
  /* true: set the extension's settings (the user settings in its pane and record) from the
   * ticket. */
  kSyncDirectionSetUserSettings = 1
};

typedef struct {
  UInt32 buildVersionMajor;
  UInt32 buildVersionMinor;
  UInt32 baseVersionMajor;
  UInt32 baseVersionMinor;
} PMPlugInAPIVersion;

typedef struct PDEInterfaceTable PDEInterfaceTable;

/* The interface object as the host sees it: opaque but for its first field, the table. The
 * extension allocates it (with whatever private fields follow, such as its reference count)
 * and frees it in Release. */
typedef struct PDEInterface {
  PDEInterfaceTable* vtable;
} PDEInterface;

/* The ten slots, called by position. */
struct PDEInterfaceTable {
  /* 0. Adds a reference to the interface object; NULL does nothing. Returns 0. */
  OSStatus (*Retain)(PDEInterface* obj);

  /* 1. Drops the reference held through *objPtr and sets *objPtr to NULL at once (whether or
   * not other references remain); at the last reference the extension frees the object and
   * its table. NULL or *objPtr NULL does nothing. Returns 0. */
  OSStatus (*Release)(PDEInterface** objPtr);

  /* 2. Fills the host's version record (the host owns it). Non-zero: the host does not use the
   * extension (this host refuses to start the dialog). */
  OSStatus (*GetAPIVersion)(PDEInterface* obj, PMPlugInAPIVersion* versionPtr);

  /* 3. Creates the extension's context and describes its pane. *context receives the context
   * handle; *creator the pane's creator code; *paneKind a string naming the kind of pane; *title
   * the localized title the host shows in its pane menu; *maxH and *maxV the pane's width and
   * height. Both strings stay owned by the extension until Terminate: the host neither retains
   * nor releases them. An out-parameter the extension does not fill keeps the host's value.
   * Non-zero: no context exists, nothing is owed; the host drops the pane and calls no other
   * slot of this instance but Release. */
  OSStatus (*Prolog)(PMPDEContext* context, OSType* creator, CFStringRef* paneKind, CFStringRef* title, UInt32* maxH,
                     UInt32* maxV);

  /* 4. Gives the extension its parent user pane (in the host's window) and the print session,
   * both borrowed until Terminate; flags and ref are the host's and may be ignored. The
   * extension loads its settings from the session's print-settings ticket here and may install
   * event handlers on the host's window, which it removes by Terminate. Non-zero: the host
   * gives up on the instance and calls Terminate (this host ends the dialog with the error). */
  OSStatus (*Initialize)(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parentUserPane,
                         PMPrintSession printSession);

  /* 5. kSyncDirectionSetUserSettings: set the extension's settings (record and, once built, the
   * pane) from the session's print-settings ticket. kSyncDirectionSetTicket: write them into
   * the ticket. The session is borrowed for the call. Non-zero before Open: the pane is not
   * shown; non-zero with kSyncDirectionSetTicket: the ticket is not used and the print does not
   * go on (the dialog stays open). */
  OSStatus (*Sync)(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection);

  /* 6. Summary lines for the host's summary: the host sets both out-parameters to NULL before
   * the call. An extension that has lines creates both arrays (CFStrings, one title and one
   * summary per line, at equal indices) and the host releases them, whatever the status. An
   * extension without lines leaves both out-parameters as the host set them. Non-zero: the host
   * shows no lines for this extension. */
  OSStatus (*GetSummaryText)(PMPDEContext context, CFArrayRef* titleArray, CFArrayRef* summaryArray);

  /* 7. The pane is about to be shown in the parent user pane. The extension builds its controls
   * the first time (embedded into the parent, then owned by the host's window) and may install
   * handlers that its Close removes. Non-zero: the host does not show the pane and reports the
   * status; no Close is owed for this Open. */
  OSStatus (*Open)(PMPDEContext context);

  /* 8. The pane is about to be hidden; it closes the Open before it. Non-zero: the pane is
   * hidden anyway and the host reports the status. */
  OSStatus (*Close)(PMPDEContext context);

  /* 9. The last call on the context: the extension releases what it owns (the strings of
   * Prolog included), removes its handlers and frees the context. status is the host's final
   * status (0 after a Print that went on, -128 for a cancelled dialog). The result is not used. */
  OSStatus (*Terminate)(PMPDEContext context, OSStatus status);
};

PDE_EXTERN_C_END
