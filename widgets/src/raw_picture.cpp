/*
 * Reads .raw pictures, a small header followed by 16-bit pixels, and scales pictures by
 * nearest-neighbour sampling. LoadRawPicture fetches the bytes from a virtual file and leaves
 * their decoding to ParseRawPicture; StretchRawPicture then draws the result into an image. A
 * picture with fewer pixels than its header promises is still accepted, and the stretching fills
 * the gap with the transparent colour. SampleNearest does the same scaling between two images,
 * with the same index tables.
 */
#include "widgets/raw_picture.h"

#include "colour_key.h"
#include "foundation/errors.h"
#include "foundation/string.h"
#include "foundation/virtual_file.h"
#include "gfx2d/image.h"
#include "gfx2d/pixel_format.h"

#include <algorithm>
#include <cstring>

namespace {

// Width, then height, each as 16 bits with the low byte first.
constexpr size_t kHeaderSize = 4;

// The source index of each destination index: trunc of a single-precision sum of the ratio.
std::vector<uint32_t> NearestIndices(uint32_t sourceSize, uint32_t destinationSize) {
    std::vector<uint32_t> indices(destinationSize);
    // An empty source gives a table of zeros that point at no real pixel, so callers must test for
    // that case themselves.
    if (sourceSize == 0) return indices;
    // Scaling 4 to 8 gives a step of 0.5 and the indices 0, 0, 1, 1, 2, 2, 3, 3.
    const float step = static_cast<float>(sourceSize) / static_cast<float>(destinationSize);
    float t = 0;
    for (uint32_t i = 0; i < destinationSize; ++i) {
        // Rounding errors add up in the running sum, so the last indices are held inside the
        // source.
        indices[i] = std::min(static_cast<uint32_t>(t), sourceSize - 1);
        t += step;
    }
    return indices;
}

} // namespace

// Fails only when the header is incomplete. Missing pixels are no failure: a 3 by 2 picture in 12
// bytes holds (12 - 4) / 2 = 4 of its 6 pixels, and m_Pixels is just that long. Readers must
// therefore check an index against its size, not against width times height.
bool ParseRawPicture(const uint8_t* data, size_t size, CRawPicture& picture) {
    picture = CRawPicture();
    if (!data || size < kHeaderSize) return false;
    picture.m_Width = static_cast<uint32_t>(data[0] | data[1] << 8);
    picture.m_Height = static_cast<uint32_t>(data[2] | data[3] << 8);
    const size_t wanted = static_cast<size_t>(picture.m_Width) * picture.m_Height;
    const size_t held = std::min(wanted, (size - kHeaderSize) / 2);
    picture.m_Pixels.resize(held);
    for (size_t i = 0; i < held; ++i) {
        const uint8_t* p = data + kHeaderSize + 2 * i;
        picture.m_Pixels[i] = static_cast<uint16_t>(p[0] | p[1] << 8);
    }
    return true;
}

bool LoadRawPicture(const char* name, CRawPicture& picture) {
    picture = CRawPicture();
    const CString path = CString(name ? name : "") + ".raw";
    CVirtualFile file;
    if (!file.Open(path.c_str(), kVfRead | kVfShareRead)) {
        WarningMessage("CWidgetBitmap::Create - Image non trouvée (nom:%s) !", path.c_str());
        return false;
    }
    // Never more than the file holds, and never more than the header asks for.
    const int64_t size = std::max<int64_t>(0, file.GetSize());
    // The header is read first because it bounds the second read, which carries on from the
    // position behind it.
    std::vector<uint8_t> header(kHeaderSize);
    if (size < static_cast<int64_t>(kHeaderSize) || !file.Read(header.data(), kHeaderSize)) {
        WarningMessage("CWidgetBitmap::Create - Image trop courte (nom:%s) !", path.c_str());
        return false;
    }
    const size_t width = static_cast<size_t>(header[0] | header[1] << 8);
    const size_t height = static_cast<size_t>(header[2] | header[3] << 8);
    const size_t wanted = width * height * 2;
    const size_t available = std::min(wanted, static_cast<size_t>(size) - kHeaderSize);
    std::vector<uint8_t> bytes(kHeaderSize + available);
    std::memcpy(bytes.data(), header.data(), kHeaderSize);
    // When the pixels can't be read, the buffer shrinks to the header, so the picture keeps its
    // dimensions but holds no pixels.
    if (available > 0 && !file.Read(bytes.data() + kHeaderSize, static_cast<uint32_t>(available)))
        bytes.resize(kHeaderSize);
    ParseRawPicture(bytes.data(), bytes.size(), picture);
    if (picture.IsShort())
        WarningMessage("CWidgetBitmap::Create - Image tronquée (nom:%s) !", path.c_str());
    return true;
}

// Takes no lock, so both images must already have their pixels accessible. Pixels are copied as
// raw bytes and only their size is compared; the formats have to agree for the colours to survive.
void SampleNearest(CImage& destination, const CImage& source) {
    if (!destination.m_pPixels || !source.m_pPixels) return;
    const uint32_t bytes = source.BytesPerPixel();
    if (bytes == 0 || bytes != destination.BytesPerPixel()) return;
    const std::vector<uint32_t> columns = NearestIndices(source.m_Width, destination.m_Width);
    const std::vector<uint32_t> rows = NearestIndices(source.m_Height, destination.m_Height);
    if (source.m_Width == 0 || source.m_Height == 0) return;
    for (uint32_t i = 0; i < destination.m_Height; ++i) {
        const uint8_t* in = source.Row(static_cast<int32_t>(rows[i]));
        uint8_t* out = destination.Row(static_cast<int32_t>(i));
        for (uint32_t j = 0; j < destination.m_Width; ++j)
            std::memcpy(out + j * bytes, in + columns[j] * bytes, bytes);
    }
}

void StretchRawPicture(const CRawPicture& raw, CImage& picture) {
    // The lock lasts until the function returns, and covers the format test as well as the
    // writing. Raw values go in unconverted, which is why only 16-bit pictures are accepted.
    CImageLock lock(picture, kImageLockWrite);
    if (!lock.IsReady() || picture.BytesPerPixel() != 2) return;
    const auto magenta =
        static_cast<uint16_t>(CPixelFormat::ColorToPixel(picture.m_Format, kMagenta));
    const std::vector<uint32_t> columns = NearestIndices(raw.m_Width, picture.m_Width);
    const std::vector<uint32_t> rows = NearestIndices(raw.m_Height, picture.m_Height);
    for (uint32_t i = 0; i < picture.m_Height; ++i) {
        auto* out = reinterpret_cast<uint16_t*>(picture.Row(static_cast<int32_t>(i)));
        for (uint32_t j = 0; j < picture.m_Width; ++j) {
            // In the 3 by 2 picture with 4 pixels held, row 1 and column 2 give index 5, which
            // lies past the end and so becomes magenta.
            const size_t index = static_cast<size_t>(rows[i]) * raw.m_Width + columns[j];
            out[j] = raw.m_Width && raw.m_Height && index < raw.m_Pixels.size()
                         ? raw.m_Pixels[index]
                         : magenta;
        }
    }
}
