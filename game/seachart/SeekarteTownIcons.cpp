/*
 * Builds the file names of the town marker's pictures and looks them up in the constructor,
 * filling tables that are then read by index. The town pictures lie in one flat table with a row
 * of states for each group, so TownPicture has to use the same index sum as the constructor. The
 * name functions return an empty name for an index outside their range.
 */
#include "SeekarteTownIcons.h"

#include <cstdio>

// The constructor does not set this pointer; users test it for null.
SeekarteTownIcons* g_pSeekarteTownIcons = nullptr;

namespace
{
// The position in this table is the event number a marker is given, so reordering it changes which
// picture an event shows.
constexpr const char* kTownEvents[SeekarteTownIcons::kEventCount] = {
    "Seekarte_Ereignis_Seeangriff.vyr", "Seekarte_Ereignis_Landangriff.vyr", "Seekarte_Ereignis_Seuche.vyr",
    "Seekarte_Ereignis_Hungersnot.vyr", "Seekarte_Ereignis_Goldfund.vyr",    "Seekarte_Ereignis_Schatzflotte.vyr"};
constexpr const char* kTownSettlers[SeekarteTownIcons::kSettlerCount] = {"Seekarte_Siedler_Verfuegbar.vyr",
                                                                         "Seekarte_Siedler_Benoetigt.vyr"};
// Indexed by the nation number in the marker's flag field, 0 to 3.
constexpr const char* kTownFlags[SeekarteTownIcons::kFlagCount] = {
    "Seekarte_Schiff_Flagge_England.vyr", "Seekarte_Schiff_Flagge_Frankreich.vyr", "Seekarte_Schiff_Flagge_Holland.vyr",
    "Seekarte_Schiff_Flagge_Spanien.vyr"};
// In the order of the marker's button states, disabled 0 to pressed 3, as are the state names
// below.
constexpr const char* kTownButtons[SeekarteTownIcons::kButtonStateCount] = {
    "Button_Quadrat_Disabled.vyr", "Button_Quadrat_Normal.vyr", "Button_Quadrat_Hover.vyr",
    "Button_Quadrat_Pressed.vyr"};
// Groups 5 to 8 by their stems; the undiscovered ones show their normal picture when disabled.
constexpr const char* kTownStems[4] = {"Stadt_Unentdeckt_", "Stadt_Blau_", "Stadt_Rot_", "StadtVorlauf_Unentdeckt_"};
constexpr const char* kTownStateNames[4] = {"Disabled", "Normal", "Hover", "Pressed"};
} // namespace

std::string SeekarteTownIcons::TownPictureName(std::int32_t group, std::int32_t state)
{
    if (group < 0 || group >= kGroupCount || state < 0 || state >= kStateCount)
        return {};
    if (group < 5)
    {
        // State 4 is the blink picture, one for all five groups; it must be handled before
        // kTownStateNames, which ends at 3.
        if (state == 4)
            return "Stadt_Klein_Blink1.vyr";
        char name[48];
        // These groups have no disabled picture in use, so state 0 borrows the normal one. Group 0
        // in state 2 gives "Stadt_01_Hover1.vyr", and group 4 in state 0 gives
        // "Stadt_05_Normal1.vyr".
        std::snprintf(name, sizeof name, "Stadt_%02d_%s1.vyr", group + 1, kTownStateNames[state == 0 ? 1 : state]);
        return name;
    }
    if (state == 4)
        return "Stadt_Blink.vyr";
    const bool undiscovered = group == 5 || group == 8;
    // Group 6 in state 0 gives "Stadt_Blau_Disabled.vyr", while group 5 in state 0 gives
    // "Stadt_Unentdeckt_Normal.vyr".
    return std::string(kTownStems[group - 5]) + kTownStateNames[undiscovered && state == 0 ? 1 : state] + ".vyr";
}

std::string SeekarteTownIcons::WareName(std::int32_t ware)
{
    if (ware < 0 || ware >= kWareCount)
        return {};
    // The twentieth ware has no picture of its own and shows the nineteenth's.
    char name[32];
    // Numbers in the names start at 1: ware 0 gives 01, and wares 18 and 19 both give 19.
    std::snprintf(name, sizeof name, "Seekarte_Ware_%02d.vyr", ware < 19 ? ware + 1 : 19);
    return name;
}

SeekarteTownIcons::SeekarteTownIcons()
{
    for (std::int32_t group = 0; group < kGroupCount; ++group)
        for (std::int32_t state = 0; state < kStateCount; ++state)
            m_towns[static_cast<std::size_t>(group * kStateCount + state)] =
                FindSeekartePicture(TownPictureName(group, state));
    for (std::int32_t ware = 0; ware < kWareCount; ++ware)
        m_wares[static_cast<std::size_t>(ware)] = FindSeekartePicture(WareName(ware));
    for (std::size_t i = 0; i < m_events.size(); ++i)
        m_events[i] = FindSeekartePicture(kTownEvents[i]);
    for (std::size_t i = 0; i < m_settlers.size(); ++i)
        m_settlers[i] = FindSeekartePicture(kTownSettlers[i]);
    for (std::size_t i = 0; i < m_flags.size(); ++i)
        m_flags[i] = FindSeekartePicture(kTownFlags[i]);
    m_mission = FindSeekartePicture("Seekarte_Missionsmarker.vyr");
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i] = FindSeekartePicture(kTownButtons[i]);
}

const SSeekartePicture& SeekarteTownIcons::TownPicture(std::int32_t group, std::int32_t state) const
{
    // The bounds check covers only the combined index: a state beyond its row would return a
    // picture of the next group, so callers must keep both values in range.
    return m_towns.at(static_cast<std::size_t>(group * kStateCount + state));
}
