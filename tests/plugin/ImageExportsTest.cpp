// The image functions of the support library are visible from the assembled bundle under
// their plain names, for the maker's other PDEs to call.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(BundleExports, ImageFunctions) {
  const char* dir = std::getenv("PDE_BUNDLE_DIR");
  ASSERT_NE(dir, nullptr);
  CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(nullptr, reinterpret_cast<const UInt8*>(dir),
                                                              static_cast<CFIndex>(std::strlen(dir)), true));
  CFRef<CFBundleRef> bundle(CFBundleCreate(nullptr, url.get()));
  ASSERT_TRUE(bundle);
  for (CFStringRef name : {CFSTR("DrawImage"), CFSTR("DrawIconEventHandler"), CFSTR("InitializeIcon"),
                           CFSTR("ImageImportManagerFilterProc"), CFSTR("DeleteImageImportManager")}) {
    char text[64] = {};
    CFStringGetCString(name, text, sizeof text, kCFStringEncodingUTF8);
    EXPECT_NE(CFBundleGetFunctionPointerForName(bundle.get(), name), nullptr) << text;
  }
}

}  // namespace
