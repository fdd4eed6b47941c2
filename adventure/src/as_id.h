#pragma once

// An unsigned id of the scripts and messages as the signed id that the objects keep.
inline int AsId(unsigned id) {
    return static_cast<int>(id);
}
