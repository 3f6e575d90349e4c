/*
 * Tests the 2D renderer in two ways: by decoding the commands, vertices and indices it has queued,
 * and by reading pixels or device draw logs after the queue has run. The fixture opens a device
 * scene and makes its graphics object the engine's current one before it creates the renderer;
 * tests then open blocks with Begin and close them with End. Flush runs and empties the queue, so
 * tests call it to look at later commands alone. Pictures are filled from Gradient, which also
 * gives the expected colour for a source position.
 */
#include "Renderer2D.h"
#include "ErrorId.h"
#include "ImageFixture.h"
#include "ResrcBitmapFont.h"
#include "ResrcRenderTarget.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"
#include "ResrcTrueTypeFontFace.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
// One decoded command. The operands are copied out of the renderer's buffer, so they stay valid
// after a flush.
struct SCommand
{
    std::uint8_t opcode;
    std::vector<std::uint8_t> operands;

    // The low byte comes first: operands 2 and 0 give 2, and 0 and 1 give 256.
    unsigned U16(unsigned at) const { return operands[at] | (operands[at + 1] << 8); }
    std::int32_t I32(unsigned at) const
    {
        std::int32_t v = 0;
        // Copied bytewise because an operand may start at an unaligned address.
        std::memcpy(&v, &operands[at], 4);
        return v;
    }
    SRenderStateRecord Record() const
    {
        // The command must carry a whole record, as opcode 9 does; shorter operands would be read
        // past their end.
        SRenderStateRecord r{};
        std::memcpy(&r, operands.data(), sizeof r);
        return r;
    }
    // Left, top, right and bottom as four 32-bit values, the 16 operand bytes of opcode 8.
    RECT Viewport() const { return RECT{I32(0), I32(4), I32(8), I32(12)}; }
};

// Mirrors the start of a queued vertex: three floats, a colour and two floats, 24 bytes in all.
// VertexAt copies raw bytes into it, so the field order must match the renderer's.
struct SVertex
{
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

class Renderer2DTest : public ImageTest
{
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        // The engine's graphics pointer is global, so the old one is saved here and put back in
        // TearDown for the tests that follow.
        m_savedGraphics = EngineState().graphics;
        EngineState().graphics = m_graphics;
        m_graphics->BeginScene();
        m_renderer = new CRenderer2D();
    }

    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its block still open. End may throw here, and
        // Catch lets the rest of the cleanup run.
        if (m_renderer->InBlock())
            Catch([&] { m_renderer->End(); });
        // The renderer goes while the scene is open and the engine still points at this graphics
        // object.
        delete m_renderer;
        m_graphics->EndScene();
        EngineState().graphics = m_savedGraphics;
        ImageTest::TearDown();
    }

    // What the renderer has appended and not executed yet.
    std::vector<SCommand> Commands() const
    {
        // Walks the queue from its base to the write position. The commands carry no length, so it
        // is derived from the opcode; one wrong size would misread every command after it.
        const CDynamicRenderer& buffer = m_renderer->Commands();
        std::vector<SCommand> commands;
        for (const std::uint8_t* at = buffer.m_commandBase; at < buffer.m_commandWrite;)
        {
            // The size includes the opcode byte: 3 is an opcode with a 16-bit operand, 17 is an
            // opcode with four 32-bit values, and the default 2 leaves one operand byte.
            unsigned size = 0;
            switch (*at)
            {
            case 1:
            case 2:
            case 3:
            case 4:
                size = 3;
                break;
            case 6:
            case 7:
                size = 5;
                break;
            case 8:
                size = 17;
                break;
            case 9:
                size = 1 + sizeof(SRenderStateRecord);
                break;
            default:
                size = 2;
                break;
            }
            commands.push_back({*at, std::vector<std::uint8_t>(at + 1, at + size)});
            at += size;
        }
        return commands;
    }

    std::vector<std::uint8_t> Opcodes() const
    {
        std::vector<std::uint8_t> opcodes;
        for (const SCommand& c : Commands())
            opcodes.push_back(c.opcode);
        return opcodes;
    }

    // The index counts from the start of the vertex buffer. A quad takes four vertices, so the
    // second quad has its top-left corner at 4 and its bottom-right at 6.
    SVertex VertexAt(unsigned index) const
    {
        SVertex v{};
        std::memcpy(&v, m_renderer->Commands().m_vertexBase + index * CDynamicRenderer::kStride, sizeof v);
        return v;
    }

    // Writes a generated picture to a file and loads it as a static image. The caller gets a
    // reference and must release it.
    CResrcStaticImage* Image(const char* name, unsigned width, unsigned height,
                             std::uint32_t (*colour)(unsigned, unsigned) = Gradient)
    {
        const std::string path = WriteVyr(name, Picture(width, height, colour).Get(), true);
        return static_cast<CResrcStaticImage*>(
            m_manager->GetResource(path.c_str(), CResrcStaticImage::kTypeId, nullptr, false));
    }

    // Like Image, but loads the file as one texture, for the tests of texture sources; the caller
    // releases it as well.
    CResrcStaticTexture* Texture(const char* name, unsigned width, unsigned height)
    {
        const std::string path = WriteVyr(name, Picture(width, height, Gradient).Get());
        return static_cast<CResrcStaticTexture*>(
            m_manager->GetResource(path.c_str(), CResrcStaticTexture::kTypeId, nullptr, false));
    }

    CGraphics* m_savedGraphics = nullptr;
    CRenderer2D* m_renderer = nullptr;
};

constexpr std::uint8_t kTexturedQuads = CDynamicRenderer::OP_TEXTURED_QUADS;
constexpr std::uint8_t kQuads = CDynamicRenderer::OP_QUADS;
constexpr std::uint8_t kViewport = CDynamicRenderer::OP_VIEWPORT;
constexpr std::uint8_t kRenderState = CDynamicRenderer::OP_RENDER_STATE;

TEST_F(Renderer2DTest, BlocksPairAndStateNeedsOne)
{
    // No block has been opened yet, so closing one, changing state and drawing are all refused
    // with the same error.
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->End(); }).id);
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->SetColor(0); }).id);
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->DrawRect(0, 0, 1, 1); }).id);
    // The pen and the clip rectangle need no block; a flush outside one has nothing to do.
    m_renderer->SetTextPosition(5, 6);
    // The result is the new vertical position, 6 + 3 = 9.
    EXPECT_EQ(9, m_renderer->MoveTextPosition(1, 3));
    m_renderer->Flush();

    m_renderer->Begin();
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->Begin(); }).id);
    // The refused Begin left the open block as it was.
    EXPECT_TRUE(m_renderer->InBlock());
    // Begin sets the clip rectangle to the whole target and the pen to 0, 0, although the pen was
    // moved before the block.
    const RECT clip = m_renderer->ClipRect();
    EXPECT_EQ(320, clip.right);
    EXPECT_EQ(240, clip.bottom);
    int x = -1, y = -1;
    m_renderer->GetTextPosition(&x, &y);
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    m_renderer->End();
    EXPECT_EQ(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, Catch([&] { m_renderer->End(); }).id);

    // Outside the device's scene there is no 2D block; the failed Begin leaves nothing open.
    m_graphics->EndScene();
    EXPECT_EQ(NGantrova::MISSINBG_BEGINSCENE, Catch([&] { m_renderer->Begin(); }).id);
    EXPECT_FALSE(m_renderer->InBlock());
    // A scene must be open again for the block below and for the EndScene in TearDown.
    m_graphics->BeginScene();
    m_renderer->Begin();
    m_renderer->End();
}

TEST_F(Renderer2DTest, TheFirstDrawWritesTheRecordWithRenderModeZeroAndAColourSetBackAppendsNothing)
{
    m_renderer->Begin();
    // Begin queues the viewport at once; the render state record waits for the first draw.
    ASSERT_EQ(std::vector<std::uint8_t>{kViewport}, Opcodes());
    EXPECT_EQ(0, Commands()[0].Viewport().left);
    EXPECT_EQ(320, Commands()[0].Viewport().right);
    EXPECT_EQ(240, Commands()[0].Viewport().bottom);
    // SetColor returns the colour it replaces, which is opaque white at the start of a block.
    EXPECT_EQ(0xFFFFFFFFu, m_renderer->SetColor(0x80112233));
    EXPECT_EQ(0x80112233u, m_renderer->SetColor(0xFFFFFFFF));
    m_renderer->Flush();
    // The flush ran Begin's viewport, and the colour is back at its applied value, so nothing is
    // left to queue.
    EXPECT_TRUE(Opcodes().empty());

    m_renderer->DrawRect(10, 20, 30, 40);
    m_renderer->DrawRect(50, 20, 5, 5);
    // Neither draw is flushed, so both quads can still be seen in the queue.
    const std::vector<SCommand> commands = Commands();
    ASSERT_EQ((std::vector<std::uint8_t>{kRenderState, kQuads}), Opcodes());
    const SRenderStateRecord record = commands[0].Record();
    EXPECT_EQ(0u, record.renderMode);
    EXPECT_EQ(1u, record.kind);
    ASSERT_NE(nullptr, record.resource);
    EXPECT_STREQ("NullResrc", record.resource->ResrcName());
    EXPECT_EQ(1u, record.alphaFunction);
    EXPECT_EQ(255u, record.alphaReference);
    // Consecutive quads share one command; the corners run top-left, top-right, bottom-right, bottom-left.
    EXPECT_EQ(2u, commands[1].U16(0));
    // DrawRect takes a position and a size: 10, 20 with 30 by 40 ends at x 40 and y 60.
    const float corners[4][2] = {{10, 20}, {40, 20}, {40, 60}, {10, 60}};
    for (unsigned i = 0; i < 4; ++i)
    {
        EXPECT_EQ(corners[i][0], VertexAt(i).x);
        EXPECT_EQ(corners[i][1], VertexAt(i).y);
        EXPECT_EQ(0xFFFFFFFFu, VertexAt(i).colour);
        EXPECT_EQ(0.0f, VertexAt(i).z);
    }
    const std::uint16_t* indices = m_renderer->Commands().m_indexBase;
    // Each quad is two triangles sharing the diagonal from its first to its third corner. The
    // second quad repeats the pattern with 4 added.
    EXPECT_EQ((std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}),
              std::vector<std::uint16_t>(indices, indices + 12));
    m_renderer->End();
}

TEST_F(Renderer2DTest, ClipModeAndRectangleInOneFlushGiveTwoViewports)
{
    m_renderer->Begin();
    // Takes Begin's own viewport out of the queue, so the two found below come from the clip
    // changes.
    m_renderer->Flush();
    EXPECT_EQ(0, m_renderer->SetClipMode(1));
    m_renderer->SetClipRect(100, 100, 200, 180);
    m_renderer->SetDepthMode(3);
    m_renderer->SetTextureFilter(1);
    m_renderer->DrawRect(0, 0, 1, 1);
    const std::vector<SCommand> commands = Commands();
    // The setters only note their changes; the draw writes them in this fixed order, which isn't
    // the order of the calls.
    ASSERT_EQ((std::vector<std::uint8_t>{kViewport, CDynamicRenderer::OP_FILTER, kViewport, CDynamicRenderer::OP_DEPTH,
                                         kRenderState, kQuads}),
              Opcodes());
    // Clip mode first, still with the old (full) rectangle; then the new rectangle.
    EXPECT_EQ(320, commands[0].Viewport().right);
    EXPECT_EQ(1, commands[1].operands[0]);
    const RECT clip = commands[2].Viewport();
    // RECT has no comparison of its own, so its sides are compared as vectors.
    EXPECT_EQ((std::vector<LONG>{100, 100, 200, 180}),
              (std::vector<LONG>{clip.left, clip.top, clip.right, clip.bottom}));
    EXPECT_EQ(3, commands[3].operands[0]);

    // Setting back what is applied cancels the change.
    m_renderer->Flush();
    m_renderer->SetClipMode(0);
    m_renderer->SetClipMode(1);
    // The clip rectangle passes through another value and returns before any draw, so just the
    // quad is queued.
    m_renderer->SetClipRect(RECT{0, 0, 5, 5});
    m_renderer->SetClipRect(RECT{100, 100, 200, 180});
    m_renderer->DrawRect(0, 0, 1, 1);
    EXPECT_EQ(std::vector<std::uint8_t>{kQuads}, Opcodes());
    m_renderer->End();
}

// Shows which wrong sources and fonts are replaced quietly and which raise an error, and that the
// error comes from the draw and not from the setter.
TEST_F(Renderer2DTest, SourceErrorsComeAtTheNextDraw)
{
    m_renderer->Begin();
    // A bitmap font is no source.
    auto* glyphs = Image("glyphs.vyr", 16, 4);
    const std::vector<std::uint8_t> map(256, 0);
    auto* font = new CResrcBitmapFont("Font", glyphs, map.data(), nullptr, nullptr, 4, 4, 4);
    // The font was made with new and not by the manager, so the test takes a reference that the
    // Release at the end gives back.
    m_manager->AddRef(font);
    m_renderer->SetSource(font);
    ASSERT_NE(nullptr, m_renderer->Source());
    // An unsuitable resource is replaced by the null resource, without an error.
    EXPECT_STREQ("NullResrc", m_renderer->Source()->ResrcName());
    m_renderer->SetSource(glyphs);
    EXPECT_EQ(glyphs, m_renderer->Source());

    // The typed setter accepts null without throwing; the draw that would use it reports the null
    // pointer.
    EXPECT_FALSE(Catch([&] { m_renderer->SetSourceImage(nullptr); }).thrown);
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, Catch([&] { m_renderer->DrawRect(0, 0, 1, 1); }).id);
    // Here null is valid: the general setter takes it as drawing without a picture.
    m_renderer->SetSource(nullptr);
    m_renderer->DrawRect(0, 0, 1, 1);

    // A mesh or anything else is no font: the next draw says so.
    auto* mesh = new CBaseResrc("Mesh", 0);
    m_manager->AddRef(mesh);
    m_renderer->SetFont(mesh);
    const SCaught wrong = Catch([&] { m_renderer->DrawRect(0, 0, 1, 1); });
    EXPECT_EQ(NGantrova::WRONG_TYPE, wrong.id);
    EXPECT_NE(std::string::npos, wrong.info.find("Invalid fontresource"));
    // The wrong font is taken out before the block ends and before the mesh is released.
    m_renderer->SetFont(nullptr);
    m_renderer->End();
    m_manager->Release(mesh);
    m_manager->Release(font);
    m_manager->Release(glyphs);
}

TEST_F(Renderer2DTest, DrawingFromTheTargetBeingDrawnToIsRefused)
{
    SRenderTargetParams params{64, 64, D3DFMT_A8R8G8B8, 0};
    auto* target =
        static_cast<CResrcRenderTarget*>(m_manager->GetResource("Canvas", CResrcRenderTarget::kTypeId, &params, false));
    m_graphics->RenderTarget(target);
    m_renderer->Begin();
    // Begin takes the clip size from the current target, here 64 wide instead of the back buffer's
    // 320.
    EXPECT_EQ(64, m_renderer->ClipRect().right);
    m_renderer->SetSourceTexture(target);
    EXPECT_EQ(NGantrova::SOURCE_EQUALS_DEST, Catch([&] { m_renderer->DrawRect(0, 0, 1, 1); }).id);
    m_renderer->End();
    // The target is unset before its reference is given back.
    m_graphics->RenderTarget(nullptr);
    m_manager->Release(target);
}

TEST_F(Renderer2DTest, FontsSelectTheirPrinter)
{
    m_renderer->Begin();
    // The face is created bare, with no font library behind it, which is what the error below
    // depends on.
    auto* face = new CResrcTrueTypeFontFace("Face");
    m_manager->AddRef(face);
    STextMapping mapping{};
    // The TrueType printer is current; without the font library bound it has no cursor and says so.
    m_renderer->SetFont(face);
    const SCaught caught = Catch([&] { m_renderer->PrintMapped("A", mapping, 1, 0); });
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, caught.id);
    EXPECT_EQ("No TrueTypeFontFace seleced", caught.info);

    auto* glyphs = Image("glyphs.vyr", 16, 4);
    std::vector<std::uint8_t> map(256, 0);
    auto* font = new CResrcBitmapFont("Font", glyphs, map.data(), nullptr, nullptr, 4, 4, 4);
    m_manager->AddRef(font);
    // With the bitmap printer a mapped print does nothing and moves no pen.
    m_renderer->SetFont(font);
    m_renderer->SetTextPosition(7, 8);
    m_renderer->PrintMapped("A", mapping, 1, 0);
    int x = 0, y = 0;
    m_renderer->GetTextPosition(&x, &y);
    EXPECT_EQ(7, x);
    EXPECT_EQ(8, y);
    m_renderer->End();
    m_manager->Release(font);
    m_manager->Release(glyphs);
    m_manager->Release(face);
}

TEST_F(Renderer2DTest, ZValuesOutsideZeroToOneAreRefused)
{
    // The range is checked before the block.
    EXPECT_EQ(NGantrova::INVALIDPARAM, Catch([&] { m_renderer->SetZValue(2.0f); }).id);
    m_renderer->Begin();
    EXPECT_FALSE(Catch([&] { m_renderer->SetZValue(1.0f); }).thrown);
    // The upper bound itself is allowed, and the smallest step past it that is tried here is
    // refused.
    const SCaught refused = Catch([&] { m_renderer->SetZValue(1.0001f); });
    EXPECT_EQ(NGantrova::INVALIDPARAM, refused.id);
    EXPECT_EQ(0u, refused.info.find("ZValue is invalid:"));
    EXPECT_EQ(NGantrova::INVALIDPARAM, Catch([&] { m_renderer->SetZValue(-0.5f); }).id);
    // Both refused values left the earlier 1.0 in place, and the next draw writes it into its
    // vertices.
    EXPECT_EQ(1.0f, static_cast<float>(m_renderer->ZValue()));
    m_renderer->DrawRect(0, 0, 1, 1);
    EXPECT_EQ(1.0f, VertexAt(0).z);
    m_renderer->End();
}

// Follows a blit that crosses the edges between the parts of an image.
TEST_F(Renderer2DTest, ABlitOfALargeImageGoesPartByPart)
{
    auto* image = Image("sea.vyr", 512, 512);
    m_renderer->Begin();
    m_renderer->SetSourceImage(image);
    m_renderer->Blit(0, 0, 0, 0, 300, 300);
    const std::vector<SCommand> commands = Commands();
    // The edge at 256 cuts the 300 by 300 area into four pieces. Each needs a record for its part
    // and a quad command, and with Begin's viewport that makes 9.
    ASSERT_EQ(9u, commands.size());
    // Right strip (lower part first), then lower left, then the upper-left part.
    const unsigned tiles[4] = {3, 2, 1, 0};
    const float boxes[4][4] = {{256, 256, 300, 300}, {256, 0, 300, 256}, {0, 256, 256, 300}, {0, 0, 256, 256}};
    for (unsigned q = 0; q < 4; ++q)
    {
        ASSERT_EQ(kRenderState, commands[1 + 2 * q].opcode);
        EXPECT_EQ(2u, commands[1 + 2 * q].Record().kind);
        EXPECT_EQ(tiles[q], commands[1 + 2 * q].Record().tile);
        EXPECT_EQ(image, commands[1 + 2 * q].Record().resource);
        ASSERT_EQ(kTexturedQuads, commands[2 + 2 * q].opcode);
        // Vertex 4q is the top-left corner of quad q and 4q + 2 its bottom-right, so the two give
        // the whole box.
        EXPECT_EQ(boxes[q][0], VertexAt(4 * q).x) << q;
        EXPECT_EQ(boxes[q][1], VertexAt(4 * q).y) << q;
        EXPECT_EQ(boxes[q][2], VertexAt(4 * q + 2).x) << q;
        EXPECT_EQ(boxes[q][3], VertexAt(4 * q + 2).y) << q;
    }
    m_renderer->End();
    m_manager->Release(image);
}

TEST_F(Renderer2DTest, ANarrowImageFoldsItsRowsIntoOnePart)
{
    // At 64 pixels wide, strips of 256 rows fit side by side in one part, so crossing row 256
    // changes no texture.
    auto* image = Image("mast.vyr", 64, 1024);
    m_renderer->Begin();
    m_renderer->SetSourceImage(image);
    // Rows 200 to 299 are asked for: 56 from the first strip and 44 from the second, whose quad
    // therefore starts at y 56.
    m_renderer->Blit(0, 0, 0, 200, 64, 100);
    const std::vector<SCommand> commands = Commands();
    ASSERT_EQ((std::vector<std::uint8_t>{kViewport, kRenderState, kTexturedQuads}), Opcodes());
    EXPECT_EQ(2u, commands[2].U16(0));
    // Both strips use part 0, so one record and one command with two quads are enough.
    EXPECT_EQ(0u, commands[1].Record().tile);
    // Rows 256 on lie in the part's second column of strips, at x 64; they are drawn first.
    EXPECT_FLOAT_EQ(64.0f / 256.0f, VertexAt(0).u);
    EXPECT_FLOAT_EQ(0.0f, VertexAt(0).v);
    EXPECT_EQ(56.0f, VertexAt(0).y);
    EXPECT_FLOAT_EQ(0.0f, VertexAt(4).u);
    EXPECT_FLOAT_EQ(200.0f / 256.0f, VertexAt(4).v);
    m_renderer->End();
    // What reaches the screen are the picture's rows 200 to 299.
    for (int y : {0, 55, 56, 99})
        for (int x : {0, 63})
            EXPECT_EQ(Gradient(x, 200 + y) & 0xFFFFFF, BackBufferPixel(x, y)) << x << "," << y;
    m_manager->Release(image);
}

TEST_F(Renderer2DTest, BlitsOutsideTheClipRectangleAreDropped)
{
    auto* texture = Texture("sail.vyr", 64, 64);
    m_renderer->Begin();
    m_renderer->SetSourceTexture(texture);
    m_renderer->SetClipMode(1);
    m_renderer->SetClipRect(100, 100, 200, 200);
    m_renderer->Flush();
    // The blit covers x 40 to 99 and the clip rectangle starts at 100. The two touch but share no
    // pixel, so nothing is queued.
    m_renderer->Blit(40, 120, 0, 0, 60, 20);
    EXPECT_TRUE(Opcodes().empty());
    m_renderer->SetClipMode(0);
    m_renderer->Blit(40, 120, 0, 0, 60, 20);
    // The viewport appears again because turning the clip mode off changes the visible area.
    EXPECT_EQ((std::vector<std::uint8_t>{kViewport, kRenderState, kTexturedQuads}), Opcodes());
    const SRenderStateRecord record = Commands()[1].Record();
    EXPECT_EQ(3u, record.kind);
    EXPECT_EQ(texture, record.resource);
    // The far corner of a 60 by 20 piece of a 64 by 64 texture lies at 0.9375 and 0.3125.
    EXPECT_FLOAT_EQ(60.0f / 64.0f, VertexAt(2).u);
    EXPECT_FLOAT_EQ(20.0f / 64.0f, VertexAt(2).v);
    m_renderer->End();
    m_manager->Release(texture);
}

TEST_F(Renderer2DTest, StretchedBlitsStepInSixteenSixteen)
{
    auto* image = Image("wide.vyr", 512, 64);
    m_renderer->Begin();
    m_renderer->SetSourceImage(image);
    // The step is the target width per source column, scaled by 65536 and cut to a whole number.
    // 150 over 100 gives 1.5, or 0x18000; 33 over 100 gives 21626.88, cut to 21626.
    struct SCase
    {
        int width;
        std::int64_t step;
    };
    for (const SCase& c : {SCase{150, 0x18000}, SCase{33, 21626}})
    {
        m_renderer->Flush();
        // Source columns 200 to 299 cross the part edge at 256: the right piece starts 56 steps in.
        m_renderer->BlitRect(0, 0, c.width, 10, 200, 0, 100, 10);
        // Both pieces lie in the one part, folded: one quad command of two.
        ASSERT_EQ(kTexturedQuads, Commands().back().opcode);
        EXPECT_EQ(2u, Commands().back().U16(0));
        // The right piece is queued first. At width 150 it starts at 56 * 1.5 = 84; at width 33 it
        // starts at about 18.479, where the uncut step would give 18.48.
        EXPECT_FLOAT_EQ(static_cast<float>(56 * c.step) / 65536.0f, VertexAt(0).x) << c.width;
        // The right edge is the requested width itself; 100 cut steps would reach only about
        // 32.999 of 33.
        EXPECT_FLOAT_EQ(static_cast<float>(c.width), VertexAt(1).x) << c.width;
        EXPECT_FLOAT_EQ(0.0f, VertexAt(4).x);
    }
    // No source width, nothing to step over.
    m_renderer->Flush();
    m_renderer->BlitRect(0, 0, 10, 10, 0, 0, 0, 10);
    // A source width of 0.2 is treated like zero and queues nothing.
    m_renderer->BlitRectF(0, 0, 10, 10, 0, 0, 0.2f, 10);
    EXPECT_TRUE(Opcodes().empty());
    m_renderer->End();
    m_manager->Release(image);
}

TEST_F(Renderer2DTest, LongLineStripsAreCutIntoOverlappingRuns)
{
    // More points than one run takes, laid out in rows of 300 so that they stay on the back
    // buffer.
    std::vector<POINT> points(2500);
    for (int i = 0; i < 2500; ++i)
        points[i] = POINT{i % 300, i / 300};
    m_renderer->Begin();
    // The log is cleared after Begin, so the draw numbers below start with the strip.
    Device().draws.clear();
    m_renderer->DrawLineStrip(points.data(), 2500);
    m_renderer->DrawLines(points.data(), 6);
    m_renderer->DrawRect(0, 0, 2, 2);
    m_renderer->End();
    // Three strips of 1024, 1024 and 454 points, then the list of three lines, then the quad.
    ASSERT_EQ(5u, Device().draws.size());
    // Each run repeats the last point of the one before, so no segment is lost: 1023 + 1023 + 453
    // gives the 2499 segments of 2500 points.
    EXPECT_EQ(1023u, Device().draws[0].primitives);
    EXPECT_EQ(1023u, Device().draws[1].primitives);
    EXPECT_EQ(453u, Device().draws[2].primitives);
    // A line list uses two points a line, so six points make three lines.
    EXPECT_EQ(3u, Device().draws[3].primitives);
    EXPECT_FALSE(Device().draws[3].indexed);
    EXPECT_TRUE(Device().draws[4].indexed);
    // The quad after the lines indexes its own vertices.
    EXPECT_EQ(460u, Device().draws[4].firstVertex);
}

TEST_F(Renderer2DTest, TrianglesTooManyForTheBuffersAreDrawnUnindexed)
{
    std::vector<STriangleVertex2D> vertices(2000, STriangleVertex2D{1, 1, 0, 0, 0xFF00FF00});
    std::vector<std::uint16_t> indices;
    // The loop stops when no full triangle is left: the last one starts at 1995, which makes 666
    // triangles and leaves the last two vertices unused.
    for (std::uint16_t i = 0; i + 2 < 2000; i += 3)
        indices.insert(indices.end(), {i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 2)});
    const int triangles = static_cast<int>(indices.size() / 3);
    m_renderer->Begin();
    // Fewer than three vertices and fewer than one triangle are each refused.
    EXPECT_EQ(NGantrova::INVALIDPARAM,
              Catch([&] { m_renderer->DrawTriangles(vertices.data(), indices.data(), 2, 1); }).id);
    EXPECT_EQ(NGantrova::INVALIDPARAM,
              Catch([&] { m_renderer->DrawTriangles(vertices.data(), indices.data(), 3, 0); }).id);
    // An index past the vertices is refused before anything is written.
    const std::uint16_t beyond[3] = {0, 1, 3};
    EXPECT_EQ(NGantrova::INVALIDPARAM, Catch([&] { m_renderer->DrawTriangles(vertices.data(), beyond, 3, 1); }).id);
    Device().draws.clear();
    m_renderer->DrawTriangles(vertices.data(), indices.data(), 3, 1);
    m_renderer->DrawTriangles(vertices.data(), indices.data(), 2000, triangles);
    m_renderer->End();
    // The small call gives one indexed draw. The large one must be split into at least two
    // unindexed draws.
    ASSERT_GE(Device().draws.size(), 3u);
    EXPECT_TRUE(Device().draws[0].indexed);
    unsigned drawn = 0;
    for (std::size_t i = 1; i < Device().draws.size(); ++i)
    {
        EXPECT_FALSE(Device().draws[i].indexed);
        drawn += Device().draws[i].primitives;
    }
    // However the pieces are cut, together they must draw all 666 triangles, none lost or
    // repeated.
    EXPECT_EQ(static_cast<unsigned>(triangles), drawn);

    auto* image = Image("sea.vyr", 16, 16);
    m_renderer->Begin();
    m_renderer->SetSourceImage(image);
    // An image made of parts can't be the source of triangles, so the draw is refused even though
    // the small call worked before.
    EXPECT_EQ(NGantrova::INVALIDSOURCE,
              Catch([&] { m_renderer->DrawTriangles(vertices.data(), indices.data(), 3, 1); }).id);
    m_renderer->End();
    m_manager->Release(image);
}

TEST_F(Renderer2DTest, BitmapTextIsMeasuredAndAligned)
{
    // Glyph i is a cell of 4 × 6 pixels; 'A' is glyph 1, 'B' glyph 2.
    auto* glyphs = Image("glyphs.vyr", 32, 6);
    // The map gives a glyph number for each byte value; characters not set here use glyph 0.
    std::vector<std::uint8_t> map(256, 0);
    map['A'] = 1;
    map['B'] = 2;
    std::vector<std::uint8_t> widths(8, 4);
    widths[1] = 3;
    widths[2] = 4;
    std::vector<std::uint8_t> pairs(64, 5);
    // The pair table has a row of 8 for each left glyph and a column for the one that follows: A
    // then B is entry 1 * 8 + 2 = 10.
    pairs[1 * 8 + 2] = 2;
    auto* plain = new CResrcBitmapFont("Plain", glyphs, map.data(), nullptr, nullptr, 4, 6, 8);
    auto* narrow = new CResrcBitmapFont("Narrow", glyphs, map.data(), widths.data(), nullptr, 4, 6, 8);
    auto* kerned = new CResrcBitmapFont("Kerned", glyphs, map.data(), widths.data(), pairs.data(), 4, 6, 8);
    for (CBaseResrc* font :
         {static_cast<CBaseResrc*>(plain), static_cast<CBaseResrc*>(narrow), static_cast<CBaseResrc*>(kerned)})
        m_manager->AddRef(font);
    m_renderer->Begin();
    // With no bitmap font set, the width is 0 and no error is raised.
    EXPECT_EQ(0, m_renderer->MeasureBitmapText("AB"));
    m_renderer->SetBitmapTextFont(plain);
    m_renderer->Flush();
    EXPECT_EQ(0, m_renderer->MeasureBitmapText(""));
    // Without a width table each glyph advances by its cell: 4 + 4 = 8. The narrow font below
    // gives 3 + 4 = 7.
    EXPECT_EQ(8, m_renderer->MeasureBitmapText("AB"));
    m_renderer->SetBitmapTextFont(narrow);
    m_renderer->Flush();
    EXPECT_EQ(7, m_renderer->MeasureBitmapText("AB"));
    m_renderer->SetBitmapTextFont(kerned);
    m_renderer->Flush();
    // A to B advances 2, B to the end 5.
    EXPECT_EQ(7, m_renderer->MeasureBitmapText("AB"));

    m_renderer->SetBitmapTextFont(narrow);
    m_renderer->SetTextAlign(2);
    m_renderer->Flush();
    m_renderer->DrawBitmapText(100, 50, "AB");
    // Alignment 2 centres the text: half of 7 is cut to 3, so it starts at 97. The A is 3 wide and
    // ends at 100.
    EXPECT_EQ(97.0f, VertexAt(0).x);
    EXPECT_EQ(100.0f, VertexAt(1).x);
    // Glyph 1 starts one cell of 4 pixels into the picture.
    EXPECT_FLOAT_EQ(4.0f / static_cast<float>(glyphs->PartWidth(0)), VertexAt(0).u);
    EXPECT_EQ(56.0f, VertexAt(2).y);
    // The caller's source (none) is back.
    EXPECT_STREQ("NullResrc", m_renderer->Source()->ResrcName());
    m_renderer->Flush();
    m_renderer->SetTextAlign(1);
    m_renderer->DrawBitmapText(100, 50, "AB");
    // Alignment 1 ends the text at the given position: 100 - 7 = 93, and the right edge of the B
    // is back at 100.
    EXPECT_EQ(93.0f, VertexAt(0).x);
    EXPECT_EQ(100.0f, VertexAt(6).x);
    m_renderer->End();
    for (CBaseResrc* font :
         {static_cast<CBaseResrc*>(plain), static_cast<CBaseResrc*>(narrow), static_cast<CBaseResrc*>(kerned)})
        m_manager->Release(font);
    m_manager->Release(glyphs);
}

TEST_F(Renderer2DTest, BlitsPutThePicturesPixelsOnTheScreen)
{
    auto* texture = Texture("sail.vyr", 64, 64);
    auto* image = Image("sea.vyr", 300, 300);
    // Cleared to black so that pixels outside the blit can be recognised by a value of 0.
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    m_renderer->Begin();
    m_renderer->SetSourceTexture(texture);
    m_renderer->BlitAll(250, 170);
    m_renderer->End();
    for (int y : {0, 31, 63})
        for (int x : {0, 40, 63})
            EXPECT_EQ(Gradient(x, y) & 0xFFFFFF, BackBufferPixel(250 + x, 170 + y)) << x << "," << y;
    // The picture covers x 250 to 313 and y 170 to 233, so these are the first pixels to its left
    // and below it.
    EXPECT_EQ(0u, BackBufferPixel(249, 170));
    EXPECT_EQ(0u, BackBufferPixel(250, 234));

    // A picture of several parts, whole: first its top, then the rest moved up.
    for (int top : {0, -60})
    {
        m_renderer->Begin();
        m_renderer->SetSourceImage(image);
        m_renderer->BlitAll(0, top);
        m_renderer->End();
        for (int y : {0, 128, 239})
            for (int x : {0, 255, 256, 299})
                EXPECT_EQ(Gradient(x, y - top) & 0xFFFFFF, BackBufferPixel(x, y)) << x << "," << y - top;
    }
    m_manager->Release(image);
    m_manager->Release(texture);
}

TEST_F(Renderer2DTest, DrawRectFillsItsRectangleOnly)
{
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    m_renderer->Begin();
    // Mode 0 shows the texture alone (white without one); mode 1 modulates it with the colour.
    m_renderer->SetRenderMode(1);
    m_renderer->SetColor(0xFF3366CC);
    m_renderer->DrawRect(20, 30, 40, 10);
    m_renderer->End();
    // The rectangle covers x 20 to 59 and y 30 to 39. The corners inside are checked first, then a
    // neighbour on each side.
    EXPECT_EQ(0x3366CCu, BackBufferPixel(20, 30));
    EXPECT_EQ(0x3366CCu, BackBufferPixel(59, 39));
    EXPECT_EQ(0u, BackBufferPixel(19, 30));
    EXPECT_EQ(0u, BackBufferPixel(60, 30));
    EXPECT_EQ(0u, BackBufferPixel(20, 29));
    EXPECT_EQ(0u, BackBufferPixel(20, 40));
}
// Quads drawn into the back buffer leave out what the covered rectangles hide and keep every other pixel as the
// whole quads draw it: a picture of several parts at its size and a filled rectangle, against rectangles inside
// them, over their edges, overlapping one another and over everything; a stretched texture is left out only where
// one rectangle covers it whole. Into a render target nothing is left out.
TEST_F(Renderer2DTest, QuadsLeaveOutWhatTheCoveredRectanglesHide)
{
    auto* texture = Texture("sail.vyr", 64, 64);
    auto* image = Image("sea.vyr", 300, 300);
    // Draws the same scene each time with another set of covered rectangles and returns its
    // pixels. The set is emptied afterwards, so it can't affect later draws.
    const auto draw = [&](const std::vector<RECT>& covered)
    {
        m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
        m_renderer->SetCoveredRects(covered);
        m_renderer->Begin();
        m_renderer->SetSourceImage(image);
        // Placed partly off the screen, the picture fills x 0 to 279 and all 240 rows.
        m_renderer->BlitAll(-20, -30);
        m_renderer->SetSourceTexture(texture);
        m_renderer->BlitRect(150, 40, 150, 110, 0, 0, 64, 64);
        m_renderer->SetSource(nullptr);
        m_renderer->SetRenderMode(1);
        m_renderer->SetColor(0xFF3366CC);
        m_renderer->DrawRect(20, 170, 250, 50);
        m_renderer->End();
        m_renderer->SetCoveredRects({});
        return BackBufferPixels();
    };
    // Drawn with nothing covered, this is the reference for the pixels that must stay the same.
    const std::vector<D3DCOLOR> whole = draw({});
    const int width = static_cast<int>(m_backBufferWidth);
    const std::vector<std::vector<RECT>> cases = {
        {{100, 100, 200, 180}},
        {{0, 0, 50, 240}, {250, 90, 320, 120}},
        {{60, 60, 160, 160}, {120, 120, 300, 200}, {170, 30, 330, 70}},
        {{-5, -5, 400, 300}},
        {{140, 30, 310, 160}},
    };
    // The area of the stretched blit above as sides: 150 + 150 = 300 and 40 + 110 = 150.
    const RECT stretched{150, 40, 300, 150};
    for (std::size_t c = 0; c < cases.size(); ++c)
    {
        const std::vector<D3DCOLOR> pixels = draw(cases[c]);
        // One rectangle alone must contain the whole stretched area; several that cover it only
        // together don't count.
        const bool stretchedCovered = std::any_of(
            cases[c].begin(), cases[c].end(), [&](const RECT& r)
            { return r.left <= stretched.left && stretched.right <= r.right && r.top <= stretched.top &&
                     stretched.bottom <= r.bottom; });
        int changed = 0;
        int drawnUnderCover = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            // The pixels lie row by row: at width 320, index 643 is x 3 in row 2.
            const LONG x = static_cast<LONG>(i) % width;
            const LONG y = static_cast<LONG>(i) / width;
            const bool inside = std::any_of(cases[c].begin(), cases[c].end(), [&](const RECT& r)
                                            { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; });
            const bool onStretched =
                x >= stretched.left && x < stretched.right && y >= stretched.top && y < stretched.bottom;
            // A covered pixel must keep the cleared black, unless it lies on a stretched texture
            // that isn't covered whole. That texture is then drawn in full, so its pixels must
            // equal the reference.
            if (inside && (!onStretched || stretchedCovered))
                drawnUnderCover += pixels[i] != 0u;
            else if (inside)
                changed += pixels[i] != whole[i];
            else
                changed += pixels[i] != whole[i];
        }
        EXPECT_EQ(0, changed) << "case " << c;
        EXPECT_EQ(0, drawnUnderCover) << "case " << c;
    }

    SRenderTargetParams params{64, 64, D3DFMT_A8R8G8B8, 0};
    auto* target = static_cast<CResrcRenderTarget*>(
        m_manager->GetResource("Covered64", CResrcRenderTarget::kTypeId, &params, false));
    ASSERT_NE(nullptr, target);
    m_graphics->RenderTarget(target);
    // The rectangle covers the whole target. If it were applied here, nothing would be drawn and
    // the pixel check below would fail.
    m_renderer->SetCoveredRects({{0, 0, 64, 64}});
    m_renderer->Begin();
    m_renderer->SetSourceTexture(texture);
    m_renderer->BlitAll(0, 0);
    m_renderer->End();
    m_renderer->SetCoveredRects({});
    m_graphics->RenderTarget(nullptr);
    EXPECT_EQ(Gradient(40, 20), TexturePixel(target->Texture(), 0, 40, 20));
    // Nor into a target set on the device itself.
    IDirect3DDevice8* device = RenderDevice();
    CDXAutoPtrDirect3DSurface8 back, depth, surface;
    // The current surfaces are kept so that they can be set again; the graphics object isn't told
    // about the switch below.
    ASSERT_EQ(D3D_OK, device->GetRenderTarget(back.Out()));
    device->GetDepthStencilSurface(depth.Out());
    ASSERT_EQ(D3D_OK, static_cast<IDirect3DTexture8*>(target->Texture())->GetSurfaceLevel(0, surface.Out()));
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(surface, nullptr));
    // The target still holds the picture from the first blit. Without this clear, the check below
    // would pass even if nothing were drawn.
    m_graphics->Clear(D3DCLEAR_TARGET, 0, nullptr, 0xFF000000, 1.0f, 0);
    m_renderer->SetCoveredRects({{0, 0, 64, 64}});
    m_renderer->Begin();
    m_renderer->SetSourceTexture(texture);
    m_renderer->BlitAll(0, 0);
    m_renderer->End();
    m_renderer->SetCoveredRects({});
    // Puts the back buffer and its depth buffer back before the target is read and released.
    ASSERT_EQ(D3D_OK, device->SetRenderTarget(back, depth));
    EXPECT_EQ(Gradient(30, 50), TexturePixel(target->Texture(), 0, 30, 50));
    m_manager->Release(target);
    m_manager->Release(image);
    m_manager->Release(texture);
}
} // namespace
