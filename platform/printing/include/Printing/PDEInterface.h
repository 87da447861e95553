/* The boundary between the print dialog (the PDE host) and a printing dialog extension.
 *
 * Order of calls made by a host:
 *   1. the plug-in's factory for kPDETypeIDStr; QueryInterface(kPDEInterfaceIDStr); Release of
 *      the factory object;
 *   2. GetAPIVersion, Prolog, Initialize;
 *   3. any number of Open/Close pairs, with Sync (both directions) and GetSummaryText between;
 *   4. Terminate, then the interface's Release.
 * Every call runs on the host's main thread. Every call after Prolog passes back the context
 * that Prolog produced. */
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <Printing/Printing.h>

PDE_EXTERN_C_BEGIN

#define kPDETypeIDStr "BDB091F4-E57F-11D3-B5CC-0050E4603277"
#define kPDEInterfaceIDStr "A996FD7E-B738-11D3-8519-0050E4603277"

/* The pane's parent control in the host's window (the toolbox's control reference). */
typedef struct OpaqueControlRef* ControlRef;

/* The extension's per-instance state, an address kept by the host in a pointer-sized slot. */
typedef void* PMPDEContext;
typedef UInt32 PMPDEFlags;
typedef SInt32 PMPDERef;
typedef UInt8 PMPDESyncDirection;
enum {
  kSyncDirectionSetUserSettings = 0, /* extension -> ticket */
  kSyncDirectionSetTicket = 0,
  kSyncDirectionSetPane = 1 /* ticket -> extension */
};

typedef struct {
  UInt32 buildVersionMajor;
  UInt32 buildVersionMinor;
  UInt32 baseVersionMajor;
  UInt32 baseVersionMinor;
} PMPlugInAPIVersion;

typedef struct PDEInterface PDEInterface;

/* The ten slots, called by position. */
typedef struct PDEInterfaceTable {
  /* Adds a reference to the interface object. Returns 0. */
  OSStatus (*Retain)(PDEInterface* obj);
  /* Drops a reference; *objPtr is set to NULL at once. At zero the object is freed. Returns 0. */
  OSStatus (*Release)(PDEInterface** objPtr);
  /* Fills the host's version record. Returns 0. */
  OSStatus (*GetAPIVersion)(PDEInterface* obj, PMPlugInAPIVersion* versionPtr);
  /* Creates the context and describes the pane: creator code, kind, localized title (kept by the
   * extension) and size limits. */
  OSStatus (*Prolog)(PMPDEContext* context, OSType* creator, CFStringRef* paneKind, CFStringRef* title, UInt32* maxH,
                     UInt32* maxV);
  /* Gives the extension its parent user pane and the print session. */
  OSStatus (*Initialize)(PMPDEContext context, PMPDEFlags* flags, PMPDERef ref, ControlRef parentUserPane,
                         PMPrintSession printSession);
  /* Direction kSyncDirectionSetPane loads the extension from the ticket; kSyncDirectionSetTicket
   * writes it into the ticket. */
  OSStatus (*Sync)(PMPDEContext context, PMPrintSession printSession, PMPDESyncDirection syncDirection);
  /* Adds summary lines; the arrays are the extension's to create. */
  OSStatus (*GetSummaryText)(PMPDEContext context, CFArrayRef* titleArray, CFArrayRef* summaryArray);
  /* The pane is about to be shown. */
  OSStatus (*Open)(PMPDEContext context);
  /* The pane is about to be hidden. */
  OSStatus (*Close)(PMPDEContext context);
  /* The last call: the extension frees its context. status is the host's final status. */
  OSStatus (*Terminate)(PMPDEContext context, OSStatus status);
} PDEInterfaceTable;

/* The interface object: its table and a reference count. */
struct PDEInterface {
  PDEInterfaceTable* vtable;
  UInt32 refCount;
};

PDE_EXTERN_C_END
