// The image manager's lifetime.
#include <Support/ImageImportManager.h>

// No image manager is made yet (the image code is not written), so there is never one to
// destroy. The definition is weak so that the image code's own replaces it.
__attribute__((weak)) void DeleteImageImportManager(ImageImportManager*) noexcept {}
