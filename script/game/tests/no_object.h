#pragma once

// No object: the id that the game's records hold where they name none.
inline constexpr unsigned kNone = 0x08888888u;
