/* The scrolling Unicode text view of the YASTControl kit, attached to a control laid out in a
 * nib. Once attached, the control shows the text set through 'cfst' (a string reference, part 0)
 * on several lines, and keeps its other settings (focus ring, font size, attributes, redraw
 * switch: any other four-character tag) as the bytes given, readable again by the same tag. */
#pragma once

#include <Toolbox/Controls.h>

PDE_EXTERN_C_BEGIN

/* Turns a user pane (or a scrolling text control, unchanged) into the text view.
 * errDataNotSupported for controls of other kinds. */
PDE_EXPORT OSStatus YASTControlAttachToExistingControl(ControlRef theControl);

PDE_EXTERN_C_END
