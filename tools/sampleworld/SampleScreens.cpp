/*
 * Builds the sample world's screens as trees of drawables and turns them into file contents. The
 * functions in NLayout each fill a control's record, serialise it into the drawable's ownData and
 * hand the drawable back by value, so a layout is put together by nesting calls inside Screen.
 * Pictures, fonts and flags are referred to by file name only, and the naming functions here are
 * where those names are formed. CheckScreens walks finished layouts and gathers complaints, while
 * ScreenFiles serialises them without checking anything, so a caller who wants the complaints has
 * to ask for them separately.
 */
#include "SampleScreens.h"

#include "ControlRecords.h"

#include <cstdio>
#include <set>
#include <utility>

namespace NSampleWorld
{
namespace
{
// The versioned records and the screen file around them are all written with this one value, so
// they cannot drift apart.
constexpr std::uint32_t kVersion = ScreenFormatNewest;
constexpr std::uint32_t kButtonInk = 0xFFF4F0E0u;

SScreenDrawable Control(const char* className, const std::string& name, const NLayout::SRect& rect)
{
    SScreenDrawable drawable;
    drawable.className = className;
    drawable.windowName = name;
    drawable.x = rect.x;
    drawable.y = rect.y;
    drawable.width = rect.width;
    drawable.height = rect.height;
    return drawable;
}

// Shared by push, check and text buttons, which differ only in the type, the ink and, for text
// buttons, a class name replaced afterwards. One text id serves all four states.
SScreenDrawable AnyButton(const std::string& name, const NLayout::SRect& rect, std::int32_t textId,
                          std::int32_t fontPixels, bool check, std::uint32_t ink = kButtonInk)
{
    SButtonRecord record;
    record.type = check ? 1 : 0;
    record.font = GameFont(fontPixels);
    record.textIds = {textId, textId, textId, textId};
    // Black on the grey of a disabled button, cream on the dark looks of the others.
    record.textColours = {0xFF000000u, ink, ink, ink, ink};
    // The position in this list is the state's index in the record's images, so the order matters:
    // disabled, neutral, pressed, hover.
    const ELook looks[] = {ELook::ButtonDisabled, ELook::ButtonNeutral, ELook::ButtonPressed, ELook::ButtonHover};
    for (std::size_t state = 0; state < std::size(looks); ++state)
        record.images[state] = LookAnimation(looks[state]);
    SScreenDrawable button = Control("CButton", name, rect);
    button.ownData = WriteButtonRecord(record, kVersion);
    return button;
}

// Visits the drawable before its children, with one set shared by the whole recursion, so a name
// clashes wherever in the tree it recurs. Each repeat after the first adds an error: a name used
// three times gives two. Empty names count too, so two unnamed controls are reported as a clash.
void CollectNames(const SScreenDrawable& drawable, std::set<std::string>& names, const std::string& file,
                  std::vector<std::string>& errors)
{
    if (!names.insert(drawable.windowName).second)
        errors.push_back("scripts/" + file + ": the window name \"" + drawable.windowName + "\" is given twice");
    for (const SScreenDrawable& child : drawable.children)
        CollectNames(child, names, file, errors);
}
} // namespace

const std::vector<SLookPart>& LookParts()
{
    static const std::vector<SLookPart> parts = {
        {ELook::Panel, "Panel", 32, 32, 0xFFE8D8A8u},
        {ELook::Frame, "Frame", 32, 32, 0xFF6A5030u},
        {ELook::ButtonDisabled, "ButtonDisabled", 32, 16, 0xFF808080u},
        {ELook::ButtonNeutral, "ButtonNeutral", 32, 16, 0xFF8A3A1Au},
        {ELook::ButtonPressed, "ButtonPressed", 32, 16, 0xFF2E6E14u},
        {ELook::ButtonHover, "ButtonHover", 32, 16, 0xFFA04A22u},
        {ELook::Field, "Field", 32, 16, 0xFFF4F0E0u},
        {ELook::Chosen, "Chosen", 32, 16, 0xFFC8E0B0u},
    };
    return parts;
}

// Searches the table by value, not by position, so its rows may be reordered freely. A look
// without a row gives "-none-" instead of a path.
std::string LookAnimation(ELook look)
{
    for (const SLookPart& part : LookParts())
        if (part.look == look)
            return std::string("scripts\\menu\\Look_") + part.name + ".anim";
    return "-none-";
}

std::string GameFont(std::int32_t pixels)
{
    char name[64];
    // Pads the size with zeros to eight digits: 24 gives "scripts/fonts.ini.00000024".
    std::snprintf(name, sizeof name, "scripts/fonts.ini.%08d", static_cast<int>(pixels));
    return name;
}

std::string ShipTypeAnimation(std::int32_t type, const SPictureSize& size)
{
    char name[64];
    // Types count from 0 but file names from 1, with two digits: type 0 at 64 by 32 gives
    // "Schiff_64x32_01.anim", and type 13 ends in "_14.anim".
    std::snprintf(name, sizeof name, "scripts\\menu\\Schiff_%dx%d_%02d.anim", static_cast<int>(size.width),
                  static_cast<int>(size.height), static_cast<int>(type + 1));
    return name;
}

std::string IconAnimation(EIcon icon)
{
    // The number comes from the enum's order, Crew being 1 and Cannon 2, so an entry inserted in
    // the middle of EIcon renames the files of all that follow it.
    return "scripts\\menu\\Icon_" + std::to_string(static_cast<int>(icon) + 1) + ".anim";
}

std::string FlagAnimation(std::int32_t nation)
{
    // Nation 0, England, gives "Flagge_1.anim"; the pirates, nation 4, give "Flagge_5.anim".
    return "scripts\\menu\\Flagge_" + std::to_string(nation + 1) + ".anim";
}

namespace NLayout
{
SScreenDrawable Hidden(SScreenDrawable drawable)
{
    // Clears this one bit and leaves the other flags as they were. The drawable is a copy, so the
    // caller's own stays unchanged.
    drawable.flags &= ~2u;
    return drawable;
}

SScreenDrawable Screen(const std::string& name, std::int32_t width, std::int32_t height,
                       std::vector<SScreenDrawable> children)
{
    SScreenDrawable screen = Control("CScreen", name, {0, 0, width, height});
    screen.isScreen = true;
    screen.children = std::move(children);
    return screen;
}

SScreenDrawable Plain(const char* className, const std::string& name, const SRect& rect)
{
    return Control(className, name, rect);
}

SScreenDrawable WithClass(SScreenDrawable drawable, const char* className)
{
    drawable.className = className;
    return drawable;
}

SScreenDrawable Picture(const std::string& name, const SRect& rect, ELook look)
{
    return Picture(name, rect, LookAnimation(look));
}

SScreenDrawable Picture(const std::string& name, const SRect& rect, const std::string& animation)
{
    SScreenDrawable picture = Control("CStatic", name, rect);
    picture.ownData = WriteStaticRecord(animation);
    return picture;
}

SScreenDrawable Button(const std::string& name, const SRect& rect, std::int32_t textId, std::int32_t fontPixels)
{
    return AnyButton(name, rect, textId, fontPixels, false);
}

namespace
{
// Both directions share one record; only the flags and the handle's shape differ.
SScreenDrawable AnySlider(const std::string& name, const SRect& rect, std::int32_t maximum, bool vertical)
{
    SSliderRecord record;
    record.maximum = maximum;
    record.lineStepForward = 1;
    record.steps = 1;
    record.flags = vertical ? 8u : 0u;
    // Element places are relative to the slider's own corner, hence the zeros; the position on the
    // screen goes into the drawable through Control.
    record.background = {0, 0, rect.width, rect.height};
    // The handle spans the slider's full thickness and has a fixed length along its travel. A
    // vertical slider 20 wide gets a handle of 20 by 24, a horizontal one 20 high gets 16 by 20.
    record.drag = vertical ? SSliderElement{0, 0, rect.width, 24} : SSliderElement{0, 0, 16, rect.height};
    record.backgroundAnimation = LookAnimation(ELook::Field);
    const ELook looks[] = {ELook::ButtonDisabled, ELook::ButtonNeutral, ELook::ButtonPressed, ELook::ButtonHover};
    for (std::size_t state = 0; state < std::size(looks); ++state)
        record.dragRecord.images[state] = LookAnimation(looks[state]);
    SScreenDrawable slider = Control("CSlider", name, rect);
    slider.ownData = WriteSliderRecord(record, kVersion, name);
    return slider;
}
} // namespace

SScreenDrawable Slider(const std::string& name, const SRect& rect, std::int32_t maximum)
{
    return AnySlider(name, rect, maximum, false);
}

SScreenDrawable VerticalSlider(const std::string& name, const SRect& rect, std::int32_t maximum)
{
    return AnySlider(name, rect, maximum, true);
}

SScreenDrawable TextButton(const std::string& name, const SRect& rect, std::int32_t textId, std::int32_t fontPixels)
{
    return WithClass(AnyButton(name, rect, textId, fontPixels, false, 0xFF000000u), "CPolyTextButton");
}

SScreenDrawable CheckButton(const std::string& name, const SRect& rect, std::int32_t textId, std::int32_t fontPixels)
{
    return AnyButton(name, rect, textId, fontPixels, true);
}

SScreenDrawable Text(const std::string& name, const SRect& rect, std::int32_t textId, std::int32_t fontPixels,
                     std::uint32_t colour, std::int32_t alignment)
{
    // A background of 0 has zero alpha as well as no colour.
    return FilledText(name, rect, 0, textId, fontPixels, colour, alignment);
}

SScreenDrawable FilledText(const std::string& name, const SRect& rect, std::uint32_t background, std::int32_t textId,
                           std::int32_t fontPixels, std::uint32_t colour, std::int32_t alignment)
{
    STextBoxRecord record;
    record.font = GameFont(fontPixels);
    record.stringId = textId;
    record.textColour = colour;
    record.backgroundColour = background;
    record.horizontalAlignment = alignment;
    record.borderColours = {0, 0, 0, 0};
    SScreenDrawable text = TextBoxDrawable(name, rect.width, rect.height, record, kVersion);
    // TextBoxDrawable is given only the size, so the position must be set afterwards.
    text.x = rect.x;
    text.y = rect.y;
    return text;
}

SScreenDrawable RichText(const std::string& name, const SRect& rect, std::int32_t textId, std::int32_t fontPixels,
                         std::uint32_t colour)
{
    STextBoxExRecord record;
    record.font = GameFont(fontPixels);
    record.stringId = textId;
    record.textColour = colour;
    record.horizontalAlignment = 0;
    SScreenDrawable text = Control("CTextBoxEx", name, rect);
    text.ownData = WriteTextBoxExRecord(record);
    return text;
}

SScreenDrawable Edit(const std::string& name, const SRect& rect, std::int32_t fontPixels, std::uint32_t colour)
{
    SEditBoxRecord record;
    record.font = GameFont(fontPixels);
    record.normalColour = colour;
    record.focusedColour = colour;
    record.caretColour = colour;
    SScreenDrawable edit = Control("CEditBox", name, rect);
    edit.ownData = WriteEditBoxRecord(record, kVersion);
    return edit;
}

SScreenDrawable Video(const std::string& name, const SRect& rect, const std::string& file)
{
    SVideoRecord record;
    record.file = file;
    record.stretchHorizontal = true;
    record.stretchVertical = true;
    SScreenDrawable video = Control("CVideoQVM", name, rect);
    video.ownData = WriteVideoRecord(record);
    return video;
}
} // namespace NLayout

std::map<std::string, std::string> ScreenFiles(const std::vector<SScreenLayout>& screens)
{
    std::map<std::string, std::string> files;
    for (const SScreenLayout& screen : screens)
    {
        const std::vector<std::uint8_t> bytes = WriteScreenFile(screen.root, kVersion);
        // The string is built from the byte range, so zero bytes inside the file are kept. If two
        // layouts share a file name the later one replaces the earlier, which CheckScreens
        // reports.
        files["scripts/" + screen.file] = std::string(bytes.begin(), bytes.end());
    }
    return files;
}

// Appends to the errors without clearing them and carries on after each finding, so one run lists
// everything wrong in all the layouts.
void CheckScreens(const std::vector<SScreenLayout>& screens, std::vector<std::string>& errors)
{
    std::set<std::string> files;
    for (const SScreenLayout& screen : screens)
    {
        const std::string file = "scripts/" + screen.file;
        if (!files.insert(screen.file).second)
            errors.push_back(file + ": the layout is given twice");
        // The length test comes first because size() - 7 would wrap around on a shorter name and
        // compare would throw. It also turns down a bare ".screen", which is exactly 7 long;
        // "a.screen" passes. The comparison is case-sensitive.
        if (screen.file.size() <= 7 || screen.file.compare(screen.file.size() - 7, 7, ".screen") != 0)
            errors.push_back(file + ": a layout's name ends in \".screen\"");
        if (screen.root.windowName.empty())
            errors.push_back(file + ": the screen has no window name");
        // A fresh set for each screen: window names must be unique within one layout, but two
        // layouts may use the same ones.
        std::set<std::string> names;
        CollectNames(screen.root, names, screen.file, errors);
    }
}
} // namespace NSampleWorld
