/* The view calls over the same control tree: frames relative to the superview, subview lists,
 * visibility and lookup by ID. A view is a control (HIViewRef = ControlRef). */
#pragma once

#include <Toolbox/Controls.h>

PDE_EXTERN_C_BEGIN

typedef ControlID HIViewID;
typedef CGRect HIRect;
typedef CGPoint HIPoint;
typedef CGSize HISize;

/* The frame in the superview's coordinates (the root view's frame is the content area). */
PDE_EXPORT OSStatus HIViewGetFrame(HIViewRef inView, HIRect* outRect);
/* Sets the frame; the coordinates are kept as 16-bit integers (rounded). */
PDE_EXPORT OSStatus HIViewSetFrame(HIViewRef inView, const HIRect* inRect);
/* The view's own bounds: origin 0,0 and the frame's size. */
PDE_EXPORT OSStatus HIViewGetBounds(HIViewRef inView, HIRect* outRect);
PDE_EXPORT OSStatus HIViewMoveBy(HIViewRef inView, CGFloat inDX, CGFloat inDY);
PDE_EXPORT OSStatus HIViewPlaceInSuperviewAt(HIViewRef inView, CGFloat inX, CGFloat inY);

/* Makes inNewChild the last subview of inParent, keeping its frame relative to its (new)
 * superview; the child may come from another window. */
PDE_EXPORT OSStatus HIViewAddSubview(HIViewRef inParent, HIViewRef inNewChild);
/* A view cannot stand outside a window here: removing it from its superview disposes of it. */
PDE_EXPORT OSStatus HIViewRemoveFromSuperview(HIViewRef inView);
PDE_EXPORT HIViewRef HIViewGetSuperview(HIViewRef inView);
PDE_EXPORT HIViewRef HIViewGetFirstSubview(HIViewRef inView);
PDE_EXPORT HIViewRef HIViewGetLastSubview(HIViewRef inView);
PDE_EXPORT HIViewRef HIViewGetNextView(HIViewRef inView);
PDE_EXPORT HIViewRef HIViewGetPreviousView(HIViewRef inView);
/* The window's root view (its root control). */
PDE_EXPORT HIViewRef HIViewGetRoot(WindowRef inWindow);

PDE_EXPORT OSStatus HIViewSetVisible(HIViewRef inView, Boolean inVisible);
/* Visible itself and in all its superviews. */
PDE_EXPORT Boolean HIViewIsVisible(HIViewRef inView);
/* The view's own visibility flag. */
PDE_EXPORT Boolean HIViewIsLatentlyVisible(HIViewRef inView);
/* Marks the view for redrawing: its area joins its window's damage (Toolbox/Repaint.h); the
 * root view damages the whole window. PNG renders paint the whole window afresh anyway. */
PDE_EXPORT OSStatus HIViewSetNeedsDisplay(HIViewRef inView, Boolean inNeedsDisplay);

/* The first view with the ID in inStartView's tree (inStartView included); errUnknownControl
 * and NULL when none. */
PDE_EXPORT OSStatus HIViewFindByID(HIViewRef inStartView, HIViewID inID, HIViewRef* outControl);

PDE_EXTERN_C_END
