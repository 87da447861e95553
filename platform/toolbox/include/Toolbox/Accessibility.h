/* What an assistive technology bridge (a screen reader's view of the windows) needs from the
 * toolbox: one observer told where the focus, values, texts, enabling and visibility change and
 * when windows come and go, and a read API for the tree of windows and controls.
 *
 * The observer's callbacks run on the main thread, inside the toolbox call that made the change,
 * after the change; they must not call back into the toolbox to change anything (reading is
 * fine) and must not throw. The read API never reveals what a password field holds. */
#pragma once

#include <Toolbox/Controls.h>
#include <Toolbox/MacWindows.h>

#include <stddef.h>

PDE_EXTERN_C_BEGIN

/* What changed about a control. */
typedef enum TBAccessibleChange {
  kTBAccessibleValueChanged = 1, /* its value (a check box's mark, a popup's item) */
  kTBAccessibleTextChanged,      /* a field's or static text's text, or its title */
  kTBAccessibleEnablingChanged,  /* it, or a control holding it, was enabled or disabled */
  kTBAccessibleVisibilityChanged /* it, or a control holding it, was shown or hidden */
} TBAccessibleChange;

typedef struct TBAccessibilityObserver {
  void* context; /* passed back to every callback */
  /* The keyboard focus in window moved from lost to gained (either may be NULL). */
  void (*focusChanged)(void* context, WindowRef window, ControlRef lost, ControlRef gained);
  void (*controlChanged)(void* context, ControlRef control, TBAccessibleChange change);
  /* The control is about to be disposed of (its window and state are still readable). */
  void (*controlDisposed)(void* context, ControlRef control);
  /* Any window, standard alerts included, was shown, or hidden or disposed of after being
   * shown. */
  void (*windowShown)(void* context, WindowRef window);
  void (*windowClosed)(void* context, WindowRef window);
  /* The window is about to be freed (after its controls went). */
  void (*windowDisposed)(void* context, WindowRef window);
} TBAccessibilityObserver;

/* Copies the observer (NULL, or a NULL callback, tells nothing). */
PDE_EXPORT void TBSetAccessibilityObserver(const TBAccessibilityObserver* observer);

/* The live windows, front to back, hidden ones included: index from 0 to the count less one;
 * NULL past the end. */
PDE_EXPORT UInt32 TBCountWindows(void);
PDE_EXPORT WindowRef TBGetIndexedWindow(UInt32 index);
/* True for a window that a standard alert (CreateStandardAlert) made. */
PDE_EXPORT Boolean TBIsStandardAlertWindow(WindowRef window);
/* True while a modal loop runs for the window or a window in front of it keeps it from input. */
PDE_EXPORT Boolean TBIsWindowBlocked(WindowRef window);

/* The control's bounds in its window's content area (not relative to its embedder). */
PDE_EXPORT OSStatus TBGetControlWindowBounds(ControlRef control, Rect* outBounds);
/* Whether the control and every control holding it are visible (the window aside). */
PDE_EXPORT Boolean TBIsControlShowing(ControlRef control);
/* Whether the control can take the keyboard focus now (a field that is shown and enabled). */
PDE_EXPORT Boolean TBIsControlFocusable(ControlRef control);
/* What the control says to a reader, as a new string (Create rule; NULL for NULL): a field's or
 * static text's text, other controls' titles. A password field gives one U+2022 BULLET for
 * each character it holds, never the characters. */
PDE_EXPORT CFStringRef TBCopyAccessibleText(ControlRef control);
/* True for a field whose text is masked (a password field). */
PDE_EXPORT Boolean TBIsPasswordField(ControlRef control);

PDE_EXTERN_C_END
