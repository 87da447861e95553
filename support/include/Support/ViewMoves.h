// Moving nib views: a view's subviews into a pane, and a view by an offset.
//
// Threads: main thread only. Ownership: every argument is borrowed.
#pragma once

#include <Toolbox/Toolbox.h>

PDE_EXTERN_C_BEGIN

// Moves the view with the ID under the window's root view to the destination's origin, *ioTop
// further down, adds its height to *ioTop and moves its subviews, first to last, into the
// destination. The lookup's status when the view is missing (nothing changes), paramErr for a
// null destination, window or ioTop; otherwise the status of the last move (0 with no
// subviews), stopping at the first that fails.
PDE_EXPORT OSStatus AppendViewFromWindowAndUnpack(ControlRef destination, WindowRef window, ControlID id, float* ioTop);

// Moves the view's frame by (dx, dy); a null view or one whose frame cannot be read is left alone.
PDE_EXPORT void TranslateView(ControlRef view, float dx, float dy);

PDE_EXTERN_C_END
