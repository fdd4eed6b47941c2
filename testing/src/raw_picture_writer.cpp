/*
 * Writes a 16-bit picture as width, height and pixels, each low byte first, either to a string or
 * to a file.
 */
#include "testing/raw_picture_writer.h"

#include <fstream>

std::string BuildRawPicture(uint16_t width, uint16_t height, const std::vector<uint16_t>& pixels) {
    std::string bytes;
    auto put = [&](uint16_t value) {
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    };
    put(width);
    put(height);
    for (uint16_t pixel : pixels) put(pixel);
    return bytes;
}

bool WriteRawPicture(const std::string& hostPath, uint16_t width, uint16_t height,
                     const std::vector<uint16_t>& pixels) {
    std::ofstream out(hostPath, std::ios::binary);
    const std::string bytes = BuildRawPicture(width, height, pixels);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state, so this also reports a path that could
    // not be opened.
    return static_cast<bool>(out);
}
