// The large sea chart's layouts: its templates, which the chart clones for every town marker and sea sign.
#include "SampleScreens.h"

namespace NSampleWorld
{
// Builds two 800 by 600 screen layouts from fixed lists of drawables and returns each paired with
// its file name. The first list opens with two plain drawables that carry a class name, and the
// rest are pictures in the frame look. Every rectangle starts at 0, 0, so its last two numbers
// alone give the template's size.
std::vector<SScreenLayout> SeaChartScreens()
{
    using namespace NLayout;
    // Kept beside the display, hidden: only their clones are shown.
    std::vector<SScreenDrawable> first = {
        Plain("CSeekarteStadt", "Seekarte_Stadt_Template", {0, 0, 142, 120}),
        Plain("CSeekarteKreuz", "Gross_Kreuz_Tmpl", {0, 0, 24, 24}),
        Picture("S0000_Seekarte_Gewitter_Tmpl", {0, 0, 128, 118}, ELook::Frame),
        Picture("S0000_Seekarte_Pirat_Tmpl", {0, 0, 64, 64}, ELook::Frame),
        Picture("S0000_Seekarte_Vulkan", {0, 0, 64, 64}, ELook::Frame),
        Picture("S0000_Seekarte_Indianer", {0, 0, 64, 64}, ELook::Frame),
        Picture("S0000_Seekarte_Sumpf", {0, 0, 64, 64}, ELook::Frame),
        Picture("S0000_Seekarte_Wasserfall", {0, 0, 64, 64}, ELook::Frame),
    };
    // These use the panel look, except the wave, which passes an animation's path where the others
    // pass a look; its doubled backslashes are single ones in the string.
    std::vector<SScreenDrawable> second = {
        Picture("S0000_Seekarte_Flaute_Tmpl", {0, 0, 98, 57}, ELook::Panel),
        Picture("S0000_Seekarte_Kiste_Tmpl", {0, 0, 64, 64}, ELook::Panel),
        Picture("S0000_Seekarte_Schiffbruch_Tmpl", {0, 0, 64, 64}, ELook::Panel),
        Picture("S0000_Seekarte_Wal_Tmpl", {0, 0, 96, 64}, ELook::Panel),
        Picture("S0000_Seekarte_Seeschlacht_Tmpl", {0, 0, 10, 10}, ELook::Panel),
        Picture("S0000_Seekarte_Welle_Tmpl", {0, 0, 48, 32}, "scripts\\seekarte\\Seekarte_Welle.anim"),
        Picture("S0000_Seekarte_Schatzkiste", {0, 0, 64, 64}, ELook::Panel),
        Picture("S0000_Seekarte_Flasche", {0, 0, 64, 64}, ELook::Panel),
    };
    // The moves hand each list to its own screen, so neither may be read afterwards. The size is
    // written twice, in the file name and in the arguments, and both must change together.
    return {{"Grosse_Seekarte_800x600.screen", Screen("Grosse_Seekarte", 800, 600, std::move(first))},
            {"SEEKARTE_NEU_800x600.screen", Screen("Seekarte_Neu", 800, 600, std::move(second))}};
}
} // namespace NSampleWorld
