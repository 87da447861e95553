// Benchmarks of the window front end's work for one keystroke: the key typed into a masked field,
// the window repainted, and the repainted pixels copied out as a texture upload would copy them.
// Damage repaint (only the field's rectangle) against painting and copying the whole window.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Toolbox.h>

#include <benchmark/benchmark.h>

#include "PairTiming.h"

#include <cstring>
#include <vector>

namespace {

CFRef<CFStringRef> Label(const char* utf8) {
  return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8));
}

// A dialog of twenty-odd controls laid out like the print dialog's accounting pane, with the
// focus in a masked code field.
struct Dialog {
  WindowRef window = nullptr;
  ControlRef field = nullptr;
  std::vector<uint8_t> texture;  // where the "upload" copies to

  Dialog() {
    Rect content{100, 100, 624, 560};
    CreateNewWindow(kDocumentWindowClass, kWindowNoAttributes, &content, &window);
    SetWindowTitleWithCFString(window, Label("Print").get());
    ShowWindow(window);
    ControlRef c = nullptr;
    for (int row = 0; row < 8; ++row) {
      SInt16 top = static_cast<SInt16>(20 + row * 40);
      Rect label{top, 20, static_cast<SInt16>(top + 17), 150};
      CreateStaticTextControl(window, &label, Label("Account ID:").get(), nullptr, &c);
      Rect box{top, 160, static_cast<SInt16>(top + 18), 300};
      CreateCheckBoxControl(window, &box, Label("Mask Account ID").get(), 1, true, &c);
      Rect edit{top, 310, static_cast<SInt16>(top + 22), 440};
      CreateEditTextControl(window, &edit, nullptr, row % 2 == 0, false, nullptr, &c);
      if (row == 3) field = c;
    }
    Rect ok{480, 360, 500, 440};
    CreatePushButtonControl(window, &ok, Label("Print").get(), &c);
    Rect cancel{480, 260, 500, 340};
    CreatePushButtonControl(window, &cancel, Label("Cancel").get(), &c);
    TBFocusControl(field);
    TBRepaintWholeWindow(window);
    TBWindowPixels p{};
    TBGetWindowPixels(window, &p);
    texture.resize(static_cast<size_t>(p.stride) * p.height);
  }
  ~Dialog() { DisposeWindow(window); }

  // Copies the rectangle's rows, as SDL_UpdateTexture does for a streaming texture.
  void upload(const Rect& r) {
    TBWindowPixels p{};
    TBGetWindowPixels(window, &p);
    const auto* from = static_cast<const uint8_t*>(p.data);
    const size_t bytes = static_cast<size_t>(r.right - r.left) * 4;
    for (int y = r.top; y < r.bottom; ++y) {
      size_t at = static_cast<size_t>(y) * p.stride + static_cast<size_t>(r.left) * 4;
      std::memcpy(texture.data() + at, from + at, bytes);
    }
  }

  void fullFrame() {
    TBRepaintWholeWindow(window);
    TBWindowPixels p{};
    TBGetWindowPixels(window, &p);
    upload(Rect{0, 0, static_cast<SInt16>(p.height), static_cast<SInt16>(p.width)});
  }

  void damageFrame() {
    Rect r{};
    TBRepaintWindowDamage(window, &r);
    if (r.right > r.left) upload(r);
  }
};

// A key typed and taken back, so the field's text stays the same from one iteration to the next:
// two keystrokes, each followed by a frame. The damage repaint (our side) and the whole-window
// repaint (the peer, what a front end without damage tracking does) run in the same loop on the
// same dialog, in alternating order.
void KeystrokeDamageAgainstWholeWindow(benchmark::State& state) {
  Dialog d;
  pairtiming::PairTimer timer;
  auto keystrokes = [&d](void (Dialog::*frame)()) {
    TBTypeCharacter('7', nullptr);
    (d.*frame)();
    TBPressKey(kTBKeyBackspace, nullptr);
    (d.*frame)();
  };
  for (auto _ : state) timer.run([&] { keystrokes(&Dialog::damageFrame); }, [&] { keystrokes(&Dialog::fullFrame); });
  timer.report(state);
}
BENCHMARK(KeystrokeDamageAgainstWholeWindow)->Unit(benchmark::kMicrosecond)->Apply(pairtiming::Paired);

}  // namespace
