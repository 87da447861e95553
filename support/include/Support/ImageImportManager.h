// The support library's image manager: the pictures and icons of a bundle's Resources folder,
// found by bare file name, and the drawing of one centred in a control.
//
// ImageImportManager indexes a folder tree once and hands out, made on first request and cached
// per name, a graphics importer, an icon reference or an image for a file. The tree is walked
// at the first lookup after the manager is made (of any name, by any manager), so the index
// holds the files as they are then, and a manager whose pictures are never asked for walks
// nothing. The caches are class-wide: every live manager shares them. The first manager's
// folder fills them, a later one adds the files of its own folder whose names are not indexed
// yet, and the last one to go tears them down; deleting one manager while another lives takes
// nothing away (its folder is walked at the next lookup if it was not yet).
//
// A name is the file's leaf name alone (case-sensitive); all files of the tree share one name
// space. Each folder is read in sorted order and, of two files of one name, the one met last
// wins (a German.lproj copy over an English.lproj one). Linked folders are not followed.
//
// Everything here runs on the main thread; the caches have no lock.
#pragma once

#include <Toolbox/Toolbox.h>

// The control property that names the picture a control draws through DrawIconEventHandler:
// the file name as UTF-16 code units in the host's byte order, no length and no terminator.
enum : OSType {
  kSarviPDEPropertyCreator = PDE_FOUR_CHAR('S', 'P', 'D', 'E'),
  kSarviPDEImagePropertyTag = PDE_FOUR_CHAR('S', 'I', 'm', 'g')
};

class ImageImportManager {
 public:
  // Indexes every file below container (the folder is passed by value, as the platform's
  // references are), at the next lookup. A container that cannot be walked adds nothing.
  explicit ImageImportManager(FSRef container) noexcept;
  // Tears the caches down when this is the last live manager.
  ~ImageImportManager() noexcept;
  ImageImportManager(const ImageImportManager&) = delete;
  ImageImportManager& operator=(const ImageImportManager&) = delete;

  // The lookups. Each answers NULL for a NULL name, a name that is not indexed, a file that
  // gives no such object, and while no manager lives. Results belong to the caches: the caller
  // never closes, releases or frees them; they stay valid while any manager lives.
  //
  // An open graphics importer for the file; a failure is not remembered (the next call tries
  // again).
  static GraphicsImportComponent componentForFilename(CFStringRef name) noexcept;
  // An icon reference from the file read as an icon family; a failure is remembered as NULL and
  // the file is not read again.
  static IconRef iconForFilename(CFStringRef name) noexcept;
  // An image of the file through the image-source service (NULL when the service is absent);
  // only a complete decode is cached.
  static CGImageRef imageForFilename(CFStringRef name) noexcept;

  // Managers alive now (0 when the caches are torn down); for the lifecycle's checks.
  static int liveManagers() noexcept { return sLive; }

 private:
  static void buildCaches() noexcept;
  static void tearDownCaches() noexcept;
  // Walks container into the index: straight in for the first folder of the caches' life,
  // otherwise only the files whose names are new.
  static void addFolder(const FSRef& container) noexcept;
  // Walks the folders of managers made since the last lookup, in the order they were made.
  static void indexPendingFolders() noexcept;

  // Name -> heap copy of the file's FSSpec (owned here, freed with free()); no value callbacks.
  static CFMutableDictionaryRef fsSpecs;
  // Name -> open graphics importer (closed at teardown); no value callbacks.
  static CFMutableDictionaryRef components;
  // Name -> icon reference or NULL (released at teardown); no value callbacks.
  static CFMutableDictionaryRef icons;
  // Name -> image, retained by the dictionary.
  static CFMutableDictionaryRef images;
  // The FSRefs (as CFData) of folders not walked yet, in the order their managers were made.
  static CFMutableArrayRef pendingFolders;
  // Whether a folder has gone into the index since the caches were built.
  static bool sIndexed;
  static int sLive;
};

PDE_EXTERN_C_BEGIN

// The folder walk's filter: records a file (not a folder) under its UTF-16 name in the
// dictionary yourDataPtr (a CFMutableDictionaryRef of the fsSpecs kind) as a heap copy of
// fileSpec, freeing the copy it replaces. Always false, so the walk goes on. Items without catalog
// information, fileSpec or name, or with no dictionary, are passed over.
PDE_EXPORT Boolean ImageImportManagerFilterProc(Boolean containerChanged, ItemCount currentLevel,
                                                const FSCatalogInfo* catalogInfo, const FSRef* ref, const FSSpec* fileSpec,
                                                const HFSUniStr255* name, void* yourDataPtr);

// Draws the named picture centred in the control's bounds at its natural size, into the port
// of the control's window. Unless keepBackground, the bounds are erased first in the current
// port. A NULL control does nothing; a NULL, unknown or undecodable name leaves only the
// erased area. A picture larger than the control reaches past its bounds on both sides (it is
// not clipped); when the difference of sizes is odd, the picture is drawn one unit larger or
// smaller. Always 0.
PDE_EXPORT OSStatus DrawImage(CFStringRef name, ControlRef control, Boolean keepBackground);

// The control draw handler that InitializeIcon installs: draws the file that the control's
// 'SPDE'/'SImg' property names, over an erased background, as DrawImage does. Events other than
// the control draw give eventNotHandledErr; the draw event always gives 0, so the toolbox does
// not paint the control its own way. A control without the property, or with an empty one, is
// neither drawn nor erased; a property that names no indexed file (or a file that gives no
// picture, or holds one lone byte: an empty name) leaves the control's area erased.
PDE_EXPORT OSStatus DrawIconEventHandler(EventHandlerCallRef callRef, EventRef event, void* userData);

// Installs DrawIconEventHandler for the control's draw events (no user data; the installation
// goes with the control). paramErr for a NULL control, otherwise 0.
PDE_EXPORT OSStatus InitializeIcon(ControlRef control);

// The manager for the maker's other PDEs, which reach the bundle by name with C linkage (the
// class's own members have C++ names and are not exported). Main thread only.
//
// A new manager indexing the folder *container (a PDE passes its Resources folder, from
// CFBundleCopyResourcesDirectoryURL and CFURLGetFSRef). Against the Create rule the result is
// not a Core Foundation object: the caller ends it with DeleteImageImportManager, once. NULL
// for a NULL container or when memory runs out.
PDE_EXPORT ImageImportManager* CreateImageImportManager(const FSRef* container);

// Destroys and frees an image manager made with CreateImageImportManager or new; NULL does
// nothing.
PDE_EXPORT void DeleteImageImportManager(ImageImportManager* manager);

// ImageImportManager::iconForFilename and ::imageForFilename. The results are borrowed: they
// belong to the caches, the caller never releases them, and they stay valid while any manager
// lives. NULL for a NULL or unknown name, a file that gives no icon (resp. no picture), and
// while no manager lives.
PDE_EXPORT IconRef ImageImportManagerIconForFilename(CFStringRef name);
PDE_EXPORT CGImageRef ImageImportManagerImageForFilename(CFStringRef name);

PDE_EXTERN_C_END
