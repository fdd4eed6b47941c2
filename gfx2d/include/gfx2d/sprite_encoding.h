#pragma once

#include <cstddef>
#include <cstdint>

// The built-in sprite library reads this encoding of our own after the header of a ".spr" file.
// All numbers are little-endian; offsets count from the start of the data block (the flags word).
//
//   data block
//     u32  flags           0x80: pixels are r5g5b5 and are converted for a r5g6b5 screen;
//                          without it they are already in the screen's layout.
//                          0x04, 0x08: colour blocks of 512 and 1024 bytes, laid out as
//                          SprBodyOffset says (the first one begins with the flags word).
//                          This library neither reads nor converts them.
//     body, at SprBodyOffset(flags)
//       char[4] "OVSP"
//       u32  count         number of sprites
//       u32  offset[count] where each sprite starts, counted from the start of the body;
//                          each sprite lies after the table and after the sprite before it
//   sprite
//     u16  width, height
//     u16  pixel[width * height], rows top to bottom
//     u8   mask[(width * height + 7) / 8], bit i & 7 of byte i / 8 set: pixel i is drawn
//
// Anything else after the colour blocks (another magic, a count or a sprite that does not fit
// the file) is refused when the file is read. A sprite drawn at kSprUnplaced is centred in the
// target rectangle.
constexpr char kSprBodyMagic[4] = {'O', 'V', 'S', 'P'};
constexpr size_t kSprBodyHeaderSize = 8;
constexpr size_t kSprSpriteHeaderSize = 4;
