// Benchmarks of what a user waits for when the accounting pane draws: one draw of a typical pane
// of about twenty controls, and the draw of its state icon (erase, centre, scale, paint).
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Toolbox.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Arguments follow the field order of Rect, top and left before bottom and right, not x before y.
// The casts are needed because brace initialization refuses to narrow an int to SInt16, so values
// must fit in 16 bits.
Rect MakeRect(int top, int left, int bottom, int right) {
  return Rect{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(bottom), static_cast<SInt16>(right)};
}

// The rectangle's address for a call's argument (the temporary lives until the call returns).
const Rect* At(const Rect& r) { return &r; }

// The returned CFRef owns the string. Callers pass Text(...).get() straight into a call, so the
// reference lasts until the end of that full statement; storing the bare pointer would outlive its
// owner.
CFRef<CFStringRef> Text(const char* utf8) { return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8)); }

// A window laid out like the accounting pane: labels, two popups, radio buttons, check boxes,
// code fields (two masked), a group box, a separator and the dialog's buttons: 20 controls.
WindowRef MakePane() {
  // Global coordinates, giving a content area 380 high and 500 wide. The control rectangles below
  // are local to the window and have to stay within that size.
  Rect content = MakeRect(100, 100, 480, 600);
  WindowRef window = nullptr;
  if (CreateNewWindow(kDocumentWindowClass, kWindowStandardHandlerAttribute, &content, &window) != noErr) return nullptr;
  // Each creation call overwrites this one variable, so a line that adjusts a control must come
  // directly after the call that made it.
  ControlRef c = nullptr;
  CreateStaticTextControl(window, At(MakeRect(20, 20, 36, 160)), Text("Accounting:").get(), nullptr, &c);
  CreatePopupButtonControl(window, At(MakeRect(18, 170, 38, 400)), nullptr, 0, false, 0, 0, 0, &c);
  MenuRef menu = nullptr;
  // The popup is created without a menu of its own choosing (ID 0), so the menu is fetched from
  // the control before items can be appended to it.
  GetControlData(c, kControlEntireControl, kControlPopupButtonMenuHandleTag, sizeof menu, &menu, nullptr);
  for (const char* item : {"None", "Accounting Enabled"}) AppendMenuItemTextWithCFString(menu, Text(item).get(), 0, 0, nullptr);
  // The maximum is raised to the item count before the value is set, since a control's value is
  // held within its range. Value 2 then selects "Accounting Enabled", as menu items count from 1.
  SetControl32BitMaximum(c, 2);
  SetControl32BitValue(c, 2);
  CreateRadioButtonControl(window, At(MakeRect(50, 40, 68, 300)), Text("Prompt for Every Job").get(), 1, true, &c);
  CreateRadioButtonControl(window, At(MakeRect(72, 40, 90, 300)), Text("Use Default Codes").get(), 0, true, &c);
  CreateCheckBoxControl(window, At(MakeRect(94, 40, 112, 300)), Text("Mask Codes").get(), 1, true, &c);
  CreateCheckBoxControl(window, At(MakeRect(116, 40, 134, 300)), Text("Enter at Device").get(), 0, true, &c);
  CreateGroupBoxControl(window, At(MakeRect(140, 20, 300, 480)), Text("Default Codes").get(), true, &c);
  CreateStaticTextControl(window, At(MakeRect(170, 40, 186, 140)), Text("User ID:").get(), nullptr, &c);
  CreateEditTextControl(window, At(MakeRect(166, 150, 188, 330)), Text("U1001").get(), false, false, nullptr, &c);
  CreateStaticTextControl(window, At(MakeRect(200, 40, 216, 140)), Text("Account ID:").get(), nullptr, &c);
  // The first flag after the text makes this a password field, unlike the User ID field above. The
  // empty field created further down is the other masked one.
  CreateEditTextControl(window, At(MakeRect(196, 150, 218, 330)), Text("ACC-42").get(), true, false, nullptr, &c);
  CreateStaticTextControl(window, At(MakeRect(230, 40, 246, 140)), Text("Account Type:").get(), nullptr, &c);
  CreatePopupButtonControl(window, At(MakeRect(226, 150, 246, 330)), nullptr, 0, false, 0, 0, 0, &c);
  CreateStaticTextControl(window, At(MakeRect(256, 40, 290, 460)),
                          Text("Codes are sent with every job when accounting is enabled on the printer.").get(), nullptr, &c);
  CreateEditTextControl(window, At(MakeRect(166, 340, 188, 460)), Text("").get(), true, false, nullptr, &c);
  CreateSeparatorControl(window, At(MakeRect(310, 20, 311, 480)), &c);
  CreateStaticTextControl(window, At(MakeRect(320, 20, 336, 300)), Text("Printer: Sarvi KP-240 MNC").get(), nullptr, &c);
  CreatePushButtonControl(window, At(MakeRect(345, 20, 365, 50)), Text("?").get(), &c);
  CreatePushButtonControl(window, At(MakeRect(345, 300, 365, 390)), Text("Cancel").get(), &c);
  CreatePushButtonControl(window, At(MakeRect(345, 400, 365, 480)), Text("Print").get(), &c);
  // c still holds the Print button here because it was created last; a control added after it
  // would become the default instead.
  SetWindowDefaultButton(window, c);
  return window;
}

void DrawTypicalPane(benchmark::State& state) {
  WindowRef window = MakePane();
  ControlRef root = nullptr;
  if (!window || GetRootControl(window, &root) != noErr) {
    state.SkipWithError("no window");
    return;
  }
  // The creation statuses above are not tested, so the count of the root's direct children is
  // reported as a counter: 20 shows that the whole pane was built.
  UInt16 count = 0;
  CountSubControls(root, &count);
  // Drawing the root draws the controls embedded in it, so one iteration is one draw of the full
  // pane. Building and disposing of the window stay outside the timing.
  for (auto _ : state) Draw1Control(root);
  state.counters["controls"] = count;
  DisposeWindow(window);
}
BENCHMARK(DrawTypicalPane)->Unit(benchmark::kMicrosecond);

// A 32x32 GIF with a palette and a transparent colour, like the pane's state icons.
const unsigned char kIcon[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x20, 0x00, 0x20, 0x00, 0xf1, 0x00, 0x00, 0x2a, 0x7f, 0xf2,
    0xff, 0xff, 0xff, 0x33, 0x33, 0x33, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x01, 0x00, 0x00, 0x03,
    0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x20, 0x00, 0x20, 0x00, 0x00, 0x02, 0xa6, 0x9c, 0x8f, 0xa9,
    0xcb, 0x7d, 0xe0, 0x62, 0x02, 0xb4, 0x5a, 0x28, 0xd5, 0xdd, 0x36, 0x1b, 0x4e, 0x05, 0x20, 0xe6,
    0x6c, 0xc2, 0x29, 0x04, 0x6a, 0x20, 0x6c, 0xa5, 0xa5, 0xa2, 0xe9, 0x8a, 0x5e, 0xcc, 0x45, 0xa3,
    0x2b, 0x5b, 0x77, 0x5a, 0x25, 0xdb, 0x05, 0x69, 0x3e, 0x04, 0x6c, 0x18, 0xd3, 0xe5, 0x8a, 0x9f,
    0x10, 0xef, 0x24, 0x54, 0x26, 0x5b, 0x14, 0x63, 0x65, 0x3a, 0xc3, 0x46, 0xa9, 0xd5, 0x26, 0x40,
    0xfa, 0xcc, 0x86, 0x77, 0x95, 0x07, 0x05, 0x8c, 0x1c, 0xaf, 0xca, 0x5e, 0xb4, 0x1b, 0xba, 0xee,
    0x0e, 0x80, 0x70, 0x6d, 0xae, 0x2e, 0xea, 0x5e, 0xef, 0xe2, 0x74, 0x90, 0xbd, 0xa7, 0x66, 0x87,
    0xc5, 0x36, 0xe7, 0x24, 0x88, 0x28, 0x53, 0x18, 0xe8, 0xf7, 0xc6, 0x65, 0xf6, 0x85, 0xd7, 0x88,
    0xb7, 0x48, 0xb7, 0xd5, 0x27, 0xc5, 0x64, 0xc9, 0x77, 0x19, 0x47, 0xe2, 0xf5, 0xd5, 0xc9, 0x99,
    0x27, 0x07, 0x19, 0x29, 0x89, 0xc6, 0x64, 0x7a, 0x2a, 0xaa, 0x62, 0xb3, 0x70, 0x81, 0x5a, 0xf7,
    0x7a, 0x83, 0xc3, 0xe9, 0x12, 0x31, 0x42, 0x8a, 0x9b, 0x31, 0xc2, 0xeb, 0x01, 0xca, 0x01, 0x9c,
    0x0b, 0x5c, 0x00, 0x00, 0x3b
};

// The state icon's draw: erase the well, centre the picture at its natural size, draw it.
void DrawStateIcon(benchmark::State& state) {
  // A writable array, because mkstemp replaces the X characters in place and the later calls use
  // the resulting name.
  char path[] = "/tmp/pde-draw-bench-XXXXXX";
  int fd = mkstemp(path);
  // The write is attempted only with a valid descriptor, and a short write counts as a failure, so
  // a truncated GIF is never timed.
  if (fd < 0 || write(fd, kIcon, sizeof kIcon) != static_cast<ssize_t>(sizeof kIcon)) {
    state.SkipWithError("cannot write the icon");
    return;
  }
  close(fd);
  FSRef ref;
  FSSpec fileSpec;
  ComponentInstance importer = nullptr;
  FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &ref, nullptr);
  FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &fileSpec, nullptr);
  OSErr opened = GetGraphicsImporterForFileWithFlags(&fileSpec, &importer, kDontUseValidateToFindGraphicsImporter);
  // The name is removed only after the importer has been opened on it, so no exit below leaves the
  // file behind. The draws in the loop therefore depend on the importer no longer needing the
  // path.
  unlink(path);
  Rect bounds = MakeRect(0, 0, 380, 500);
  GWorldPtr port = nullptr;
  // The port is made only if the importer opened. It is 32 bits deep and as large as the pane's
  // content area.
  if (opened != noErr || NewGWorld(&port, 32, &bounds, nullptr, nullptr, 0) != noErr) {
    state.SkipWithError("no importer or port");
    return;
  }
  // EraseRect paints into the current port, so this must precede the loop; the importer is given
  // its port separately.
  SetPort(port);
  Rect well = MakeRect(50, 400, 98, 448);
  for (auto _ : state) {
    EraseRect(&well);
    GraphicsImportSetGWorld(importer, port, nullptr);
    Rect natural;
    GraphicsImportGetNaturalBounds(importer, &natural);
    // Natural bounds start at 0, 0, so right and bottom serve as width and height. For the 48 by
    // 48 well and the 32 by 32 icon both halves are (48 - 32) / 2 = 8, and the destination becomes
    // top 58, left 408, bottom 90, right 440: again 32 by 32, so nothing is scaled.
    int hx = ((well.right - well.left) - natural.right) / 2, hy = ((well.bottom - well.top) - natural.bottom) / 2;
    Rect dest = MakeRect(well.top + hy, well.left + hx, well.bottom - hy, well.right - hx);
    GraphicsImportSetDestRect(importer, &dest);
    GraphicsImportDraw(importer);
  }
  CloseComponent(importer);
  // The port is deselected before it is disposed of, so the current port never refers to freed
  // memory.
  SetPort(nullptr);
  DisposeGWorld(port);
}
BENCHMARK(DrawStateIcon)->Unit(benchmark::kMicrosecond);

}  // namespace
