// The colour area: its fills as constructed and with the colours the main menu gives it.
#include "k2d/Src/Messages.h"

#include "ColorGradient.h"

#include "GameWidgetFixture.h"

#include <memory>

using namespace NK2dLib;

namespace
{
class ColorGradientTest : public GameWidgetFixture
{
};

TEST_F(ColorGradientTest, TheFillsFollowTheColours)
{
    struct SCase
    {
        const char* what;
        bool set;
        std::uint32_t start;
        std::uint32_t background;
        std::vector<std::string> calls;
    };
    // The background is filled first and the start colour over it. A background whose alpha byte
    // is 0 is left out, even with other bits set as in 0x00FFFFFF, while the start colour is drawn
    // even when it is 0.
    const SCase cases[] = {
        {"as constructed", false, 0, 0, {"Mode 7", "Color 00000000", "DrawRect 30 40 120 500"}},
        {"a start colour", true, 0x7D000000u, 0, {"Mode 7", "Color 7D000000", "DrawRect 30 40 120 500"}},
        {"a background",
         true,
         0,
         0x7D000000u,
         {"Mode 7", "Color 7D000000", "DrawRect 30 40 120 500", "Color 00000000", "DrawRect 30 40 120 500"}},
        {"a transparent background",
         true,
         0xFF102030u,
         0x00FFFFFFu,
         {"Mode 7", "Color FF102030", "DrawRect 30 40 120 500"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CColorGradient gradient("HM_Balken_left", nullptr, -1);
        gradient.SetSize(120, 500);
        if (c.set)
            gradient.SetColors(c.start, c.background);
        // White is none of the table's start colours, so the last check passes only if the draw
        // itself set the colour.
        m_renderer.SetColor(0xFFFFFFFFu);
        EXPECT_EQ(Draw(gradient, 30, 40), c.calls);
        EXPECT_EQ(m_renderer.Color(), c.start) << "the colour is left at the start colour";
    }
}

TEST_F(ColorGradientTest, AScreenRecordCarriesNoColours)
{
    CDrawable parent("Parent", nullptr, -1);
    CMemoryChunkStream in(ClassRecord("CColorGradient", 141, {}));
    // Declared after the parent, the loaded widget is destroyed before it.
    std::unique_ptr<CDrawable> loaded(g_pDrawableFactory->CreateFromFile(&parent, in));
    auto* gradient = dynamic_cast<CColorGradient*>(loaded.get());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->GetClassName(), "CColorGradient");
    EXPECT_EQ(gradient->GetStartColor(), 0u);
    EXPECT_EQ(gradient->GetBackgroundColor(), 0u);
    // The record is made with no data of the class's own, and loading must use up the whole of it.
    EXPECT_EQ(in.Remaining(), 0u);
    // A colour other than the default is set before saving, so the 0 read back below shows that
    // the record left it out.
    gradient->SetColors(0x80FF0000u, 0);
    CMemoryChunkStream saved;
    ASSERT_TRUE(gradient->Save(saved));
    CColorGradient reloaded("Reloaded", nullptr, -1);
    CMemoryChunkStream back(saved.Bytes());
    ASSERT_TRUE(reloaded.Load(back));
    EXPECT_EQ(reloaded.GetStartColor(), 0u);
    // No size is set on this widget here, so 80 x 20 can only have come through the saved record.
    EXPECT_EQ(reloaded.GetRect(), CScreenRect(0, 0, 80, 20));
}
} // namespace
