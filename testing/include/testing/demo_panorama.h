#pragma once

#include <array>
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
// true distance along its axis, with the blocks given standing in it (relative to the view
// position). The files, by name relative to the panoramas' folder: loose faces (<name>ft.tga ...
// <name>rt.zbf) and one packed file (<packedName>.zqv). `room` gives another room: its walls at
// x = +-walls[0], floor and ceiling at y = +-walls[1], z = +-walls[2] from its middle, the view
// position `eye` (which the camera that shows it takes).
struct CDemoRoom {
    float walls[3] = {6.0f, 3.0f, 8.0f};
    std::array<float, 3> eye = {0.0f, 0.0f, 0.0f};
};
std::map<std::string, std::string> BuildDemoPanorama(const std::string& name,
                                                     const std::string& packedName,
                                                     std::span<const CPanoramaBlock> blocks = {},
                                                     const CDemoRoom& room = {});

// Ground with the room about it, in the world's coordinates: the room's walls, floor and ceiling
// (the floor is the largest y, up being -Y), and on the floor the walkable ground, a rectangle of
// those half sizes in x and z around the origin, in a colour of its own.
struct CDemoGroundRoom {
    CVector3 low, high;
    float groundX = 0.0f, groundZ = 0.0f;
};

// The same files for a camera standing at `view` in such a room: the panorama records that
// place, so that the camera showing it stands there, and each wall keeps its tint and its checks
// (two units wide) whichever face sees it.
std::map<std::string, std::string> BuildDemoPanorama(const std::string& name,
                                                     const std::string& packedName,
                                                     const CVector3& view,
                                                     const CDemoGroundRoom& room);
