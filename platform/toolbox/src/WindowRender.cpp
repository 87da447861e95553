// Painting: the draw events of a control tree, the standard painting of each kind through the
// control painter, best rectangles from measured text, and pictures of whole windows.
#include "ControlObject.h"
#include "ControlPainter.h"
#include "MenuObject.h"
#include "PngEncode.h"
#include "Port.h"
#include "Registries.h"
#include "ToolboxObjects.h"
#include "UnicodeText.h"
#include "WindowObject.h"
#include "WindowPicture.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

class TargetHold {
 public:
  explicit TargetHold(OpaqueEventTargetRef* target) : target_(target) { TBRetainTarget(target_); }
  ~TargetHold() { TBReleaseTarget(target_); }
  TargetHold(const TargetHold&) = delete;
  TargetHold& operator=(const TargetHold&) = delete;

 private:
  OpaqueEventTargetRef* target_;
};

// One bullet per character: the painter never sees a password's characters.
std::string maskedText(std::u16string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF) continue;
    out += "\xE2\x80\xA2";
  }
  return out;
}

// The byte offset in the painted text (UTF-8, or one three-byte bullet per character of a
// password) of a UTF-16 offset into the field's text. An offset inside a surrogate pair counts
// from before the pair.
int paintedOffset(const std::u16string& text, SInt16 offset, bool masked) {
  size_t at = std::min(static_cast<size_t>(std::max<SInt16>(offset, 0)), text.size());
  if (at > 0 && at < text.size() && text[at - 1] >= 0xD800 && text[at - 1] <= 0xDBFF && text[at] >= 0xDC00 &&
      text[at] <= 0xDFFF)
    --at;
  // A password's characters are counted where they are, never copied.
  if (masked) return static_cast<int>(maskedText(std::u16string_view(text).substr(0, at)).size());
  return static_cast<int>(TBUtf8(text.substr(0, at)).size());
}

PaintedControl describe(const OpaqueControlRef* c) {
  PaintedControl p;
  p.kind = c->kind;
  p.bounds = TBControlWindowBounds(c);
  p.title = TBUtf8(c->kind == ControlKind::StaticText ? c->text : c->title);
  bool masked = c->kind == ControlKind::PasswordText;
  p.text = masked ? maskedText(c->text) : TBUtf8(c->text);
  if (TBIsEditKind(c->kind)) {
    p.selStart = paintedOffset(c->text, c->selStart, masked);
    p.selEnd = paintedOffset(c->text, c->selEnd, masked);
    p.scroll = c->textScroll;
  }
  if (c->menu) {
    for (const auto& item : c->menu->items) p.items.push_back(TBUtf8(item.text));
  }
  for (const auto& item : c->browserItems) p.items.push_back(TBUtf8(item.text));
  p.value = c->value;
  p.enabled = TBIsEffectivelyEnabled(c);
  p.active = IsControlActive(const_cast<OpaqueControlRef*>(c));
  if (c->window) {
    p.focused = c->window->focus == c;
    p.isDefaultButton = c->window->defaultButton == c;
    p.isCancelButton = c->window->cancelButton == c;
  }
  TBControlFont(c, &p.fontSize, &p.bold, &p.justification);
  return p;
}

int measureWidth(const std::u16string& text, double size, bool bold, int* height) {
  int w = 0, h = 0;
  MeasureText(TBUtf8(text), size, bold, 0, &w, &h);
  if (height) *height = h;
  return w;
}

// Paints the window whole, frame and title bar included, from the surface's own top left.
OSStatus paintWindow(WindowRef window) {
  OpaqueGrafPtr* port = window->port;
  if (!port || !port->surface) return memFullErr;
  cairo_t* cr = PortCreateContext(port);
  if (!cr) return memFullErr;
  cairo_identity_matrix(cr);
  int contentTop = 0;
  PaintWindowFrame(cr, port->width, port->height, TBUtf8(window->title), port->originTop > 0, &contentTop);
  cairo_destroy(cr);
  TBDrawControlTree(window->root);
  if (!TBIsLiveWindow(window) || !window->port) return paramErr;
  return noErr;
}

}  // namespace

void TBKeepCaretInView(OpaqueControlRef* field) {
  if (!field || !TBIsEditKind(field->kind)) return;
  try {
    // Without the focus the text shows from its start: nothing to measure.
    bool focused = field->window && field->window->focus == field;
    int scroll = focused ? FieldTextScroll(describe(field)) : 0;
    if (scroll == field->textScroll) return;
    field->textScroll = scroll;
    TBDamageControl(field);
  } catch (...) {
    // Out of memory while describing the field: it keeps its scroll, the painter still shows
    // the caret.
  }
}

void TBPaintControl(OpaqueControlRef* control) {
  if (control->isRoot || !control->window || !control->window->port) return;
  PaintedControl p = describe(control);
  // A control paints within its paint rectangle, the area its damage covers.
  Rect area = TBControlPaintRect(control);
  cairo_t* cr = PortCreateContext(control->window->port, area.left, area.top, area.right - area.left, area.bottom - area.top);
  if (!cr) return;
  PaintControl(cr, p);
  cairo_destroy(cr);
}

void TBDrawControlTree(OpaqueControlRef* control, const Rect* only) {
  if (!TBIsLiveControl(control) || !control->visible || !control->window) return;
  TargetHold hold(control);
  CGrafPtr old = nullptr;
  bool swapped = control->window->port && QDSwapPort(control->window->port, &old);
  bool draws = true;
  if (only && !control->isRoot) {
    Rect r = TBControlPaintRect(control);
    draws = r.left < only->right && only->left < r.right && r.top < only->bottom && only->top < r.bottom;
  }
  if (draws) TBSendControlEvent(control, kEventClassControl, kEventControlDraw);
  auto children = control->children;
  for (auto* child : children) {
    if (TBIsLiveControl(child)) TBDrawControlTree(child, only);
  }
  if (swapped) QDSwapPort(old, nullptr);
}

extern "C" {

OSErr GetBestControlRect(ControlRef inControl, Rect* outRect, SInt16* outBaseLineOffset) {
  if (!TBIsLiveControl(inControl)) return errUnknownControl;
  if (!outRect) return paramErr;
  return static_cast<OSErr>(TBGuard([&]() -> OSStatus {
    Rect b = TBControlWindowBounds(inControl);
    double size = 13;
    bool isBold = false;
    int just = 0;
    TBControlFont(inControl, &size, &isBold, &just);
    int textHeight = 0;
    int w = b.right - b.left;
    int h = b.bottom - b.top;
    SInt16 baseline = static_cast<SInt16>(-(size / 4 + 1));
    switch (inControl->kind) {
      case ControlKind::StaticText:
        w = measureWidth(inControl->text, size, isBold, &textHeight);
        h = std::max(textHeight, static_cast<int>(size) + 3);
        break;
      case ControlKind::PushButton:
        w = measureWidth(inControl->title, size, isBold, &textHeight) + 28;
        h = 20;
        break;
      case ControlKind::CheckBox:
      case ControlKind::RadioButton:
        w = measureWidth(inControl->title, size, isBold, &textHeight) + 22;
        h = std::max(18, textHeight);
        break;
      case ControlKind::PopupButton: {
        int widest = 0;
        if (inControl->menu) {
          for (const auto& item : inControl->menu->items) widest = std::max(widest, measureWidth(item.text, size, isBold, nullptr));
        }
        w = widest + 36;
        h = 20;
        break;
      }
      default:
        baseline = 0;
        break;
    }
    *outRect = Rect{b.top, b.left, static_cast<SInt16>(std::min(b.top + h, 32767)),
                    static_cast<SInt16>(std::min(b.left + w, 32767))};
    if (outBaseLineOffset) *outBaseLineOffset = baseline;
    return noErr;
  }));
}

OSStatus TBWriteWindowPNG(WindowRef window, const char* path) {
  if (!TBIsLiveWindow(window) || !path) return paramErr;
  return TBGuard([&]() -> OSStatus {
    OSStatus status = paintWindow(window);
    if (status != noErr) return status;
    return PortWritePNG(window->port, path) ? noErr : ioErr;
  });
}

OSStatus TBCopyWindowPicture(WindowRef window, TBWindowPictureRef* outPicture) {
  if (outPicture) *outPicture = nullptr;
  if (!TBIsLiveWindow(window) || !outPicture) return paramErr;
  return TBGuard([&]() -> OSStatus {
    OSStatus status = paintWindow(window);
    if (status != noErr) return status;
    PortSettle(window->port);  // an erase held back for a picture is written first
    cairo_surface_t* surface = window->port->surface;
    cairo_surface_flush(surface);
    if (!cairo_image_surface_get_data(surface) || cairo_image_surface_get_width(surface) <= 0 ||
        cairo_image_surface_get_height(surface) <= 0 || cairo_image_surface_get_stride(surface) <= 0)
      return memFullErr;
    auto picture = std::make_unique<TBWindowPicture>();
    // The window's last picture when nothing that shows has changed since: its copy and, once
    // written, its encoding serve again.
    picture->content = toolbox::PictureContent::SameOrCopy(std::move(window->lastPicture), surface);
    window->lastPicture = picture->content;
    *outPicture = picture.release();
    return noErr;
  });
}

OSStatus TBWritePicturePNG(TBWindowPictureRef picture, const char* path, OptionBits options) {
  if (!picture || !path) return paramErr;
  auto sync = (options & kTBWritePictureSyncFolderLater) ? PlatformBase::FolderSync::Later : PlatformBase::FolderSync::Now;
  // The content's encoding, made by the first write of it and kept for the next.
  bool written = toolbox::WritePNGFile(path, sync, [&](PlatformBase::AtomicFile& file, std::string& reason) {
    const std::string* png = nullptr;
    const int status = picture->content->Encoded(png, reason);
    return status != 0 ? status : file.Write(*png);
  });
  return written ? noErr : ioErr;
}

void TBSyncWrittenFolders(void) { PlatformBase::SyncDeferredFolders(); }

void TBReleaseWindowPicture(TBWindowPictureRef picture) { delete picture; }

}  // extern "C"
