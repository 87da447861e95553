// What the folder walk shares with the File Manager's listing and nothing else uses.
#pragma once

#include <Toolbox/Files.h>

#include <sys/types.h>

// Opens a one-level listing of the folder leaf (one name) inside the folder that parent lists,
// through parent's open descriptor, so that the path is not looked up again from the root. A
// symbolic link is not followed: it and anything that is no folder give fnfErr; a folder that
// may not be read gives permErr. device and inode (either may be NULL) receive the folder's
// identity. The caller closes the listing with FSCloseIterator.
OSErr TBOpenFolderIterator(FSIterator parent, const char* leaf, FSIterator* iterator, dev_t* device, ino_t* inode);

// The identity of the folder that iterator lists, from its open descriptor.
OSErr TBIteratorFolderIdentity(FSIterator iterator, dev_t* device, ino_t* inode);
