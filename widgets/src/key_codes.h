#pragma once

// The keys that the widgets answer, by their keyboard scan codes.
inline constexpr int kEscape = 1, kBackspace = 14, kEnter = 28, kPadEnter = 102, kHome = 108,
                     kUp = 109, kPageUp = 110, kLeft = 111, kRight = 112, kEnd = 113, kDown = 114,
                     kPageDown = 115, kDelete = 117;
