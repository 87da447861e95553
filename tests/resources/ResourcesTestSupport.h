// Helpers for the resource tests: the assembled bundle that PDE_BUNDLE_DIR names and texts from
// its strings table.
#pragma once

#include "testsupport/Bundle.h"

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <Toolbox/Toolbox.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace restest {

using testsupport::AccountingBundleDir;
using testsupport::OpenAccountingBundle;

inline std::string Utf8(CFStringRef s) {
  if (!s) return "";
  CFIndex length = CFStringGetLength(s);
  CFIndex size = CFStringGetMaximumSizeForEncoding(length, kCFStringEncodingUTF8) + 1;
  std::string out(static_cast<size_t>(size), '\0');
  if (!CFStringGetCString(s, out.data(), size, kCFStringEncodingUTF8)) return "";
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The table's text for key; a key the table lacks fails the calling test (users would read the
// fallback "STRING NOT FOUND").
inline CFRef<CFStringRef> Localized(CFBundleRef bundle, const char* key) {
  CFRef<CFStringRef> cfKey(CFStringCreateWithCString(kCFAllocatorDefault, key, kCFStringEncodingUTF8));
  CFRef<CFStringRef> text(CFBundleCopyLocalizedString(bundle, cfKey.get(), CFSTR("STRING NOT FOUND"), nullptr));
  EXPECT_NE(Utf8(text.get()), "STRING NOT FOUND") << "no text for \"" << key << "\"";
  return text;
}

// A draw handler that paints a picture file centred in the control, the way the pane's draw
// handler paints its icons; user data is a Picture.
struct Picture {
  std::string path;
};

inline OSStatus DrawPictureEventHandler(EventHandlerCallRef, EventRef event, void* userData) {
  ControlRef control = nullptr;
  GetEventParameter(event, kEventParamDirectObject, typeControlRef, nullptr, sizeof control, nullptr, &control);
  const auto* picture = static_cast<const Picture*>(userData);
  FSRef ref;
  FSSpec fileSpec{};
  if (!control || FSPathMakeRef(reinterpret_cast<const UInt8*>(picture->path.c_str()), &ref, nullptr) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &fileSpec, nullptr) != noErr) {
    return eventNotHandledErr;
  }
  ComponentInstance gi = nullptr;
  if (GetGraphicsImporterForFile(&fileSpec, &gi) != noErr) return eventNotHandledErr;
  Rect natural{};
  GraphicsImportGetNaturalBounds(gi, &natural);
  Rect b{};
  GetControlBounds(control, &b);
  int w = natural.right - natural.left;
  int h = natural.bottom - natural.top;
  int left = b.left + (b.right - b.left - w) / 2;
  int top = b.top + (b.bottom - b.top - h) / 2;
  Rect dest{static_cast<SInt16>(top), static_cast<SInt16>(left), static_cast<SInt16>(top + h), static_cast<SInt16>(left + w)};
  GraphicsImportSetGWorld(gi, GetWindowPort(GetControlOwner(control)), nullptr);
  GraphicsImportSetDestRect(gi, &dest);
  OSStatus status = GraphicsImportDraw(gi);
  CloseComponent(gi);
  return status;
}

}  // namespace restest
