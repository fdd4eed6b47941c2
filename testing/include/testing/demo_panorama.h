#pragma once

#include <map>
#include <string>

// A generated panorama of our own: a box-shaped room seen from its middle (walls at x = +-6,
// floor and ceiling at y = +-3, z = +-8), checkered walls tinted by face, each face's depth the
// true distance along its axis. The files, by name relative to the panoramas' folder: loose
// faces (<name>ft.tga ... <name>rt.zbf) and one packed file (<packedName>.zqv).
std::map<std::string, std::string> BuildDemoPanorama(const std::string& name,
                                                     const std::string& packedName);
