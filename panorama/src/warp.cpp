/*
 * Fills the colour and depth images of a panorama's six faces and builds a depth pyramid for each.
 * Load picks the source: one packed file, or a picture file and a depth file per face. The packed
 * route has two stages, ReadPackedFrame keeping chunks in memory and DecodePacked expanding them,
 * and m_State records how far a load has come. Depth goes into the target image first and from
 * there into the pyramid. Failures reach the caller through ThrowError or as a false result.
 */
#include "panorama/warp.h"

#include <algorithm>
#include <cstring>

#include "foundation/errors.h"
#include "foundation/virtual_file.h"
#include "gfx2d/image_convert.h"
#include "gfx2d/memory_image.h"
#include "gfx2d/tga.h"
#include "gfx2d/tgp.h"
#include "panorama/warp_depth.h"
#include "read_bytes.h"

namespace {

// Fields are copied one at a time because the first 16-bit one starts at odd offset 3, where a
// naturally aligned struct would not put it. The buffer must hold 18 bytes. Bytes 0x00, 0x02 at
// offset 12 give a width of 512.
CTgaHeader ParseTgaHeader(const uint8_t* b) {
    CTgaHeader h;
    h.idLength = b[0];
    h.colorMapType = b[1];
    h.imageType = b[2];
    h.colorMapFirst = uint16_t(b[3] | b[4] << 8);
    h.colorMapLength = uint16_t(b[5] | b[6] << 8);
    h.colorMapEntrySize = b[7];
    h.xOrigin = uint16_t(b[8] | b[9] << 8);
    h.yOrigin = uint16_t(b[10] | b[11] << 8);
    h.width = uint16_t(b[12] | b[13] << 8);
    h.height = uint16_t(b[14] | b[15] << 8);
    h.pixelDepth = b[16];
    h.descriptor = b[17];
    return h;
}

// Reads `rows` rows of a file into an image, in the file's row order.
bool ReadRows(CVirtualFile& file, CImage& image, uint32_t rowBytes, uint32_t rows, bool topFirst) {
    // The whole block is read before any row is copied, so a short file leaves the image
    // untouched. The caller must already hold the image's lock.
    std::vector<uint8_t> buffer(size_t(rowBytes) * rows);
    if (!file.Read(buffer.data(), uint32_t(buffer.size()))) return false;
    if (topFirst) {
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(image.Row(int32_t(y)), buffer.data() + size_t(y) * rowBytes, rowBytes);
    } else if (image.RowStep() == ptrdiff_t(rowBytes)) {
        // Without padding between rows the flip is a single call. The loop below does the same for
        // other row steps: of 4 rows, file row 0 goes to image row 3.
        CopyRowsFlipped(buffer.data(), image.Row(0), rowBytes, rows);
    } else {
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(image.Row(int32_t(rows - 1 - y)), buffer.data() + size_t(y) * rowBytes,
                        rowBytes);
    }
    return true;
}

// Holds a write lock on a staging image for the length of a scope.
class CWriteLock {
public:
    explicit CWriteLock(CImage& image) : m_Image(image) {
        m_Locked = image.LockAs(kImageLockWrite, 0);
    }
    // Early returns release the image through here. After a failed lock nothing is undone, which
    // is why callers test IsLocked before writing.
    ~CWriteLock() {
        if (!m_Locked) return;
        m_Image.m_Flags &= kImageUnlockMask;
        m_Image.Unlock();
    }
    bool IsLocked() const { return m_Locked; }

private:
    CImage& m_Image;
    bool m_Locked;
};

} // namespace

// The decoder's 512 by 512 size must agree with the temporary image that DecodePacked hands it.
CWarp::CWarp(const char* name, const CWarpTargets& targets, uint32_t decoderBitsPerPixel)
    : CNamedObject(name, 0, 0), m_Targets(targets), m_Decoder(512, 512, decoderBitsPerPixel) {}

CWarp::~CWarp() {
    for (int face = 0; face < 6; ++face) {
        m_PictureChunks[face].reset();
        m_DepthChunks[face].reset();
    }
    m_Decoder.Release();
}

// No separator is inserted, so the directory has to end with its own. A null name counts as empty.
std::string CWarp::FacePath(int face, const char* extension) const {
    return std::string(m_Targets.directory) + (GetName() != nullptr ? GetName() : "") +
           kWarpFaceTags[face] + extension;
}

std::string CWarp::PackedPath() const {
    return std::string(m_Targets.directory) + (GetName() != nullptr ? GetName() : "") + ".zqv";
}

// Chunks already in memory are decoded without opening the file again, which also serves a retry
// after a failed decode. Otherwise a packed file wins over loose face files when both exist.
bool CWarp::Load() {
    if (m_State == kReady) return true;
    if (m_State == kPacked) {
        DecodePacked();
        return true;
    }
    const std::string packed = PackedPath();
    if (CVirtualFile::FindRoot(packed.c_str()) >= 0) {
        if (!LoadPacked()) return false;
        DecodePacked();
        return true;
    }
    return LoadFaces();
}

// The state drops to kEmpty first, so a failure partway makes the next Load start again rather
// than accept a half-filled set of faces.
bool CWarp::LoadFaces() {
    m_State = kEmpty;
    for (int face = 0; face < 6; ++face)
        if (!LoadTexture(face) || !LoadZBuff(face)) return false;
    m_State = kReady;
    return true;
}

bool CWarp::LoadTexture(int face) {
    const std::string path = FacePath(face, ".tga");
    CVirtualFile file;
    if (!file.Open(path.c_str(), kVfRead | kVfShareRead))
        ThrowError("CWarp::LoadTexture (%s):\nFile not found...", path.c_str());
    uint8_t bytes[18];
    if (!file.Read(bytes, sizeof bytes))
        ThrowError("CWarp::LoadTexture (%s):\nRead Error...", path.c_str());
    const CTgaHeader header = ParseTgaHeader(bytes);
    // Every face is checked, not face 0 alone: another size would be read past the image.
    if (header.width != m_Targets.width || header.height != m_Targets.height)
        ThrowError("CWarp::LoadTexture (%s):\nles tga ne sont pas dans la bonne taille...",
                   path.c_str());
    const CPixelFormat format = TgaImageFormat(header);
    // The rows follow the header directly: a picture with an ID field or a colour map would be
    // read shifted, so it fails as a short read does.
    if (header.idLength != 0 || header.colorMapType != 0) return false;
    // Bit 5 of the TGA descriptor says that the first stored row is the top one.
    const bool topFirst = (header.descriptor & 0x20) != 0;
    // Row length assumes whole bytes per pixel and no padding in the file: 512 pixels of 24 bits
    // take 1536 bytes.
    const uint32_t rowBytes = header.width * (format.m_Bpp / 8);
    CImage& target = *m_Targets.faceImages[face];
    // With equal formats the file's bytes go straight into the locked target. Other formats pass
    // through a temporary image, and CopyImage does the conversion.
    if (format == m_Targets.faceFormat) {
        CWriteLock lock(target);
        if (!lock.IsLocked()) return false;
        return ReadRows(file, target, rowBytes, header.height, topFirst);
    }
    CMemoryImage temporary;
    if (!temporary.Create(header.width, header.height, format, 0, 1) || !temporary.Lock(0))
        return false;
    const bool read = ReadRows(file, temporary, rowBytes, header.height, topFirst);
    // Unlocking comes before the result is tested, so both outcomes release the temporary image.
    temporary.Unlock();
    if (!read) return false;
    CopyImage(target, temporary);
    return true;
}

bool CWarp::LoadZBuff(int face) {
    const std::string path = FacePath(face, ".zbf");
    CVirtualFile file;
    if (!file.Open(path.c_str(), kVfRead | kVfShareRead))
        ThrowError("CWarp::LoadZBuff (%s):\nFile not found...", path.c_str());
    uint8_t header[36];
    if (!file.Read(header, sizeof header))
        ThrowError("CWarp::LoadZBuff (%s):\nRead Error...", path.c_str());
    const uint32_t width = Get32(header + 28), height = Get32(header + 32);
    if (width != m_Targets.width || height != m_Targets.height)
        ThrowError("CWarp::LoadZBuff (%s):\ndepth of %ux%u, not %ux%u...", path.c_str(), width,
                   height, m_Targets.width, m_Targets.height);
    // The view position is taken from face 0 alone; the other files' copies are ignored.
    if (face == 0) {
        m_ViewX = GetFloat(header);
        m_ViewY = GetFloat(header + 4);
        m_ViewZ = GetFloat(header + 8);
    }
    const CPixelFormat d32 = CPixelFormat::FromCode(CPixelFormat::CodeD32);
    const size_t bytes = size_t(width) * height * 4;
    std::vector<uint8_t> values(bytes, 0);
    if (!file.Read(values.data(), uint32_t(bytes))) {
        // The values not read stay 0 (infinitely far): the panorama still shows.
        const size_t got = std::min<size_t>(file.GetBytesTransferred(), bytes);
        // The cut may fall inside a value. With 10 bytes read, the third float keeps its two low
        // bytes and gets zeros above them, which on a little-endian host is a number too small to
        // differ from 0 once converted.
        std::fill(values.begin() + std::ptrdiff_t(got), values.end(), 0);
        DebugStream() << "CWarp::LoadZBuff (" << path << "): " << got << " of " << bytes
                      << " depth bytes read\n";
    }
    CImage& target = *m_Targets.depthImages[face];
    CImageView view;
    // The view points at the vector's memory, so the vector must stay alive and unresized until
    // the copy below is done.
    view.Attach(width, height, d32, values.data());
    if (m_Targets.depthFormat == d32) {
        CWriteLock lock(target);
        if (lock.IsLocked()) ConvertImage(target, view, nullptr, false, 0);
    } else {
        CopyImage(target, view);
    }
    CWarpDepth& depth = m_Targets.faceDepths[face];
    // The pyramid is fed from the target, so this has to follow the copy into it, and Build has to
    // follow the conversion because it reads the picture just written.
    ConvertFaceDepth(depth.GetDepthPicture(), target);
    depth.Build();
    return true;
}

// Reads one face's frame, a size word followed by chunks, and keeps the picture and depth chunks
// for DecodePacked. A repeated chunk of the same kind replaces the earlier one.
void CWarp::ReadPackedFrame(CVirtualFile& file, const std::string& path, int face) {
    const char* tag = kWarpFaceTags[face];
    auto fail = [&](const char* what) {
        ThrowError("CWarp::LoadPacked (%s):\nface \"%s\": %s...", path.c_str(), tag, what);
    };
    auto read = [&](void* buffer, size_t n) {
        if (!file.Read(buffer, uint32_t(n))) fail("the file ends inside the frame");
    };
    const int64_t fileSize = file.GetSize();
    uint8_t word[4];
    read(word, 4);
    const uint32_t frameSize = Get32(word);
    if (frameSize < 4) fail("frame smaller than its size field");
    // The size counts its own 4 bytes, which are already consumed. This test also bounds the chunk
    // allocations below by what the file really holds.
    if (int64_t(frameSize) - 4 > fileSize - file.Tell()) fail("frame runs past the file's end");
    uint32_t position = 4;
    // Position stays at or below frameSize because no chunk may exceed the remainder, so the
    // subtractions below cannot wrap and the loop ends on equality. A frame of size 4 holds no
    // chunks.
    while (position != frameSize) {
        if (frameSize - position < 8) fail("chunk header runs past the frame");
        uint8_t head[8];
        read(head, 8);
        const uint32_t stored = Get32(head);
        // Above this limit the rounding would wrap: 0xFFFFFFFD + 3 is 0 in 32 bits. Below it,
        // sizes go up to a multiple of 4, so 13 becomes 16.
        if (stored > 0xFFFFFFFCu) fail("chunk runs past the frame");
        const uint32_t size = (stored + 3) & ~3u;
        if (size < 8) fail("chunk smaller than its header");
        if (size > frameSize - position) fail("chunk runs past the frame");
        if (head[4] == 'Z' && head[5] == 'B') {
            uint8_t probe[4] = {};
            // Both depth encodings share the tag \"ZB\", so the next bytes tell them apart. A
            // chunk too short to probe keeps zeros and falls to the second branch, whose size test
            // rejects it before the seek.
            if (size >= 12) read(probe, 4);
            if (size >= 12 && std::memcmp(probe, "ZB3", 3) == 0) {
                if (size < 8 + kZB3HeaderSize) fail("\"ZB3\" chunk smaller than its header");
                // Steps back over the probe, as this header starts right after the 8-byte chunk
                // head.
                file.Seek(-4, 1);
                auto chunk = std::make_unique<CWarpZB3Chunk>(size - 96);
                read(chunk->m_Header, kZB3HeaderSize);
                read(chunk->m_Data.data(), chunk->m_Data.size());
                m_DepthChunks[face] = std::move(chunk);
            } else {
                if (size < 9 + kZBHeaderSize) fail("\"ZB\" chunk smaller than its header");
                // Goes back one byte less than the probe took: this header starts at byte 9 of the
                // chunk, which is where the 9 in the size test comes from.
                file.Seek(-3, 1);
                // The data block keeps one byte more than is read, as the format lays it out.
                auto chunk = std::make_unique<CWarpZBChunk>(size - 44);
                read(chunk->m_Header, kZBHeaderSize);
                read(chunk->m_Data.data(), size - 45);
                m_DepthChunks[face] = std::move(chunk);
            }
        } else if (head[4] == 'I' && head[5] == 'X') {
            auto chunk = std::make_unique<CWarpChunk>(size - 8);
            read(chunk->m_Data.data(), chunk->m_Data.size());
            m_PictureChunks[face] = std::move(chunk);
        } else if (file.Seek(int64_t(size) - 8, 1) < 0) {
            // Chunks with other tags are stepped over by the Seek in the condition, and control
            // arrives here if that fails.
            fail("the file ends inside the frame");
        }
        position += size;
    }
}

bool CWarp::LoadPacked() {
    // Set before reading, so that frames read in part are not taken for a complete set by a later
    // Load.
    m_State = kEmpty;
    const std::string path = PackedPath();
    CVirtualFile file;
    if (!file.Open(path.c_str(), kVfRead | kVfShareRead))
        ThrowError("CWarp::LoadPacked (%s):\nFile not found...", path.c_str());
    // The seek leaves the file at the first frame. The size is tested too, so a seek beyond the
    // end does not pass for 64 bytes present.
    if (file.Seek(64, 0) != 64 || file.GetSize() < 64)
        ThrowError("CWarp::LoadPacked (%s):\nRead Error...", path.c_str());
    for (int face : kWarpPackedOrder) ReadPackedFrame(file, path, face);
    m_State = kPacked;
    file.Close();
    return true;
}

// Expands the kept chunks into the targets, face by face. If one face fails, earlier faces are
// already written but the state stays kPacked, so the next Load decodes from face 0 again.
void CWarp::DecodePacked() {
    const std::string path = PackedPath();
    const uint32_t width = m_Targets.width, height = m_Targets.height;
    for (int face = 0; face < 6; ++face) {
        const char* tag = kWarpFaceTags[face];
        const CWarpChunk* picture = m_PictureChunks[face].get();
        const CWarpChunk* depth = m_DepthChunks[face].get();
        if (picture == nullptr || depth == nullptr)
            ThrowError("CWarp::DecodePacked (%s):\nface \"%s\" has no %s chunk...", path.c_str(),
                       tag, picture == nullptr ? "\"IX\"" : "\"ZB\"");

        const uint32_t bits = m_Decoder.BitsPerPixel();
        CMemoryImage decoded;
        if (!decoded.Create(512, 512,
                            CPixelFormat::FromCode(bits == 15 ? CPixelFormat::CodeR5G5B5
                                                              : CPixelFormat::CodeR5G6B5),
                            0, 1) ||
            !decoded.Lock(0))
            ThrowError("CWarp::DecodePacked (%s):\nout of memory...", path.c_str());
        const bool pictureOk =
            m_Decoder.Decode(picture->m_Data.data(), picture->m_Data.size(), decoded.m_pPixels);
        decoded.Unlock();
        if (!pictureOk)
            ThrowError("CWarp::DecodePacked (%s):\nthe picture of face \"%s\" is not in a "
                       "supported encoding...",
                       path.c_str(), tag);
        // The decoded picture is 16-bit at a fixed size; CopyImage carries it over to the target's
        // own format.
        CopyImage(*m_Targets.faceImages[face], decoded);

        std::vector<int32_t> values(size_t(width) * height, 0);
        int result;
        if (depth->IsZB3()) {
            const auto& chunk = static_cast<const CWarpZB3Chunk&>(*depth);
            const uint8_t* h = chunk.m_Header;
            // The stored size is compared before unpacking because the output buffer was sized
            // from the targets. The encodings keep it at different offsets, 36 and 40 here against
            // 28 and 32 below.
            result = Get32(h + 36) != width || Get32(h + 40) != height
                         ? int(kUnpackBadSize)
                         : UnpackZB3(chunk.m_Data, values.data(), h);
            if (face == 0)
                m_ViewX = GetFloat(h + 8), m_ViewY = GetFloat(h + 12), m_ViewZ = GetFloat(h + 16);
        } else {
            const auto& chunk = static_cast<const CWarpZBChunk&>(*depth);
            // This header has the .zbf layout that LoadZBuff reads: position at 0, width at 28,
            // height at 32. The spare last byte of the data is left out of the span.
            const uint8_t* h = chunk.m_Header;
            result = Get32(h + 28) != width || Get32(h + 32) != height
                         ? int(kUnpackBadSize)
                         : UnpackZB(std::span(chunk.m_Data).first(chunk.m_Data.size() - 1),
                                    values.data(), width, height);
            if (face == 0)
                m_ViewX = GetFloat(h), m_ViewY = GetFloat(h + 4), m_ViewZ = GetFloat(h + 8);
        }
        if (result != kUnpackOk)
            ThrowError("CWarp::DecodePacked (%s):\nthe depth of face \"%s\" is damaged (%d)...",
                       path.c_str(), tag, result);
        CImage& target = *m_Targets.depthImages[face];
        CImageView view;
        view.Attach(width, height, CPixelFormat::FromCode(CPixelFormat::CodeZ32), values.data());
        CopyImage(target, view);
        CWarpDepth& pyramid = m_Targets.faceDepths[face];
        ConvertFaceDepth(pyramid.GetDepthPicture(), target);
        pyramid.Build();
    }
    // Reached after the sixth face, so kReady means that no face is missing.
    m_State = kReady;
}
