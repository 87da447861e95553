// What the readers of possibly compressed files (OpenUnpackedFile, KeptContentFile) share: the
// file in memory that takes the plain content, and the writing of that content.
#pragma once

#include <PlatformBase/FileRead.h>

#include <cstddef>

namespace PlatformBase {

// A new file of its own in memory (a memfd); where the system offers none (an old kernel, a
// sandbox that forbids it), an unnamed temporary file, which leaves no name behind. 0 or a
// negative errno.
int MakeContentFile(FileDescriptor& out);

// Reads the open regular file in to its end and writes its plain content to out at out's
// offset: a gzip-compressed file unpacked, a plain one copied as it is read, both held to limit
// (the rules and statuses of OpenUnpackedFile). On failure out holds part of the content.
int WriteUnpackedContent(int in, size_t limit, int out);

}  // namespace PlatformBase
