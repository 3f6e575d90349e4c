#pragma once

#include "ResourceRef.h"

#include <cstdint>
#include <string>

// The game's three black bitmap fonts, by their ids in "scripts/fonts.ini".
constexpr std::int32_t kGameFont12 = 12;
constexpr std::int32_t kGameFont13 = 13;
constexpr std::int32_t kGameFont16 = 16;

// The font of the id from "scripts/fonts.ini", shared under its compiled file's name, with one reference for the
// caller; the library's font list is put back afterwards. Empty, with a debugger line, when the font cannot be
// had.
NK2dLib::CResourceRef AcquireGameFont(std::int32_t id);

// Compiles the three fonts beside "scripts/fonts.ini" under the names the layouts load them by: a layout names the
// compiled file, not the list, so the first screen of a pass needs them there. False, with a debugger line for
// each, when one cannot be compiled; the report, when given, gets where the list names each of those.
bool CompileGameFonts(std::string* report = nullptr);
