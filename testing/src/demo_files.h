#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

// What the demo writers share: writing a file whose folders may not exist yet, a 15-bit colour
// from 8-bit components, and the words of the templates' widget lines.

inline bool Write(const std::filesystem::path& path, const std::string& bytes,
                  bool append = false) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline uint16_t Rgb(int r, int g, int b) {
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

using CWords = std::vector<std::string>;

inline CWords Join(CWords a, const CWords& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A widget's name, id and rectangle.
inline CWords Place(const std::string& name, int id, int x, int y, int width, int height) {
    return {name,
            std::to_string(id),
            std::to_string(x),
            std::to_string(y),
            std::to_string(width),
            std::to_string(height)};
}
