/*
 * Draws a small 2D test screen and looks after the fonts it needs. LoadDemoFonts opens a TrueType
 * face and also rasterises the same font file into a bitmap font, which travels through two
 * temporary files before the resource manager loads it. DrawDemoScreen then runs once a frame with
 * the resulting SDemoFonts, and a font that is null just loses its line of text. ReleaseDemoFonts
 * comes last, with the same manager.
 */
#include "DemoScreen.h"

#include "EngineState.h"
#include "FontWriter.h"
#include "Renderer2D.h"
#include "ResrcBitmapFont.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "ResrcTrueTypeFontFace.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace
{
const char* const kDemoDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
} // namespace

SDemoFonts LoadDemoFonts(CResrcManager& manager)
{
    SDemoFonts fonts;
    if (!EngineState().fontFactory || !std::filesystem::exists(kDemoDejaVuSans))
    {
        std::printf("GraphicsDemo: no font library or no %s, so no text\n", kDemoDejaVuSans);
        // The null pointers and empty paths returned here make DrawDemoText skip both lines and
        // ReleaseDemoFonts remove no file.
        return fonts;
    }
    STrueTypeFaceParams params{20, 20, NGanType::kSizeAntiAliased | NGanType::kSizeKerning, kDemoDejaVuSans, 0};
    fonts.face = static_cast<CResrcTrueTypeFontFace*>(
        manager.GetResource("DemoSans20", CResrcTrueTypeFontFace::kTypeId, &params, false));
    // The process id keeps two demos running at once from overwriting each other's files: process
    // 4242 writes GraphicsDemo-font-4242.fnt and .vyr.
    const std::string base =
        (std::filesystem::temp_directory_path() / ("GraphicsDemo-font-" + std::to_string(::getpid()))).string();
    fonts.description = base + ".fnt";
    fonts.sheet = base + ".vyr";
    const SBitmapFontCells cells = RasterizeBitmapFont(kDemoDejaVuSans, 16, DefaultCharacters());
    const std::vector<std::uint8_t> bytes = WriteBitmapFontDescription(cells);
    if (std::FILE* file = std::fopen(fonts.description.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    WriteGlyphSheet(cells, fonts.sheet);
    // Both files must be written and closed by now. The description's path names the resource and
    // the sheet's path is its creation parameter; the cast is there because that parameter is not
    // const.
    fonts.bitmap = static_cast<CResrcBitmapFont*>(manager.GetResource(
        fonts.description.c_str(), CResrcBitmapFont::kTypeId, const_cast<char*>(fonts.sheet.c_str()), false));
    return fonts;
}

void ReleaseDemoFonts(CResrcManager& manager, SDemoFonts& fonts)
{
    manager.Release(fonts.bitmap);
    manager.Release(fonts.face);
    // With an error code, remove reports a failure there instead of throwing, so a file already
    // gone does not stop the clean-up.
    std::error_code ignored;
    if (!fonts.description.empty())
        std::filesystem::remove(fonts.description, ignored);
    if (!fonts.sheet.empty())
        std::filesystem::remove(fonts.sheet, ignored);
    // Clears the pointers and paths, so a later draw with this struct skips the text instead of
    // using released fonts.
    fonts = SDemoFonts{};
}

void DrawDemoText(CRenderer2D& renderer, const SDemoFonts& fonts)
{
    // The game prints its text blended over what lies below (render mode 7): without blending each glyph
    // would cover its whole cell.
    renderer.SetRenderMode(7);
    renderer.SetColor(0xFFFFFFFFu);
    if (fonts.face)
    {
        renderer.SetTrueTypeFont(fonts.face);
        renderer.SetTextPosition(40, 250);
        renderer.Print("Port Royal, 1570: sugar 12, rum 31, cloth 45", 1, nullptr, 0);
    }
    if (fonts.bitmap)
    {
        renderer.SetBitmapFont(fonts.bitmap);
        renderer.SetTextPosition(40, 280);
        renderer.Print("A bitmap font cut from the same face", 1, nullptr, 0);
    }
    // Leaves neither font selected in the renderer after the text is drawn.
    renderer.SetFont(nullptr);
}

void DrawDemoScreen(CRenderer2D& renderer, CResrcStaticImage* picture, const SDemoFonts& fonts, long frame)
{
    renderer.Begin();
    renderer.SetSourceImage(picture);
    // The picture slides one pixel a frame from x = 20 to 59 and then jumps back: frame 45 draws
    // it at 25.
    renderer.BlitAll(20 + static_cast<int>(frame % 40), 20);
    renderer.SetSource(nullptr);
    // Set anew on each frame, because DrawDemoText below switches to mode 7.
    renderer.SetRenderMode(1);
    renderer.SetColor(0xFFE0C040u);
    renderer.DrawRect(360, 40, 200, 120);
    const POINT strip[] = {{40, 400}, {160, 300}, {280, 420}, {400, 280}, {600, 440}};
    renderer.SetColor(0xFFFFFFFFu);
    renderer.DrawLineStrip(strip, 5);
    // Comes last so that the text blends over the shapes already drawn.
    DrawDemoText(renderer, fonts);
    renderer.End();
}
