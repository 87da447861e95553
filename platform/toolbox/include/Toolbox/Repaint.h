/* Damage and partial repaint for a live window front end.
 *
 * Every change the toolbox makes to what a control shows (a value, text typed or set, the
 * selection, the focus, enabling, activation, showing and hiding, a title, a frame) and every
 * HIViewSetNeedsDisplay records the control's window-local bounds, grown by the width of the
 * focus ring, in its window's damaged rectangle (the union of what changed); so does a change
 * of the items a popup, tab or list shows. Pixels drawn into the window's port by anything but
 * the repaint below (Draw1Control, a draw handler painting at once, EraseRect, a picture drawn
 * into the port) join the damage too, so a front end that repaints and uploads only that
 * rectangle shows everything the window's pixels hold. TBWriteWindowPNG paints the whole
 * window, which then counts as damaged.
 *
 * Rectangles here are in the window's surface coordinates (the title bar, when painted, is at
 * the top and the content area starts at its height), in points: at a raster scale of 1 the
 * same pixels TBGetWindowPixels hands out, at scale S each point is S by S of those pixels. */
#pragma once

#include <Toolbox/Controls.h>

PDE_EXTERN_C_BEGIN

/* The window's pixels: premultiplied ARGB32 in native byte order, rows stride bytes apart, in
 * device pixels (points times scale). Valid until the window is disposed of, painted again or
 * given another raster style. */
typedef struct TBWindowPixels {
  const void* data;
  SInt32 width;
  SInt32 height;
  SInt32 stride;
  SInt32 contentTop; /* the painted title bar's height in device pixels (0 without one) */
  SInt32 scale;      /* device pixels per point */
} TBWindowPixels;

PDE_EXPORT OSStatus TBGetWindowPixels(WindowRef window, TBWindowPixels* outPixels);

/* How windows' pixels are laid out. The default, a painted title bar (on the window classes that
 * have one) at a scale of 1, is what scripted runs and TBWriteWindowPNG show. A desktop front
 * end whose window manager draws the title bars asks for the content only, and on a
 * high-density screen for a device scale: everything is then painted through cairo at that
 * many device pixels per point (text and vector shapes sharp at the finer grid), while every
 * coordinate the toolbox takes and gives (bounds, damage, hit points) stays in points. */
typedef struct TBRasterStyle {
  Boolean paintsTitleBar;
  SInt32 scale; /* 1 to kTBMaxRasterScale */
} TBRasterStyle;

enum { kTBMaxRasterScale = 4 };

/* Sets the style for every window: live windows get fresh pixels of the style (damaged whole,
 * to be repainted), windows made later are made with it. paramErr for a missing style or a
 * scale outside 1..kTBMaxRasterScale (nothing changes); memFullErr when a window's pixels
 * cannot be made (that window keeps its old ones, the style stays set). */
PDE_EXPORT OSStatus TBSetRasterStyle(const TBRasterStyle* style);
/* The style in force. */
PDE_EXPORT void TBGetRasterStyle(TBRasterStyle* outStyle);

/* The damaged rectangle (surface coordinates); false and an empty rectangle when nothing is
 * damaged (or the window is not live). */
PDE_EXPORT Boolean TBGetWindowDamage(WindowRef window, Rect* outDamage);
/* Marks the whole window damaged (a front end that shows a window for the first time). */
PDE_EXPORT OSStatus TBDamageWholeWindow(WindowRef window);

/* Repaints the damaged rectangle only (the frame and the visible controls that meet it, drawn
 * through their draw events with every drawing clipped to it), then clears the damage.
 * outRepainted (may be NULL) receives the rectangle repainted, empty when nothing was damaged.
 * The pixels in it are the same as a whole repaint would make. */
PDE_EXPORT OSStatus TBRepaintWindowDamage(WindowRef window, Rect* outRepainted);
/* Repaints the whole window and clears the damage. */
PDE_EXPORT OSStatus TBRepaintWholeWindow(WindowRef window);

/* Writes the window's pixels as they are, without painting, as a PNG file (ioErr when it
 * cannot be written). */
PDE_EXPORT OSStatus TBWriteWindowPixelsPNG(WindowRef window, const char* path);

/* The frontmost visible, enabled-or-not control under the point (content-area coordinates), the
 * deepest one in the view tree; NULL when only the window's background is there. */
PDE_EXPORT ControlRef TBFindControlAt(WindowRef window, Point contentPoint);

PDE_EXTERN_C_END
