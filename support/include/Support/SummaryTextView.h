// The summary text view (a scrolling text view of the YASTControl kit set up on a control from a
// nib) and the helpers that switch the panes of a tab control.
//
// Threads: main thread only. Ownership: everything is borrowed; the text view keeps its own
// reference to the text it shows.
#pragma once

#include <Toolbox/Toolbox.h>

PDE_EXTERN_C_BEGIN

// Attaches the text view to the control, turns its focus ring and text attribute off, sets the
// font size (points; passed as 16.16 fixed point) and empties it. The attachment's status when
// it fails, else the status of setting the text attribute.
PDE_EXPORT OSStatus SetupTextViewControl(ControlRef control, SInt16 fontSize);

// Replaces the view's whole text with redrawing held off meanwhile, and switched on again
// afterwards whatever the replacement gave. paramErr for a NULL text (nothing changes); the
// status of switching redraw off when that fails; else the status of the replacement.
PDE_EXPORT OSStatus UpdateSummaryTextView(ControlRef control, CFStringRef text);

// Shows the pane of the selected tab (the tab control's value, 1-based) activated and enabled,
// and hides (without drawing), disables and deactivates the others; then redraws the tab
// control. paneCount is a long of the platform (32-bit here); panes lists the pane controls in
// tab order. Does nothing for a NULL tab control; panes may be NULL only with no panes.
PDE_EXPORT void UpdateTabControl(ControlRef tabControl, SInt32 paneCount, ControlRef* panes);

// Shows the pane of tab `item` (1-based) and hides the others. paneIDs[0] is the number of panes
// n, paneIDs[1..n] their control ID numbers; each pane's signature is the tab control's own.
// Panes not found in the tab control's window are skipped. The others are hidden without
// drawing and disabled; the chosen one, if any (item within 1..n), is enabled and shown drawn.
PDE_EXPORT void selectItemOfTabControl(ControlRef tabControl, int item, const UInt16* paneIDs);

PDE_EXTERN_C_END
