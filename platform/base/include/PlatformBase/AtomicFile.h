// Replacing a file in one step: the new contents go to an unnamed temporary file in the target's
// folder, which is linked in beside the target and renamed over it once it is complete and on
// disk. A failure, or the process being killed, leaves the old file whole and no half-written
// one. A kill between the link and the rename leaves the new file under its temporary name,
// ".NAME.tmp-BOOT-PID-START-N"; every Commit removes such names from its folder once their
// process is surely gone (it no longer runs, its pid belongs to a later process, or it ran in an
// earlier boot).
//
// The policy for every file the platform writes:
// - Only a regular file is replaced. A folder (-EISDIR) or a device, FIFO or socket
//   (kNotRegularFile) is refused and left alone.
// - A symbolic link is written through: its target is replaced and the link stays. A link whose
//   target is missing is refused (-ENOENT), so that a link cannot make the writer create a file
//   where the link points.
// - An existing file keeps its owner and group where the process may set them, and its mode,
//   unless it is to hold secrets: then it is made owner-only whatever it was.
// - A new file gets the mode the caller asks for: the umask's, or owner-only.
// - The file and then its folder are flushed to disk before the call returns; a writer of many
//   files may leave the folder's flush to one call once they are all in place (FolderSync::Later).
// Statuses are 0 or a negative errno, as in PlatformBase/FileRead.h.
#pragma once

#include <PlatformBase/FileRead.h>

#include <string>
#include <string_view>

namespace PlatformBase {

enum class NewFileMode {
  FromUmask,  // 0666 less the process's umask
  OwnerOnly,  // 0600 when new; an existing file keeps its mode
  Secret,     // 0600, new or replaced: a file that holds secrets (a print ticket carries
              // accounting codes) is never left readable by others
};

// The file a write replaced: whether there was one, and its mode bits before.
struct ReplacedFile {
  bool existed = false;
  unsigned mode = 0;
};

// When a Commit flushes the target's folder: at once, or later, in one SyncDeferredFolders for
// every file committed so. The file's own data is flushed before its rename either way.
enum class FolderSync { Now, Later };

// One replacement in progress. Open, write the contents to fd(), then Commit; a file that is
// not committed disappears with the object.
class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Checks the target and makes the temporary file.
  int Open(const std::string& path, NewFileMode mode);
  // The temporary file, for writing; -1 before Open.
  int fd() const { return file_.get(); }
  // Writes all of bytes to the temporary file.
  int Write(std::string_view bytes);
  // Sets mode and owner, flushes, and puts the file in the target's place.
  int Commit(FolderSync folderSync = FolderSync::Now);
  // The path that is replaced: the requested one, or the target of the link it names.
  const std::string& target() const { return target_; }
  // After Open: the file at the target, if any, as it was.
  ReplacedFile replaced() const { return {existed_, existed_ ? mode_ : 0u}; }

 private:
  int linkBeside(std::string& named);
  void discard();

  FileDescriptor file_;
  std::string target_;
  std::string folder_;
  std::string tempPath_;  // the named temporary file when the system has no unnamed ones
  bool existed_ = false;
  unsigned mode_ = 0;
  unsigned uid_ = 0;
  unsigned gid_ = 0;
  NewFileMode newMode_ = NewFileMode::FromUmask;
};

// Open, Write and Commit in one call; replaced, when given, learns what the file replaced was.
int WriteFileAtomically(const std::string& path, std::string_view contents, NewFileMode mode,
                        ReplacedFile* replaced = nullptr);

// Flushes, once each, the folders of the files committed with FolderSync::Later since the last
// call (from any thread). Best effort, as a Commit's own flush of its folder.
void SyncDeferredFolders() noexcept;

// What every Commit does in its folder: removes the regular files named as temporary files of
// this writer whose process is surely gone (see above). Best effort: what cannot be told or
// removed stays.
void RemoveOrphanedTemporaryFiles(const std::string& folder) noexcept;

// For tests only: a function called by Commit after the contents are written and before the file
// takes the target's place (a test kills the process there). Null, the default, calls nothing.
void SetAtomicFileCommitHookForTesting(void (*hook)());
// For tests only: a function called by Commit once the new file has its temporary name beside
// the target and before it is renamed over the target.
void SetAtomicFileLinkedHookForTesting(void (*hook)());

}  // namespace PlatformBase
