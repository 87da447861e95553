/* QuickDraw-style drawing ports.
 *
 * Every window owns one raster port; the toolbox makes the window's port current while a control
 * draws, so a draw handler can erase and paint into it. Coordinates are window-local: (0,0) is the
 * top left of the window's content area. */
#pragma once

#include <CoreFoundation/MacTypes.h>

PDE_EXTERN_C_BEGIN

struct OpaqueGrafPtr;
typedef struct OpaqueGrafPtr* GrafPtr;
typedef struct OpaqueGrafPtr* CGrafPtr;
typedef CGrafPtr GWorldPtr;

/* Graphics devices are accepted for signature fidelity; there is one screen and no device list. */
typedef struct OpaqueGDevice* GDPtr;
typedef GDPtr* GDHandle;

/* Makes port the current port (NULL clears it). A port that is not live is refused and leaves the
 * current port as it was. */
PDE_EXPORT void SetPort(GrafPtr port);
/* Stores the current port (NULL when there is none) in *port. */
PDE_EXPORT void GetPort(GrafPtr* port);
/* Makes inNewPort current and stores the previous one in *outOldPort (may be NULL). Returns true
 * when the current port changed. */
PDE_EXPORT Boolean QDSwapPort(CGrafPtr inNewPort, CGrafPtr* outOldPort);
/* True while port is a live port (not yet destroyed with its window). */
PDE_EXPORT Boolean IsValidPort(CGrafPtr port);
/* The port's content area in window-local coordinates: 0, 0, height, width. Returns rect;
 * an empty rectangle for a port that is not live. */
PDE_EXPORT Rect* GetPortBounds(CGrafPtr port, Rect* rect);

/* Offscreen ports ("graphics worlds"): raster ports that belong to no window. */
typedef struct OpaqueCTable* CTabPtr;
typedef CTabPtr* CTabHandle;
typedef UInt32 GWorldFlags;
typedef OSErr QDErr;

/* A new offscreen port of the rectangle's size, filled with the window background; its local
 * coordinates start at 0,0 whatever the rectangle's origin. pixelDepth must be 0 or 32; the
 * colour table, device and flags are ignored. paramErr for a bad size or depth, memFullErr. */
PDE_EXPORT QDErr NewGWorld(GWorldPtr* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, CTabHandle cTable,
                           GDHandle aGDevice, GWorldFlags flags);
/* Frees an offscreen port made by NewGWorld; it stops being the current port. */
PDE_EXPORT void DisposeGWorld(GWorldPtr offscreenGWorld);

/* Fills the rectangle with the window background in the current port. Does nothing without a
 * current port or for an empty rectangle. */
PDE_EXPORT void EraseRect(const Rect* r);

PDE_EXTERN_C_END
