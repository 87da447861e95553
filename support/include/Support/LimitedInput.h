// Limited text input: an edit field (or an editable combo box) whose typed text may not make it
// longer than a maximum nor bring characters outside an allowed set, and which announces after
// every accepted keystroke whether its text is empty, too short or long enough.
//
// The limits live on the control as properties of the creator 'SPDE' (kSarviPDEPropertyCreator),
// four bytes each:
//   'Slen'  maximum length in UTF-16 units (SInt32, at least 1); absent: no maximum
//   'Smln'  minimum length in UTF-16 units (SInt32, at least 1); absent: a minimum of 1
//   'Schr'  the allowed characters, a CFCharacterSetRef holding one retained reference (the
//           property is pointer-sized here); absent: every character
// One process-wide handler routine, made when the library is loaded, enforces them.
//
// Input-status events: class 'SPDE', the field as the direct parameter ('----', typeControlRef),
// sent to the field's own event target, so they go up the containment chain to whoever listens:
//   'ICno'  the text is empty after a keystroke
//   'ICfw'  the text is not empty but shorter than the minimum
//   'ICso'  the text is at least the minimum long, or an item of a combo box's list was chosen
//
// Text that reaches the field other than as typed text (pasted, set by code) is not limited and
// sends no event. Threads: main thread only.
#pragma once

#include <Support/ImageImportManager.h>
#include <Toolbox/Toolbox.h>

enum : OSType {
  kLimitInputMaximumLengthTag = PDE_FOUR_CHAR('S', 'l', 'e', 'n'),
  kLimitInputMinimumLengthTag = PDE_FOUR_CHAR('S', 'm', 'l', 'n'),
  kLimitInputCharactersTag = PDE_FOUR_CHAR('S', 'c', 'h', 'r'),
  kEventClassInputStatus = PDE_FOUR_CHAR('S', 'P', 'D', 'E'),
  kEventInputStatusEmpty = PDE_FOUR_CHAR('I', 'C', 'n', 'o'),
  kEventInputStatusTooShort = PDE_FOUR_CHAR('I', 'C', 'f', 'w'),
  kEventInputStatusSufficient = PDE_FOUR_CHAR('I', 'C', 's', 'o')
};

PDE_EXTERN_C_BEGIN

// Limits the field. maximumLength and minimumLength of 1 or more are stored, anything less
// removes the stored limit; a non-null allowedCharacters is retained and stored (the set stored
// before is released), null releases and removes a stored set. Then LimitInputEventHandler is
// installed on the field once more, for typed text ('text', 2), the control's disposal
// ('cntl', 1001) and a combo box's chosen list item ('hicb', 1): a field limited twice runs
// both installations on each keystroke and sends two status events. A null field does nothing.
// minimumLength and maximumLength are longs of the platform (32-bit here).
PDE_EXPORT void LimitInputLengthAndCharacters(ControlRef field, SInt32 minimumLength, SInt32 maximumLength,
                                              CFCharacterSetRef allowedCharacters);

// The limited field's handler; userData is the field. For typed text: 0 after a refused
// keystroke (with a beep of 10), else the status of the rest of the chain, which inserted the
// text, followed by the status event. A keystroke of one editing key (Backspace, forward Delete,
// an arrow, Home, End, Page Up or Down, Tab, Escape, and Return or Enter in a field of one line)
// is never refused; all other text counts towards the maximum and must lie in the allowed set,
// control and format characters (a right-to-left override, a zero-width space) included. For the disposal: the stored set is released, and for a
// chosen list item 'ICso' is sent; both, like every other event, give eventNotHandledErr.
PDE_EXPORT OSStatus LimitInputEventHandler(EventHandlerCallRef call, EventRef event, void* userData);

PDE_EXTERN_C_END
