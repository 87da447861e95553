/* File Manager references: FSRef and FSSpec over POSIX paths.
 *
 * A reference names an existing file or folder by its absolute path (at most kTBMaxPathLength
 * bytes of UTF-8, NUL-terminated). Both records are flat, so they can be copied with memcpy and
 * passed by value the way the platform's are. */
#pragma once

#include <CoreFoundation/CFBase.h>
#include <CoreFoundation/CFURL.h>

PDE_EXTERN_C_BEGIN

enum { kTBMaxPathLength = 1024 };

typedef unsigned char Str63[64];
typedef Str63 StrFileName;

typedef struct FSRef {
  UInt8 hidden[kTBMaxPathLength]; /* the absolute path, NUL-terminated */
} FSRef;
typedef FSRef* FSRefPtr;

typedef struct FSSpec {
  SInt16 vRefNum;                 /* always 0: one volume */
  SInt32 parID;                   /* always 0: folders are known by path */
  StrFileName name;               /* the leaf name as a Pascal string, cut at 63 bytes */
  UInt8 path[kTBMaxPathLength];   /* the absolute path, NUL-terminated */
} FSSpec;
typedef FSSpec* FSSpecPtr;

typedef struct HFSUniStr255 {
  UInt16 length;        /* UTF-16 units in unicode */
  UniChar unicode[255];
} HFSUniStr255;

typedef UInt32 FSCatalogInfoBitmap;
enum {
  kFSCatInfoNone = 0x00000000,
  kFSCatInfoNodeFlags = 0x00000002,
  kFSCatInfoDataSizes = 0x00004000,
  /* This layer's own: nodeFlags with the directory flag alone (the locked flag stays clear).
   * A listing knows an item's kind from the folder entry itself, so asking for the kind alone
   * costs no look-up of the item's permissions, and for most items none of the item at all. */
  kTBCatInfoNodeKind = 0x80000000
};

enum {
  kFSNodeLockedMask = 0x0001,
  kFSNodeIsDirectoryMask = 0x0010
};

typedef struct FSCatalogInfo {
  UInt16 nodeFlags;          /* kFSNodeIsDirectoryMask for folders; kFSNodeLockedMask for items
                                this process may not write (kFSCatInfoNodeFlags only) */
  UInt64 dataLogicalSize;    /* bytes in the file; 0 for folders */
} FSCatalogInfo;

enum {
  errFSNoMoreItems = -1417,   /* an iterator has reported every item */
  errFSBadBuffer = -1437,     /* a path does not fit the caller's buffer */
  bdNamErr = -37              /* a path or name too long for a reference */
};

/* A reference to the existing file or folder at path (UTF-8; relative paths are taken from the
 * current folder). fnfErr when nothing is there, bdNamErr when the path is too long. */
PDE_EXPORT OSStatus FSPathMakeRef(const UInt8* path, FSRef* ref, Boolean* isDirectory);
/* Writes the reference's absolute path into path (maxPathSize bytes with the NUL);
 * errFSBadBuffer when it does not fit. */
PDE_EXPORT OSStatus FSRefMakePath(const FSRef* ref, UInt8* path, UInt32 maxPathSize);
/* The reference of the item that fileSpec names; fnfErr when it no longer exists. */
PDE_EXPORT OSErr FSpMakeFSRef(const FSSpec* source, FSRef* newRef);
/* Facts about the item: catalog information (the fields whichInfo asks for), its name in UTF-16,
 * an FSSpec for it and its parent folder's reference. Each output may be NULL. */
PDE_EXPORT OSErr FSGetCatalogInfo(const FSRef* ref, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfo,
                                  HFSUniStr255* outName, FSSpec* fsSpec, FSRef* parentRef);
/* The reference of the child named name (UTF-16) inside the folder parentRef; fnfErr when the
 * child does not exist (newRef then still names the path, so it can be created). */
PDE_EXPORT OSErr FSMakeFSRefUnicode(const FSRef* parentRef, UInt32 nameLength, const UniChar* name,
                                    UInt32 textEncodingHint, FSRef* newRef);

/* Makes the folder named name (UTF-16) inside parentRef. whichInfo and catalogInfo are accepted
 * and ignored (the folder gets the process's default permissions). newRef (may be NULL)
 * receives the new folder's reference; newSpec and newDirID (may be NULL) are cleared: folders
 * have no numbers here. dupFNErr when something of that name exists, fnfErr when parentRef no
 * longer exists, permErr when the parent may not be written, ioErr for other failures
 * (a full disk, a read-only file system). */
PDE_EXPORT OSErr FSCreateDirectoryUnicode(const FSRef* parentRef, UInt32 nameLength, const UniChar* name,
                                          FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef,
                                          FSSpec* newSpec, UInt32* newDirID);

/* ---- Folder Manager ----------------------------------------------------------------------
 *
 * The well-known folders of a domain, mapped onto Linux places:
 *
 *   kUserDomain  kPreferencesFolderType         $XDG_CONFIG_HOME, else $HOME/.config
 *   kUserDomain  kApplicationSupportFolderType  $XDG_DATA_HOME, else $HOME/.local/share
 *   kLocalDomain kApplicationSupportFolderType  $PDE_LOCAL_SUPPORT_DIR, else /var/lib
 *
 * A variable that is unset, empty or not an absolute path counts as unset (as XDG has it), so
 * tests and packagers move every folder with the environment and a test never touches a real
 * home or system folder. Any other domain or folder type gives fnfErr. */
typedef SInt16 FSVolumeRefNum;
enum {
  kLocalDomain = -32765, /* machine-wide */
  kUserDomain = -32763   /* the current user's */
};
enum {
  kPreferencesFolderType = PDE_FOUR_CHAR('p', 'r', 'e', 'f'),
  kApplicationSupportFolderType = PDE_FOUR_CHAR('a', 's', 'u', 'p')
};
enum {
  kCreateFolder = true,
  kDontCreateFolder = false
};
enum {
  dirNFErr = -120 /* the folder's path names something that is not a folder */
};

/* The reference of the folder of type folderType in the domain vRefNum. Without createFolder a
 * missing folder gives fnfErr; with it the folder and its missing parents are made (permErr or
 * ioErr when that fails): owner-only (0700) in the user domain, by the umask in the local one. dirNFErr when the place holds something that is not a folder;
 * bdNamErr when its path does not fit a reference. */
PDE_EXPORT OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);

/* Folder listing, one level at a time, in the file system's own order. */
typedef struct OpaqueFSIterator* FSIterator;
typedef UInt32 FSIteratorFlags;
enum { kFSIterateFlat = 0 };

/* Opens an iterator over the items directly inside container (only kFSIterateFlat). */
PDE_EXPORT OSErr FSOpenIterator(const FSRef* container, FSIteratorFlags iteratorFlags, FSIterator* iterator);
PDE_EXPORT OSErr FSCloseIterator(FSIterator iterator);
/* Reports up to maximumObjects further items into the arrays that are not NULL; errFSNoMoreItems
 * (with *actualObjects possibly above 0) once the listing is exhausted. "." and ".." are skipped.
 * A symbolic link is described by what it leads to; one that leads nowhere is skipped. */
PDE_EXPORT OSErr FSGetCatalogInfoBulk(FSIterator iterator, ItemCount maximumObjects, ItemCount* actualObjects,
                                      Boolean* containerChanged, FSCatalogInfoBitmap whichInfo, FSCatalogInfo* catalogInfos,
                                      FSRef* refs, FSSpec* fileSpecs, HFSUniStr255* names);

/* Conversions between file URLs and references. CFURLGetFSRef fails (false) when the item does
 * not exist. CFURLCreateFromFSRef returns a new URL (the caller releases it) or NULL. */
PDE_EXPORT Boolean CFURLGetFSRef(CFURLRef url, FSRef* fsRef);
PDE_EXPORT CFURLRef CFURLCreateFromFSRef(CFAllocatorRef allocator, const FSRef* fsRef);

PDE_EXTERN_C_END
