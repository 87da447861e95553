/*
 * Opens extension bundles, singly through LoadExtension or a folder at a time through
 * OpenPlugInFolder, and both paths end in loadFromPlugIn, which turns an open plug-in into a
 * LoadedExtension. The folder path first views each candidate as a plain bundle, compares it with
 * KnownBundles, and only then makes it a plug-in. Failures for a single bundle come back as text
 * in error, while a folder scan prints them to standard error and goes on. References are held by
 * owning wrappers, so an early return releases what was taken.
 */
#include "PlugInLoader.h"

#include "HostStrings.h"
#include "Transcript.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>


namespace host {

namespace {

// Owns one reference to a COM-style object and gives it back through its own Release.
class UnknownRef {
 public:
  // A COM-style object is a pointer to a pointer to its function table, hence the double
  // indirection. A null object is accepted and then never released.
  explicit UnknownRef(void* object) : object_(static_cast<IUnknownVTbl**>(object)) {}
  ~UnknownRef() {
    if (object_) (*object_)->Release(object_);
  }
  UnknownRef(const UnknownRef&) = delete;
  UnknownRef& operator=(const UnknownRef&) = delete;
  IUnknownVTbl** get() const { return object_; }

 private:
  IUnknownVTbl** object_;
};

// A file URL for a folder path.
CFRef<CFURLRef> folderURL(const std::string& path) {
  // The length is counted in bytes, and the final true marks the path as a directory.
  return CFRef<CFURLRef>(CFURLCreateFromFileSystemRepresentation(
      kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()), static_cast<CFIndex>(path.size()), true));
}

// Asks the plug-in's factories for the PDE type, in order, for a PDE interface.
std::unique_ptr<LoadedExtension> loadFromPlugIn(CFRef<CFPlugInRef> plugIn, const std::string& path, std::string& error) {
  CFRef<CFArrayRef> factories(CFPlugInFindFactoriesForPlugInTypeInPlugIn(kPDETypeID, plugIn.get()));
  CFIndex count = factories ? CFArrayGetCount(factories.get()) : 0;
  if (count == 0) {
    error = "bundle " + Excerpt(path, kShownPathChars) + " registers no factory for the print-dialog extension type " + kPDETypeIDStr;
    return nullptr;
  }

  // A factory that fails does not end the search. Each failure overwrites error, so a null result
  // carries the reason of the last factory tried. After a success error may still hold an earlier
  // factory's reason, so callers must judge by the returned pointer.
  error.clear();
  for (CFIndex i = 0; i < count; ++i) {
    // This reference is borrowed from the array and must not be released; factories keeps it alive
    // for the loop.
    CFUUIDRef factoryID = static_cast<CFUUIDRef>(CFArrayGetValueAtIndex(factories.get(), i));
    UnknownRef factory(CFPlugInInstanceCreate(kCFAllocatorDefault, factoryID, kPDETypeID));
    if (!factory.get()) {
      error = "the factory of bundle " + Excerpt(path, kShownPathChars) + " made no object (its function is missing or refused the type)";
      continue;
    }
    void* found = nullptr;
    HRESULT result = (*factory.get())->QueryInterface(factory.get(), CFUUIDGetUUIDBytes(kPDEInterfaceID), &found);
    if (result != S_OK || !found) {
      char code[16];
      // HRESULT is signed, and the cast makes a negative code print as eight hex digits. With "0x"
      // and the terminator that takes 11 of the 16 bytes.
      std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(result));
      error = "the factory object of bundle " + Excerpt(path, kShownPathChars) + " offers no PDE interface (" + code + ")";
      continue;
    }
    auto* interface = static_cast<PDEInterface*>(found);
    if (!interface->vtable) {
      error = "the PDE interface of bundle " + Excerpt(path, kShownPathChars) + " has no function table";
      continue;
    }
    // The factory object is released when `factory` goes; the interface lives on by itself.
    return std::make_unique<LoadedExtension>(std::move(plugIn), interface, path);
  }
  return nullptr;
}

}  // namespace

// Takes over the reference that QueryInterface handed out; the destructor gives it back.
LoadedExtension::LoadedExtension(CFRef<CFPlugInRef> plugIn, PDEInterface* interface, std::string path)
    : plugIn_(std::move(plugIn)), interface_(interface), path_(std::move(path)) {}

// This body runs before the members are destroyed, so plugIn_ still holds the code that Release
// executes.
LoadedExtension::~LoadedExtension() {
  if (interface_ && interface_->vtable && interface_->vtable->Release) {
    // Release takes the address of an interface pointer. A local copy is passed, so a write
    // through it cannot change the member.
    PDEInterface* object = interface_;
    interface_->vtable->Release(&object);
  }
  interface_ = nullptr;
}

std::unique_ptr<LoadedExtension> LoadExtension(const std::string& bundlePath, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(bundlePath, ec)) {
    error = "no bundle folder at " + Excerpt(bundlePath, kShownPathChars);
    return nullptr;
  }
  CFRef<CFURLRef> url = folderURL(bundlePath);
  CFRef<CFPlugInRef> plugIn(url ? CFPlugInCreate(kCFAllocatorDefault, url.get()) : nullptr);
  if (!plugIn) {
    error = "cannot open " + Excerpt(bundlePath, kShownPathChars) + " as a plug-in bundle (missing or malformed Contents/Info.plist)";
    return nullptr;
  }
  // The plug-in reference moves along: a successful load stores it in the extension, a failed one
  // drops it on return.
  return loadFromPlugIn(std::move(plugIn), bundlePath, error);
}

// A property that cannot be read leaves its field empty, and Same never matches on an empty value.
// The true argument resolves the URL against its base, giving an absolute path.
void KnownBundles::Add(CFBundleRef bundle) {
  if (!bundle) return;
  Entry entry;
  CFRef<CFURLRef> url(CFBundleCopyBundleURL(bundle));
  char path[PATH_MAX];
  if (url && CFURLGetFileSystemRepresentation(url.get(), true, reinterpret_cast<UInt8*>(path), sizeof path)) entry.path = path;
  if (CFStringRef identifier = CFBundleGetIdentifier(bundle)) entry.identifier = ToUTF8(identifier);
  entries_.push_back(std::move(entry));
}

// The checks for empty keep two bundles without an identifier from passing as the same one. The
// earliest entry added wins.
std::string KnownBundles::Same(const std::string& realPath, const std::string& identifier) const {
  for (const Entry& entry : entries_)
    if ((!realPath.empty() && entry.path == realPath) || (!identifier.empty() && entry.identifier == identifier))
      return entry.path;
  return {};
}

bool OpenPlugInFolder(const std::string& folder, PlugInFolderContents& contents, std::string& error) {
  // Copies within this one folder are still detected, but the record is forgotten on return.
  KnownBundles known;
  return OpenPlugInFolder(folder, contents, known, error);
}

bool OpenPlugInFolder(const std::string& folder, PlugInFolderContents& contents, KnownBundles& known, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    error = "no plug-in folder at " + Excerpt(folder, kShownPathChars);
    return false;
  }
  std::vector<std::string> paths;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    // is_directory follows symbolic links, so a link to a bundle folder is collected too.
    if (entry.path().extension() == ".plugin" && entry.is_directory(ec)) paths.push_back(entry.path().string());
  }
  if (ec) {
    error = "cannot read the plug-in folder " + Excerpt(folder, kShownPathChars) + ": " + ec.message();
    return false;
  }
  // Directory order is unspecified. Sorting decides which copy wins: if A.plugin and B.plugin
  // share an identifier, A is opened and B is skipped.
  std::sort(paths.begin(), paths.end());

  for (const std::string& path : paths) {
    // The folder's entries are outside text: a name may be made of terminal escapes.
    const std::string shown = Excerpt(path, kShownPathChars);
    // The bundle is looked at before it becomes a plug-in: making it one registers its
    // factories, and a copy must not take the factories of the bundle it copies.
    CFRef<CFURLRef> url = folderURL(path);
    CFRef<CFBundleRef> bundle(url ? CFBundleCreate(kCFAllocatorDefault, url.get()) : nullptr);
    if (!bundle) {
      std::fprintf(stderr, "pde-host: skipped %s: not a plug-in bundle\n", shown.c_str());
      continue;
    }
    // If the path cannot be resolved this is empty, and the comparison rests on the identifier
    // alone.
    std::string realPath = std::filesystem::canonical(path, ec).string();
    CFStringRef identifier = CFBundleGetIdentifier(bundle.get());
    std::string same = known.Same(realPath, identifier ? ToUTF8(identifier) : std::string());
    if (!same.empty()) {
      std::fprintf(stderr, "pde-host: skipped %s: same bundle as %s\n", shown.c_str(),
                   Excerpt(same, kShownPathChars).c_str());
      continue;
    }
    CFRef<CFPlugInRef> plugIn(CFPlugInCreate(kCFAllocatorDefault, url.get()));
    if (!plugIn) {
      std::fprintf(stderr, "pde-host: skipped %s: not a plug-in bundle\n", shown.c_str());
      continue;
    }
    // Recorded and kept before any factory is tried, so a bundle stays open and known even when
    // its extension fails to load.
    known.Add(CFPlugInGetBundle(plugIn.get()));
    contents.bundles.push_back(plugIn);
    // Checked here because loadFromPlugIn reports a missing factory as an error, which is normal
    // for a helper bundle.
    CFRef<CFArrayRef> factories(CFPlugInFindFactoriesForPlugInTypeInPlugIn(kPDETypeID, plugIn.get()));
    if (!factories || CFArrayGetCount(factories.get()) == 0) continue;  // a helper bundle, kept open
    std::string why;
    auto extension = loadFromPlugIn(plugIn, path, why);
    if (extension)
      contents.extensions.push_back(std::move(extension));
    else
      std::fprintf(stderr, "pde-host: skipped %s: %s\n", shown.c_str(), why.c_str());
  }
  // Skipped bundles do not make the call fail, so true can come with no extensions at all.
  return true;
}

std::string ExecutableFolder() {
  std::error_code ec;
  // Linux keeps this link to the running binary: /opt/x/bin/pde-host yields /opt/x/bin.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

}  // namespace host
