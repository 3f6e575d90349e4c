#pragma once

// The own records of the library's first controls, as a drawable's ownData: every layout a reader knows,
// every unread byte zero and every name cut to end inside its field.

#include "ScreenWriter.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

std::vector<std::uint8_t> WriteStaticRecord(const std::string& animation = "-none-");
// A screen file whose one drawable is a static of that size, as the graphics of rich texts are.
std::vector<std::uint8_t> WriteStaticScreen(std::int32_t width, std::int32_t height,
                                            const std::string& animation = "-none-");

struct SStaticImgRecord
{
    std::uint32_t size = 284;
    std::string image;
    std::int32_t top = 0;
    std::int32_t left = 0;
    std::int32_t bottom = 0;
    std::int32_t right = 0;
};
std::vector<std::uint8_t> WriteStaticImgRecord(const SStaticImgRecord& record);

struct SButtonRecord
{
    std::int32_t textOffsetX = 0;
    std::int32_t textOffsetY = 0;
    std::array<std::int32_t, 4> textIds{-1, -1, -1, -1};
    std::array<std::uint32_t, 5> textColours{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    std::uint32_t effectColour = 0xFF000000u;
    std::string font = "-none-";
    // In state order: disabled, neutral, pressed, hover, hover-in, hover-out, check overlay.
    std::array<std::string, 7> images{"-none-", "-none-", "-none-", "-none-", "-none-", "-none-", "-none-"};
    std::int32_t type = 0;
    std::int32_t horizontalAlignment = 2;
    std::int32_t verticalAlignment = 0;
    std::int32_t textEffect = 0;
    std::int32_t shadowDistance = 0;
    std::uint32_t checkOverlay = 0;
    std::int32_t pressedShiftX = 0;
    std::int32_t pressedShiftY = 0;
};
// 2,132 bytes for format versions 1 and 2, 3,156 for version 3, 3,168 for every other.
std::vector<std::uint8_t> WriteButtonRecord(const SButtonRecord& record, std::uint32_t version);

struct STextBoxRecord
{
    std::string font = "-none-";
    std::int32_t stringId = -1;
    std::int32_t textOffsetX = 0;
    std::int32_t textOffsetY = 0;
    std::uint32_t textColour = 0xFF000000u;
    std::uint32_t effectColour = 0xFF000000u;
    std::uint32_t backgroundColour = 0;
    std::int32_t effectKind = 0;
    std::int32_t effectSize = 0;
    std::int32_t horizontalAlignment = 2;
    std::int32_t verticalAlignment = 0;
    // Top, right, bottom, left.
    std::array<std::uint32_t, 4> borderColours{0xFF002046u, 0xFF002046u, 0xFF002046u, 0xFF002046u};
    std::array<std::int32_t, 4> borderWidths{};
};
// 564 bytes for format version 1 (no string id, no borders), 344 for version 2, 600 for every other.
std::vector<std::uint8_t> WriteTextBoxRecord(const STextBoxRecord& record, std::uint32_t version);
// A whole text-box drawable of that size, for screens and list-box cells.
SScreenDrawable TextBoxDrawable(const std::string& windowName, std::int32_t width, std::int32_t height,
                                const STextBoxRecord& record, std::uint32_t version);

struct STextBoxExRecord
{
    // The record's size word, as a reader finds it.
    std::uint32_t size = 596;
    std::string font = "-none-";
    std::int32_t stringId = -1;
    std::uint32_t textColour = 0xFF000000u;
    std::uint32_t shadowColour = 0xFF000000u;
    std::uint32_t backgroundColour = 0;
    std::int32_t shadowType = 0;
    std::int32_t shadowSize = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int32_t horizontalAlignment = 2;
    std::int32_t verticalAlignment = 1;
    // Top, right, bottom, left.
    std::array<std::uint32_t, 4> borderColours{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    std::array<std::int32_t, 4> borderWidths{};
};
// The rich-text box's 596 bytes, the same in every format version.
std::vector<std::uint8_t> WriteTextBoxExRecord(const STextBoxExRecord& record);

// The tooltip base's "TTIPDWB" record.
std::vector<std::uint8_t> WriteTooltipRecord(bool followMouse);

struct STooltipSimpleRecord
{
    bool followMouse = true;
    std::uint32_t style = 0x021F1111u;
    std::uint32_t backgroundColour = 0xFF808080u;
    std::uint32_t textColour = 0xFF000000u;
    std::uint32_t effectColour = 0x80FFFFFFu;
    // Top, left, bottom, right.
    std::array<std::uint32_t, 4> borderColours{0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
    std::string font = "-none-";
    std::string animation = "-none-";
};
// The "TTIPDWB" record followed by the "TTIPSIM" one, as the simple tooltip reads them.
std::vector<std::uint8_t> WriteTooltipSimpleRecord(const STooltipSimpleRecord& record);

// The place and size of one of the slider's elements.
struct SSliderElement
{
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 20;
    std::int32_t height = 20;
};

struct SSliderRecord
{
    std::int32_t minimum = 0;
    std::int32_t maximum = 1;
    std::int32_t lineStepForward = 0;
    // From version 8 the line step back; before it the page step of both directions.
    std::int32_t steps = 1;
    std::uint32_t flags = 0;
    std::int32_t pageStepBack = 1;
    std::int32_t pageStepForward = 1;
    // The elements written after the block, with their own records.
    SSliderElement background;
    SSliderElement increase;
    SSliderElement decrease;
    SSliderElement drag;
    std::string backgroundAnimation = "-none-";
    SButtonRecord increaseRecord;
    SButtonRecord decreaseRecord;
    SButtonRecord dragRecord;
};
// The 544-byte block; the fields a version does not read are written as zero.
std::vector<std::uint8_t> WriteSliderBlock(const SSliderRecord& record, std::uint32_t version);
// The block followed by the four elements as the version reads them: from version 6 the background
// ("<name>_back"), then the increase, decrease and drag buttons ("_bin", "_bde", "_bdr").
std::vector<std::uint8_t> WriteSliderRecord(const SSliderRecord& record, std::uint32_t version,
                                            const std::string& windowName);

// One drawable of a list box with its cell point: x the column, y the (template) row.
struct SListBoxCell
{
    std::int32_t column = 0;
    std::int32_t row = 0;
    SScreenDrawable drawable;
};

struct SListBoxRecord
{
    std::int32_t columns = 1;
    std::int32_t rows = 0;
    // Written in every format, read by formats 5 to 7 only: later ones shape the template grid like the entry grid.
    std::int32_t templateColumns = 0;
    std::int32_t templateRows = 0;
    std::int32_t spacingX = 0;
    std::int32_t spacingY = 0;
    std::uint32_t flags = 0;
    std::int32_t userValue = 0;
    std::vector<SListBoxCell> entries;
    std::vector<SListBoxCell> templates;
    // The sliders' place and size; their class, name and own record come from the writer. The horizontal
    // slider is written from format 8 on.
    SScreenDrawable verticalSlider;
    SSliderRecord verticalSliderRecord;
    SScreenDrawable horizontalSlider;
    SSliderRecord horizontalSliderRecord;
};
// The 64-byte block, the same in every format; the counts of entries and templates are those of the lists.
std::vector<std::uint8_t> WriteListBoxBlock(const SListBoxRecord& record);
// The block, each entry and template as its point and its whole drawable, then the vertical slider
// ("<name>_vsl") and from format 8 the horizontal one ("<name>_hsl").
std::vector<std::uint8_t> WriteListBoxRecord(const SListBoxRecord& record, std::uint32_t version,
                                             const std::string& windowName);

struct SEditBoxRecord
{
    // The record's size word, as a reader finds it; 0 writes the layout's own size.
    std::uint32_t size = 0;
    std::int32_t textOffsetX = 0;
    std::int32_t textOffsetY = 0;
    std::string font = "-none-";
    std::uint32_t normalColour = 0xFFFFFFFFu;
    std::uint32_t focusedColour = 0xFFFFFFFFu;
    std::uint32_t effectColour = 0xFFFFFFFFu;
    std::uint32_t caretColour = 0xFFFFFFFFu;
    // Top, left, bottom, right.
    std::array<std::int32_t, 4> caretRect{0, 0, 20, 1};
    std::int32_t animationFlag = 0;
    std::string animation;
    std::int32_t fadeTime = 2000;
    std::int32_t holdTimeA = 1000;
    std::int32_t holdTimeB = 1000;
    std::int32_t maxLength = -1;
    std::int32_t widthLimit = -1;
    std::int32_t locked = 0;
    std::int32_t horizontalAlignment = 2;
    std::int32_t verticalMode = 0;
    std::int32_t effectMode = 0;
    std::int32_t effectSize = 0;
    std::int32_t stringId = -1;
};
// 616 bytes for format version 1, 872 for every other; the fields lie at the same offsets in both.
std::vector<std::uint8_t> WriteEditBoxRecord(const SEditBoxRecord& record, std::uint32_t version);

struct SSpinnerRecord
{
    std::int32_t lowest = 0;
    std::int32_t highest = 10;
    std::uint32_t flags = 0;
    // The elements written after the record, with their own records.
    SSliderElement decrease;
    SSliderElement increase;
    SSliderElement edit{20, 0, 60, 20};
    SSliderElement background{0, 0, 100, 20};
    SButtonRecord decreaseRecord;
    SButtonRecord increaseRecord;
    SEditBoxRecord editRecord;
    std::string backgroundAnimation = "-none-";
};
// The 28-byte record followed by the elements in the version's order: from version 7 the decrease button
// ("<name>_bde"), the increase button ("_bin"), the background ("_back") and the edit box ("_eb"); before it the
// decrease button, the edit box and the increase button, without background.
std::vector<std::uint8_t> WriteSpinnerRecord(const SSpinnerRecord& record, std::uint32_t version,
                                             const std::string& windowName);

struct SDiagramRecord
{
    std::uint32_t size = 528;
    std::int32_t setting = 8;
    std::string font = "-none-";
    std::string background = "-none-";
};
// The 528-byte record: size, setting value, the font's name (256 bytes) and the background's (264).
std::vector<std::uint8_t> WriteDiagramRecord(const SDiagramRecord& record);

struct SVideoRecord
{
    std::uint32_t size = 272;
    std::string file;
    bool stretchVertical = false;
    bool stretchHorizontal = false;
    bool keptFlag = false;
};
// The 272-byte record: size, the video's name (256 bytes), the two stretch flags, the kept flag, nine zeros.
std::vector<std::uint8_t> WriteVideoRecord(const SVideoRecord& record);

struct S3DSceneRecord
{
    std::uint32_t size = 524;
    std::string scene;
    std::string camera;
};
// The 524-byte record: size, the scene's name (256 bytes) and the camera's (264), each cut to leave a zero.
std::vector<std::uint8_t> Write3DSceneRecord(const S3DSceneRecord& record);

struct SProgressBarRecord
{
    // The record's size word, as a reader finds it.
    std::uint32_t size = 536;
    std::int32_t lowest = 0;
    std::int32_t steps = 100;
    std::string background = "-none-";
    std::string fill = "-none-";
};
// The 536-byte record: size, a zero word, the lowest step, the step count, the background's and the fill's
// animation names (256 bytes each, cut to 255 characters) and eight zero bytes.
std::vector<std::uint8_t> WriteProgressBarRecord(const SProgressBarRecord& record);

struct SProgressControlRecord
{
    SSliderElement decrease{0, 0, 20, 20};
    SSliderElement bar{20, 0, 100, 20};
    SSliderElement increase{120, 0, 20, 20};
    SButtonRecord decreaseRecord;
    SProgressBarRecord barRecord;
    SButtonRecord increaseRecord;
};
// The 12-byte block, then the decrease button ("<name>_bde"), the bar ("_pb") and the increase button ("_bin").
std::vector<std::uint8_t> WriteProgressControlRecord(const SProgressControlRecord& record, std::uint32_t version,
                                                     const std::string& windowName);

struct SComboBoxRecord
{
    std::string background = "-none-";
    SSliderElement edit{0, 0, 100, 20};
    SSliderElement button{100, 0, 20, 20};
    SSliderElement list{0, 20, 120, 60};
    SEditBoxRecord editRecord;
    SButtonRecord buttonRecord;
    SListBoxRecord listRecord;
    // Bit 1 visible, as in a drawable's flags.
    std::uint32_t listFlags = 3;
};
// The 268-byte record (size and the background's name, 264 bytes), then the edit box ("<name>_edit"), the
// button ("_button") and the list box ("_listbox").
std::vector<std::uint8_t> WriteComboBoxRecord(const SComboBoxRecord& record, std::uint32_t version,
                                              const std::string& windowName);

struct SPullDownRecord
{
    std::uint32_t flags = 0;
    SSliderElement button{0, 0, 100, 20};
    SSliderElement list{0, 20, 100, 60};
    SSliderElement background{0, 0, 10, 10};
    SSliderElement up{100, 20, 16, 16};
    SSliderElement down{100, 64, 16, 16};
    SButtonRecord buttonRecord;
    SListBoxRecord listRecord;
    std::string backgroundAnimation = "-none-";
    SButtonRecord upRecord;
    SButtonRecord downRecord;
    // Bit 1 visible, as in a drawable's flags; the create message sets the visibility anyway.
    std::uint32_t elementFlags = 3;
};
// The 268-byte block (flags at offset 260, written in every format and read from 9 on), then the elements the version
// stores: the button ("<name>_btn") and the list ("_lb"); from version 9 the background ("_bg"); from version 12 the up
// and down buttons
// ("_btnup", "_btndown").
std::vector<std::uint8_t> WritePullDownRecord(const SPullDownRecord& record, std::uint32_t version,
                                              const std::string& windowName);
