#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/named_object.h"
#include "gfx2d/image.h"
#include "media/zqv_decoder.h"
#include "panorama/depth_unpack.h"

class CWarpDepth;
class CVirtualFile;

// Faces 0 to 5 and their file tags; face 0 also gives the panorama's view position.
inline constexpr const char* kWarpFaceTags[6] = {"ft", "bk", "up", "dn", "lf", "rt"};
// Faces in the order the frames of a packed file hold them: bk, dn, ft, lf, rt, up.
inline constexpr int kWarpPackedOrder[6] = {1, 3, 0, 4, 5, 2};

// One chunk of a packed panorama, owning its payload.
class CWarpChunk {
public:
    explicit CWarpChunk(size_t size) : m_Data(size) {}
    virtual ~CWarpChunk() = default;
    virtual bool IsZB3() const { return false; }
    std::vector<uint8_t> m_Data;
};

class CWarpZBChunk : public CWarpChunk {
public:
    using CWarpChunk::CWarpChunk;
    uint8_t m_Header[kZBHeaderSize] = {};
};

class CWarpZB3Chunk : public CWarpChunk {
public:
    using CWarpChunk::CWarpChunk;
    bool IsZB3() const override { return true; }
    uint8_t m_Header[kZB3HeaderSize] = {};
};

// What the scene lends a panorama: the staging pictures it loads into.
struct CWarpTargets {
    CImage* const* faceImages = nullptr;  // six face pictures
    CImage* const* depthImages = nullptr; // six face depth pictures
    CWarpDepth* faceDepths = nullptr;     // six depth pyramids
    CPixelFormat faceFormat;
    CPixelFormat depthFormat;
    uint32_t width = 512, height = 512;
    const char* directory = ""; // ends with a path separator
};

// One panorama of the scene: six faces with their depths, stored as loose face files (TGA
// pictures and ".zbf" depths) or packed into one ".zqv" file. It owns no pixels: it writes into
// the staging images the scene lends it. A packed panorama keeps its chunks once read, so that
// coming back to it decodes again without reading the file.
class CWarp : public CNamedObject {
public:
    enum EState : int32_t { kEmpty = 0, kPacked = 2, kReady = 3 };

    CWarp(const char* name, const CWarpTargets& targets, uint32_t decoderBitsPerPixel);
    ~CWarp() override;

    bool Load();
    bool LoadFaces();
    bool LoadTexture(int face);
    bool LoadZBuff(int face);
    bool LoadPacked();
    void DecodePacked();

    EState GetState() const { return m_State; }
    void SetState(EState state) { m_State = state; }
    const CWarpChunk* PictureChunk(int face) const { return m_PictureChunks[face].get(); }
    const CWarpChunk* DepthChunk(int face) const { return m_DepthChunks[face].get(); }

    float m_ViewX = 0.0f, m_ViewY = 0.0f, m_ViewZ = 0.0f;

private:
    std::string FacePath(int face, const char* extension) const;
    std::string PackedPath() const;
    void ReadPackedFrame(CVirtualFile& file, const std::string& path, int face);

    CWarpTargets m_Targets;
    CZqvDecoder m_Decoder;
    std::unique_ptr<CWarpChunk> m_PictureChunks[6];
    std::unique_ptr<CWarpChunk> m_DepthChunks[6];
    EState m_State = kEmpty;
};
