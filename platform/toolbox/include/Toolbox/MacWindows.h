/* Windows: creation, showing and hiding, titles, bounds, default and cancel buttons, drawing
 * ports and application-modal loops.
 *
 * Windows stand in one front-to-back order. A new window goes in front (hidden); ShowWindow and
 * SelectWindow bring a window to the front. Each window owns a raster drawing port as large as
 * its content area (plus its title bar), and a root control that holds its controls. */
#pragma once

#include <Toolbox/ToolboxTypes.h>
#include <Toolbox/CarbonEvents.h>

PDE_EXTERN_C_BEGIN

typedef UInt32 WindowClass;
enum {
  kAlertWindowClass = 1,
  kMovableAlertWindowClass = 2,
  kModalWindowClass = 3,
  kMovableModalWindowClass = 4,
  kFloatingWindowClass = 5,
  kDocumentWindowClass = 6,
  kSheetWindowClass = 11,
  kPlainWindowClass = 13
};

typedef UInt32 WindowAttributes;
enum {
  kWindowNoAttributes = 0,
  kWindowCloseBoxAttribute = 1L << 0,
  kWindowCompositingAttribute = 1L << 19,
  kWindowStandardHandlerAttribute = 1L << 25
};

typedef UInt16 WindowRegionCode;
enum {
  kWindowStructureRgn = 32, /* the whole window, title bar included, in global coordinates */
  kWindowContentRgn = 33    /* the content area in global coordinates */
};

/* Statuses. */
enum {
  errInvalidWindowRef = -5600,
  errWindowNotFound = -5604,
  errWindowDoesNotHaveProxy = -5605,
  errWindowNotModal = -5608 /* QuitAppModalLoopForWindow on a window that runs no modal loop */
};

/* A new hidden window of the class with the content bounds in global coordinates. */
PDE_EXPORT OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                                    WindowRef* outWindow);
/* Sends kEventControlDispose to each control (inner ones first), closes the window if it was
 * shown, ends a modal loop that runs on it, and frees it. */
PDE_EXPORT void DisposeWindow(WindowRef window);
PDE_EXPORT Boolean IsValidWindowPtr(WindowRef window);

/* Shows the window and brings it to the front; the host's presenter hears of it. */
PDE_EXPORT void ShowWindow(WindowRef window);
/* Hides the window; the host's presenter hears it closed. */
PDE_EXPORT void HideWindow(WindowRef window);
PDE_EXPORT Boolean IsWindowVisible(WindowRef window);
PDE_EXPORT void SelectWindow(WindowRef window);
/* The frontmost visible window, or NULL. */
PDE_EXPORT WindowRef FrontNonFloatingWindow(void);
PDE_EXPORT WindowRef FrontWindow(void);
PDE_EXPORT OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);

PDE_EXPORT OSStatus SetWindowTitleWithCFString(WindowRef window, CFStringRef title);
/* A new string with the title (the caller releases it). */
PDE_EXPORT OSStatus CopyWindowTitleAsCFString(WindowRef window, CFStringRef* outTitle);

/* Bounds in global coordinates, for kWindowStructureRgn or kWindowContentRgn. Setting the
 * bounds resizes the window's port (its pixels are then blank). */
PDE_EXPORT OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);
PDE_EXPORT OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds);
/* The content area in window-local coordinates: 0, 0, height, width. Returns bounds. */
PDE_EXPORT Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);

/* The window's drawing port (owned by the window), and back. */
PDE_EXPORT CGrafPtr GetWindowPort(WindowRef window);
PDE_EXPORT WindowRef GetWindowFromPort(CGrafPtr port);
/* Makes the window's port the current port. */
PDE_EXPORT void SetPortWindowPort(WindowRef window);

/* The default button is pressed by Return, the cancel button by Escape. The control must belong
 * to the window (errUnknownControl otherwise); NULL clears. The getters give NULL when none. */
PDE_EXPORT OSStatus SetWindowDefaultButton(WindowRef window, ControlRef control);
PDE_EXPORT OSStatus SetWindowCancelButton(WindowRef window, ControlRef control);
PDE_EXPORT OSStatus GetWindowDefaultButton(WindowRef window, ControlRef* outControl);
PDE_EXPORT OSStatus GetWindowCancelButton(WindowRef window, ControlRef* outControl);

PDE_EXPORT void SetWRefCon(WindowRef window, SRefCon data);
PDE_EXPORT SRefCon GetWRefCon(WindowRef window);

/* Window properties: bytes stored under a creator and tag. GetWindowProperty copies the value
 * when bufferSize is at least its size (errDataSizeMismatch otherwise). */
PDE_EXPORT OSStatus SetWindowProperty(WindowRef window, OSType creator, OSType tag, ByteCount size, const void* data);
PDE_EXPORT OSStatus GetWindowProperty(WindowRef window, OSType creator, OSType tag, ByteCount bufferSize,
                                      ByteCount* actualSize, void* buffer);
PDE_EXPORT OSStatus GetWindowPropertySize(WindowRef window, OSType creator, OSType tag, ByteCount* size);
PDE_EXPORT OSStatus RemoveWindowProperty(WindowRef window, OSType creator, OSType tag);

/* Runs an application-modal loop on the window: the host's input source (Toolbox/UserInput.h)
 * performs one user action a step, with input going to the window (and to windows above it),
 * until QuitAppModalLoopForWindow is called for it. Returns noErr after the quit (or when the
 * window is disposed of meanwhile); kTBInputExhaustedErr when the input source has no more
 * actions (or none is set), after telling the host's presenter. Loops nest. */
PDE_EXPORT OSStatus RunAppModalLoopForWindow(WindowRef window);
/* Ends the innermost modal loop that runs on the window once the current step is over;
 * errWindowNotModal when no loop runs on it. */
PDE_EXPORT OSStatus QuitAppModalLoopForWindow(WindowRef window);

PDE_EXTERN_C_END
