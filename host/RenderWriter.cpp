#include "RenderWriter.h"

#include <system_error>
#include <thread>
#include <utility>

namespace host {

// One write: the thread's only shared state is its own job, read once the thread is joined.
struct RenderWriter::Job {
  explicit Job(TBWindowPictureRef taken) : picture(taken, TBReleaseWindowPicture) {}

  std::unique_ptr<TBWindowPicture, void (*)(TBWindowPictureRef)> picture;
  std::string path;
  int line = 0;
  OSStatus status = noErr;
  std::thread thread;

  void run() noexcept {
    status = TBWritePicturePNG(picture.get(), path.c_str(), kTBWritePictureSyncFolderLater);
    picture.reset();
  }
};

RenderWriter::RenderWriter() = default;

RenderWriter::~RenderWriter() {
  for (auto& job : jobs_) job->thread.join();
  TBSyncWrittenFolders();
}

void RenderWriter::waitOldest() {
  std::unique_ptr<Job> job = std::move(jobs_.front());
  jobs_.erase(jobs_.begin());
  job->thread.join();
  if (job->status != noErr) failures_.push_back(Failure{std::move(job->path), job->line});
}

void RenderWriter::write(TBWindowPictureRef picture, std::string path, int line) {
  std::unique_ptr<TBWindowPicture, void (*)(TBWindowPictureRef)> taken(picture, TBReleaseWindowPicture);
  auto job = std::make_unique<Job>(nullptr);
  job->picture.reset(taken.release());
  job->path = std::move(path);
  job->line = line;
  try {
    // A later picture of the same name is the one that stays: the writes up to the last one of
    // that name still running are waited for first (in order, as finish waits).
    std::size_t through = 0;
    for (std::size_t i = 0; i < jobs_.size(); ++i)
      if (jobs_[i]->path == job->path) through = i + 1;
    while (through-- > 0) waitOldest();
    if (jobs_.size() >= kMostAtOnce) waitOldest();
    jobs_.reserve(jobs_.size() + 1);
    Job* running = job.get();
    job->thread = std::thread([running] { running->run(); });
    jobs_.push_back(std::move(job));  // cannot throw: room was reserved
  } catch (const std::system_error&) {
    // No thread to be had: written here, as the same write.
    job->run();
    if (job->status != noErr) failures_.push_back(Failure{std::move(job->path), job->line});
  }
}

std::vector<RenderWriter::Failure> RenderWriter::finish() {
  while (!jobs_.empty()) waitOldest();
  std::vector<Failure> failed;
  failed.swap(failures_);
  return failed;
}

std::vector<RenderWriter::Failure> RenderWriter::finishAndSync() {
  std::vector<Failure> failed = finish();
  TBSyncWrittenFolders();
  return failed;
}

}  // namespace host
