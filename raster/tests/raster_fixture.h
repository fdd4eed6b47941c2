/*
 * Builds the images, polygons and ready rasteriser that the tests draw with. CTestScene attaches
 * its images to a CRasterizer, sets the viewport and calls Begin; Draw then puts vertices into the
 * global RasterState and has the rasteriser draw them, and the readers look at the result in the
 * images. RasterState is shared by the whole program, so a scene or rasteriser made later replaces
 * values that an earlier one published.
 */
#pragma once

#include "raster/raster_state.h"
#include "raster/rasterizer.h"
#include "routine_table.h"

#include "gfx2d/memory_image.h"
#include "gfx2d/pixel_format.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

// Feature words that pick each processor class.
inline constexpr uint32_t kPortableWord = 0;
inline constexpr uint32_t kX87Word = 0x1;
inline constexpr uint32_t kMmxWord = 0x1 | (1u << 23);
inline constexpr uint32_t kPentiumIIWord = 0x1 | (1u << 23) | (1u << 15);
inline constexpr uint32_t kPentiumIIIWord = 0x1 | (1u << 23) | (1u << 15) | (1u << 25);
inline constexpr uint32_t kK6Word = 0x80000000u | 0x1 | (1u << 23);

// Returns null when Create fails. The fill is a byte, not a pixel: 0x12 gives 0x1212 in a 16-bit
// image.
inline std::unique_ptr<CMemoryImage> MakeImage(uint32_t width, uint32_t height, uint32_t code,
                                               uint8_t fill = 0) {
    auto image = std::make_unique<CMemoryImage>();
    if (!image->Create(width, height, CPixelFormat::FromCode(code), 0, 1)) return nullptr;
    for (uint32_t y = 0; y < height; ++y)
        std::memset(image->Row(int32_t(y)), fill, size_t(width) * image->BytesPerPixel());
    return image;
}

// The caller must pick a T as wide as the image's pixel, and coordinates inside the image.
template <typename T> T& At(CImage& image, int32_t x, int32_t y) {
    return *reinterpret_cast<T*>(image.PixelAddress(x, y));
}

// A 256 x 1 texture whose texel is its own column, so that a pixel shows the u it was drawn with.
struct CColumnTexture {
    std::unique_ptr<CMemoryImage> image = MakeImage(256, 1, CPixelFormat::CodeR5G6B5);
    CColumnTexture() {
        for (int i = 0; i < 256; ++i) At<uint16_t>(*image, i, 0) = uint16_t(i);
    }
};

// Queues a polygon of (x, y) points with the given 1/w, texture coordinates and intensity.
struct CTestVertex {
    float X, Y, Q = 0.5f, U = 0.0f, V = 0.0f, B = 1.0f;
};

// Starts the queue afresh on each call and copies B into three fields of the vertex. The list must
// fit in RasterState.Vertices.
inline void QueuePolygon(const std::vector<CTestVertex>& points) {
    RasterState.VertexEnd = RasterState.Vertices;
    for (const CTestVertex& p : points) {
        CRasterVertex& v = *RasterState.VertexEnd++;
        v = CRasterVertex{p.X, p.Y, p.Q, p.U, p.V, p.B, p.B, p.B, 0.0f};
    }
}

// A rasteriser drawing into a 16-bit target, with an optional 32-bit depth image.
struct CTestScene {
    std::unique_ptr<CMemoryImage> Target;
    std::unique_ptr<CMemoryImage> Depth;
    CRasterizer Rasterizer;

    explicit CTestScene(int32_t width = 64, int32_t height = 64,
                        uint32_t format = CPixelFormat::CodeR5G6B5, bool depth = false,
                        uint32_t featureWord = kPortableWord)
        : Target(MakeImage(width, height, format)), Rasterizer(featureWord) {
        Rasterizer.SetTarget(Target.get());
        if (depth) {
            Depth = MakeImage(width, height, CPixelFormat::CodeZ32);
            Rasterizer.SetDepthBuffer(Depth.get());
        }
        // The corners of a CRect are inclusive, hence the minus one. The images are attached first
        // because the viewport is cut to them.
        Rasterizer.SetViewport(CRect(0, 0, width - 1, height - 1));
        Rasterizer.Begin();
    }

    void Draw(const std::vector<CTestVertex>& points) {
        QueuePolygon(points);
        Rasterizer.DrawPolygon();
    }

    uint16_t Pixel(int32_t x, int32_t y) { return At<uint16_t>(*Target, x, y); }
    // Needs a scene made with depth = true; Depth is null otherwise.
    uint32_t DepthAt(int32_t x, int32_t y) { return At<uint32_t>(*Depth, x, y); }

    int CountPixels(uint16_t value) {
        int count = 0;
        for (uint32_t y = 0; y < Target->m_Height; ++y)
            for (uint32_t x = 0; x < Target->m_Width; ++x)
                count += Pixel(int32_t(x), int32_t(y)) == value;
        return count;
    }
};
