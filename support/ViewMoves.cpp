// Nib views moved into a pane and by an offset.
#include <Support/ViewMoves.h>

extern "C" {

OSStatus AppendViewFromWindowAndUnpack(ControlRef destination, WindowRef window, ControlID id, float* ioTop) {
  if (!destination || !window || !ioTop) return paramErr;
  HIRect destinationBounds{};
  OSStatus status = HIViewGetBounds(destination, &destinationBounds);
  if (status != noErr) return status;
  HIViewRef found = nullptr;
  status = HIViewFindByID(HIViewGetRoot(window), id, &found);
  if (status != noErr || !found) return status != noErr ? status : errUnknownControl;
  HIRect foundBounds{};
  HIViewGetBounds(found, &foundBounds);
  HIViewMoveBy(found, destinationBounds.origin.x - foundBounds.origin.x,
               destinationBounds.origin.y - foundBounds.origin.y + *ioTop);
  *ioTop += static_cast<float>(foundBounds.size.height);
  status = noErr;
  // Take each next subview before moving the current one: the move unlinks it.
  for (HIViewRef sub = HIViewGetFirstSubview(found); sub;) {
    HIViewRef next = HIViewGetNextView(sub);
    status = HIViewAddSubview(destination, sub);
    if (status != noErr) break;
    sub = next;
  }
  return status;
}

void TranslateView(ControlRef view, float dx, float dy) {
  if (!view) return;
  HIRect frame{};
  if (HIViewGetFrame(view, &frame) != noErr) return;
  frame.origin.x += dx;
  frame.origin.y += dy;
  HIViewSetFrame(view, &frame);
}

}  // extern "C"
