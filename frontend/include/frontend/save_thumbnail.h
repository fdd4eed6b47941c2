#pragma once

#include "foundation/archive.h"
#include "gfx2d/memory_image.h"

#include <memory>

// A saved game's picture as an image, the form in which the load and save screens show it.
class CSaveThumbnailImage final : public CSaveThumbnail {
public:
    bool WriteTga(CVirtualFile& file) const override;
    mutable CMemoryImage m_Image;
};

// The picture beside a saved game, by its path without extension: ".tgp", else ".tga"; null
// when neither can be read.
std::unique_ptr<CSaveThumbnail> LoadSaveThumbnailImage(const char* path);
// Makes LoadSaveThumbnail read the pictures with LoadSaveThumbnailImage.
void InstallSaveThumbnailLoader();
