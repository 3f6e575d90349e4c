#pragma once

#include "ResourceRef.h"

#include <cstdint>

// The game's three black bitmap fonts, by their ids in "scripts/fonts.ini".
constexpr std::int32_t kGameFont12 = 12;
constexpr std::int32_t kGameFont13 = 13;
constexpr std::int32_t kGameFont16 = 16;

// The font of the id from "scripts/fonts.ini", shared under its compiled file's name, with one reference for the
// caller; the library's font list is put back afterwards. Empty, with a debugger line, when the font cannot be
// had.
NK2dLib::CResourceRef AcquireGameFont(std::int32_t id);
