#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One drawable of a screen file: its class record, its common record with sounds, and either the screen
// record with its children (a screen) or the class's own record as given bytes.
struct SScreenDrawable
{
    std::string className = "CDrawable";
    // Written only in the layout of version 11 and later.
    std::string replacementClass;
    // Written only in the layout before version 11.
    std::uint32_t classId = 17;
    std::string windowName;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // Bit 0 enabled, bit 1 visible.
    std::uint32_t flags = 3;
    std::uint32_t tooltipId = 0xFFFFFFFFu;
    std::int32_t renderMode = 7;
    std::vector<std::pair<std::int32_t, std::string>> sounds;
    bool isScreen = false;
    std::vector<SScreenDrawable> children;
    std::vector<std::uint8_t> ownData;
};

// The newest ".screen" format; the writer knows the layouts of every version up to it.
constexpr std::uint32_t ScreenFormatNewest = 13;

// Every unread byte is zero and every name ends inside its field (cut when it is longer).
std::vector<std::uint8_t> WriteScreenFile(const SScreenDrawable& top, std::uint32_t version = 13);
// The parts, for files made piece by piece.
std::vector<std::uint8_t> WriteScreenHeader(std::uint32_t version);
std::vector<std::uint8_t> WriteClassRecord(const SScreenDrawable& drawable, std::uint32_t version);
std::vector<std::uint8_t> WriteDrawableRecord(const SScreenDrawable& drawable, std::uint32_t version);
std::vector<std::uint8_t> WriteDrawable(const SScreenDrawable& drawable, std::uint32_t version);

// The text form, one drawable per line, children between "{" and "}" lines after a screen:
//   version 13                (1 to ScreenFormatNewest; 13 when not given)
//   screen NAME X Y W H [flags F] [tooltip ID] [mode M] [class NAME] [replace NAME] [id N]
//   {
//   drawable NAME X Y W H [...] [data HEXBYTES]
//   sound TYPE NAME          (for the drawable above)
//   }
// Throws std::runtime_error with the line number for a line it cannot read.
std::vector<std::uint8_t> WriteScreenFromText(const std::string& text);
