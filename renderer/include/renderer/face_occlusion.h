#pragma once

#include "engine3d/depth_pyramid.h"

class CCamera;
class CWarpDepth;

// Stage 1 of the pipeline projects a mesh's box through the camera it draws with and looks the
// rectangle up in a depth pyramid by a scale alone; a panorama face's pyramid is in the face
// camera's pixels. It serves `camera` only where the two map onto each other exactly: the same
// place, turn and scale in the world, both perspective, each face pixel s times the camera's
// (the image centres in the ratio of the focal lengths, axis by axis), and the camera's viewport
// inside the face, so that nothing on screen falls off the face's depth. Then `pyramid` is the
// face's with its scale taken through s, and the result true; otherwise false.
bool MapFacePyramid(CCamera& camera, CCamera& faceCamera, const CWarpDepth& depth,
                    CDepthPyramid& pyramid);
