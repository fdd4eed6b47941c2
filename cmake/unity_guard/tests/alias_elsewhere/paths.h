#pragma once
namespace store {
namespace files {
struct Path {
    int length = 4;
};
inline int Size(Path path) {
    return path.length;
}
} // namespace files
} // namespace store

// Every file that includes this header has it.
namespace sf = store::files;
