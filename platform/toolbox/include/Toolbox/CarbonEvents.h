/* Events, event targets and handler chains.
 *
 * Every control, every window and the application is an event target. SendEventToEventTarget
 * runs the target's handlers newest first; a handler that returns eventNotHandledErr passes the
 * event to the next handler, then to the target's standard behaviour, then to the next target up
 * the containment chain: control, its embedder, ..., the window's root control, the window, the
 * application. The first handler (or standard behaviour) that returns anything else ends the
 * dispatch, and its status is the result of SendEventToEventTarget. kEventControlDraw and
 * kEventControlDispose are about one control and stay with it: they do not go up the chain.
 *
 * CallNextEventHandler, called from inside a handler, runs the rest of that chain at once and
 * returns its status; the dispatch then ends with whatever the calling handler returns.
 * Handlers may install and remove handlers (their own included) while an event is dispatched:
 * a handler removed during a dispatch is not called again, one installed during it takes part
 * from the next event on. */
#pragma once

#include <Toolbox/ToolboxTypes.h>

PDE_EXTERN_C_BEGIN

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData);
typedef EventHandlerProcPtr EventHandlerUPP;

typedef struct EventTypeSpec {
  UInt32 eventClass;
  UInt32 eventKind;
} EventTypeSpec;

typedef OSType EventParamName;
typedef OSType EventParamType;
typedef double EventTime; /* seconds */
typedef UInt32 EventAttributes;
enum { kEventAttributeNone = 0, kEventAttributeUserEvent = 1 };

/* Statuses. */
enum {
  eventClassInvalidErr = -9862,
  eventClassIncorrectErr = -9864,
  eventHandlerAlreadyInstalledErr = -9866,
  eventInternalErr = -9868,
  eventKindIncorrectErr = -9869,
  eventParameterNotFoundErr = -9870,
  eventNotHandledErr = -9874,
  eventLoopTimedOutErr = -9875,
  eventLoopQuitErr = -9876
};

/* Event classes. */
enum {
  kEventClassMouse = PDE_FOUR_CHAR('m', 'o', 'u', 's'),
  kEventClassKeyboard = PDE_FOUR_CHAR('k', 'e', 'y', 'b'),
  kEventClassTextInput = PDE_FOUR_CHAR('t', 'e', 'x', 't'),
  kEventClassApplication = PDE_FOUR_CHAR('a', 'p', 'p', 'l'),
  kEventClassMenu = PDE_FOUR_CHAR('m', 'e', 'n', 'u'),
  kEventClassWindow = PDE_FOUR_CHAR('w', 'i', 'n', 'd'),
  kEventClassControl = PDE_FOUR_CHAR('c', 'n', 't', 'l'),
  kEventClassCommand = PDE_FOUR_CHAR('c', 'm', 'd', 's'),
  kEventClassHIComboBox = PDE_FOUR_CHAR('h', 'i', 'c', 'b')
};

/* Event kinds. */
enum {
  /* kEventClassControl; direct object: the control (typeControlRef). */
  kEventControlHit = 1,            /* after a click; also kEventParamControlPart */
  kEventControlDraw = 4,           /* paint the control; standard behaviour paints its kind */
  kEventControlSetFocusPart = 7,
  kEventControlValueFieldChanged = 151,
  kEventControlDispose = 1001,     /* the control is about to go */

  /* kEventClassCommand; direct object: an HICommand (typeHICommand). */
  kEventCommandProcess = 1,
  kEventCommandUpdateStatus = 2,

  /* kEventClassKeyboard; kEventParamKeyCode, kEventParamKeyMacCharCodes,
   * kEventParamKeyModifiers, kEventParamKeyUnicodes. */
  kEventRawKeyDown = 1,
  kEventRawKeyRepeat = 2,
  kEventRawKeyUp = 3,

  /* kEventClassTextInput; kEventParamTextInputSendText holds the UTF-16 text of the key,
   * kEventParamTextInputSendKeyboardEvent the raw key-down event. The standard behaviour of an
   * edit field inserts the text over the selection (or carries out an editing key). */
  kEventTextInputUnicodeForKeyEvent = 2,

  /* kEventClassHIComboBox; direct object: the combo box. */
  kEventComboBoxListItemSelected = 1,

  /* kEventClassWindow; direct object: the window (typeWindowRef). */
  kEventWindowShown = 24,
  kEventWindowHidden = 25,
  kEventWindowClosed = 73
};

/* Parameter names. */
enum {
  kEventParamDirectObject = PDE_FOUR_CHAR('-', '-', '-', '-'),
  kEventParamControlPart = PDE_FOUR_CHAR('c', 'p', 'r', 't'),
  kEventParamControlRef = PDE_FOUR_CHAR('c', 't', 'r', 'l'),
  kEventParamWindowRef = PDE_FOUR_CHAR('w', 'i', 'n', 'd'),
  kEventParamKeyCode = PDE_FOUR_CHAR('k', 'c', 'o', 'd'),
  kEventParamKeyMacCharCodes = PDE_FOUR_CHAR('k', 'c', 'h', 'r'),
  kEventParamKeyModifiers = PDE_FOUR_CHAR('k', 'm', 'o', 'd'),
  kEventParamKeyUnicodes = PDE_FOUR_CHAR('k', 'u', 'n', 'i'),
  kEventParamTextInputSendText = PDE_FOUR_CHAR('t', 's', 't', 'x'),
  kEventParamTextInputSendKeyboardEvent = PDE_FOUR_CHAR('t', 's', 'k', 'e')
};

/* Parameter types. */
enum {
  typeWildCard = PDE_FOUR_CHAR('*', '*', '*', '*'),
  typeHICommand = PDE_FOUR_CHAR('h', 'c', 'm', 'd'),
  typeControlRef = PDE_FOUR_CHAR('c', 't', 'r', 'l'),
  typeWindowRef = PDE_FOUR_CHAR('w', 'i', 'n', 'd'),
  typeMenuRef = PDE_FOUR_CHAR('m', 'e', 'n', 'u'),
  typeEventRef = PDE_FOUR_CHAR('e', 'v', 'r', 'f'),
  typeUnicodeText = PDE_FOUR_CHAR('u', 't', 'x', 't'),
  typeChar = PDE_FOUR_CHAR('T', 'E', 'X', 'T'),
  typeCFStringRef = PDE_FOUR_CHAR('c', 'f', 's', 't'),
  typeUInt32 = PDE_FOUR_CHAR('m', 'a', 'g', 'n'),
  typeSInt32 = PDE_FOUR_CHAR('l', 'o', 'n', 'g'),
  typeSInt16 = PDE_FOUR_CHAR('s', 'h', 'o', 'r'),
  typeBoolean = PDE_FOUR_CHAR('b', 'o', 'o', 'l'),
  typeControlPartCode = PDE_FOUR_CHAR('c', 'p', 'r', 't'),
  typeQDRectangle = PDE_FOUR_CHAR('q', 'd', 'r', 't'),
  typeVoidPtr = PDE_FOUR_CHAR('v', 'o', 'i', 'd')
};

/* Commands. */
enum {
  kHICommandOK = PDE_FOUR_CHAR('o', 'k', ' ', ' '),
  kHICommandCancel = PDE_FOUR_CHAR('n', 'o', 't', '!'),
  kHICommandQuit = PDE_FOUR_CHAR('q', 'u', 'i', 't'),
  kHICommandAppHelp = PDE_FOUR_CHAR('a', 'h', 'l', 'p')
};

/* Where a command comes from (HICommand.attributes). */
enum {
  kHICommandFromMenu = 1L << 0,
  kHICommandFromControl = 1L << 1,
  kHICommandFromWindow = 1L << 2
};

/* The 'hcmd' payload. On the 32-bit platform it is 14 bytes (two UInt32, a 4-byte reference and
 * a 16-bit item index, packed to 2 bytes). The reference is pointer-sized here, so with the same
 * 2-byte packing the record is 18 bytes: pass sizeof(HICommand), never a literal 14. */
#pragma pack(push, 2)
typedef struct HICommand {
  UInt32 attributes;
  UInt32 commandID;
  struct {
    MenuRef menuRef;
    UInt16 menuItemIndex;
  } menu;
} HICommand;

typedef struct HICommandExtended {
  UInt32 attributes;
  UInt32 commandID;
  union {
    ControlRef control;
    WindowRef window;
    struct {
      MenuRef menuRef;
      UInt16 menuItemIndex;
    } menu;
  } source;
} HICommandExtended;
#pragma pack(pop)

/* ---- handler routines and installations ------------------------------------------------- */

/* Routine descriptors are the function pointers themselves; disposing of one does nothing. */
PDE_EXPORT EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr userRoutine);
PDE_EXPORT void DisposeEventHandlerUPP(EventHandlerUPP userUPP);
PDE_EXPORT OSStatus InvokeEventHandlerUPP(EventHandlerCallRef inHandlerCallRef, EventRef inEvent, void* inUserData,
                                          EventHandlerUPP userUPP);

/* Installs handler on target for the listed event types (copied). The installation goes first in
 * the target's chain. *outRef (may be NULL) receives the installation for RemoveEventHandler;
 * an installation that is never removed ends with its target. paramErr for a NULL target or
 * handler or an empty list. */
PDE_EXPORT OSStatus InstallEventHandler(EventTargetRef inTarget, EventHandlerUPP inHandler, ItemCount inNumTypes,
                                        const EventTypeSpec* inList, void* inUserData, EventHandlerRef* outRef);
#define InstallWindowEventHandler(w, h, n, l, u, r) InstallEventHandler(GetWindowEventTarget(w), (h), (n), (l), (u), (r))
#define InstallControlEventHandler(c, h, n, l, u, r) InstallEventHandler(GetControlEventTarget(c), (h), (n), (l), (u), (r))
#define InstallApplicationEventHandler(h, n, l, u, r) InstallEventHandler(GetApplicationEventTarget(), (h), (n), (l), (u), (r))

/* Removes an installation. paramErr for NULL or for an installation that is gone already (its
 * target was disposed of, or it was removed before). */
PDE_EXPORT OSStatus RemoveEventHandler(EventHandlerRef inHandlerRef);
PDE_EXPORT OSStatus AddEventTypesToHandler(EventHandlerRef inHandlerRef, ItemCount inNumTypes, const EventTypeSpec* inList);
PDE_EXPORT OSStatus RemoveEventTypesFromHandler(EventHandlerRef inHandlerRef, ItemCount inNumTypes,
                                                const EventTypeSpec* inList);

/* Runs the rest of the chain after the calling handler (see the head of this file). paramErr
 * when inCallRef is not the call of a handler that is running. */
PDE_EXPORT OSStatus CallNextEventHandler(EventHandlerCallRef inCallRef, EventRef inEvent);

/* The event targets. Borrowed; NULL for a NULL or disposed window or control. */
PDE_EXPORT EventTargetRef GetWindowEventTarget(WindowRef inWindow);
PDE_EXPORT EventTargetRef GetControlEventTarget(ControlRef inControl);
PDE_EXPORT EventTargetRef GetApplicationEventTarget(void);

/* ---- events ---------------------------------------------------------------------------- */

/* A new event with no parameters; the caller releases it. when 0 means now. */
PDE_EXPORT OSStatus CreateEvent(CFAllocatorRef inAllocator, UInt32 inClassID, UInt32 inKind, EventTime inWhen,
                                EventAttributes inAttributes, EventRef* outEvent);
/* A new event with the same class, kind and parameters; the caller releases it. */
PDE_EXPORT EventRef CopyEvent(EventRef inOther);
PDE_EXPORT EventRef RetainEvent(EventRef inEvent);
PDE_EXPORT void ReleaseEvent(EventRef inEvent);
PDE_EXPORT ItemCount GetEventRetainCount(EventRef inEvent);
PDE_EXPORT UInt32 GetEventClass(EventRef inEvent);
PDE_EXPORT UInt32 GetEventKind(EventRef inEvent);
PDE_EXPORT EventTime GetEventTime(EventRef inEvent);
PDE_EXPORT EventTime GetCurrentEventTime(void);

/* Stores a copy of inSize bytes under inName (replacing what was there). */
PDE_EXPORT OSStatus SetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inType, ByteCount inSize,
                                      const void* inDataPtr);
/* Copies the parameter into outData. inDesiredType must be the stored type or typeWildCard;
 * eventParameterNotFoundErr when there is no such parameter or it has another type, paramErr
 * when outData is given and inBufferSize is smaller than the value (nothing is copied then).
 * outActualType, outActualSize and outData may be NULL. */
PDE_EXPORT OSStatus GetEventParameter(EventRef inEvent, EventParamName inName, EventParamType inDesiredType,
                                      EventParamType* outActualType, ByteCount inBufferSize, ByteCount* outActualSize,
                                      void* outData);

/* Dispatches the event through the target's chain (see the head of this file) and returns the
 * status of whoever handled it, eventNotHandledErr when nobody did. */
PDE_EXPORT OSStatus SendEventToEventTarget(EventRef inEvent, EventTargetRef inTarget);

/* Sends kEventCommandProcess with the command to the frontmost window (the application when no
 * window is shown) and returns the dispatch status. */
PDE_EXPORT OSStatus ProcessHICommand(const HICommand* inCommand);

PDE_EXTERN_C_END
