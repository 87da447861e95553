/* User input for the host: clicks, popup choices, focus, typing and editing keys delivered the
 * way a user's would be, the host's input source that modal loops pull actions from, and
 * pictures of windows.
 *
 * Delivery:
 *   - a click on an enabled, visible control first updates it (a check box toggles, a radio
 *     button becomes 1, a popup takes the chosen item), then sends kEventControlHit to it; when
 *     no handler consumes the hit (eventNotHandledErr) and the control has a command (or the
 *     chosen popup item has one), kEventCommandProcess goes to the control's window;
 *   - each typed character goes to the focused field's key filter ('fltr'); when it passes, the
 *     Unicode text event ('text', 2) goes to the field, whose standard behaviour inserts it over
 *     the selection; then the raw key-up event ('keyb', 3) goes to the field. Tab moves the
 *     focus, Return presses the window's default button and Escape its cancel button (when the
 *     field passes them on, as a window's standard behaviour);
 *   - input goes to the frontmost window; while a modal loop runs, windows behind the modal
 *     window and their controls refuse input as the system does: with a beep (SysBeep, which
 *     reaches the host's presenter) and kTBWindowBlockedErr, whatever the input source.
 * Each primitive returns noErr when the input was delivered (a key that a key filter refused
 * was delivered too: the filter had its say) and a status saying why not otherwise; nothing
 * else has happened then. No primitive ever prints what is typed. */
#pragma once

#include <Toolbox/Controls.h>
#include <Toolbox/Menus.h>

#include <stddef.h>

PDE_EXTERN_C_BEGIN

/* Statuses of the input primitives (TBStatusDescription gives their text). */
enum {
  kTBInputExhaustedErr = -30700,   /* a modal loop ended because the input source ran dry */
  kTBControlNotVisibleErr = -30701,
  kTBControlNotEnabledErr = -30702,
  kTBNoFocusErr = -30703,          /* typing with no focused field in the front window */
  kTBWrongControlKindErr = -30704, /* e.g. choosing an item of a push button */
  kTBItemOutOfRangeErr = -30705,
  kTBItemNotFoundErr = -30706,     /* no item with that text */
  kTBWindowBlockedErr = -30707,    /* a modal window is in front of the control's window */
  kTBNoFrontWindowErr = -30708,
  kTBBadTextErr = -30709,          /* text that is not valid UTF-8 */
  kTBItemDisabledErr = -30710,
  kTBNoOpenMenuErr = -30711        /* the window has no popup menu open */
};

typedef enum TBKey {
  kTBKeyBackspace = 1,
  kTBKeyDelete, /* forward delete */
  kTBKeyLeft,
  kTBKeyRight,
  kTBKeyTab,
  kTBKeyReturn,
  kTBKeyEscape,
  kTBKeyHome,     /* the caret before the field's text */
  kTBKeyEnd,      /* the caret after it */
  kTBKeyShiftTab, /* Tab with Shift held: the focus goes backwards */
  kTBKeySpace,    /* a space into a field; presses, toggles or opens the focused control */
  kTBKeyUp,       /* within a radio group, or through an open popup menu */
  kTBKeyDown
} TBKey;

/* What the delivered events came to. */
typedef struct TBInputOutcome {
  OSStatus hitStatus;     /* the control hit's dispatch status (eventNotHandledErr if nobody took it) */
  Boolean commandSent;    /* a command followed the hit */
  UInt32 commandID;
  OSStatus commandStatus; /* that command's dispatch status */
  Boolean refused;        /* a key filter blocked the key */
} TBInputOutcome;

/* The input source: each call performs one user action (for instance one script line) and
 * returns true, or returns false when there is no more input. Modal loops call it. NULL removes
 * the source. */
typedef Boolean (*TBInputStepProc)(void* context);
PDE_EXPORT void TBSetInputSource(TBInputStepProc step, void* context);
/* How many modal loops are running. */
PDE_EXPORT UInt32 TBModalLoopDepth(void);

/* The frontmost visible window, or NULL. */
PDE_EXPORT WindowRef TBFrontWindow(void);

/* A press of the mouse button at a point of the window (content-area coordinates; the title bar
 * lies above 0): *outControl receives the control a click there goes to (the deepest visible
 * one under the point, NULL for the window's background), which the host then clicks, focuses
 * or opens the menu of. While a modal window runs in front of the window, the press beeps,
 * *outControl stays NULL and kTBWindowBlockedErr comes back: the host shows no menu and sends
 * nothing. kTBControlNotVisibleErr for a hidden window, errInvalidWindowRef, paramErr. */
PDE_EXPORT OSStatus TBPressInWindow(WindowRef window, Point contentPoint, ControlRef* outControl);
/* A click on the control. outOutcome (may be NULL) receives what the events came to. */
PDE_EXPORT OSStatus TBClickControl(ControlRef control, TBInputOutcome* outOutcome);
/* Chooses item (1-based) of a popup button, tab control, list or combo box, then clicks it (a
 * combo box gets its text and kEventComboBoxListItemSelected instead of a hit). */
PDE_EXPORT OSStatus TBChoosePopupItem(ControlRef control, MenuItemIndex item, TBInputOutcome* outOutcome);
/* The same for the first item whose text is utf8Text. */
PDE_EXPORT OSStatus TBChoosePopupItemWithText(ControlRef control, const char* utf8Text, TBInputOutcome* outOutcome);
/* A click into a field: it takes the keyboard focus with the caret after its text. */
PDE_EXPORT OSStatus TBFocusControl(ControlRef control);
/* Types one character (a Unicode scalar value) into the focused field of the front window. */
PDE_EXPORT OSStatus TBTypeCharacter(UnicodeScalarValue character, TBInputOutcome* outOutcome);
/* Types UTF-8 text one character at a time; stops at the first character that cannot be
 * delivered. kTBBadTextErr, before anything is typed, for invalid UTF-8. */
PDE_EXPORT OSStatus TBTypeText(const char* utf8Text);
/* Presses a key in the front window. A focused field gets it through its key filter, as a typed
 * character (Shift+Tab is Tab with the shift modifier, Space a space); what the field passes on
 * goes to the window's standard behaviour: Tab and Shift+Tab move the focus forwards and
 * backwards, Return and Escape press the default and cancel buttons. With full keyboard access
 * a push button, check box, radio button or popup may hold the focus; it gets the key's events
 * (no key filter: those kinds have none), and the window's standard behaviour makes Space click
 * it as the mouse would (the same control hit) or open a popup's menu, and Up and Down select
 * the previous or next radio button of its group (the radio buttons of its embedder) with a
 * click. While a popup's menu is open (TBOpenPopupMenu) the keys go to the menu instead: Up and
 * Down highlight the previous or next enabled item, Return and Space choose the highlighted
 * item (TBChooseHighlightedMenuItem), Escape closes the menu without a choice, and other keys
 * do nothing. */
PDE_EXPORT OSStatus TBPressKey(TBKey key, TBInputOutcome* outOutcome);
/* The names of the keys in scripts, the host's and the toolbox's alike: "backspace", "delete",
 * "left", "right", "tab", "return", "escape", "home", "end", "shift-tab", "space", "up", "down"
 * (in lower case); false for other names. */
PDE_EXPORT Boolean TBKeyFromName(const char* name, TBKey* outKey);
/* The key's name as TBKeyFromName reads it; NULL for a value that is no key. */
PDE_EXPORT const char* TBKeyName(TBKey key);
/* All key names in the order above, separated by ", ", for messages. Never NULL. */
PDE_EXPORT const char* TBKeyNameList(void);

/* Full keyboard access, the system's setting (off at start): when on, Tab and Shift+Tab move the
 * focus through every enabled, visible field, popup, radio button, check box and push button of
 * the window, in reading order (each embedder's controls top to bottom, and left to right along
 * a row, at the embedder's own place in its embedder's order), and SetKeyboardFocus takes those
 * kinds too; a focused control that is not a field shows a focus ring. When off, only fields
 * take the focus, as before. */
PDE_EXPORT void TBSetFullKeyboardAccess(Boolean on);
PDE_EXPORT Boolean TBFullKeyboardAccess(void);

/* The popup menu that is open, one at a time per window: the user is choosing from it with the
 * mouse or the keys, and the front end that shows it follows this state (which item is
 * highlighted). Opening it is the press of the popup: a reachable, enabled popup button with
 * items (the modal refusal as for a click), with its chosen item highlighted. Any click, choice,
 * focus change or typed character in the window closes the menu first. */
PDE_EXPORT OSStatus TBOpenPopupMenu(ControlRef control);
/* The popup whose menu is open in the window (NULL when none) and its highlighted item
 * (1-based; 0 when no item is highlighted). */
PDE_EXPORT ControlRef TBGetOpenPopupMenu(WindowRef window, MenuItemIndex* outHighlighted);
/* Highlights an item of the open menu (0: none), as the mouse moving over it does.
 * kTBItemOutOfRangeErr, kTBNoOpenMenuErr. */
PDE_EXPORT OSStatus TBHighlightMenuItem(WindowRef window, MenuItemIndex item);
/* Chooses the highlighted item of the window's open menu, closing it, exactly as
 * TBChoosePopupItem does; kTBItemDisabledErr (menu left open) for a disabled or no item,
 * kTBNoOpenMenuErr. */
PDE_EXPORT OSStatus TBChooseHighlightedMenuItem(WindowRef window, TBInputOutcome* outOutcome);
/* Closes the window's open menu without a choice (nothing when none is open). */
PDE_EXPORT void TBClosePopupMenu(WindowRef window);

/* Reads "SIGN:NUMBER", a control ID as scripts write it: a signature of one to four printable
 * ASCII characters, the first not a space (a shorter one is padded with spaces: "pde:3" is
 * 'pde ' 3), a colon, and a decimal number with an optional sign that fits in 32 bits. */
PDE_EXPORT Boolean TBParseControlID(const char* text, ControlID* outID);
/* Enough room for any text of TBFormatControlID ("SIGN:-2147483648" and its NUL). */
enum { kTBControlIDTextSize = 20 };
/* Writes "SIGN:NUMBER" for id into buffer (size bytes, NUL included): the signature's trailing
 * spaces dropped and a byte outside printable ASCII shown as '?', so that TBParseControlID reads
 * back what it wrote for any signature it can read. False (buffer emptied when size > 0) for
 * NULL or a buffer too small. */
PDE_EXPORT Boolean TBFormatControlID(const ControlID* id, char* buffer, size_t size);
/* The kind's name as nibs spell it ("checkbox", "popup", ...); "" for NULL. */
PDE_EXPORT const char* TBControlKindName(ControlRef control);
/* A short text for the toolbox's statuses ("control is disabled", ...); NULL for others. */
PDE_EXPORT const char* TBStatusDescription(OSStatus status);

/* Paints the window afresh (frame, then every visible control in view-tree order through its
 * draw event) and writes its port as a PNG file. ioErr when the file cannot be written (nothing
 * is left behind), paramErr for NULL. */
PDE_EXPORT OSStatus TBWriteWindowPNG(WindowRef window, const char* path);

/* A picture of a window, taken on the toolbox's thread and written as a PNG file on any thread:
 * the toolbox paints and copies, and a writer elsewhere encodes and writes while the windows go
 * on changing. */
typedef struct TBWindowPicture* TBWindowPictureRef;

/* Paints the window afresh, as TBWriteWindowPNG does, and copies its pixels into a new picture
 * (the caller's, to TBReleaseWindowPicture). paramErr for NULL, memFullErr without memory. */
PDE_EXPORT OSStatus TBCopyWindowPicture(WindowRef window, TBWindowPictureRef* outPicture);

/* Options of TBWritePicturePNG. */
enum {
  /* The file's folder is flushed to disk by a later TBSyncWrittenFolders, once for all the
   * pictures written so, instead of before the call returns. The file's data is flushed before
   * it takes its name either way. */
  kTBWritePictureSyncFolderLater = 1
};

/* Writes the picture as a PNG file by the platform's policy for replacing files (nothing is left
 * behind on failure; a failure is told on standard error). Touches nothing but the picture and
 * the file: safe on any thread, one picture per thread at a time. ioErr when the file cannot be
 * written, paramErr for NULL. */
PDE_EXPORT OSStatus TBWritePicturePNG(TBWindowPictureRef picture, const char* path, OptionBits options);

/* Flushes, once each, the folders of the pictures written with kTBWritePictureSyncFolderLater
 * since the last call. */
PDE_EXPORT void TBSyncWrittenFolders(void);

PDE_EXPORT void TBReleaseWindowPicture(TBWindowPictureRef picture);

PDE_EXTERN_C_END
