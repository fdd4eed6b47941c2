#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>

#include "engine3d/vector3.h"

// Scenery standing in the room: an axis-aligned box of one colour (0xRRGGBB).
struct CPanoramaBlock {
    CVector3 low, high;
    uint32_t rgb = 0x808080;
};

// A generated panorama of our own: a box-shaped room seen from its middle (walls at x = +-6,
// floor and ceiling at y = +-3, z = +-8), checkered walls tinted by face, each face's depth the
// true distance along its axis, with the blocks given standing in it. The files, by name
// relative to the panoramas' folder: loose faces (<name>ft.tga ... <name>rt.zbf) and one packed
// file (<packedName>.zqv).
std::map<std::string, std::string> BuildDemoPanorama(const std::string& name,
                                                     const std::string& packedName,
                                                     std::span<const CPanoramaBlock> blocks = {});
