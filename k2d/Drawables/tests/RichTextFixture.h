#pragma once

#include "ControlFixture.h"
#include "TextBoxEx.h"
#include "TextLayouter.h"

#include <memory>
#include <string>
#include <vector>

// The rich-text world: the controls' bitmap font (8 pixels a character as the renderer measures, 16 high,
// ascent 12, descent -4, so a line advance of 16 + 2), a second one 24 high (ascent 18, descent -6, advance
// 27), and small screen files whose one drawable is a static of a known size.
class RichTextFixture : public ControlFixture
{
protected:
    static constexpr std::uint32_t kInk = 0xFF101010u;
    static constexpr std::uint32_t kRed = 0xFFFF0000u;

    void SetUp() override
    {
        ControlFixture::SetUp();
        m_renderer.measureAdvance = 8;
        SBitmapFontCells cells;
        cells.cellWidth = 8;
        cells.cellHeight = 24;
        cells.glyphCount = 1;
        cells.sheet.assign(8 * 24, 0xFFFFFFFFu);
        const std::vector<std::uint8_t> description = WriteBitmapFontDescription(cells);
        WriteFile("fonts/big.fnt", std::string(description.begin(), description.end()));
        WriteFile("fonts/big.vyr", ImageStub());
        CK2dFileWriter font;
        font.U32(632).String("fonts\\big.vyr").String("fonts\\big.fnt").I32(0).I32(8).I32(24);
        font.U16(0).I32(18).I32(-6);
        WriteFile("big.font", font.Bytes());

        WriteGraphic("coin.screen", 20, 10);
        WriteGraphic("tall.screen", 30, 30);
        WriteGraphic("high.screen", 20, 40);
        // Ends inside the static's common record, so that its load throws.
        const std::vector<std::uint8_t> whole = WriteStaticScreen(20, 10);
        WriteFile("cut.screen", std::string(whole.begin(), whole.end() - 268 - 100));
    }

    static void WriteGraphic(const char* name, std::int32_t width, std::int32_t height)
    {
        const std::vector<std::uint8_t> bytes = WriteStaticScreen(width, height);
        WriteFile(name, std::string(bytes.begin(), bytes.end()));
    }

    // Left and top aligned in the small font, in ink.
    static STextBoxExRecord Plain()
    {
        STextBoxExRecord record;
        record.font = "small.font";
        record.textColour = kInk;
        record.horizontalAlignment = 0;
        record.verticalAlignment = 1;
        return record;
    }
    // A box named "Box" as a screen file gives it.
    std::unique_ptr<NK2dLib::CTextBoxEx> MakeBox(std::int32_t width, std::int32_t height,
                                                 const STextBoxExRecord& record = Plain())
    {
        auto box = std::make_unique<NK2dLib::CTextBoxEx>("Box", nullptr, -1);
        CMemoryChunkStream in(Record(WriteTextBoxExRecord(record), 13, width, height));
        EXPECT_TRUE(box->Load(in));
        return box;
    }
    static std::vector<NK2dLib::CTextPiece> Lay(NK2dLib::CTextBoxEx& box, const std::u16string& text)
    {
        box.SetText(text);
        std::vector<NK2dLib::CTextPiece> pieces;
        NK2dLib::CTextLayouter().Layout(pieces, box);
        return pieces;
    }
    static std::string Narrow(const std::u16string& text)
    {
        std::string narrow;
        for (char16_t c : text)
            narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
        return narrow;
    }
    // "text left top right bottom line" of each piece.
    static std::vector<std::string> Places(const std::vector<NK2dLib::CTextPiece>& pieces)
    {
        std::vector<std::string> places;
        for (const NK2dLib::CTextPiece& piece : pieces)
            places.push_back(Narrow(piece.text) + " " + std::to_string(piece.rect.left) + " " +
                             std::to_string(piece.rect.top) + " " + std::to_string(piece.rect.right) + " " +
                             std::to_string(piece.rect.bottom) + " " + std::to_string(piece.line));
        return places;
    }
    std::vector<std::string> PlacesOf(std::int32_t width, std::int32_t height, const std::u16string& text,
                                      const STextBoxExRecord& record = Plain())
    {
        std::unique_ptr<NK2dLib::CTextBoxEx> box = MakeBox(width, height, record);
        return Places(Lay(*box, text));
    }
};
