#pragma once

// The sea chart's pictures for its tests, written into the current folder: one page with every picture of the
// town and convoy markers under its name in "imagesSD\seekarte\", a page per ship type under the texture list's
// names (parts 0 to 31 the colours, 32 the plain highlight), the arrow's animation and the marker's font; and the
// sea scene's map set for the map view.

#include "GameTestPictures.h"
#include "SeaSceneWriter.h"
#include "SeekarteShipIcons.h"
#include "SeekarteTownIcons.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace NChartPictures
{
constexpr std::int32_t kTownWidth = 60;
constexpr std::int32_t kTownHeight = 40;
constexpr std::int32_t kButtonWidth = 24;
constexpr std::int32_t kButtonHeight = 20;
// The status icons overlap their right neighbours by two columns, so that the later part test can win.
constexpr std::int32_t kIconWidth = 26;
constexpr std::int32_t kIconHeight = 20;
constexpr std::int32_t kFlagWidth = 10;
constexpr std::int32_t kFlagHeight = 8;
constexpr std::int32_t kMissionSize = 12;
constexpr std::int32_t kShipIconWidth = 12;
constexpr std::int32_t kShipIconHeight = 10;
constexpr std::int32_t kArrowWidth = 16;
constexpr std::int32_t kArrowHeight = 20;
constexpr std::int32_t kCrossWidth = 24;
constexpr std::int32_t kCrossHeight = 18;
// The font's cells.
constexpr std::uint32_t kGlyphWidth = 10;
constexpr std::uint32_t kGlyphHeight = 12;

// The body frame of a ship type's picture in a colour: wider by colour, taller by type.
inline std::int32_t BodyWidth(std::int32_t colour)
{
    return 30 + colour;
}
inline std::int32_t BodyHeight(std::int32_t type)
{
    return 20 + 2 * type;
}
inline std::string ShipPart(std::int32_t page, std::int32_t part)
{
    return "ship" + std::to_string(page) + "_" + std::to_string(part);
}

struct SChartPage
{
    SSolidPage page;
    std::vector<SSolidPart> parts;

    // The part's left edge on the page's bitmap.
    std::int32_t Left(const std::string& name) const
    {
        std::int32_t left = 0;
        for (const SSolidPart& part : parts)
        {
            if (part.name == name)
                return left;
            left += part.width;
        }
        throw std::logic_error("no part " + name);
    }
    const SSolidPart& Part(const std::string& name) const
    {
        for (const SSolidPart& part : parts)
            if (part.name == name)
                return part;
        throw std::logic_error("no part " + name);
    }
    // The recording renderer's line for the part drawn at its own size at (x, y).
    std::string Blit(const std::string& name, std::int32_t x, std::int32_t y) const
    {
        const SSolidPart& part = Part(name);
        return "BlitRect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(part.width) + " " +
               std::to_string(part.height) + " " + std::to_string(Left(name)) + " 0 " + std::to_string(part.width) +
               " " + std::to_string(part.height);
    }
};

// Every picture name the town and convoy markers look up, once each, in the folder.
inline std::vector<std::string> ChartPictureNames()
{
    std::vector<std::string> names;
    const auto add = [&names](const std::string& name)
    {
        for (const std::string& known : names)
            if (known == name)
                return;
        names.push_back(name);
    };
    for (std::int32_t group = 0; group < SeekarteTownIcons::kGroupCount; ++group)
        for (std::int32_t state = 0; state < SeekarteTownIcons::kStateCount; ++state)
            add(SeekarteTownIcons::TownPictureName(group, state));
    for (std::int32_t ware = 0; ware < SeekarteTownIcons::kWareCount; ++ware)
        add(SeekarteTownIcons::WareName(ware));
    for (const char* name : {"Seekarte_Ereignis_Seeangriff.vyr",
                             "Seekarte_Ereignis_Landangriff.vyr",
                             "Seekarte_Ereignis_Seuche.vyr",
                             "Seekarte_Ereignis_Hungersnot.vyr",
                             "Seekarte_Ereignis_Goldfund.vyr",
                             "Seekarte_Ereignis_Schatzflotte.vyr",
                             "Seekarte_Siedler_Verfuegbar.vyr",
                             "Seekarte_Siedler_Benoetigt.vyr",
                             "Seekarte_Schiff_Flagge_England.vyr",
                             "Seekarte_Schiff_Flagge_Frankreich.vyr",
                             "Seekarte_Schiff_Flagge_Holland.vyr",
                             "Seekarte_Schiff_Flagge_Spanien.vyr",
                             "Seekarte_Schiff_Flagge_Pirat.vyr",
                             "Seekarte_Schiff_Flagge_Rot.vyr",
                             "Seekarte_Schiff_Flagge_Blau.vyr",
                             "Seekarte_Schiff_Flagge_Autohandel.vyr",
                             "NationUnkonwn.vyr",
                             "Seekarte_Missionsmarker.vyr",
                             "Button_Quadrat_Disabled.vyr",
                             "Button_Quadrat_Normal.vyr",
                             "Button_Quadrat_Hover.vyr",
                             "Button_Quadrat_Pressed.vyr"})
        add(name);
    for (int icon = 1; icon <= 10; ++icon)
        add(std::string("Seekarte_Schiff_") + (icon < 10 ? "0" : "") + std::to_string(icon) + "_Icn.vyr");
    return names;
}

inline std::string InFolder(const std::string& name)
{
    return "imagesSD\\seekarte\\" + name;
}

// The size of a picture of the markers' page, by its name.
inline void ChartPictureSize(const std::string& name, std::int32_t& width, std::int32_t& height)
{
    const auto starts = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (starts("Stadt"))
        width = kTownWidth, height = kTownHeight;
    else if (starts("Button_Quadrat"))
        width = kButtonWidth, height = kButtonHeight;
    else if (starts("Seekarte_Schiff_Flagge") || name == "NationUnkonwn.vyr")
        width = kFlagWidth, height = kFlagHeight;
    else if (starts("Seekarte_Missionsmarker"))
        width = kMissionSize, height = kMissionSize;
    else if (starts("Seekarte_Schiff_"))
        width = kShipIconWidth, height = kShipIconHeight;
    else
        width = kIconWidth, height = kIconHeight;
}

// The markers' page: each picture in a colour of its own, the town pictures in shades of green, the yellow and
// grey of the buttons kept apart from the name's colours.
inline SChartPage WriteMarkerPage(const std::map<std::string, std::uint32_t>& colours = {})
{
    SChartPage chart;
    std::uint32_t shade = 0;
    for (const std::string& name : ChartPictureNames())
    {
        SSolidPart part;
        part.name = InFolder(name);
        ChartPictureSize(name, part.width, part.height);
        const auto given = colours.find(name);
        part.colour =
            given != colours.end() ? given->second : 0xFF000000u | ((0x40u + 2u * shade++) & 0xFFu) << 8 | 0x20u;
        chart.parts.push_back(part);
    }
    chart.page = WriteSolidPage("seekarte", chart.parts);
    return chart;
}

// The page of a texture-list id with its frames; parts gives how many (33 unless a test wants fewer).
inline SChartPage WriteShipPage(std::int32_t id, std::int32_t type, std::int32_t parts = 33,
                                std::uint32_t colour = 0xFF2060C0u)
{
    SChartPage chart;
    for (std::int32_t part = 0; part < parts; ++part)
        chart.parts.push_back({ShipPart(id, part), BodyWidth(part), BodyHeight(type), colour});
    chart.page = WriteSolidPage("ships" + std::to_string(id), chart.parts);
    std::filesystem::create_directories("scripts");
    const std::string name = "scripts/textures.ini.000000" + std::to_string(id);
    std::filesystem::copy_file(chart.page.file, name, std::filesystem::copy_options::overwrite_existing);
    return chart;
}

// Every ship type's page: ids 58 to 67, 69 and 70, by the first type that uses each.
inline std::map<std::int32_t, SChartPage> WriteShipPages()
{
    std::map<std::int32_t, SChartPage> pages;
    const std::int32_t types[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10};
    const std::int32_t ids[12] = {58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 69, 70};
    for (int i = 0; i < 12; ++i)
        pages.emplace(ids[i], WriteShipPage(ids[i], types[i]));
    return pages;
}

// One frame of width x height in the colour as the chart's animation file.
inline SChartPage WriteChartAnimation(const std::string& file, const std::string& stem, std::int32_t width,
                                      std::int32_t height, std::uint32_t colour)
{
    SChartPage chart;
    chart.parts.push_back({stem, width, height, colour});
    chart.page = WriteSolidPage(stem, chart.parts, {.animations = true});
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::filesystem::copy_file(chart.page.animations.at(0), file, std::filesystem::copy_options::overwrite_existing);
    return chart;
}

// The arrow, one frame of kArrowWidth x kArrowHeight, as "scripts/seekarte/Seekarte_Pfeil.anim".
inline SChartPage WriteArrow(std::uint32_t colour = 0xFFE0E0E0u)
{
    return WriteChartAnimation("scripts/seekarte/Seekarte_Pfeil.anim", "arrow", kArrowWidth, kArrowHeight, colour);
}

// The target cross, one frame of kCrossWidth x kCrossHeight shown for 100 ms, as
// "scripts/seekarte/Seekarte_Kreuz.anim".
inline SChartPage WriteCross(std::uint32_t colour = 0xFFE02020u)
{
    return WriteChartAnimation("scripts/seekarte/Seekarte_Kreuz.anim", "cross", kCrossWidth, kCrossHeight, colour);
}

// "scripts/fonts.ini" with fonts 16 and 13 as blocks of kGlyphWidth x kGlyphHeight in the colour.
inline void WriteMarkerFont(std::uint32_t colour = 0xFF000000u)
{
    std::filesystem::create_directories("fonts");
    WriteBlockFontFiles("fonts/chart16", kGlyphWidth, kGlyphHeight, colour);
    std::filesystem::create_directories("scripts");
    std::ofstream("scripts/fonts.ini") << "[Font16]\nFont=fonts\\chart16.vyr\nFntFile=fonts\\chart16.fnt\n"
                                          "[Font13]\nFont=fonts\\chart16.vyr\nFntFile=fonts\\chart16.fnt\n";
}

// The map view's set under "maps\" in the folder, with the flags' island tiles and no bump map (the flat map
// of detail level 0 reads none). The patterns, the shading and the normal map are the same for every map: they are
// written once a process and copied.
inline void WriteChartMap(const std::filesystem::path& folder, const NSeaSceneWriter::FlagMap& flags)
{
    static const struct SCommon
    {
        std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("vendral_chart_maps_" + std::to_string(::getpid()));
        SCommon()
        {
            std::filesystem::remove_all(folder);
            NSeaSceneWriter::WriteMapTextures(folder, "maps\\");
        }
        ~SCommon() { std::filesystem::remove_all(folder); }
    } common;
    std::filesystem::copy(common.folder, folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    NSeaSceneWriter::WriteMapFlags(folder, "maps\\", flags, 0);
}
} // namespace NChartPictures
