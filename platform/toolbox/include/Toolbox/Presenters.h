/* Where the toolbox shows what the user would see or hear outside the windows' pixels: alerts,
 * beeps, help pages, windows opening and closing, and a modal loop that ran out of input.
 *
 * The host registers one presenter (a transcript in scripted runs, real output in a window
 * front end). Without one, or for a callback left NULL, a line goes to standard error. Texts
 * are UTF-8 and valid during the call only. Callbacks run on the main thread, inside the
 * toolbox call that caused them. */
#pragma once

#include <Toolbox/Dialogs.h>

PDE_EXTERN_C_BEGIN

typedef struct TBPresenter {
  void* context; /* passed back to every callback */
  /* A standard alert came to the front. explanation is NULL when it has none. */
  void (*alertShown)(void* context, AlertType type, const char* message, const char* explanation);
  /* SysBeep was called. */
  void (*beep)(void* context, SInt16 duration);
  /* A help page opened: AHGotoPage gives book, page (NULL for the book's start) and anchor
   * (or NULL); AHLookupAnchor gives book, NULL and the anchor. */
  void (*help)(void* context, const char* book, const char* page, const char* anchor);
  /* A window other than a standard alert was shown or, after being shown, hidden or disposed. */
  void (*windowShown)(void* context, WindowRef window, const char* title);
  void (*windowClosed)(void* context, WindowRef window, const char* title);
  /* A modal loop on the window ended because the input source had no more actions. */
  void (*inputExhausted)(void* context, WindowRef window, const char* title);
} TBPresenter;

/* Copies the presenter; NULL goes back to the standard error defaults. */
PDE_EXPORT void TBSetPresenter(const TBPresenter* presenter);
/* Copies the presenter registered now into *outPresenter (all NULL when none is), so that a
 * front end can pass events on to it and put it back when it goes. */
PDE_EXPORT void TBGetPresenter(TBPresenter* outPresenter);

PDE_EXTERN_C_END
