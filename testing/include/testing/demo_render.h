#pragma once

#include <cstdint>
#include <string>

// The blob shadow's picture "ombre.tga", 32 x 32: a black disc on white, the colour key that
// leaves the floor untouched outside the disc.
constexpr uint32_t kBlobPictureSize = 32;
uint32_t BlobShadowTexel(uint32_t x, uint32_t y); // 0xFFRRGGBB
std::string BuildBlobShadowPicture();

// The renderer's own pictures in the demo installation: "ombre.tga" in the entities' texture
// folder "<root>/Entities/Textures/". False, with the reason on the error stream, when a file
// cannot be written.
bool WriteDemoRenderPictures(const std::string& root);
