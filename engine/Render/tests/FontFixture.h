/*
 * Prepares font tests: it builds font files byte by byte, loads fonts through the resource manager
 * and records what printing them asks of the renderer. CFontDescription collects the blocks that
 * BitmapFont writes to disk and loads together with a sheet from WriteSheet, while Face asks for a
 * TrueType face. SetUp exchanges the engine's font factory, graphics and 2D renderer for the
 * test's own and opens a scene; TearDown ends the scene and puts the old ones back.
 */
#pragma once

// The image fixture with the real font library bound as the engine binds it, a 2D renderer known to the
// engine (glyph pages flush it) and makers of the fonts the tests print with.

#include "EngineState.h"
#include "FontFactory.h"
#include "Gantrova.h"
#include "ImageFixture.h"
#include "Renderer2D.h"
#include "ResrcBitmapFont.h"
#include "ResrcTrueTypeFont.h"
#include "ResrcTrueTypeFontFace.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern "C" int Initialize(FontFactory** factory, std::uint32_t tag);

inline const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A bitmap-font description file, block by block.
class CFontDescription
{
public:
    // Appends the low byte first, so 28 becomes 1C 00 00 00. Returning the object lets calls be
    // chained, and the order of calls is the order of the blocks in the file.
    CFontDescription& Word(std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    // A block tag: its name is the 32-bit value's characters from the top byte down ("FINF" is 0x46494E46).
    CFontDescription& Tag(const char* name)
    {
        // Since Word puts the low byte first, the characters end up reversed in the file: FINF is
        // stored as 46 4E 49 46. The name needs at least four characters.
        return Word(std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16 |
                    std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint8_t(name[3]));
    }
    CFontDescription& Bytes(const std::vector<std::uint8_t>& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // The file tag: the bytes "TNFS".
    CFontDescription& Header(std::uint32_t version = 1) { return Word(0x53464E54).Word(version); }
    CFontDescription& Info(std::uint32_t glyphs, std::uint32_t height, std::uint32_t width)
    {
        return Tag("FINF").Word(28).Word(glyphs).Word(height).Word(width).Word(0).Word(0).Word(0);
    }
    // The table blocks are written without a length, so the caller has to supply as many bytes as
    // the reader expects.
    CFontDescription& Map(const std::vector<std::uint8_t>& map) { return Tag("FTAB").Bytes(map); }
    CFontDescription& Widths(const std::vector<std::uint8_t>& widths) { return Tag("STAB").Bytes(widths); }
    CFontDescription& Pairs(const std::vector<std::uint8_t>& pairs) { return Tag("KTAB").Bytes(pairs); }
    CFontDescription& Stop() { return Tag("STOP"); }

    std::vector<std::uint8_t> bytes;
};

// A 2D renderer that keeps what the printers ask of it and then does it.
class CRecordingRenderer : public CRenderer2D
{
public:
    struct SBlit
    {
        int x, y, sourceX, sourceY, width, height;
        CBaseResrc* source; // the source selected when it was asked for
        bool operator==(const SBlit&) const = default;
    };

    void SetSourceTexture(CResrcStaticTexture* texture) override
    {
        // The base class goes first and the source is then read back from it, so `selected` is
        // what the renderer holds rather than what was passed in.
        CRenderer2D::SetSourceTexture(texture);
        selected = CRenderer2D::Source();
        ++textureSelections;
    }
    void SetSourceImage(CResrcStaticImage* image) override
    {
        CRenderer2D::SetSourceImage(image);
        selected = CRenderer2D::Source();
    }
    void SetSource(CBaseResrc* resource) override
    {
        CRenderer2D::SetSource(resource);
        selected = CRenderer2D::Source();
        restored.push_back(resource);
    }
    void Blit(int x, int y, int sourceX, int sourceY, int width, int height) override
    {
        // Logged before it is carried out, so the request is on record even if the base class
        // throws.
        blits.push_back({x, y, sourceX, sourceY, width, height, selected});
        CRenderer2D::Blit(x, y, sourceX, sourceY, width, height);
    }
    void DrawTriangles(const STriangleVertex2D* vertices, const std::uint16_t* indices, int vertexCount,
                       int triangleCount) override
    {
        // The arrays belong to the caller, so they are copied; a triangle has three indices.
        triangles.emplace_back(vertices, vertices + vertexCount);
        indexLists.emplace_back(indices, indices + 3 * triangleCount);
        CRenderer2D::DrawTriangles(vertices, indices, vertexCount, triangleCount);
    }
    // Clears the logs only. `selected` stays, because the renderer still has that source and the
    // next blit is logged with it.
    void Forget()
    {
        blits.clear();
        triangles.clear();
        indexLists.clear();
        restored.clear();
        textureSelections = 0;
    }

    CBaseResrc* selected = nullptr;
    int textureSelections = 0;
    std::vector<SBlit> blits;
    std::vector<std::vector<STriangleVertex2D>> triangles;
    std::vector<std::vector<std::uint16_t>> indexLists;
    std::vector<CBaseResrc*> restored;
};

class FontTest : public ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        ASSERT_EQ(1, Initialize(&m_factory, NGantrova::kFontInterfaceTag));
        m_savedFactory = EngineState().fontFactory;
        EngineState().fontFactory = m_factory;
        m_savedGraphics = EngineState().graphics;
        EngineState().graphics = m_graphics;
        m_graphics->BeginScene();
        m_renderer = new CRecordingRenderer();
        m_savedRenderer = EngineState().renderer2D;
        EngineState().renderer2D = m_renderer;
    }

    void TearDown() override
    {
        // A test that stopped inside a block leaves it open. Ending it here may fail as well, and
        // Catch keeps such an engine exception from cutting the teardown short.
        if (m_renderer->InBlock())
            Catch([&] { m_renderer->End(); });
        delete m_renderer;
        EngineState().renderer2D = m_savedRenderer;
        m_graphics->EndScene();
        EngineState().graphics = m_savedGraphics;
        // The manager goes in the image fixture's teardown: the fonts' objects go first, the library stays.
        ImageTest::TearDown();
        EngineState().fontFactory = m_savedFactory;
    }

    CResrcTrueTypeFontFace* Face(const char* name, std::int32_t pixels,
                                 std::uint32_t flags = NGanType::kSizeAntiAliased)
    {
        STrueTypeFaceParams params{pixels, pixels, flags, kDejaVuSans, 0};
        return static_cast<CResrcTrueTypeFontFace*>(
            m_manager->GetResource(name, CResrcTrueTypeFontFace::kTypeId, &params, false));
    }

    std::string WriteFile(const char* name, const std::vector<std::uint8_t>& bytes)
    {
        const std::string path = (m_folder / name).string();
        // The stream is a temporary and closes at the end of this statement, so writing is
        // finished before the caller gets the path.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // A glyph sheet of `glyphs` cells of `width` × `height`, glyph i filled with grey level 0x10 × (i + 1).
    std::string WriteSheet(const char* name, unsigned glyphs, unsigned width, unsigned height)
    {
        // With cells 8 wide, x = 17 falls in glyph 2 and becomes grey 0x30. Grey levels reach 0xF0
        // at the fifteenth glyph; one more would carry into the neighbouring channels.
        return WriteVyr(name,
                        Picture(glyphs * width, height,
                                [&](unsigned x, unsigned) { return 0xFF000000u | 0x101010u * (x / width + 1); })
                            .Get(),
                        true);
    }

    CResrcBitmapFont* BitmapFont(const char* name, const CFontDescription& description, const std::string& sheet)
    {
        const std::string path = WriteFile(name, description.bytes);
        // The description's path is the resource name and the sheet's path the creation data.
        return static_cast<CResrcBitmapFont*>(m_manager->GetResource(
            path.c_str(), CResrcBitmapFont::kTypeId, const_cast<char*>(sheet.c_str()), false));
    }

    FontFactory* m_factory = nullptr;
    FontFactory* m_savedFactory = nullptr;
    CGraphics* m_savedGraphics = nullptr;
    CRecordingRenderer* m_renderer = nullptr;
    CRenderer2D* m_savedRenderer = nullptr;
};
