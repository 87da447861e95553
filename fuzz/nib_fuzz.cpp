// libFuzzer target for the nib reader: arbitrary bytes as a nib file. Every input must end in a
// status, never a crash, a hang or a leak; every window of a nib that reads must build, answer
// lookups and go away again.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Toolbox.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IBNibRef nib = nullptr;
  if (TBCreateNibReferenceFromData(data, size, &nib) != noErr) return 0;
  CFArrayRef names = nullptr;
  if (TBCopyNibWindowNames(nib, &names) == noErr) {
    CFRef<CFArrayRef> owner(names);
    for (CFIndex i = 0; i < CFArrayGetCount(names); ++i) {
      auto name = static_cast<CFStringRef>(CFArrayGetValueAtIndex(names, i));
      WindowRef window = nullptr;
      if (CreateWindowFromNib(nib, name, &window) != noErr) continue;
      ControlID id = {PDE_FOUR_CHAR('S', 'R', 'V', 'a'), 1};
      ControlRef control = nullptr;
      GetControlByID(window, &id, &control);
      ControlRef button = nullptr;
      GetWindowDefaultButton(window, &button);
      if (button) TBControlKindName(button);
      DisposeWindow(window);
    }
  }
  DisposeNibReference(nib);
  return 0;
}
