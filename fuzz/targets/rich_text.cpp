// Mission and advisor texts with their mark-up, laid out in a rich-text box as the game shows them: a bitmap font
// of 8 pixels a character, two small graphics from screen files and every tag. Two option bytes choose the box's
// horizontal and vertical alignment; the rest is the text, UTF-16 little-endian. Whatever the text, the layout
// ends; its pieces are whole and named in order, each text piece has its text box, and every line whose pieces
// keep their places or are set right or flush starts inside the box's width (a centred line is moved by half
// the box less its length, so one wider than the box starts left of it, as the layout allows).
#include "IniFolder.h"

#include "ControlRecords.h"
#include "ControlResources.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "FakeRenderer2D.h"
#include "FontWriter.h"
#include "K2dFileWriter.h"
#include "ResrcManager.h"
#include "ScreenWriter.h"
#include "TextBoxEx.h"
#include "TimerManager.h"
#include "WindowManager.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr std::int32_t kRichTextWidth = 240;

// The test renderer's measure of 8 pixels a character, without its record of every call: a layout measures
// thousands of runs.
class CMeasuringRenderer2D : public CRecordingRenderer2D
{
public:
    void Begin() override {}
    void End() override {}
    int SetClipMode(int mode) override { return std::exchange(m_clip, mode); }
    void SetBitmapFont(CResrcBitmapFont*) override {}
    POINT SetTextPosition(int x, int y) override { return POINT{x, y}; }
    void PrintW(const char16_t* text, int, unsigned, RECT* bounds, int) override
    {
        int count = 0;
        for (const char16_t* c = text; c && *c; ++c)
            ++count;
        if (bounds)
            *bounds = RECT{0, 0, 8 * count, 16};
    }

private:
    int m_clip = 0;
};

// Measuring opens a drawing section, which begins and ends a frame; no table holds a text.
class CRichTextApplication : public NK2dLib::CApplication
{
public:
    bool BeginFrame() override { return true; }
    bool EndFrame() override { return true; }
    bool LoadStringTable(const char*) override { return false; }
    void UnloadStringTable(const char*) override {}
};
constexpr std::int32_t kRichTextHeight = 120;

// The engine's resource manager for the font, the library's window manager, factory and timers, the measuring
// renderer, and the files of the font, the graphics and the box, once.
CMeasuringRenderer2D& StartRichTextWorld()
{
    NFuzz::StartIniFolder();
    // Never freed: the registry's font gives its engine font back to the manager when the process ends.
    static CResrcManager* manager = new CResrcManager(2, 0x01000000);
    static CMeasuringRenderer2D* renderer = new CMeasuringRenderer2D;
    static NK2dLib::CTimerManager* timers = new NK2dLib::CTimerManager;
    static CRichTextApplication application;
    static const bool started = []
    {
        NK2dLib::g_pApplication = &application;
        NK2dLib::g_pResrcManager = manager;
        NK2dLib::g_pRenderer2D = renderer;
        NK2dLib::g_pTimerManager = timers;
        NK2dLib::g_pWindowManager = new NK2dLib::CWindowManager;
        NK2dLib::g_pWindowManager->Init();
        NK2dLib::g_pDrawableFactory = new NK2dLib::CDrawableFactory;
        SBitmapFontCells cells;
        cells.cellWidth = 8;
        cells.cellHeight = 16;
        cells.glyphCount = 1;
        cells.sheet.assign(8 * 16, 0xFFFFFFFFu);
        NFuzz::WriteFile(NFuzz::WorkFolder() / "rich.fnt", WriteBitmapFontDescription(cells));
        NFuzz::WriteFile(NFuzz::WorkFolder() / "rich.vyr",
                         NFuzz::BytesOf(std::string("VYRRES2.00") + std::string(22, '\0')));
        CK2dFileWriter font;
        font.U32(632).String("rich.vyr").String("rich.fnt").I32(0).I32(8).I32(16).U16(0).I32(12).I32(-4);
        NFuzz::WriteFile(NFuzz::WorkFolder() / "rich.font", NFuzz::BytesOf(font.Bytes()));
        NFuzz::WriteFile(NFuzz::WorkFolder() / "coin.screen", WriteStaticScreen(20, 10));
        NFuzz::WriteFile(NFuzz::WorkFolder() / "tall.screen", WriteStaticScreen(30, 30));
        SScreenDrawable box;
        box.className = "CTextBoxEx";
        box.windowName = "Fuzz";
        box.width = kRichTextWidth;
        box.height = kRichTextHeight;
        STextBoxExRecord record;
        record.font = "rich.font";
        box.ownData = WriteTextBoxExRecord(record);
        NFuzz::WriteFile(NFuzz::WorkFolder() / "box.screen", WriteScreenFile(box));
        return true;
    }();
    (void)started;
    // Held for the whole run, so that each input does not load the font again; let go before the statics made
    // after it, the path layer's among them.
    static const NK2dLib::CResourceRef font = NK2dLib::AcquireSharedFont("rich.font");
    return *renderer;
}

NK2dLib::CTextBoxEx* FreshBox()
{
    StartRichTextWorld().calls.clear();
    NK2dLib::CDrawable* loaded = NK2dLib::g_pDrawableFactory->LoadScreenFile("box.screen", nullptr);
    auto* box = dynamic_cast<NK2dLib::CTextBoxEx*>(loaded);
    NFuzz::Check(box != nullptr && box->GetFont() != nullptr, "the box or its font does not load");
    return box;
}

NFuzz::Bytes Utf16Bytes(const std::u16string& text)
{
    NFuzz::Bytes bytes;
    for (char16_t c : text)
    {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    StartRichTextWorld();
    const std::u16string everyTag =
        u"<l>left <r>right <c>centre <b>block<n>line<n:30>spaced<->hyphen <al>a<ar> <o:0x80FF00FF>colour<o> "
        u"<wc:0xFF00FF00><ws:2><wt:SHADOW_OUTLINE>outline<wt:SHADOW_BR>shadow<wt:SHADOW_TL>up<wt><ws><wc> "
        u"<z:30>fixed<n>advance<z> <f:rich.font>font<f:nosuch.font> <ts:50><ts:120>tab<t>stop<t>again<t>next"
        u"<tr:50><tr:-1> <gs:TEXTFLUSS_MITTEXT><g:tall.screen>flow <gs:textfluss_normal><g:coin.screen> "
        u"<gs:TEXTFLUSS_KEINEHOEHE><g:coin.screen> <gs:TEXTFLUSS_HINTERGRUND:20,5><g:coin.screen> "
        u"<gs:TEXTFLUSS_BASELINE><g:coin.screen> <g:missing.screen> 12345678901234567890123456789012 \x3002"
        u"\x3001 word\tand\nline <unclosed";
    seeds.Add("every tag", WithOptions({0, 1}, Utf16Bytes(everyTag)));
    seeds.Add("every tag, centred", WithOptions({2, 0}, Utf16Bytes(everyTag)));
    seeds.Add("flush and bottom",
              WithOptions({3, 2}, Utf16Bytes(u"<gs:TEXTFLUSS_MITTEXT><g:tall.screen>The sea lay calm under a grey "
                                             u"sky while the convoy left the harbour for the long passage east")));
    seeds.Add("a line advance of 0 beside a graphic",
              WithOptions({0, 1}, Utf16Bytes(u"<gs:TEXTFLUSS_MITTEXT><g:tall.screen><z:0><n>"
                                             u"12345678901234567890123456789012345")));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace NK2dLib;
    NFuzz::CInput input(data, size);
    const std::int32_t horizontal = static_cast<std::int32_t>(input.Choice(4));
    const std::int32_t vertical = static_cast<std::int32_t>(input.Choice(3));
    std::u16string text;
    for (std::size_t k = 0; k + 1 < input.RestSize(); k += 2)
        text.push_back(static_cast<char16_t>(input.Rest()[k] | input.Rest()[k + 1] << 8));

    std::unique_ptr<CTextBoxEx> box(FreshBox());
    box->SetHorizontalAlignment(horizontal);
    box->SetVerticalAlignment(vertical);
    box->SetText(text);
    box->Create();
    box->UpdateLayout();
    NFuzz::NoteAccepted();

    const std::vector<CTextPiece>& pieces = box->GetPieces();
    std::size_t textPieces = 0;
    std::map<std::int16_t, std::vector<const CTextPiece*>> lines;
    long previous = -1;
    for (const CTextPiece& piece : pieces)
    {
        const std::string prefix = "Fuzz_TEXBOXEX_SUB";
        NFuzz::Check(piece.name.compare(0, prefix.size(), prefix) == 0, "a piece is not named after the box");
        const long number = std::stol(piece.name.substr(prefix.size()));
        NFuzz::Check(number > previous, "the pieces are not numbered in order");
        previous = number;
        NFuzz::Check(!piece.text.empty(), "a piece without text");
        NFuzz::Check(std::int64_t{piece.rect.right} - piece.rect.left >= 0, "a piece of negative width");
        if (!piece.IsGraphic())
            ++textPieces;
        lines[piece.line].push_back(&piece);
    }
    NFuzz::Check(box->GetSubBoxes().size() == textPieces, "a text piece has no text box");
    for (const auto& [line, members] : lines)
    {
        bool centred = members.front()->horizontalAlignment == CTextBoxEx::ALIGN_CENTER;
        for (const CTextPiece* piece : members)
            if (piece->horizontalAlignment != members.front()->horizontalAlignment ||
                (piece->IsGraphic() && piece->flowMode == CTextPiece::FLOW_WITH_TEXT))
                centred = false;
        // A line set right may end a pixel further left than it was placed.
        const std::int32_t left = members.front()->rect.left;
        NFuzz::Check(centred || (left >= -1 && left <= kRichTextWidth), "a line starts outside the box's width");
    }

    box.reset();
    g_pWindowManager->UpdateFrame();
    NFuzz::Check(g_pWindowManager->GetZOrder().empty() && g_pWindowManager->GetPending().empty(),
                 "a deleted box stayed in the window manager");
    return 0;
}
