// The image manager's class-wide caches over a walk of the bundle's Resources folder, the
// centred drawing of a named picture and the property-driven icon draw handler.
#include <Support/ImageImportManager.h>

#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

CFMutableDictionaryRef ImageImportManager::fsSpecs = nullptr;
CFMutableDictionaryRef ImageImportManager::components = nullptr;
CFMutableDictionaryRef ImageImportManager::icons = nullptr;
CFMutableDictionaryRef ImageImportManager::images = nullptr;
CFMutableArrayRef ImageImportManager::pendingFolders = nullptr;
bool ImageImportManager::sIndexed = false;
int ImageImportManager::sLive = 0;

namespace {

// An index of names to heap copies of FSSpecs, as the filter fills it.
CFMutableDictionaryRef makeSpecIndex() {
  return CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, nullptr);
}

// Walks container into the index.
void indexFolder(const FSRef& container, CFMutableDictionaryRef index) {
  // Every level, only the kind of each item (the directory flag, which the folder entries give
  // without a look at each file), with its FSSpec and name. The walk's status is of no
  // interest: a folder that cannot be walked leaves the index as it is.
  FSIterateContainer(&container, 0, kTBCatInfoNodeKind, true, true, ImageImportManagerFilterProc, index);
}

void freeSpec(const void*, const void* value, void*) { std::free(const_cast<void*>(value)); }

void closeImporter(const void*, const void* value, void*) {
  CloseComponent(static_cast<ComponentInstance>(const_cast<void*>(value)));
}

void releaseIcon(const void*, const void* value, void*) {
  if (value) ReleaseIconRef(static_cast<IconRef>(const_cast<void*>(value)));
}

// Moves an entry of a later manager's index into the shared one when its name is new there;
// otherwise frees it. The context is the shared index.
void mergeSpec(const void* key, const void* value, void* context) {
  auto* shared = static_cast<CFMutableDictionaryRef>(context);
  if (!CFDictionaryContainsKey(shared, key)) {
    CFDictionarySetValue(shared, key, value);
    if (CFDictionaryGetValue(shared, key) == value) return;
  }
  std::free(const_cast<void*>(value));
}

// The file record indexed under name, or nullptr.
const FSSpec* fileSpecFor(CFDictionaryRef index, CFStringRef name) {
  return static_cast<const FSSpec*>(CFDictionaryGetValue(index, name));
}

SInt16 clampCoordinate(int v) { return static_cast<SInt16>(std::clamp(v, int{SHRT_MIN}, int{SHRT_MAX})); }

}  // namespace

// ---- The filter -------------------------------------------------------------------------------

Boolean ImageImportManagerFilterProc(Boolean, ItemCount, const FSCatalogInfo* catalogInfo, const FSRef*, const FSSpec* fileSpec,
                                     const HFSUniStr255* name, void* yourDataPtr) {
  auto* index = static_cast<CFMutableDictionaryRef>(yourDataPtr);
  if (!catalogInfo || !fileSpec || !name || !index) return false;
  if (catalogInfo->nodeFlags & kFSNodeIsDirectoryMask) return false;
  UInt16 length = std::min<UInt16>(name->length, 255);
  CFRef<CFStringRef> key(CFStringCreateWithCharacters(kCFAllocatorDefault, name->unicode, length));
  if (!key) return false;
  auto* copy = static_cast<FSSpec*>(std::malloc(sizeof(FSSpec)));
  if (!copy) return false;
  std::memcpy(copy, fileSpec, sizeof(FSSpec));
  // The dictionary does not own its values: the copy it replaces is freed here, and a copy that
  // could not be stored is not left behind.
  void* replaced = const_cast<void*>(CFDictionaryGetValue(index, key.get()));
  CFDictionarySetValue(index, key.get(), copy);
  if (CFDictionaryGetValue(index, key.get()) == copy) {
    std::free(replaced);
  } else {
    std::free(copy);
  }
  return false;
}

// ---- Construction and teardown ---------------------------------------------------------------

ImageImportManager::ImageImportManager(FSRef container) noexcept {
  if (sLive++ == 0) buildCaches();
  if (!fsSpecs) return;
  // The folder is walked at the first lookup: a manager whose pictures are never asked for
  // costs no walk. Without the memory to remember it, it is walked now.
  CFRef<CFDataRef> folder(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(&container), sizeof container));
  if (folder) {
    CFIndex before = CFArrayGetCount(pendingFolders);
    CFArrayAppendValue(pendingFolders, folder.get());
    if (CFArrayGetCount(pendingFolders) > before) return;
  }
  addFolder(container);
}

void ImageImportManager::addFolder(const FSRef& container) noexcept {
  if (!sIndexed) {
    // The first folder of the caches' life goes straight in.
    sIndexed = true;
    indexFolder(container, fsSpecs);
    return;
  }
  // What the caches index and handed out stays. Files of this folder whose names are new join
  // the index.
  CFRef<CFMutableDictionaryRef> own(makeSpecIndex());
  if (!own) return;
  indexFolder(container, own.get());
  CFDictionaryApplyFunction(own.get(), mergeSpec, fsSpecs);
}

void ImageImportManager::indexPendingFolders() noexcept {
  if (!pendingFolders) return;
  CFIndex count = CFArrayGetCount(pendingFolders);
  for (CFIndex i = 0; i < count; ++i) {
    auto folder = static_cast<CFDataRef>(CFArrayGetValueAtIndex(pendingFolders, i));
    FSRef container;
    if (CFDataGetLength(folder) != sizeof container) continue;
    std::memcpy(&container, CFDataGetBytePtr(folder), sizeof container);
    addFolder(container);
  }
  CFArrayRemoveAllValues(pendingFolders);
}

ImageImportManager::~ImageImportManager() noexcept {
  if (sLive > 0 && --sLive == 0) tearDownCaches();
}

void ImageImportManager::buildCaches() noexcept {
  fsSpecs = makeSpecIndex();
  components = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, nullptr);
  icons = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, nullptr);
  images = CFDictionaryCreateMutable(kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
  pendingFolders = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
  // All or none: the lookups test for them.
  if (!fsSpecs || !components || !icons || !images || !pendingFolders) tearDownCaches();
}

void ImageImportManager::tearDownCaches() noexcept {
  if (components) CFDictionaryApplyFunction(components, closeImporter, nullptr);
  if (icons) CFDictionaryApplyFunction(icons, releaseIcon, nullptr);
  if (fsSpecs) CFDictionaryApplyFunction(fsSpecs, freeSpec, nullptr);
  for (CFMutableDictionaryRef* cache : {&components, &icons, &fsSpecs, &images}) {
    if (*cache) CFRelease(*cache);
    *cache = nullptr;
  }
  if (pendingFolders) CFRelease(pendingFolders);
  pendingFolders = nullptr;
  sIndexed = false;
}

ImageImportManager* CreateImageImportManager(const FSRef* container) {
  if (!container) return nullptr;
  return new (std::nothrow) ImageImportManager(*container);
}

void DeleteImageImportManager(ImageImportManager* manager) { delete manager; }

IconRef ImageImportManagerIconForFilename(CFStringRef name) { return ImageImportManager::iconForFilename(name); }

CGImageRef ImageImportManagerImageForFilename(CFStringRef name) { return ImageImportManager::imageForFilename(name); }

// ---- Lookups ----------------------------------------------------------------------------------

GraphicsImportComponent ImageImportManager::componentForFilename(CFStringRef name) noexcept {
  if (!name || !components || !fsSpecs) return nullptr;
  indexPendingFolders();
  if (const void* cached = CFDictionaryGetValue(components, name)) {
    return static_cast<GraphicsImportComponent>(const_cast<void*>(cached));
  }
  const FSSpec* fileSpec = fileSpecFor(fsSpecs, name);
  if (!fileSpec) return nullptr;
  ComponentInstance importer = nullptr;
  if (GetGraphicsImporterForFileWithFlags(fileSpec, &importer, kDontUseValidateToFindGraphicsImporter) != noErr || !importer) {
    return nullptr;
  }
  CFDictionarySetValue(components, name, importer);
  if (CFDictionaryGetValue(components, name) != importer) {
    // Not stored: nobody would close it.
    CloseComponent(importer);
    return nullptr;
  }
  return importer;
}

IconRef ImageImportManager::iconForFilename(CFStringRef name) noexcept {
  if (!name || !icons || !fsSpecs) return nullptr;
  indexPendingFolders();
  const void* cached = nullptr;
  if (CFDictionaryGetValueIfPresent(icons, name, &cached)) return static_cast<IconRef>(const_cast<void*>(cached));
  const FSSpec* fileSpec = fileSpecFor(fsSpecs, name);
  if (!fileSpec) return nullptr;

  IconRef icon = nullptr;
  IconFamilyHandle family = reinterpret_cast<IconFamilyHandle>(NewHandle(0));
  if (family) {
    // The reader fills the handle only with a family whose declared length fits what it read;
    // the size handed on is the handle's own, so the icon's parser stays inside the data.
    if (ReadIconFile(fileSpec, &family) == noErr) {
      Handle h = reinterpret_cast<Handle>(family);
      Size size = GetHandleSize(h);
      if (*family && size >= 8) {
        HLock(h);
        GetIconRefFromIconFamilyPtr(*family, size, &icon);
        HUnlock(h);
      }
    }
    DisposeHandle(reinterpret_cast<Handle>(family));
  }
  // Success and failure alike are remembered.
  CFDictionarySetValue(icons, name, icon);
  if (icon && CFDictionaryGetValue(icons, name) != icon) {
    ReleaseIconRef(icon);
    return nullptr;
  }
  return icon;
}

CGImageRef ImageImportManager::imageForFilename(CFStringRef name) noexcept {
  // The image-source service may be absent at run time (it is linked weakly).
  if (CGImageSourceCreateWithURL == nullptr) return nullptr;
  if (!name || !fsSpecs || !images) return nullptr;
  indexPendingFolders();
  if (const void* cached = CFDictionaryGetValue(images, name)) return static_cast<CGImageRef>(const_cast<void*>(cached));
  const FSSpec* fileSpec = fileSpecFor(fsSpecs, name);
  if (!fileSpec) return nullptr;
  FSRef ref;
  if (FSpMakeFSRef(fileSpec, &ref) != noErr) return nullptr;
  CFRef<CFURLRef> url(CFURLCreateFromFSRef(kCFAllocatorDefault, &ref));
  if (!url) return nullptr;
  CFRef<CGImageSourceRef> source(CGImageSourceCreateWithURL(url.get(), nullptr));
  if (!source || CGImageSourceGetStatus(source.get()) != kCGImageStatusComplete) return nullptr;
  CFRef<CGImageRef> image(CGImageSourceCreateImageAtIndex(source.get(), 0, nullptr));
  if (!image) return nullptr;
  // The cache keeps the only reference once ours goes.
  CFDictionarySetValue(images, name, image.get());
  return static_cast<CGImageRef>(const_cast<void*>(CFDictionaryGetValue(images, name)));
}

// ---- Drawing ----------------------------------------------------------------------------------

OSStatus DrawImage(CFStringRef name, ControlRef control, Boolean keepBackground) {
  if (!control) return noErr;
  Rect bounds{};
  GetControlBounds(control, &bounds);
  if (!keepBackground) EraseRect(&bounds);
  if (!name) return noErr;
  GraphicsImportComponent importer = ImageImportManager::componentForFilename(name);
  if (!importer) return noErr;
  if (GraphicsImportSetGWorld(importer, GetWindowPort(GetControlOwner(control)), nullptr) != noErr) return noErr;
  Rect natural{};
  if (GraphicsImportGetNaturalBounds(importer, &natural) != noErr) return noErr;

  // Centred at the natural size: half the difference on each side, truncated toward zero, so an
  // odd difference leaves the picture one unit larger (smaller picture) or smaller (larger).
  int hx = ((bounds.right - bounds.left) - natural.right) / 2;
  int hy = ((bounds.bottom - bounds.top) - natural.bottom) / 2;
  Rect dest{clampCoordinate(bounds.top + hy), clampCoordinate(bounds.left + hx), clampCoordinate(bounds.bottom - hy),
            clampCoordinate(bounds.right - hx)};
  if (GraphicsImportSetDestRect(importer, &dest) != noErr) return noErr;
  GraphicsImportDraw(importer);
  return noErr;
}

OSStatus DrawIconEventHandler(EventHandlerCallRef, EventRef event, void*) {
  if (GetEventClass(event) != kEventClassControl || GetEventKind(event) != kEventControlDraw) return eventNotHandledErr;
  ControlRef control = nullptr;
  if (GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control) != noErr)
    return noErr;
  ByteCount size = 0;
  if (GetControlPropertySize(control, kSarviPDEPropertyCreator, kSarviPDEImagePropertyTag, &size) != noErr) return noErr;
  // The default allocator gives no block for zero bytes: an empty property is a failed
  // allocation, so nothing is drawn or erased (malloc(0) may answer a block; it is not asked).
  if (size == 0) return noErr;
  void* bytes = std::malloc(size);
  if (!bytes) return noErr;
  if (GetControlProperty(control, kSarviPDEPropertyCreator, kSarviPDEImagePropertyTag, size, nullptr, bytes) != noErr) {
    std::free(bytes);
    return noErr;
  }
  // UTF-16 units in the host's order; an odd last byte is no unit. The string takes a copy.
  CFRef<CFStringRef> imageName(
      CFStringCreateWithCharacters(kCFAllocatorDefault, static_cast<const UniChar*>(bytes), static_cast<CFIndex>(size / 2)));
  std::free(bytes);
  if (!imageName) return noErr;
  DrawImage(imageName.get(), control, false);
  return noErr;
}

OSStatus InitializeIcon(ControlRef control) {
  if (!control) return paramErr;
  // One routine descriptor for the life of the process.
  static const EventHandlerUPP handler = NewEventHandlerUPP(DrawIconEventHandler);
  static const EventTypeSpec drawEvent{kEventClassControl, kEventControlDraw};
  InstallEventHandler(GetControlEventTarget(control), handler, 1, &drawEvent, nullptr, nullptr);
  return noErr;
}
