// Loading print-dialog extensions: a bundle is opened as a Core Foundation plug-in, its factory
// for the PDE type makes a factory object, which hands out the PDE interface and is released.
#pragma once

#include <CoreFoundation/CFPlugIn.h>
#include <CoreFoundation/CFRef.h>
#include <Printing/PDEInterface.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

// One loaded extension. The destructor releases the interface, then the plug-in (in this
// order: the interface's code lives in the plug-in). Terminate is the dialog's business.
class LoadedExtension {
 public:
  LoadedExtension(CFRef<CFPlugInRef> plugIn, PDEInterface* interface, std::string path);
  ~LoadedExtension();
  LoadedExtension(const LoadedExtension&) = delete;
  LoadedExtension& operator=(const LoadedExtension&) = delete;

  PDEInterface* interface() const { return interface_; }
  const PDEInterfaceTable& slots() const { return *interface_->vtable; }
  CFPlugInRef plugIn() const { return plugIn_.get(); }
  const std::string& path() const { return path_; }

 private:
  CFRef<CFPlugInRef> plugIn_;
  PDEInterface* interface_;
  std::string path_;
};

// Loads the extension in the bundle folder. On failure returns null and a one-line reason:
// no such bundle, not a plug-in, no factory for the PDE type, no object, no PDE interface.
std::unique_ptr<LoadedExtension> LoadExtension(const std::string& bundlePath, std::string& error);

// Bundles opened from --plugins folders: every *.plugin stays open while this lives, so that
// extensions find their sibling bundles by identifier; those that offer a PDE are loaded too.
struct PlugInFolderContents {
  std::vector<CFRef<CFPlugInRef>> bundles;
  std::vector<std::unique_ptr<LoadedExtension>> extensions;
};

// The bundles open so far, by bundle identifier and real path: a copy of a bundle, or the same
// bundle reached a second way, is not opened again.
class KnownBundles {
 public:
  void Add(CFBundleRef bundle);
  // The path of the known bundle with this real path, or with this identifier when it has one;
  // "" when none is known.
  std::string Same(const std::string& realPath, const std::string& identifier) const;

 private:
  struct Entry {
    std::string path;
    std::string identifier;
  };
  std::vector<Entry> entries_;
};

// Opens the *.plugin bundles of the folder in name order. A missing folder is an error; a
// bundle that cannot be opened is reported on standard error and skipped, and so is one that
// known holds already ("pde-host: skipped PATH: same bundle as OTHER"). Each bundle opened is
// added to known.
bool OpenPlugInFolder(const std::string& folder, PlugInFolderContents& contents, KnownBundles& known, std::string& error);
// The same with nothing known beforehand.
bool OpenPlugInFolder(const std::string& folder, PlugInFolderContents& contents, std::string& error);

// The folder of the running executable ("" when it cannot be told).
std::string ExecutableFolder();

}  // namespace host
