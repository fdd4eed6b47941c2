#pragma once

#include <cstdint>
#include <string>

// The Direct3D back end's own pictures, 32-bit with 8 bits of alpha: "ombreH.tga", the blob
// shadow (a dark disc fading out to its rim), and "Plak_ST.tga", the plate of the darkened
// rectangles (dark grey, its border softened). Square pictures of `size` texels.
std::string BuildDemoBlobPicture(uint16_t size);
std::string BuildDemoPlatePicture(uint16_t size);

// Writes both into the demo entity base's texture folder, "<root>/Entities/Textures/", where the
// scene renderer loads them. False when a file cannot be written.
bool WriteDemoDirect3D(const std::string& root);
