/* Controls: creation, lookup by control ID, values, state, bounds, embedding, titles, control
 * data, properties, commands and keyboard focus.
 *
 * Bounds (Get/SetControlBounds) are in window-local coordinates of the control's window, with
 * (0,0) at the top left of the content area; moving an embedder moves what it holds. A control
 * is enabled and visible only when its embedders are too (IsControlEnabled, IsControlVisible);
 * HIViewIsLatentlyVisible tells a control's own flag. Every control belongs to its window and
 * goes with it. */
#pragma once

#include <Toolbox/ToolboxTypes.h>
#include <Toolbox/CarbonEvents.h>

PDE_EXTERN_C_BEGIN

typedef struct ControlID {
  OSType signature;
  SInt32 id;
} ControlID;

typedef SInt16 ControlPartCode;
enum {
  kControlNoPart = 0,
  kControlEntireControl = 0,
  kControlLabelPart = 1,
  kControlMenuPart = 2,
  kControlEditTextPart = 5,
  kControlButtonPart = 10,
  kControlCheckBoxPart = 11,
  kControlRadioButtonPart = 12
};

typedef SInt16 ControlFocusPart;
enum { kControlFocusNoPart = 0, kControlFocusNextPart = -1, kControlFocusPrevPart = -2 };

/* Values of check boxes and radio buttons. */
enum {
  kControlCheckBoxUncheckedValue = 0,
  kControlCheckBoxCheckedValue = 1,
  kControlCheckBoxMixedValue = 2,
  kControlRadioButtonUncheckedValue = 0,
  kControlRadioButtonCheckedValue = 1
};

/* Control data tags. Texts are UTF-8 ('text', 'pass') or strings ('cfst', 'pwcf'); a fetched
 * string is a new reference that the caller releases. A password field's text is its clear
 * text under every text tag: only what it paints is masked. */
enum {
  kControlEditTextCFStringTag = PDE_FOUR_CHAR('c', 'f', 's', 't'),
  kControlStaticTextCFStringTag = PDE_FOUR_CHAR('c', 'f', 's', 't'),
  kControlEditTextTextTag = PDE_FOUR_CHAR('t', 'e', 'x', 't'),
  kControlStaticTextTextTag = PDE_FOUR_CHAR('t', 'e', 'x', 't'),
  kControlEditTextPasswordTag = PDE_FOUR_CHAR('p', 'a', 's', 's'),       /* password fields only */
  kControlEditTextPasswordCFStringTag = PDE_FOUR_CHAR('p', 'w', 'c', 'f'), /* password fields only */
  kControlEditTextSelectionTag = PDE_FOUR_CHAR('s', 'e', 'l', 'e'),      /* ControlEditTextSelectionRec */
  kControlEditTextKeyFilterTag = PDE_FOUR_CHAR('f', 'l', 't', 'r'),      /* ControlKeyFilterUPP */
  kControlEditTextSingleLineTag = PDE_FOUR_CHAR('s', 'g', 'l', 'c'),     /* Boolean */
  kControlFontStyleTag = PDE_FOUR_CHAR('f', 'o', 'n', 't'),              /* ControlFontStyleRec */
  kControlPopupButtonMenuHandleTag = PDE_FOUR_CHAR('m', 'h', 'a', 'n'),  /* MenuRef, not retained by Get */
  kControlPopupButtonMenuRefTag = PDE_FOUR_CHAR('m', 'h', 'a', 'n')
};

/* Statuses. */
enum {
  errMessageNotSupported = -30580,
  errDataNotSupported = -30581,
  errControlDoesntSupportFocus = -30582,
  errUnknownControl = -30584,
  errCouldntSetFocus = -30585,
  errNoRootControl = -30586,
  errRootAlreadyExists = -30587,
  errInvalidPartCode = -30588,
  errControlIsNotEmbedder = -30590,
  errDataSizeMismatch = -30591,
  errControlHiddenOrDisabled = -30592,
  errCantEmbedIntoSelf = -30594,
  errCantEmbedRoot = -30595,
  controlPropertyInvalid = -5603,
  controlPropertyNotFoundErr = -5604,
  controlHandleInvalidErr = -30599
};

/* Font styles: which fields count is said by flags. */
enum {
  kControlUseFontMask = 0x0001,
  kControlUseFaceMask = 0x0002,
  kControlUseSizeMask = 0x0004,
  kControlUseForeColorMask = 0x0008,
  kControlUseBackColorMask = 0x0010,
  kControlUseModeMask = 0x0020,
  kControlUseJustMask = 0x0040,
  kControlUseAllMask = 0x00FF
};
enum {
  kControlFontBigSystemFont = -1,       /* 13 points */
  kControlFontSmallSystemFont = -2,     /* 11 points */
  kControlFontSmallBoldSystemFont = -3, /* 11 points bold */
  kControlFontViewSystemFont = -4       /* 12 points */
};
/* ControlFontStyleRec.style is the QuickDraw face: bit 0 (1) bold, bit 1 (2) italic. */
enum { teFlushDefault = 0, teCenter = 1, teFlushRight = -1, teFlushLeft = -2 };

typedef struct ControlFontStyleRec {
  SInt16 flags;
  SInt16 font;
  SInt16 size;
  SInt16 style;
  SInt16 mode;
  SInt16 just;
  RGBColor foreColor;
  RGBColor backColor;
} ControlFontStyleRec;
typedef ControlFontStyleRec* ControlFontStylePtr;

/* Offsets in UTF-16 units; start == end is a caret. */
typedef struct ControlEditTextSelectionRec {
  SInt16 selStart;
  SInt16 selEnd;
} ControlEditTextSelectionRec;

/* Key filters of edit fields: called with each typed key before the field takes it.
 * charCode is the character (its UTF-16 unit; U+FFFD for characters beyond 16 bits) or the
 * editing key's code: backspace 8, tab 9, return 13, escape 27, left 28, right 29, forward
 * delete 127. A filter may change *charCode; the field then takes the changed character. */
typedef SInt16 ControlKeyFilterResult;
enum { kControlKeyFilterBlockKey = 0, kControlKeyFilterPassKey = 1 };
typedef ControlKeyFilterResult (*ControlKeyFilterProcPtr)(ControlRef theControl, SInt16* keyCode, SInt16* charCode,
                                                          EventModifiers* modifiers);
typedef ControlKeyFilterProcPtr ControlKeyFilterUPP;
PDE_EXPORT ControlKeyFilterUPP NewControlKeyFilterUPP(ControlKeyFilterProcPtr userRoutine);
PDE_EXPORT void DisposeControlKeyFilterUPP(ControlKeyFilterUPP userUPP);
PDE_EXPORT ControlKeyFilterResult InvokeControlKeyFilterUPP(ControlRef theControl, SInt16* keyCode, SInt16* charCode,
                                                            EventModifiers* modifiers, ControlKeyFilterUPP userUPP);

/* ---- creation: each new control goes into the window's root control ---------------------- */

/* features are accepted and ignored. */
PDE_EXPORT OSStatus CreateUserPaneControl(WindowRef window, const Rect* boundsRect, UInt32 features, ControlRef* outControl);
PDE_EXPORT OSStatus CreateStaticTextControl(WindowRef window, const Rect* boundsRect, CFStringRef text,
                                            const ControlFontStyleRec* style, ControlRef* outControl);
/* An edit field; isPassword makes a password field. text may be NULL; useInlineInput is
 * accepted and ignored. */
PDE_EXPORT OSStatus CreateEditTextControl(WindowRef window, const Rect* boundsRect, CFStringRef text, Boolean isPassword,
                                          Boolean useInlineInput, const ControlFontStyleRec* style, ControlRef* outControl);
PDE_EXPORT OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* boundsRect, CFStringRef text,
                                                 Boolean isPassword, const ControlFontStyleRec* style, ControlRef* outControl);
PDE_EXPORT OSStatus CreatePushButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title,
                                            ControlRef* outControl);
PDE_EXPORT OSStatus CreateCheckBoxControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt32 initialValue,
                                          Boolean autoToggle, ControlRef* outControl);
PDE_EXPORT OSStatus CreateRadioButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title,
                                             SInt32 initialValue, Boolean autoToggle, ControlRef* outControl);
/* A popup button with a new empty menu (menuID is kept as the menu's ID; there are no menu
 * resources). Give it items through its menu ('mhan'). */
PDE_EXPORT OSStatus CreatePopupButtonControl(WindowRef window, const Rect* boundsRect, CFStringRef title, SInt16 menuID,
                                             Boolean variableWidth, SInt16 titleWidth, SInt16 titleJustification,
                                             Style titleStyle, ControlRef* outControl);
PDE_EXPORT OSStatus CreateGroupBoxControl(WindowRef window, const Rect* boundsRect, CFStringRef title, Boolean primary,
                                          ControlRef* outControl);
PDE_EXPORT OSStatus CreateSeparatorControl(WindowRef window, const Rect* boundsRect, ControlRef* outControl);

/* Sends kEventControlDispose to the control and to what it holds (inner ones first), then frees
 * them all. */
PDE_EXPORT void DisposeControl(ControlRef theControl);
PDE_EXPORT Boolean IsValidControlHandle(ControlRef theControl);

/* ---- lookup ----------------------------------------------------------------------------- */

/* The first control of the window (in view-tree order) with the ID; errUnknownControl and NULL
 * when there is none. */
PDE_EXPORT OSStatus GetControlByID(WindowRef inWindow, const ControlID* inID, ControlRef* outControl);
PDE_EXPORT OSStatus GetControlID(ControlRef inControl, ControlID* outID);
PDE_EXPORT OSStatus SetControlID(ControlRef inControl, const ControlID* inID);
/* The window the control belongs to; NULL for a NULL or disposed control. */
PDE_EXPORT WindowRef GetControlOwner(ControlRef inControl);

/* ---- values ----------------------------------------------------------------------------- */

/* The value is kept within minimum and maximum (when maximum >= minimum). A popup's value is its
 * 1-based chosen item; its maximum follows its menu's item count. */
PDE_EXPORT SInt32 GetControl32BitValue(ControlRef theControl);
PDE_EXPORT void SetControl32BitValue(ControlRef theControl, SInt32 newValue);
PDE_EXPORT SInt32 GetControl32BitMinimum(ControlRef theControl);
PDE_EXPORT void SetControl32BitMinimum(ControlRef theControl, SInt32 newMinimum);
PDE_EXPORT SInt32 GetControl32BitMaximum(ControlRef theControl);
PDE_EXPORT void SetControl32BitMaximum(ControlRef theControl, SInt32 newMaximum);
PDE_EXPORT SInt16 GetControlValue(ControlRef theControl);
PDE_EXPORT void SetControlValue(ControlRef theControl, SInt16 newValue);

/* ---- state ------------------------------------------------------------------------------ */

/* Disabling or hiding the control that has the keyboard focus takes the focus away. */
PDE_EXPORT OSStatus EnableControl(ControlRef inControl);
PDE_EXPORT OSStatus DisableControl(ControlRef inControl);
PDE_EXPORT Boolean IsControlEnabled(ControlRef inControl);
PDE_EXPORT OSStatus ActivateControl(ControlRef inControl);
PDE_EXPORT OSStatus DeactivateControl(ControlRef inControl);
PDE_EXPORT Boolean IsControlActive(ControlRef inControl);
PDE_EXPORT void ShowControl(ControlRef inControl);
PDE_EXPORT void HideControl(ControlRef inControl);
PDE_EXPORT OSStatus SetControlVisibility(ControlRef inControl, Boolean inIsVisible, Boolean inDoDraw);
PDE_EXPORT Boolean IsControlVisible(ControlRef inControl);
/* Sends kEventControlDraw to the control and then to each visible control it holds, in view-tree
 * order, with the window's port current. Nothing happens for a control that is not visible. */
PDE_EXPORT void Draw1Control(ControlRef theControl);
PDE_EXPORT void DrawOneControl(ControlRef theControl);

/* ---- bounds ----------------------------------------------------------------------------- */

PDE_EXPORT Rect* GetControlBounds(ControlRef control, Rect* bounds);
PDE_EXPORT void SetControlBounds(ControlRef control, const Rect* bounds);
PDE_EXPORT void MoveControl(ControlRef theControl, SInt16 h, SInt16 v);
PDE_EXPORT void SizeControl(ControlRef theControl, SInt16 w, SInt16 h);
/* The rectangle that fits what the control shows, at the control's current top-left corner:
 * for texts and titles their width on one line. Controls whose size does not follow their
 * content (fields, panes, lists) report their bounds. */
PDE_EXPORT OSErr GetBestControlRect(ControlRef inControl, Rect* outRect, SInt16* outBaseLineOffset);

/* ---- embedding -------------------------------------------------------------------------- */

/* Moves the control (with what it holds) into the container, which may be in another window;
 * it keeps its window-local bounds. The control goes last in the container's list. */
PDE_EXPORT OSErr EmbedControl(ControlRef inControl, ControlRef inContainer);
PDE_EXPORT OSErr GetRootControl(WindowRef inWindow, ControlRef* outControl);
/* Every window has its root control already; this hands it out. */
PDE_EXPORT OSErr CreateRootControl(WindowRef inWindow, ControlRef* outControl);
PDE_EXPORT OSErr GetSuperControl(ControlRef inControl, ControlRef* outParent);
PDE_EXPORT OSErr CountSubControls(ControlRef inControl, UInt16* outNumChildren);
/* inIndex is 1-based. */
PDE_EXPORT OSErr GetIndexedSubControl(ControlRef inControl, UInt16 inIndex, ControlRef* outSubControl);

/* ---- titles ----------------------------------------------------------------------------- */

PDE_EXPORT OSStatus SetControlTitleWithCFString(ControlRef inControl, CFStringRef inString);
/* A new string (the caller releases it). */
PDE_EXPORT OSStatus CopyControlTitleAsCFString(ControlRef inControl, CFStringRef* outString);

/* ---- control data ----------------------------------------------------------------------- */

/* Fixed-size tags need inSize equal to the value's size (errDataSizeMismatch otherwise); a tag
 * the control's kind does not have gives errDataNotSupported. */
PDE_EXPORT OSErr SetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inSize,
                                const void* inData);
/* Text tags ('text', 'pass') copy as many bytes as fit; the other tags need a buffer of the
 * value's size. outActualSize (may be NULL) receives the value's full size. */
PDE_EXPORT OSErr GetControlData(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size inBufferSize,
                                void* inBuffer, Size* outActualSize);
PDE_EXPORT OSErr GetControlDataSize(ControlRef inControl, ControlPartCode inPart, ResType inTagName, Size* outMaxSize);
PDE_EXPORT OSErr SetControlFontStyle(ControlRef inControl, const ControlFontStyleRec* inStyle);

/* ---- properties: bytes stored on the control under a creator and tag ---------------------- */

PDE_EXPORT OSStatus SetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount propertySize,
                                       const void* propertyData);
/* Copies the value when bufferSize is at least its size (errDataSizeMismatch otherwise);
 * controlPropertyNotFoundErr when there is none. */
PDE_EXPORT OSStatus GetControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount bufferSize,
                                       ByteCount* actualSize, void* propertyBuffer);
PDE_EXPORT OSStatus GetControlPropertySize(ControlRef control, OSType propertyCreator, OSType propertyTag, ByteCount* size);
PDE_EXPORT OSStatus RemoveControlProperty(ControlRef control, OSType propertyCreator, OSType propertyTag);

/* ---- commands and reference constants ---------------------------------------------------- */

/* A control with a command sends kEventCommandProcess with it to its window after a click that
 * no handler consumed. */
PDE_EXPORT OSStatus SetControlCommandID(ControlRef inControl, UInt32 inCommandID);
PDE_EXPORT OSStatus GetControlCommandID(ControlRef inControl, UInt32* outCommandID);
PDE_EXPORT void SetControlReference(ControlRef theControl, SRefCon data);
PDE_EXPORT SRefCon GetControlReference(ControlRef theControl);

/* ---- keyboard focus: edit fields, password fields and combo boxes take it ---------------- */

/* Gives the control the focus and selects its whole text (kControlFocusNoPart takes the focus
 * away from the window). errControlDoesntSupportFocus for other kinds, errCouldntSetFocus for a
 * hidden or disabled control. */
PDE_EXPORT OSStatus SetKeyboardFocus(WindowRef inWindow, ControlRef inControl, ControlFocusPart inPart);
/* The control that has the focus, NULL when none. */
PDE_EXPORT OSStatus GetKeyboardFocus(WindowRef inWindow, ControlRef* outControl);
PDE_EXPORT OSStatus ClearKeyboardFocus(WindowRef inWindow);
/* Moves the focus to the next (previous) enabled, visible field in view-tree order, wrapping
 * round; the field's text is selected. */
PDE_EXPORT OSStatus AdvanceKeyboardFocus(WindowRef inWindow);
PDE_EXPORT OSStatus ReverseKeyboardFocus(WindowRef inWindow);

PDE_EXTERN_C_END
