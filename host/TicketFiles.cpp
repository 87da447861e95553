#include "TicketFiles.h"

#include "HostStrings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <unistd.h>

namespace host {

namespace {

// Tickets are small; anything beyond this is not one and is not read into memory.
constexpr std::streamoff kLargestTicket = 16 * 1024 * 1024;

}  // namespace

CFRef<PMTicketRef> ReadTicketFile(const std::string& path, std::string& error) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec)) {
    error = "cannot read the ticket " + path + ": not a file";
    return {};
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read the ticket " + path + ": " + std::strerror(errno);
    return {};
  }
  file.seekg(0, std::ios::end);
  std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  if (size < 0 || size > kLargestTicket) {
    error = "the ticket " + path + " is not a ticket (too large or unreadable)";
    return {};
  }
  std::vector<char> bytes(static_cast<size_t>(size));
  if (size > 0 && !file.read(bytes.data(), size)) {
    error = "cannot read the ticket " + path;
    return {};
  }
  CFRef<CFDataRef> data(CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bytes.data()),
                                     static_cast<CFIndex>(bytes.size())));
  PMTicketRef ticket = nullptr;
  OSStatus status = data ? PMTicketCreateFromXMLData(kCFAllocatorDefault, data.get(), &ticket) : memFullErr;
  CFRef<PMTicketRef> owned(ticket);
  if (status != noErr || !ticket) {
    error = "the ticket " + path + " is malformed: not a ticket property list (status " + std::to_string(status) + ")";
    return {};
  }
  CFStringRef type = PMTicketGetType(ticket);
  if (!type || ToUTF8(type) != ToUTF8(kPMPrintSettingsTicketType)) {
    error = "the ticket " + path + " is a \"" + ToUTF8(type) + "\" ticket, not print settings";
    return {};
  }
  return owned;
}

bool WriteTicketFile(PMTicketRef ticket, const std::string& path, std::string& error) {
  CFDataRef xml = nullptr;
  OSStatus status = PMTicketCreateXMLData(ticket, &xml);
  CFRef<CFDataRef> data(xml);
  if (status != noErr || !xml) {
    error = "cannot make the ticket's XML (status " + std::to_string(status) + ")";
    return false;
  }
  std::string temp = path + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) {
    error = "cannot write the ticket " + path + ": " + std::strerror(errno);
    return false;
  }
  const UInt8* bytes = CFDataGetBytePtr(xml);
  size_t left = static_cast<size_t>(CFDataGetLength(xml));
  bool written = true;
  while (left > 0) {
    ssize_t n = ::write(fd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      written = false;
      break;
    }
    bytes += n;
    left -= static_cast<size_t>(n);
  }
  int savedErrno = errno;
  if (written && ::fsync(fd) != 0) {
    written = false;
    savedErrno = errno;
  }
  // The file keeps mkstemp's owner-only permissions: the ticket holds the job's accounting codes.
  if (::close(fd) != 0 && written) {
    written = false;
    savedErrno = errno;
  }
  if (!written || std::rename(name.data(), path.c_str()) != 0) {
    if (written) savedErrno = errno;
    ::unlink(name.data());
    error = "cannot write the ticket " + path + ": " + std::strerror(savedErrno);
    return false;
  }
  return true;
}

}  // namespace host
