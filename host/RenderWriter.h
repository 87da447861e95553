// The pictures a script's render lines take, written as PNG files on threads of their own while
// the script goes on: encoding a window takes longer than most actions, and the pixels are a
// copy, so the windows may change meanwhile. The runner waits for them (finish) before a job or
// settings leave the dialog, before any other action that can reach outside it, and at the end
// of its run, and reports a write that failed with its render line.
#pragma once

#include <Toolbox/Toolbox.h>

#include <memory>
#include <string>
#include <vector>

namespace host {

class RenderWriter {
 public:
  struct Failure {
    std::string path;
    int line = 0;
  };

  // At most this many writes run at once; a further one waits for the oldest.
  static constexpr std::size_t kMostAtOnce = 4;

  RenderWriter();
  // Waits for every write still running; their failures go unreported.
  ~RenderWriter();
  RenderWriter(const RenderWriter&) = delete;
  RenderWriter& operator=(const RenderWriter&) = delete;

  // Writes the picture (taken over, released once written) to path: on a thread of its own, or
  // here and now when no thread can be started. Each file's data is on disk before it takes its
  // name; the folder's flush waits for syncFolders.
  void write(TBWindowPictureRef picture, std::string path, int line);
  // Waits for every write started and returns the writes that failed, in the order they were
  // started.
  std::vector<Failure> finish();
  // Waits as finish does, then flushes the folders written into, once each: one flush of the
  // render folder for a whole run rather than one per picture.
  std::vector<Failure> finishAndSync();
 private:
  struct Job;
  void waitOldest();

  std::vector<std::unique_ptr<Job>> jobs_;
  std::vector<Failure> failures_;  // of writes already waited for
};

}  // namespace host
