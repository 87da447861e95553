#include "TicketFiles.h"

#include "HostStrings.h"
#include "StatusText.h"
#include "Transcript.h"

#include <PlatformBase/AtomicFile.h>
#include <PlatformBase/FileRead.h>
#include <PlatformBase/Wipe.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

CFRef<PMTicketRef> ReadTicketFile(const std::string& path, std::string& error) {
  // The file may carry the default codes: the host's copy of it is wiped once it is read.
  std::string bytes;
  PlatformBase::WipeAtExit wipe(bytes);
  int read = PlatformBase::ReadRegularFile(path, PlatformBase::kTicketMaxBytes, bytes);
  if (read == -EFBIG) {
    error = "the ticket " + Excerpt(path, kShownPathChars) + " is not a ticket (" + PlatformBase::FileStatusText(read, PlatformBase::kTicketMaxBytes) + ")";
    return {};
  }
  if (read != 0) {
    error = "cannot read the ticket " + Excerpt(path, kShownPathChars) + ": " + PlatformBase::FileStatusText(read);
    return {};
  }
  // The data object borrows the bytes (it goes before them): a second copy of a ticket of many
  // megabytes would only add to the peak of reading it.
  CFRef<CFDataRef> data(CFDataCreateWithBytesNoCopy(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                                    static_cast<CFIndex>(bytes.size()), kCFAllocatorNull));
  PMTicketRef ticket = nullptr;
  CFStringRef reason = nullptr;
  OSStatus status = data ? PMTicketCreateFromXMLDataWithError(kCFAllocatorDefault, data.get(), &ticket, &reason) : memFullErr;
  CFRef<PMTicketRef> owned(ticket);
  CFRef<CFStringRef> ownedReason(reason);
  if (status != noErr || !ticket) {
    // The reason names the element or key that is wrong, never the value (it may be a code).
    error = "the ticket " + Excerpt(path, kShownPathChars) + " is malformed: " +
            (reason ? ToUTF8(reason) : std::string("not a ticket property list")) + " (status " + StatusText(status) + ")";
    return {};
  }
  CFStringRef type = PMTicketGetType(ticket);
  if (!type || ToUTF8(type) != ToUTF8(kPMPrintSettingsTicketType)) {
    // The type is the file's own text: quoted escaped and cut, as any outside text.
    error = "the ticket " + Excerpt(path, kShownPathChars) + " is a \"" + Excerpt(ToUTF8(type)) + "\" ticket, not print settings";
    return {};
  }
  return owned;
}

bool WriteTicketFile(PMTicketRef ticket, const std::string& path, std::string& error) {
  CFDataRef xml = nullptr;
  OSStatus status = PMTicketCreateXMLData(ticket, &xml);
  CFRef<CFDataRef> data(xml);
  if (status != noErr || !xml) {
    error = "cannot make the ticket's XML (status " + StatusText(status) + ")";
    return false;
  }
  // Owner-only, new or replaced: the ticket holds the job's accounting codes. An existing file
  // keeps its owner; a device, FIFO or folder at the path is refused and left alone.
  std::string_view bytes(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), static_cast<size_t>(CFDataGetLength(xml)));
  PlatformBase::ReplacedFile replaced;
  int written = PlatformBase::WriteFileAtomically(path, bytes, PlatformBase::NewFileMode::Secret, &replaced);
  if (written != 0) {
    error = "cannot write the ticket " + Excerpt(path, kShownPathChars) + ": " + PlatformBase::FileStatusText(written);
    return false;
  }
  // The user may have meant the file to be shared: a word on what became of its mode.
  if (replaced.existed && (replaced.mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", replaced.mode & 07777);
    std::fprintf(stderr, "pde-host: the ticket %s was open to others (mode %s); it is 0600 now, since it holds the job's codes\n",
                 Excerpt(path, kShownPathChars).c_str(), mode);
  }
  return true;
}

}  // namespace host
