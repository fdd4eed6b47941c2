#pragma once

#include <cstdint>
#include <string>

// The blob shadow's picture "ombre.tga", 32 x 32: a black disc on white, the colour key that
// leaves the floor untouched outside the disc.
constexpr uint32_t kBlobPictureSize = 32;
uint32_t BlobShadowTexel(uint32_t x, uint32_t y); // 0xFFRRGGBB
std::string BuildBlobShadowPicture();
// The same disc as an 8-bit colour-mapped picture (index 0 white, the key; 1 black): the software
// display keeps it paletted with its shade ramps and draws the blobs with the 8-bit texture spans.
std::string BuildBlobShadowPicture8();

// The renderer's own pictures in the demo installation, in the entities' texture folder
// "<root>/Entities/Textures/": the software display's blob "ombre.tga" (8-bit) and the Direct3D
// display's "ombreH.tga" (true colour). False, with the reason on the error stream, when a file
// cannot be written.
bool WriteDemoRenderPictures(const std::string& root);
