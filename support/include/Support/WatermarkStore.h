// The watermark and font store: named watermarks and opaque font blobs in one shared store file
// of the machine-wide "Sarvi" folder (see Support/Preferences.h), which every user and process
// of the machine shares.
//
// The store file is a property list whose root dictionary holds "WatermarkListEntries" (an array
// of names, in list order), one dictionary per watermark under its name, and font blobs (data)
// under their keys; watermarks and fonts share the root's key space. A watermark's name is its
// text for a text watermark, else its file name.
//
// Every change is one read-modify-write of the whole file, done while holding an exclusive
// advisory lock on a lock file beside the store ("<file>.lock"), so two processes never lose
// each other's change; the file is replaced atomically, so a failure or a kill leaves the old
// store whole. Every value read from a store is checked for its type: a value of another type
// reads as absent. The name "WatermarkListEntries" names no watermark and no font: operations
// on it are refused.
//
// Threads: main thread only. Ownership: arguments are borrowed; loadWatermarkList hands out a
// retained array; a record's glyph array is the record's (malloc'd, freed by the loader when it
// replaces or clears it).
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Toolbox.h>

PDE_EXTERN_C_BEGIN

// One watermark as the watermark pane holds it. Strings are UTF-8, NUL-terminated within their
// buffers. The store reads and writes every field but isText, which picks the name.
typedef struct WatermarkRecord {
  char textString[512];
  char filename[512];
  char filePath[8192];
  char fontName[512];
  float xOffset;
  float yOffset;
  float fontColorRed;
  float fontColorGreen;
  float fontColorBlue;
  float fontColorAlpha;
  float wellColorRed;
  float wellColorGreen;
  float wellColorBlue;
  float wellColorAlpha;
  SInt32 angle;
  SInt32 density;
  SInt32 scale;
  SInt32 units;
  SInt32 fontSize;
  SInt32 isText;   // nonzero: a text watermark, named by textString; zero: named by filename
  double xPos;
  double yPos;
  UInt16* glyphs;  // glyphCount 16-bit codes, malloc'd, owned by the record; may be NULL
  SInt32 glyphCount;
} WatermarkRecord;

// Sets *list to the store's list of names (retained for the caller; NULL when there is none)
// and, with a browser (a data browser, may be NULL), adds each name as a top-level item whose
// identifier is the name string itself and updates those items. True when a list was found: an
// array of strings only. False, and nothing added, without a file name or list.
PDE_EXPORT Boolean loadWatermarkList(CFStringRef file, ControlRef browser, CFArrayRef* list);

// Stores list (an array of strings) as the list of names, in a new store when the file cannot be
// read. (No result there; ours is true when the store was written.)
PDE_EXPORT Boolean saveWatermarkList(CFStringRef file, CFArrayRef list);

// Fills record from the entry name: every stored field present with its type; absent fields stay
// as they were. Stored glyphs replace the record's array (the old one is freed), with glyphCount
// never more than the stored codes. When there is no store, no such entry, or the name is refused,
// the glyph array is freed, the whole record is cleared to zeros and the result is false.
PDE_EXPORT Boolean loadWatermarkData(CFStringRef file, CFStringRef name, WatermarkRecord* record);

// Stores record under its name, replacing an entry of that name, in a new store when the file
// cannot be read; the list of names is not changed. A failed write prints "saveWatermarkData:
// Error %ld writing data to file" (the write's error code) to standard error. A record whose
// strings are not UTF-8, or whose name is refused, is not stored. (No result there; ours is true
// when the store was written.)
PDE_EXPORT Boolean saveWatermarkData(CFStringRef file, const WatermarkRecord* record);

// Removes the entry name and the first occurrence of name in the list (exact comparison), when
// the store exists. (No result there; ours is true when the store was written.)
PDE_EXPORT Boolean removeWatermarkData(CFStringRef file, CFStringRef name);

// Appends the font blob stored under key to data, when the store holds data there.
PDE_EXPORT void loadFontData(CFStringRef file, CFStringRef key, CFMutableDataRef data);

// Stores data under key, only when the store exists already: this never creates a store. (No
// result there; ours is true when the store was written.)
PDE_EXPORT Boolean storeFontData(CFStringRef file, CFStringRef key, CFDataRef data);

PDE_EXTERN_C_END
