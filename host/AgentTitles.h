// How the agent names a held job to the user: in the title of every window the job brings up
// and in its transcript line, so that the user sees which job and which printer it is about.
#pragma once

#include "HeldJobs.h"
#include "HostText.h"
#include "Transcript.h"

#include <string>

namespace host {

// job 12 "report.pdf" on Recorder: the job's name is outside text, so it is made one line, and cut.
inline std::string JobName(const HeldJob& job) {
  return "job " + std::to_string(job.id) + " \"" + OneLine(Excerpt(job.name, kExcerptChars)) + "\" on " +
         OneLine(Excerpt(job.queueLabel, kShownPathChars));
}

// job 12 "report.pdf" on Recorder, 3 pages   (or ", 120 KB" when only the size is known, or
// nothing more when neither is).
inline std::string JobTitle(const HeldJob& job) {
  std::string title = JobName(job);
  if (job.pages > 0)
    title += ", " + std::to_string(job.pages) + (job.pages == 1 ? " page" : " pages");
  else if (job.kilobytes > 0)
    title += ", " + std::to_string(job.kilobytes) + " KB";
  return title;
}

// The job as the titles and notes of its windows name it, in the user's language:
// job 12 "report.pdf" on Recorder, 3 pages (German: Auftrag 12 „report.pdf“ auf Recorder, 3 Seiten).
// The transcript's job lines keep JobTitle, which programs read.
inline std::string JobWindowName(const HeldJob& job) {
  return HostText("job %1 \"%2\" on %3", {std::to_string(job.id), OneLine(Excerpt(job.name, kExcerptChars)),
                                                   OneLine(Excerpt(job.queueLabel, kShownPathChars))});
}

inline std::string JobWindowJobTitle(const HeldJob& job) {
  std::string name = JobWindowName(job);
  if (job.pages == 1) return HostText("%1, 1 page", {name});
  if (job.pages > 0) return HostText("%1, %2 pages", {name, std::to_string(job.pages)});
  if (job.kilobytes > 0) return HostText("%1, %2 KB", {name, std::to_string(job.kilobytes)});
  return name;
}

// The title a window of the pane takes while it is up for a held job: "Accounting — job 12 ...".
inline std::string JobWindowTitle(const std::string& windowTitle, const std::string& jobTitle) {
  return windowTitle + " \u2014 " + jobTitle;
}

}  // namespace host
