/* Pictures from files: QuickTime graphics importers, Icon Services and ImageIO.
 *
 * GIF and PNG files decode through giflib and libpng. A GIF shows its first frame, with the
 * transparent colour of its graphics control block. Corrupt, truncated or oversized files give a
 * nonzero status or NULL; nothing is drawn from them. */
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFURL.h>
#include <Toolbox/Drawing.h>
#include <Toolbox/Files.h>

PDE_EXTERN_C_BEGIN

/* Statuses of the image services. */
enum {
  cantFindHandler = -2003,         /* the file is of no picture type that an importer reads */
  codecBadDataErr = -8969,         /* the picture's data is corrupt or truncated */
  codecSizeErr = -8963,            /* the picture is larger than the importers accept */
  noIconDataAvailableErr = -2582,  /* the file or data holds no icon family */
  invalidIconRefErr = -2580
};

/* ---- QuickTime graphics importers ---------------------------------------------------------- */

typedef struct ComponentInstanceRecord* ComponentInstance;
typedef ComponentInstance GraphicsImportComponent;
typedef SInt32 ComponentResult;

enum {
  /* The importer is chosen from the file's contents alone, without a validation pass. Accepted
   * and implied: each importer here checks its signature while it decodes. */
  kDontUseValidateToFindGraphicsImporter = 1
};

/* Opens an importer for the picture file. On success *gi is a new importer that the caller
 * closes with CloseComponent; on failure *gi is NULL and the status says why: fnfErr (no such
 * file), cantFindHandler (not a GIF or PNG), codecBadDataErr (corrupt), codecSizeErr,
 * memFullErr, paramErr (NULL argument). The picture is decoded once, here. */
PDE_EXPORT OSErr GetGraphicsImporterForFile(const FSSpec* theFile, ComponentInstance* gi);
PDE_EXPORT OSErr GetGraphicsImporterForFileWithFlags(const FSSpec* theFile, ComponentInstance* gi, SInt32 flags);
/* The picture's size as a rectangle at 0,0: right is the width, bottom the height. */
PDE_EXPORT ComponentResult GraphicsImportGetNaturalBounds(GraphicsImportComponent ci, Rect* naturalBounds);
/* Where GraphicsImportDraw puts the picture, in the port's window-local coordinates; the picture
 * is scaled to fill it. Until it is set, the natural bounds. */
PDE_EXPORT ComponentResult GraphicsImportSetDestRect(GraphicsImportComponent ci, const Rect* destRect);
PDE_EXPORT ComponentResult GraphicsImportGetDestRect(GraphicsImportComponent ci, Rect* destRect);
/* The port that GraphicsImportDraw draws into (NULL: the current port at draw time). The device
 * is ignored. The importer does not own the port; set it again after the port's window goes. */
PDE_EXPORT ComponentResult GraphicsImportSetGWorld(GraphicsImportComponent ci, CGrafPtr port, GDHandle gd);
PDE_EXPORT ComponentResult GraphicsImportGetGWorld(GraphicsImportComponent ci, CGrafPtr* port, GDHandle* gd);
/* Draws the picture scaled into the destination rectangle over what the port shows (its
 * transparent pixels let the background through). paramErr when there is no live port. */
PDE_EXPORT ComponentResult GraphicsImportDraw(GraphicsImportComponent ci);
/* Closes an importer; NULL gives paramErr. */
PDE_EXPORT OSErr CloseComponent(ComponentInstance aComponentInstance);

/* ---- Icon Services --------------------------------------------------------------------------- */

typedef struct OpaqueIconRef* IconRef;

/* An icon family ('icns') as it lies in a file: big-endian type and size, then the elements. */
typedef struct IconFamilyElement {
  OSType elementType;
  SInt32 elementSize; /* bytes, this header included */
  unsigned char elementData[1];
} IconFamilyElement;
typedef struct IconFamilyResource {
  OSType resourceType; /* 'icns' */
  SInt32 resourceSize; /* bytes, this header included */
  IconFamilyElement elements[1];
} IconFamilyResource;
typedef IconFamilyResource* IconFamilyPtr;
typedef IconFamilyPtr* IconFamilyHandle;

typedef SInt16 IconAlignmentType;
typedef UInt16 IconTransformType;
typedef UInt32 IconServicesUsageFlags;
enum { kAlignNone = 0x00, kAlignAbsoluteCenter = 0x05 };
enum { kTransformNone = 0x00, kTransformDisabled = 0x01 };
enum { kIconServicesNormalUsageFlag = 0x00 };

/* Reads an icon family file into *iconFamily: the handle that *iconFamily holds is resized and
 * filled, or a new handle is made when it is NULL (the caller disposes of it either way). A file
 * that is not an icon family gives noIconDataAvailableErr and leaves the handle as it was. */
PDE_EXPORT OSErr ReadIconFile(const FSSpec* iconFile, IconFamilyHandle* iconFamily);
/* A new icon reference (the caller releases it) from an icon family in memory. Elements holding
 * PNG data (the 'ic07'...'ic14' kinds, whatever their type) are read, the largest kept; a family
 * with only the old bitmap kinds gives unimpErr. *outIconRef is NULL on failure. */
PDE_EXPORT OSStatus GetIconRefFromIconFamilyPtr(const IconFamilyResource* inIconFamilyPtr, Size inSize, IconRef* outIconRef);
PDE_EXPORT OSErr AcquireIconRef(IconRef theIconRef);
/* Gives up one reference; the icon goes with the last. NULL gives paramErr. */
PDE_EXPORT OSErr ReleaseIconRef(IconRef theIconRef);
/* Draws the icon into the current port, scaled to fit theRect and centred, dimmed when
 * transform is kTransformDisabled. */
PDE_EXPORT OSErr PlotIconRef(const Rect* theRect, IconAlignmentType align, IconTransformType transform,
                             IconServicesUsageFlags theIconServicesUsageFlags, IconRef theIconRef);

/* ---- ImageIO ------------------------------------------------------------------------------- */

/* Both are Core Foundation objects: CFRetain, CFRelease and CFGetTypeID work on them. */
typedef struct CGImage* CGImageRef;
typedef struct CGImageSource* CGImageSourceRef;

typedef SInt32 CGImageSourceStatus;
enum {
  kCGImageStatusUnexpectedEOF = -5,
  kCGImageStatusInvalidData = -4,
  kCGImageStatusUnknownType = -3,
  kCGImageStatusReadingHeader = -2,
  kCGImageStatusIncomplete = -1,
  kCGImageStatusComplete = 0
};

PDE_EXPORT CFTypeID CGImageGetTypeID(void);
PDE_EXPORT CFTypeID CGImageSourceGetTypeID(void);
/* A new image source over the file the URL names (the caller releases it); NULL when the file
 * cannot be read. The whole file is read and decoded here; the status tells how that went.
 * Declared weak, as ImageIO is linked weakly on the platform: callers may test its address
 * (CGImageSourceCreateWithURL != NULL) before they use the service. */
PDE_EXPORT __attribute__((weak)) CGImageSourceRef CGImageSourceCreateWithURL(CFURLRef url, CFDictionaryRef options);
/* As above over bytes in memory. */
PDE_EXPORT CGImageSourceRef CGImageSourceCreateWithData(CFDataRef data, CFDictionaryRef options);
/* kCGImageStatusComplete for a decoded picture, otherwise why not; InvalidData for NULL. */
PDE_EXPORT CGImageSourceStatus CGImageSourceGetStatus(CGImageSourceRef isrc);
/* Images the source can make: 1 for a decoded picture, else 0. */
PDE_EXPORT size_t CGImageSourceGetCount(CGImageSourceRef isrc);
/* A new image (the caller releases it) for index 0 of a complete source; NULL otherwise. */
PDE_EXPORT CGImageRef CGImageSourceCreateImageAtIndex(CGImageSourceRef isrc, size_t index, CFDictionaryRef options);
PDE_EXPORT size_t CGImageGetWidth(CGImageRef image);
PDE_EXPORT size_t CGImageGetHeight(CGImageRef image);
/* Retain and release that accept NULL. */
PDE_EXPORT CGImageRef CGImageRetain(CGImageRef image);
PDE_EXPORT void CGImageRelease(CGImageRef image);
/* Draws the image scaled into dest (window-local coordinates) on the port (NULL: the current
 * port). paramErr for a NULL image or rectangle or no live port. */
PDE_EXPORT OSStatus TBDrawCGImage(CGrafPtr port, const Rect* dest, CGImageRef image);

PDE_EXTERN_C_END
