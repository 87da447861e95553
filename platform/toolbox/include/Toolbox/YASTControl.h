/* The scrolling Unicode text view of the YASTControl kit, attached to a control laid out in a
 * nib. Once attached, the control shows the text set through 'cfst' (a string reference, part 0)
 * on several lines, and keeps its other settings (focus ring, font size, attributes, redraw
 * switch: any other four-character tag) as the bytes given, readable again by the same tag. */
#pragma once

#include <Toolbox/Controls.h>

PDE_EXTERN_C_BEGIN

/* The kit's control data tags, all of part 0. */
enum {
  kYASTControlFocusRingTag = PDE_FOUR_CHAR('f', 'd', 'r', 'w'),  /* Boolean: draw a focus ring */
  kYASTControlFontSizeTag = PDE_FOUR_CHAR('f', 's', 'i', 'z'),   /* SInt32, 16.16 fixed point */
  kYASTControlAttributeTag = PDE_FOUR_CHAR('d', 'r', 'c', 'a'),  /* Boolean text attribute of all text */
  kYASTControlRedrawTag = PDE_FOUR_CHAR('r', 'd', 'p', 'm'),     /* Boolean: redraw on changes */
  kYASTControlTextTag = PDE_FOUR_CHAR('c', 'f', 's', 't')        /* CFStringRef: the whole text */
};

/* Turns a user pane (or a scrolling text control, unchanged) into the text view.
 * errDataNotSupported for controls of other kinds. */
PDE_EXPORT OSStatus YASTControlAttachToExistingControl(ControlRef theControl);

PDE_EXTERN_C_END
