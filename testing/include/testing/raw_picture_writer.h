#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A raw picture file: width and height, then the pixels as given (fewer than width x height
// makes a short file), all little-endian.
std::string BuildRawPicture(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels);
bool WriteRawPicture(const std::string& hostPath, uint16_t width, uint16_t height,
                     const std::vector<uint16_t>& pixels);
