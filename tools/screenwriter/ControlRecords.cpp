/*
 * Serialises control settings into the fixed-layout byte records that drawables carry as their own
 * data. The plain writers put fields into a CByteWriter one after another, so the order of calls
 * is the layout, and the size word at the front is not computed but has to agree with it by hand.
 * Compound controls start with a block of their own and append finished child drawables: a combo
 * box holds a list box, which holds sliders, which hold buttons. The format version passes down
 * unchanged through that nesting, while window names gain a suffix at each level.
 */
#include "ControlRecords.h"

#include "ByteWriter.h"
#include "ScreenWriter.h"

#include <algorithm>

namespace
{
// The field takes exactly size bytes whatever the text's length, so later fields keep their
// offsets. With size 256, a 300-character name gives 255 characters and one zero, an empty one 256
// zeros. size must be at least 1, because size - 1 is unsigned and wraps at 0.
void RecordName(CByteWriter& out, const std::string& text, std::size_t size)
{
    const std::size_t n = std::min(text.size(), size - 1);
    out.Bytes(text.data(), n);
    out.Zeros(size - n);
}

// Copies up to seven characters into a zeroed array of eight, so the last byte stays zero and a
// shorter tag is padded. The tag must be a terminated string, not null.
void RecordTag(CByteWriter& out, const char* tag)
{
    char bytes[8] = {};
    for (std::size_t i = 0; i < 7 && tag[i]; ++i)
        bytes[i] = tag[i];
    out.Bytes(bytes, 8);
}
// A control's element as a whole drawable of its place and size, appended to the control's bytes.
void AppendElement(std::vector<std::uint8_t>& bytes, const char* className, std::uint32_t classId,
                   const std::string& windowName, const SSliderElement& place, std::vector<std::uint8_t> own,
                   std::uint32_t version, std::uint32_t flags = 3)
{
    // The own bytes arrive finished, so the caller must have written them for the same version
    // that is passed here. Elements land in the order of the calls, with no separator between
    // them.
    SScreenDrawable drawable;
    drawable.flags = flags;
    drawable.className = className;
    drawable.classId = classId;
    drawable.windowName = windowName;
    drawable.x = place.x;
    drawable.y = place.y;
    drawable.width = place.width;
    drawable.height = place.height;
    drawable.ownData = std::move(own);
    const std::vector<std::uint8_t> written = WriteDrawable(drawable, version);
    bytes.insert(bytes.end(), written.begin(), written.end());
}
} // namespace

std::vector<std::uint8_t> WriteStaticRecord(const std::string& animation)
{
    CByteWriter out;
    // The size counts its own word: 4 + 264 = 268.
    out.U32(268);
    RecordName(out, animation, 264);
    return out.Data();
}

std::vector<std::uint8_t> WriteStaticScreen(std::int32_t width, std::int32_t height, const std::string& animation)
{
    // Only the names, the size and the own data are set; everything else keeps the defaults of
    // SScreenDrawable.
    SScreenDrawable graphic;
    graphic.className = "CStatic";
    graphic.windowName = "Graphic";
    graphic.width = width;
    graphic.height = height;
    graphic.ownData = WriteStaticRecord(animation);
    return WriteScreenFile(graphic);
}

std::vector<std::uint8_t> WriteStaticImgRecord(const SStaticImgRecord& record)
{
    CByteWriter out;
    // The size word is taken as given, while the body always comes to 4 + 256 + 16 + 8 = 284
    // bytes. Another value changes this word, not the length written.
    out.U32(record.size);
    RecordName(out, record.image, 256);
    out.I32(record.top);
    out.I32(record.left);
    out.I32(record.bottom);
    out.I32(record.right);
    out.Zeros(8);
    return out.Data();
}

std::vector<std::uint8_t> WriteButtonRecord(const SButtonRecord& record, std::uint32_t version)
{
    // Versions are compared for equality: 1 and 2 share the shortest layout, 3 has its own, and
    // any other number, 0 included, takes the longest.
    const bool old = version == 1 || version == 2;
    CByteWriter out;
    // The old size is 32 bytes up to the text ids, 24 of colours, 256 of font, 7 * 256 of images
    // and 28 of closing words, 2132 in all. Version 3 adds 4 * 256 for the extra names, and the
    // longest layout 12 more.
    out.U32(old ? 2132 : version == 3 ? 3156 : 3168);
    out.U32(0);
    out.I32(record.textOffsetX);
    out.I32(record.textOffsetY);
    for (std::int32_t id : record.textIds)
        out.I32(id);
    // These four names push everything after them 1024 bytes along: the first text colour lies at
    // offset 32 in the old layouts and at 1056 in the others.
    if (!old)
        for (int i = 0; i < 4; ++i)
            RecordName(out, "ID_NONE", 256);
    for (std::uint32_t colour : record.textColours)
        out.U32(colour);
    out.U32(record.effectColour);
    RecordName(out, record.font, 256);
    for (const std::string& image : record.images)
        RecordName(out, image, 256);
    out.I32(record.type);
    out.I32(record.horizontalAlignment);
    out.I32(record.verticalAlignment);
    out.I32(record.textEffect);
    out.I32(record.shadowDistance);
    if (old)
    {
        out.U32(record.checkOverlay);
        out.U32(0);
        return out.Data();
    }
    // Version 3 keeps the word but writes zero, so a checkOverlay set in the record is dropped
    // there, though versions 1 and 2 do store it.
    out.U32(version == 3 ? 0 : record.checkOverlay);
    out.U32(0);
    if (version == 3)
        return out.Data();
    out.I32(record.pressedShiftX);
    out.I32(record.pressedShiftY);
    out.U32(0);
    return out.Data();
}

std::vector<std::uint8_t> WriteTextBoxRecord(const STextBoxRecord& record, std::uint32_t version)
{
    CByteWriter out;
    // Version 2 adds up as 4 + 256 + 8 + 36 + 32 + 8 = 344, and the longest layout has one more
    // 256-byte name. Version 1 has 260 zero bytes in place of the 8 and no 32 bytes of borders,
    // which makes 564.
    out.U32(version == 1 ? 564 : version == 2 ? 344 : 600);
    RecordName(out, record.font, 256);
    if (version == 1)
    {
        // The record's stringId is not stored in this layout. The zeros hold the text offsets at
        // 520; they start at 268 in version 2 and at 524 in the others.
        out.Zeros(256 + 4);
    }
    else
    {
        if (version != 2)
            RecordName(out, "ID_NONE", 256);
        out.I32(record.stringId);
        out.U32(0);
    }
    out.I32(record.textOffsetX);
    out.I32(record.textOffsetY);
    out.U32(record.textColour);
    out.U32(record.effectColour);
    out.U32(record.backgroundColour);
    out.I32(record.effectKind);
    out.I32(record.effectSize);
    out.I32(record.horizontalAlignment);
    out.I32(record.verticalAlignment);
    if (version != 1)
    {
        for (std::uint32_t colour : record.borderColours)
            out.U32(colour);
        for (std::int32_t width : record.borderWidths)
            out.I32(width);
    }
    out.Zeros(8);
    return out.Data();
}

std::vector<std::uint8_t> WriteTextBoxExRecord(const STextBoxExRecord& record)
{
    CByteWriter out;
    out.U32(record.size);
    // This font field is 512 bytes, twice that of the plain text box, so up to 511 characters
    // survive. The record is then 4 + 512 + 72 + 8 = 596 bytes.
    RecordName(out, record.font, 512);
    out.I32(record.stringId);
    out.U32(record.textColour);
    out.U32(record.shadowColour);
    out.U32(record.backgroundColour);
    out.I32(record.shadowType);
    out.I32(record.shadowSize);
    out.I32(record.originX);
    out.I32(record.originY);
    out.I32(record.horizontalAlignment);
    out.I32(record.verticalAlignment);
    for (std::uint32_t colour : record.borderColours)
        out.U32(colour);
    for (std::int32_t width : record.borderWidths)
        out.I32(width);
    out.Zeros(8);
    return out.Data();
}

std::vector<std::uint8_t> WriteTooltipRecord(bool followMouse)
{
    CByteWriter out;
    RecordTag(out, "TTIPDWB");
    // The size includes the tag before it: 8 + 4 + 4 + 8 = 24.
    out.U32(24);
    out.U32(followMouse ? 1u : 0u);
    out.Zeros(8);
    return out.Data();
}

std::vector<std::uint8_t> WriteTooltipSimpleRecord(const STooltipSimpleRecord& record)
{
    std::vector<std::uint8_t> bytes = WriteTooltipRecord(record.followMouse);
    CByteWriter out;
    // Here the size comes before the tag, the reverse of the base record. It covers the second
    // part alone, 4 + 8 + 32 + 256 + 264 = 564, so the whole result is 24 + 564 = 588 bytes.
    out.U32(564);
    RecordTag(out, "TTIPSIM");
    out.U32(record.style);
    out.U32(record.backgroundColour);
    out.U32(record.textColour);
    out.U32(record.effectColour);
    for (std::uint32_t colour : record.borderColours)
        out.U32(colour);
    RecordName(out, record.font, 256);
    RecordName(out, record.animation, 264);
    bytes.insert(bytes.end(), out.Data().begin(), out.Data().end());
    return bytes;
}

std::vector<std::uint8_t> WriteSliderBlock(const SSliderRecord& record, std::uint32_t version)
{
    // Below version 8 three of the step fields go out as zero but keep their places, so the block
    // has one length in every version. The steps field is written regardless.
    const bool steps = version >= 8;
    CByteWriter out;
    out.U32(544);
    out.I32(steps ? record.lineStepForward : 0);
    out.I32(record.minimum);
    out.I32(record.maximum);
    out.I32(record.steps);
    out.U32(record.flags);
    // The two fixed names fill offsets 24 to 535, which puts the page steps at 536.
    RecordName(out, "-none-", 256);
    RecordName(out, "-none-", 256);
    out.I32(steps ? record.pageStepBack : 0);
    out.I32(steps ? record.pageStepForward : 0);
    return out.Data();
}

std::vector<std::uint8_t> WriteSliderRecord(const SSliderRecord& record, std::uint32_t version,
                                            const std::string& windowName)
{
    std::vector<std::uint8_t> bytes = WriteSliderBlock(record, version);
    // The lambda appends to bytes by reference, so the block has to be there before its first
    // call. A slider named "vol" gets a button named "vol_bin".
    const auto element = [&](const char* className, std::uint32_t classId, const char* suffix,
                             const SSliderElement& place, std::vector<std::uint8_t> own)
    { AppendElement(bytes, className, classId, windowName + suffix, place, std::move(own), version); };
    if (version >= 6)
        element("CStatic", 1, "_back", record.background, WriteStaticRecord(record.backgroundAnimation));
    element("CButton", 7, "_bin", record.increase, WriteButtonRecord(record.increaseRecord, version));
    element("CButton", 7, "_bde", record.decrease, WriteButtonRecord(record.decreaseRecord, version));
    element("CButton", 7, "_bdr", record.drag, WriteButtonRecord(record.dragRecord, version));
    return bytes;
}

std::vector<std::uint8_t> WriteListBoxBlock(const SListBoxRecord& record)
{
    CByteWriter out;
    out.U32(64);
    out.U32(0);
    out.I32(record.columns);
    out.I32(record.rows);
    out.U32(0);
    out.I32(record.templateColumns);
    out.I32(record.templateRows);
    out.U32(0);
    out.I32(record.spacingX);
    out.I32(record.spacingY);
    out.U32(record.flags);
    out.I32(record.userValue);
    // Entries and templates follow the block as one run with nothing between them, so these counts
    // alone tell where one list ends. With 3 entries and 2 templates, the fourth cell is the first
    // template.
    out.U32(static_cast<std::uint32_t>(record.entries.size()));
    out.U32(static_cast<std::uint32_t>(record.templates.size()));
    out.Zeros(8);
    return out.Data();
}

std::vector<std::uint8_t> WriteListBoxRecord(const SListBoxRecord& record, std::uint32_t version,
                                             const std::string& windowName)
{
    std::vector<std::uint8_t> bytes = WriteListBoxBlock(record);
    const auto append = [&bytes](const std::vector<std::uint8_t>& more)
    { bytes.insert(bytes.end(), more.begin(), more.end()); };
    // The order of the two lists must match that of the counts in the block. Cells go out in
    // vector order, unsorted and without a check against the columns and rows.
    for (const auto* cells : {&record.entries, &record.templates})
        for (const SListBoxCell& cell : *cells)
        {
            CByteWriter point;
            point.I32(cell.column);
            point.I32(cell.row);
            append(point.Data());
            append(WriteDrawable(cell.drawable, version));
        }
    // The drawable is a copy, so filling in class, name and own data leaves the caller's record
    // untouched; its place, size and flags are kept.
    const auto slider = [&](SScreenDrawable drawable, const SSliderRecord& own, const char* suffix)
    {
        drawable.className = "CSlider";
        drawable.classId = 4;
        // The name has to be set before the own data, which builds the names of the slider's
        // elements from it: a list "lb" gives "lb_vsl" and then "lb_vsl_bin".
        drawable.windowName = windowName + suffix;
        drawable.ownData = WriteSliderRecord(own, version, drawable.windowName);
        append(WriteDrawable(drawable, version));
    };
    slider(record.verticalSlider, record.verticalSliderRecord, "_vsl");
    if (version >= 8)
        slider(record.horizontalSlider, record.horizontalSliderRecord, "_hsl");
    return bytes;
}

SScreenDrawable TextBoxDrawable(const std::string& windowName, std::int32_t width, std::int32_t height,
                                const STextBoxRecord& record, std::uint32_t version)
{
    // The own data is fixed to this version here, so the drawable must later be written with the
    // same one. Its position stays at the default until the caller sets it.
    SScreenDrawable drawable;
    drawable.className = "CTextBox";
    drawable.classId = 3;
    drawable.windowName = windowName;
    drawable.width = width;
    drawable.height = height;
    drawable.ownData = WriteTextBoxRecord(record, version);
    return drawable;
}

std::vector<std::uint8_t> WriteEditBoxRecord(const SEditBoxRecord& record, std::uint32_t version)
{
    const std::uint32_t size = version == 1 ? 616 : 872;
    CByteWriter out;
    // A nonzero record.size replaces only this word. With 700 in version 1 the word says 700, but
    // 616 bytes are still written.
    out.U32(record.size ? record.size : size);
    out.U32(0);
    out.I32(record.textOffsetX);
    out.I32(record.textOffsetY);
    RecordName(out, record.font, 256);
    out.U32(record.normalColour);
    out.U32(record.focusedColour);
    out.U32(record.effectColour);
    out.I32(-1);
    out.U32(record.caretColour);
    for (std::int32_t edge : record.caretRect)
        out.I32(edge);
    out.I32(record.animationFlag);
    RecordName(out, record.animation, 256);
    out.I32(record.fadeTime);
    out.I32(record.holdTimeA);
    out.I32(record.holdTimeB);
    out.I32(record.maxLength);
    out.I32(record.widthLimit);
    out.I32(record.locked);
    out.I32(record.horizontalAlignment);
    out.I32(record.verticalMode);
    out.I32(record.effectMode);
    out.I32(record.effectSize);
    out.I32(record.stringId);
    // The fields above end at offset 612 in both layouts, so the tail is 4 bytes in version 1 and
    // 260 in the others.
    out.Zeros(size - 612);
    return out.Data();
}

std::vector<std::uint8_t> WriteSpinnerRecord(const SSpinnerRecord& record, std::uint32_t version,
                                             const std::string& windowName)
{
    CByteWriter out;
    out.U32(28);
    out.U32(0);
    out.I32(record.lowest);
    out.I32(record.highest);
    out.U32(record.flags);
    out.Zeros(8);
    std::vector<std::uint8_t> bytes = out.Data();
    const auto element = [&](const char* className, std::uint32_t classId, const char* suffix,
                             const SSliderElement& place, std::vector<std::uint8_t> own)
    { AppendElement(bytes, className, classId, windowName + suffix, place, std::move(own), version); };
    // These lambdas write nothing until called, which lets the two branches below share one
    // definition of each element and differ only in order.
    const auto decrease = [&]
    { element("CButton", 7, "_bde", record.decrease, WriteButtonRecord(record.decreaseRecord, version)); };
    const auto increase = [&]
    { element("CButton", 7, "_bin", record.increase, WriteButtonRecord(record.increaseRecord, version)); };
    const auto edit = [&]
    { element("CEditBox", 2, "_eb", record.edit, WriteEditBoxRecord(record.editRecord, version)); };
    decrease();
    if (version >= 7)
    {
        increase();
        element("CStatic", 1, "_back", record.background, WriteStaticRecord(record.backgroundAnimation));
        edit();
    }
    else
    {
        edit();
        increase();
    }
    return bytes;
}

std::vector<std::uint8_t> WriteDiagramRecord(const SDiagramRecord& record)
{
    CByteWriter out;
    out.U32(record.size);
    out.I32(record.setting);
    RecordName(out, record.font, 256);
    RecordName(out, record.background, 264);
    return out.Data();
}

std::vector<std::uint8_t> WriteVideoRecord(const SVideoRecord& record)
{
    CByteWriter out;
    out.U32(record.size);
    RecordName(out, record.file, 256);
    // Each flag takes a single byte, not a word; with the nine zeros they make 12 bytes, and 4 +
    // 256 + 12 = 272.
    out.U8(record.stretchVertical ? 1 : 0);
    out.U8(record.stretchHorizontal ? 1 : 0);
    out.U8(record.keptFlag ? 1 : 0);
    out.Zeros(9);
    return out.Data();
}

std::vector<std::uint8_t> Write3DSceneRecord(const S3DSceneRecord& record)
{
    CByteWriter out;
    out.U32(record.size);
    RecordName(out, record.scene, 256);
    // The camera's field is eight bytes longer than the scene's, so it keeps up to 263 characters
    // against 255.
    RecordName(out, record.camera, 264);
    return out.Data();
}

std::vector<std::uint8_t> WriteProgressBarRecord(const SProgressBarRecord& record)
{
    CByteWriter out;
    out.U32(record.size);
    out.U32(0);
    out.I32(record.lowest);
    out.I32(record.steps);
    RecordName(out, record.background, 256);
    RecordName(out, record.fill, 256);
    out.Zeros(8);
    return out.Data();
}

std::vector<std::uint8_t> WriteProgressControlRecord(const SProgressControlRecord& record, std::uint32_t version,
                                                     const std::string& windowName)
{
    CByteWriter out;
    // The size covers this word and the eight zeros only; the elements appended below are not
    // counted in it.
    out.U32(12);
    out.Zeros(8);
    std::vector<std::uint8_t> bytes = out.Data();
    AppendElement(bytes, "CButton", 7, windowName + "_bde", record.decrease,
                  WriteButtonRecord(record.decreaseRecord, version), version);
    AppendElement(bytes, "CProgressBar", 9, windowName + "_pb", record.bar, WriteProgressBarRecord(record.barRecord),
                  version);
    AppendElement(bytes, "CButton", 7, windowName + "_bin", record.increase,
                  WriteButtonRecord(record.increaseRecord, version), version);
    return bytes;
}

std::vector<std::uint8_t> WriteComboBoxRecord(const SComboBoxRecord& record, std::uint32_t version,
                                              const std::string& windowName)
{
    CByteWriter out;
    out.U32(268);
    RecordName(out, record.background, 264);
    std::vector<std::uint8_t> bytes = out.Data();
    AppendElement(bytes, "CEditBox", 2, windowName + "_edit", record.edit,
                  WriteEditBoxRecord(record.editRecord, version), version);
    AppendElement(bytes, "CButton", 7, windowName + "_button", record.button,
                  WriteButtonRecord(record.buttonRecord, version), version);
    // One string serves as the list's window name and as the prefix of its sliders' names, so both
    // uses must stay the same: "cb" gives "cb_listbox" and "cb_listbox_vsl".
    const std::string list = windowName + "_listbox";
    // Only the list takes its flags from the record; the edit box and the button get
    // AppendElement's default of 3.
    AppendElement(bytes, "CListBox", 6, list, record.list, WriteListBoxRecord(record.listRecord, version, list),
                  version, record.listFlags);
    return bytes;
}

std::vector<std::uint8_t> WritePullDownRecord(const SPullDownRecord& record, std::uint32_t version,
                                              const std::string& windowName)
{
    CByteWriter out;
    out.U32(268);
    out.Zeros(256);
    out.U32(record.flags);
    out.U32(0);
    std::vector<std::uint8_t> bytes = out.Data();
    // Unlike in the combo box, one flags value applies to every element here.
    const std::uint32_t flags = record.elementFlags;
    AppendElement(bytes, "CButton", 7, windowName + "_btn", record.button,
                  WriteButtonRecord(record.buttonRecord, version), version, flags);
    const std::string list = windowName + "_lb";
    AppendElement(bytes, "CListBox", 6, list, record.list, WriteListBoxRecord(record.listRecord, version, list),
                  version, flags);
    // The version tests add up: 8 stores two elements, 9 to 11 three, and 12 or later five, with
    // the background ahead of the up and down buttons.
    if (version >= 9)
        AppendElement(bytes, "CStatic", 1, windowName + "_bg", record.background,
                      WriteStaticRecord(record.backgroundAnimation), version, flags);
    if (version >= 12)
    {
        AppendElement(bytes, "CButton", 7, windowName + "_btnup", record.up,
                      WriteButtonRecord(record.upRecord, version), version, flags);
        AppendElement(bytes, "CButton", 7, windowName + "_btndown", record.down,
                      WriteButtonRecord(record.downRecord, version), version, flags);
    }
    return bytes;
}
