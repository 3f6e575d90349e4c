// The blend of a modifier's texture pass: the device states each operation sets and takes down, the factor's
// alpha, and where the operation is read from and written to in a scene element.
#include "ModifierFixture.h"
#include "Projector.h"
#include "TextureOp.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Reads a render state back from the test device. EXPECT_EQ does not return, so a failed read is
// reported and the test carries on.
DWORD TextureOpState(D3DRENDERSTATETYPE state)
{
    DWORD value = 0;
    EXPECT_EQ(D3D_OK, RenderDevice()->GetRenderState(state, &value));
    return value;
}

// The same for texture stage 0, the one stage these tests look at.
DWORD TextureOpStage(D3DTEXTURESTAGESTATETYPE type)
{
    DWORD value = 0;
    EXPECT_EQ(D3D_OK, RenderDevice()->GetTextureStageState(0, type, &value));
    return value;
}

using TextureOpTest = ModifierTest;

TEST_F(TextureOpTest, EachOperationSetsItsBlendAndResetLeavesTheFactors)
{
    // The device's blend before the pass, which operations without a blend of their own keep.
    constexpr DWORD kSource = D3DBLEND_DESTCOLOR, kDestination = D3DBLEND_INVDESTCOLOR, kFactor = 0x11223344;
    struct SCase
    {
        int op;
        DWORD source, destination;
        // True where the pass must load the operation's own factor and take its alpha from it; of
        // these cases only operation 14 does.
        bool factor;
    } cases[] = {
        {4, D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, false},
        {7, D3DBLEND_ONE, D3DBLEND_ONE, false},
        {13, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false},
        {14, kSource, kDestination, true},
        {9, kSource, kDestination, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE("Op " + std::to_string(c.op));
        // 2164260863 is 0x80FFFFFF, alpha 128 over white. It differs from kFactor, so the checks
        // below can tell a loaded factor from an untouched one.
        SObjectsElement element("<Object Op=\"" + std::to_string(c.op) + "\" Factor=\"2164260863\"/>");
        const CTextureOp op(*element.node);
        ASSERT_EQ(c.op, op.Op());
        IDirect3DDevice8* device = RenderDevice();
        // Written anew for each case because ResetStates leaves the blend factors behind. Without
        // this, operation 14 would find the SRCALPHA and INVSRCALPHA of operation 13 and not the
        // values it is expected to keep.
        device->SetRenderState(D3DRS_SRCBLEND, kSource);
        device->SetRenderState(D3DRS_DESTBLEND, kDestination);
        device->SetRenderState(D3DRS_TEXTUREFACTOR, kFactor);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        op.SetStates();
        EXPECT_EQ(c.source, TextureOpState(D3DRS_SRCBLEND));
        EXPECT_EQ(c.destination, TextureOpState(D3DRS_DESTBLEND));
        EXPECT_EQ(DWORD(D3DTOP_SELECTARG1), TextureOpStage(D3DTSS_COLOROP));
        EXPECT_EQ(DWORD(TRUE), TextureOpState(D3DRS_ALPHABLENDENABLE));
        EXPECT_EQ(DWORD(FALSE), TextureOpState(D3DRS_ZWRITEENABLE));
        EXPECT_EQ(c.factor ? 2164260863u : kFactor, TextureOpState(D3DRS_TEXTUREFACTOR));
        EXPECT_EQ(c.factor ? D3DTA_TFACTOR : D3DTA_TEXTURE, TextureOpStage(D3DTSS_ALPHAARG1));
        // The reset is held to fixed values, depth writes on, blending off, modulate and texture
        // alpha, and not to whatever the device held before SetStates.
        op.ResetStates();
        EXPECT_EQ(DWORD(TRUE), TextureOpState(D3DRS_ZWRITEENABLE));
        EXPECT_EQ(DWORD(FALSE), TextureOpState(D3DRS_ALPHABLENDENABLE));
        EXPECT_EQ(DWORD(D3DTOP_MODULATE), TextureOpStage(D3DTSS_COLOROP));
        EXPECT_EQ(D3DTA_TEXTURE, TextureOpStage(D3DTSS_ALPHAARG1));
        // The blend factors and the texture factor stay as the pass left them.
        EXPECT_EQ(c.source, TextureOpState(D3DRS_SRCBLEND));
        EXPECT_EQ(c.destination, TextureOpState(D3DRS_DESTBLEND));
        EXPECT_EQ(c.factor ? 2164260863u : kFactor, TextureOpState(D3DRS_TEXTUREFACTOR));
    }
}

TEST_F(TextureOpTest, TheFactorAlphaIsTheTopByte)
{
    // A default operation is 4 with a factor of 0, the same pair a projector gets from an element
    // that names neither.
    CTextureOp op;
    EXPECT_EQ(4, op.Op());
    EXPECT_EQ(0u, op._Factor());
    // The order matters: 1 after 255 must give 0x01000000, which shows that the old alpha is
    // replaced and not or-ed into.
    for (int alpha : {128, 255, 1, 0})
    {
        op.SetFactorAlpha(alpha);
        // The cast comes before the shift because 128 << 24 does not fit a signed int. Reading
        // back must give 255 for 0xFF000000, not -1.
        EXPECT_EQ(static_cast<std::uint32_t>(alpha) << 24, op._Factor());
        EXPECT_EQ(alpha, op.FactorAlpha());
    }
    op.SetOp(13);
    EXPECT_EQ(13, op.Op());
}

TEST_F(TextureOpTest, AProjectorKeepsItsOperationThroughSaveAndLoadAndReadsOldFilesToo)
{
    auto* node = Node("Lamp", 0, 0, 0);
    auto* projector = new CProjector("Slide", node, CFloat(10.0f), CFloat(1.0f));
    projector->TextureOp()->SetOp(7);
    // Alpha 0x40 makes the factor 0x40000000, which is the 1073741824 written out in the second
    // case below.
    projector->TextureOp()->SetFactorAlpha(0x40);
    const std::string saved = ObjectsSavedText(*projector);
    EXPECT_NE(std::string::npos, saved.find("<TextureOp")) << saved;
    // The saved text is a copy, so the projector can go before it is read. The node stays and is
    // the parent of each projector loaded below.
    delete projector;

    // The child wins as a whole: in the third case the operation is 7 although the element says
    // 13, and the factor is 0 because the child has none. With no operation anywhere the default
    // of 4 remains.
    struct SCase
    {
        const char* what;
        std::string text;
        int op;
        std::uint32_t factor;
    } cases[] = {
        {"as saved, in the child", saved, 7, 0x40000000u},
        {"on the element itself", "<Object Name=\"Slide\" Op=\"13\" Factor=\"1073741824\"/>", 13, 0x40000000u},
        {"the child before the element", "<Object Name=\"Slide\" Op=\"13\">\r\n<TextureOp Op=\"7\"/>\r\n</Object>", 7,
         0u},
        {"neither", "<Object Name=\"Slide\"/>", 4, 0u},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SObjectsElement element(c.text);
        CProjector loaded(*element.node, node);
        EXPECT_EQ(c.op, loaded.TextureOp()->Op());
        EXPECT_EQ(c.factor, loaded.TextureOp()->_Factor());
    }
}

// A reader without "Op" takes modulate, so every operation is written, 0 included.
TEST_F(TextureOpTest, EveryOperationReadsBackAsSaved)
{
    auto* node = Node("Lamp", 0, 0, 0);
    // Had 0 been left out of the text, it would come back as 4. The -3 shows that the sign
    // survives too.
    for (int op : {0, 4, 7, -3})
    {
        SCOPED_TRACE("Op " + std::to_string(op));
        auto* projector = new CProjector("Slide", node, CFloat(10.0f), CFloat(1.0f));
        projector->TextureOp()->SetOp(op);
        const std::string saved = ObjectsSavedText(*projector);
        delete projector;
        // The leading space keeps the search from matching the end of a longer key, and the
        // closing quote keeps 4 from matching a number such as 47.
        EXPECT_NE(std::string::npos, saved.find(" Op=\"" + std::to_string(op) + "\"")) << saved;
        SObjectsElement element(saved);
        CProjector loaded(*element.node, node);
        EXPECT_EQ(op, loaded.TextureOp()->Op());
    }
}
} // namespace
