#pragma once

#include <string_view>

#include "media/decoder_library.h"

// The built-in decoder library, as LoadDLL gives it under the decoder libraries' eight file
// names ("kx6_<width>.dll" and "kx6_<width>x16.dll", folded to lower case). Each name is a
// library of its own with its own initialised picture, so that a panorama's 512 library and a
// movie's 640 one decode side by side; loading one name twice gives the same library, as a
// second load of a file would. Null for any other name.
CDllLookup FindBuiltinDecoder(std::string_view foldedName);
