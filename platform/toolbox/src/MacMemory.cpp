// Memory Manager handles (icon families, among others, travel in them).
//
// A handle is the address of a block record whose first member is the master pointer, so the
// Handle (a pointer to the master pointer) leads back to its record.
#include <Toolbox/MacMemory.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct HandleBlock {
  Ptr master = nullptr;  // must stay first: a Handle is the address of this member
  Size size = 0;
  bool locked = false;
};

thread_local OSErr gMemError = noErr;

HandleBlock* blockOf(Handle h) { return reinterpret_cast<HandleBlock*>(h); }

Handle makeHandle(Size byteCount, bool clear) {
  if (byteCount < 0) {
    gMemError = paramErr;
    return nullptr;
  }
  auto* block = new (std::nothrow) HandleBlock;
  if (!block) {
    gMemError = memFullErr;
    return nullptr;
  }
  if (byteCount > 0) {
    block->master = static_cast<Ptr>(clear ? std::calloc(1, static_cast<size_t>(byteCount))
                                           : std::malloc(static_cast<size_t>(byteCount)));
    if (!block->master) {
      delete block;
      gMemError = memFullErr;
      return nullptr;
    }
  }
  block->size = byteCount;
  gMemError = noErr;
  return &block->master;
}

}  // namespace

Handle NewHandle(Size byteCount) { return makeHandle(byteCount, false); }

Handle NewHandleClear(Size byteCount) { return makeHandle(byteCount, true); }

// Frees the bytes and the record.
void DisposeHandle(Handle h) {
  if (!h) {
    gMemError = nilHandleErr;
    return;
  }
  HandleBlock* block = blockOf(h);
  std::free(block->master);
  delete block;
  gMemError = noErr;
}

Size GetHandleSize(Handle h) {
  if (!h) {
    gMemError = nilHandleErr;
    return 0;
  }
  gMemError = noErr;
  return blockOf(h)->size;
}

// Resizes the block; the bytes that both sizes share are kept.
void SetHandleSize(Handle h, Size newSize) {
  if (!h) {
    gMemError = nilHandleErr;
    return;
  }
  if (newSize < 0) {
    gMemError = paramErr;
    return;
  }
  HandleBlock* block = blockOf(h);
  if (newSize == 0) {
    std::free(block->master);
    block->master = nullptr;
  } else {
    void* grown = std::realloc(block->master, static_cast<size_t>(newSize));
    if (!grown) {
      gMemError = memFullErr;
      return;
    }
    block->master = static_cast<Ptr>(grown);
  }
  block->size = newSize;
  gMemError = noErr;
}

void HLock(Handle h) {
  if (h) blockOf(h)->locked = true;
  gMemError = h ? OSErr{noErr} : OSErr{nilHandleErr};
}

void HUnlock(Handle h) {
  if (h) blockOf(h)->locked = false;
  gMemError = h ? OSErr{noErr} : OSErr{nilHandleErr};
}

OSErr MemError(void) { return gMemError; }
