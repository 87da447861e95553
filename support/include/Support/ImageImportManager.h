// The support library's image manager: images and icons of a bundle's Resources folder, found
// by bare file name. A PDE's context owns one (made when its pane is built) and destroys it
// with DeleteImageImportManager when the instance ends.
#pragma once

class ImageImportManager;

// Destroys and frees an image manager; nullptr does nothing. Main thread only.
void DeleteImageImportManager(ImageImportManager* manager) noexcept;
