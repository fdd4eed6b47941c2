/*
 * Loads the picture that belongs to a save, trying the tgp file first and the tga file second, and
 * writes such a picture out as TGA. The loader is registered through a hook, so code that reads
 * saves can reach it without calling it directly.
 */
#include "frontend/save_thumbnail.h"

#include "foundation/virtual_file.h"
#include "gfx2d/tga.h"
#include "gfx2d/tgp.h"

#include <sstream>
#include <string>

namespace {

// Saves and their thumbnails are always on disk, also while the data is read from the archives.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    CVirtualFile file;
    if (!file.Open(path.c_str(), kVfRead | kVfShareRead, true)) return false;
    const std::int64_t size = file.GetSize();
    // The limit of 1 GiB keeps the size within the 32-bit count that Read takes.
    if (size < 0 || size > (std::int64_t(1) << 30)) return false;
    bytes.resize(static_cast<size_t>(size));
    return size == 0 || file.Read(bytes.data(), static_cast<std::uint32_t>(size));
}

} // namespace

// The image is encoded in memory first, so a failed encoding writes nothing to the file.
bool CSaveThumbnailImage::WriteTga(CVirtualFile& file) const {
    std::ostringstream stream;
    if (!TgaWrite(stream, m_Image)) return false;
    const std::string bytes = stream.str();
    return file.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

std::unique_ptr<CSaveThumbnail> LoadSaveThumbnailImage(const char* path) {
    if (!path) return nullptr;
    auto thumbnail = std::make_unique<CSaveThumbnailImage>();
    std::string bytes;
    if (ReadWholeFile(std::string(path) + ".tgp", bytes)) {
        std::istringstream stream(bytes);
        // A tgp file that exists but cannot be decoded does not end the search; the tga file is
        // still tried.
        if (TgpLoad(stream, path, thumbnail->m_Image)) return thumbnail;
    }
    if (ReadWholeFile(std::string(path) + ".tga", bytes)) {
        std::istringstream stream(bytes);
        if (TgaLoad(stream, path, thumbnail->m_Image)) return thumbnail;
    }
    return nullptr;
}

void InstallSaveThumbnailLoader() {
    SetSaveThumbnailLoader(&LoadSaveThumbnailImage);
}
