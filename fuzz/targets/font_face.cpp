// A face of a font file, made from memory or from a file, then asked for its names, charmaps, glyphs,
// kerning and line height at a size picked by the input, as the glyph caches ask.
#include "FuzzSupport.h"
#include "GanFontFace.h"
#include "MessageSink.h"
#include "platform/win32/Messages.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A bitmap font of two glyphs in the text form FreeType reads.
std::string BitmapFont(const char* registry)
{
    // The registry completes the FONT line's name, such as "c-80-iso10646-1", and so tells which
    // character set the codes belong to. The counts after STARTPROPERTIES and CHARS must match the
    // lines that follow.
    std::string font = std::string("STARTFONT 2.1\n"
                                   "FONT -fuzz-seed-medium-r-normal--8-80-75-75-c-80-") +
                       registry +
                       "\n"
                       "SIZE 8 75 75\n"
                       "FONTBOUNDINGBOX 8 8 0 0\n"
                       "STARTPROPERTIES 3\n"
                       "FONT_ASCENT 8\n"
                       "FONT_DESCENT 0\n"
                       "FAMILY_NAME \"Seed\"\n"
                       "ENDPROPERTIES\n"
                       "CHARS 2\n";
    // The code in decimal, then eight rows of one hexadecimal byte, a bit per pixel: 18 sets the
    // two middle pixels. The codes are A and ö, the same in Latin-1 and Unicode, and the target
    // asks for both.
    const char* const glyphs[][2] = {{"65", "18\n24\n42\n7E\n42\n42\n42\n00\n"}, {"246", "24\n00\n3C\n42\n42\n42\n3C\n00\n"}};
    for (const auto& glyph : glyphs)
    {
        font += std::string("STARTCHAR c") + glyph[0] + "\nENCODING " + glyph[0] +
                "\nSWIDTH 1000 0\nDWIDTH 8 0\nBBX 8 8 0 0\nBITMAP\n" + glyph[1] + "ENDCHAR\n";
    }
    return font + "ENDFONT\n";
}

// Answers message boxes at once with IDOK and drops debug output, so no dialog can hold up a run.
void Silence()
{
    struct CQuiet : NWin32::IMessageSink
    {
        int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return IDOK; }
        void DebugOutput(std::string_view) override {}
    };
    // Static because the sink is installed by address and is still in use after this function
    // returns.
    static CQuiet quiet;
    NWin32::SetMessageSink(&quiet);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // The five option bytes follow the order in which the target reads them: source, width,
    // height, flags, face index. {1, 8, 0, 2, 0} is a file at width 8, height 0, flags 2 and face
    // 0.
    seeds.Add("unicode bitmap font from memory", WithOptions({0, 8, 8, 0, 0}, BytesOf(BitmapFont("iso10646-1"))));
    seeds.Add("latin bitmap font from a file", WithOptions({1, 8, 0, 2, 0}, BytesOf(BitmapFont("iso8859-1"))));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Silence();
    NFuzz::CInput input(data, size);
    // The order of these reads is the layout of the seeds' option bytes; changing one means
    // changing the other.
    const bool fromFile = input.Choice(2) == 1;
    NGanType::SGlyphSize glyphSize;
    // Sizes run from 0 to 64, so 65 becomes 0 and 200 becomes 5. Zero is kept on purpose as a size
    // to try.
    glyphSize.width = input.Option() % 65;
    glyphSize.height = input.Option() % 65;
    glyphSize.flags = input.Option();
    const std::int32_t faceIndex = input.Option() % 3;
    // The face reads its bytes while it lives: they stay until it is gone, in a block of exactly their size.
    std::vector<std::uint8_t> bytes(input.Rest(), input.Rest() + input.RestSize());
    NGanType::CGanFontFace* face = nullptr;
    if (fromFile)
    {
        const std::string path = (NFuzz::WorkFolder() / "fuzz.fnt").string();
        NFuzz::WriteFile(path, bytes);
        face = NGanType::CGanFontFace::FromFile(path.c_str(), faceIndex);
    }
    else
    {
        face = NGanType::CGanFontFace::FromMemory(bytes.data(), static_cast<std::int32_t>(bytes.size()), faceIndex);
    }
    // A font that cannot be opened is an ordinary outcome and is not counted as accepted.
    if (!face)
        return 0;
    NFuzz::NoteAccepted();
    NFuzz::Check(face->FamilyName() && face->StyleName() && face->SelectedCharmapName(), "a face gives a null name");
    // Goes one step out of range at both ends: with two charmaps it asks for -1, 0, 1 and 2, and
    // each must give a name.
    for (std::int32_t c = -1; c <= face->CharmapCount(); ++c)
        NFuzz::Check(face->CharmapName(c) != nullptr, "a charmap has a null name");
    face->FaceCount();
    face->SetSize(glyphSize);
    // Room for the larger format, 24 rows of 96 bytes, or 2,304; both formats draw into it.
    std::vector<std::uint8_t> pixels(24 * 24 * 4);
    // The seed fonts have the first two codes but not the space or the euro sign, so missing
    // glyphs are asked for too.
    for (std::uint32_t code : {65u, 246u, 32u, 0x20ACu})
    {
        face->LoadGlyph(code);
        NGanType::SGlyphMetrics metrics;
        if (!face->GlyphMetrics(code, metrics))
            NFuzz::Check(metrics.boxWidth == 0 && metrics.advance == 0, "a glyph that does not load has metrics");
        for (std::int32_t format : {NGanType::kTargetCoverage, NGanType::kTargetArgbWhite})
        {
            // The third value is the bytes per row and must fit the format: 24 at one byte a
            // pixel, 96 at four. Glyph sizes go up to 64, so a glyph can be larger than the
            // target.
            const NGanType::SGlyphTarget target{24, 24, format == NGanType::kTargetCoverage ? 24 : 96, pixels.data(),
                                                format};
            face->RenderGlyph(target, code);
        }
        face->Kerning(code, 65);
    }
    face->LineHeight();
    // The face has to go before the function returns, because one made from memory still reads the
    // bytes vector.
    face->Delete();
    return 0;
}
