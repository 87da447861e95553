// The draw event of a control that shows a cached bundle picture (InitializeIcon's handler:
// property read, cache lookup, erase, centring, the importer's paint) against two peers in the
// same loop, each timed around its own call: cairo copying a well it flattened once (the peer
// that caches as our draw does; counters peer_ns and ratio) and cairo painting the decoded
// picture afresh onto a surface of the window's size (plain_peer_ns, plain_ratio). DrawImage
// called directly is timed beside them, to show what the event itself adds.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Support/ImageImportManager.h>
#include <Toolbox/Toolbox.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include "PairTiming.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Writes a size x size PNG with a colour gradient and a soft alpha edge into folder.
bool WritePicture(const std::string& path, int size) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(s);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, size, size);
  cairo_pattern_add_color_stop_rgba(gradient, 0, 0.1, 0.3, 0.9, 1);
  cairo_pattern_add_color_stop_rgba(gradient, 1, 0.9, 0.7, 0.1, 0.6);
  cairo_set_source(cr, gradient);
  cairo_arc(cr, size / 2.0, size / 2.0, size / 2.0, 0, 6.2832);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
  cairo_destroy(cr);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}

void DrawEventAgainstCairo(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  std::string pattern = (fs::temp_directory_path() / "pde-image-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    state.SkipWithError("no scratch folder");
    return;
  }
  const std::string folder = pattern, file = folder + "/Picture.png";
  if (!WritePicture(file, size)) {
    state.SkipWithError("cannot write the picture");
    return;
  }
  FSRef ref;
  FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr);
  auto* manager = new ImageImportManager(ref);

  // The control: the picture's well, eight pixels wider and taller than the picture.
  Rect content{100, 100, 400, 500};
  WindowRef window = nullptr;
  ControlRef well = nullptr;
  Rect bounds{20, 20, static_cast<SInt16>(28 + size), static_cast<SInt16>(28 + size)};
  if (CreateNewWindow(kPlainWindowClass, kWindowNoAttributes, &content, &window) != noErr ||
      CreateUserPaneControl(window, &bounds, 0, &well) != noErr) {
    state.SkipWithError("no window");
    return;
  }
  const char16_t name[] = u"Picture.png";
  SetControlProperty(well, kSarviPDEPropertyCreator, kSarviPDEImagePropertyTag, sizeof name - sizeof(char16_t), name);
  InitializeIcon(well);

  // The peer: the same file decoded by cairo, painted at the same place on a like surface.
  cairo_surface_t* picture = cairo_image_surface_create_from_png(file.c_str());
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);

  // The caching peer: what a cairo program that keeps the drawn well would do. The well (the
  // window background with the picture over it) is flattened once, outside the timing; each draw
  // copies it onto the target with OPERATOR_SOURCE, which is our cached path's work (erase and
  // picture) in cairo.
  const int wellSize = size + 8;
  cairo_surface_t* cachedWell = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wellSize, wellSize);
  {
    cairo_t* cr = cairo_create(cachedWell);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
    cairo_paint(cr);
    cairo_set_source_surface(cr, picture, 4, 4);
    cairo_paint(cr);
    cairo_destroy(cr);
  }

  Draw1Control(well);  // the importer is made and cached here, outside the timing
  pairtiming::PairTimer timer;
  pairtiming::Clock::duration plain{}, direct{};
  auto plainPeer = [&] {
    cairo_t* cr = cairo_create(target);
    cairo_set_source_surface(cr, picture, 24, 24);
    cairo_paint(cr);
    cairo_destroy(cr);
  };
  bool plainFirst = false;
  for (auto _ : state) {
    // The plain peer goes first and last in turn, so that each of the three meets each place.
    if (plainFirst) plain += pairtiming::PairTimer::timed(plainPeer);
    timer.run([&] { Draw1Control(well); },
              [&] {
                cairo_t* cr = cairo_create(target);
                cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
                cairo_set_source_surface(cr, cachedWell, 20, 20);
                cairo_rectangle(cr, 20, 20, wellSize, wellSize);
                cairo_fill(cr);
                cairo_destroy(cr);
              });
    if (!plainFirst) plain += pairtiming::PairTimer::timed(plainPeer);
    plainFirst = !plainFirst;
    // The same drawing called directly: how much of the event is the dispatch and property.
    direct += pairtiming::PairTimer::timed([&] {
      SetPortWindowPort(window);
      DrawImage(CFSTR("Picture.png"), well, false);
    });
  }
  cairo_surface_flush(target);
  const double n = static_cast<double>(state.iterations());
  timer.report(state);
  if (n > 0) {
    const double plainNs = pairtiming::PairTimer::Nanoseconds(plain) / n;
    state.counters["plain_peer_ns"] = plainNs;
    state.counters["plain_ratio"] = state.counters["side_ns"].value / plainNs;
    state.counters["drawimage_ns"] = pairtiming::PairTimer::Nanoseconds(direct) / n;
  }

  cairo_surface_destroy(cachedWell);
  cairo_surface_destroy(target);
  cairo_surface_destroy(picture);
  DisposeWindow(window);
  DeleteImageImportManager(manager);
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}
BENCHMARK(DrawEventAgainstCairo)->Arg(32)->Arg(128)->Arg(256)->Apply(pairtiming::Paired);

}  // namespace
