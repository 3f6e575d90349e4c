// What the sample world gives the game's buttons: every symbol of the centre buttons, the trade-route icons and the
// sound buttons' clicks, from its main archive.
#include "k2d/Src/Messages.h"

#include "CenterButton.h"
#include "HandelsRouteButton.h"
#include "SoundButton.h"

#include "ButtonFixture.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "SoundSample.h"
#include "TexturePage.h"
#include "k2d/Src/tests/support/RecordingSoundSystem.h"

#include <memory>

using namespace NK2dLib;

namespace
{
class SampleWorldButtonsTest : public ButtonFixture
{
protected:
    void SetUp() override
    {
        ButtonFixture::SetUp();
        // The global sound system points at a fixture member. TearDown unsets it after the base
        // class has finished, so it is still there while the rest is taken down.
        NMiles::SetSoundSystem(&m_sound);
        m_archive = arc_CreateContainerEx("SampleButtons", 0);
        ASSERT_EQ(arc_AppendArchive(m_archive, VENDRAL_SAMPLE_WORLD "/smain.cpr"), 1);
        m_application.SetArchive(m_archive);
        // The part map is read from the archive, so the application must have been given the
        // archive first.
        ASSERT_TRUE(g_pPartMap->LoadPartMap("scripts\\menu\\partmap.007"));
    }
    void TearDown() override
    {
        ButtonFixture::TearDown();
        NMiles::SetSoundSystem(nullptr);
    }

    CRecordingSoundSystem m_sound;
};

TEST_F(SampleWorldButtonsTest, EverySymbolLoadsAndDrawsFromTheMenuPage)
{
    CCenterButton button("ZC_Btn_1", nullptr, -1);
    button.SetSize(60, 60);
    // One button takes every symbol in turn, so each SetSymbol must also replace the one before.
    // Symbol 2, for example, must be cut from x = 2 * 24 = 48 on the page.
    for (int i = 0; i < CCenterButton::kSymbolCount; ++i)
    {
        SCOPED_TRACE(CCenterButton::SymbolFile(i));
        ASSERT_TRUE(button.SetSymbol(i));
        const CCenterButton::SSymbol& entry = CCenterButton::kSymbols[static_cast<std::size_t>(i)];
        const std::vector<std::string> calls = Draw(button);
        // The symbols lie side by side on the page, 24 pixels each.
        const std::string blit = "BlitRect " + std::to_string(entry.x) + " " + std::to_string(entry.y) + " 24 24 " +
                                 std::to_string(24 * i) + " 0 24 24";
        // Other draw calls are filtered out; exactly one image and one blit must remain.
        EXPECT_EQ(Only(calls, {"SourceImage", "BlitRect"}),
                  (std::vector<std::string>{"SourceImage imagesSD\\menu\\symbols.vyr", blit}));
    }
}

TEST_F(SampleWorldButtonsTest, TheRouteIconsAndTheClicksAreThere)
{
    CHandelsRouteButton stop("Stop", nullptr, -1);
    ASSERT_NE(stop.GetRepairPage(), nullptr);
    EXPECT_STREQ(stop.GetRepairPage()->GetName(), "scripts\\menu\\symbols.page");
    // Here both icons share one page, as its last two parts: 28 and 29 of 30.
    EXPECT_EQ(stop.GetNoCallPage(), stop.GetRepairPage());
    EXPECT_EQ(stop.GetRepairPart(), 28);
    EXPECT_EQ(stop.GetNoCallPart(), 29);
    EXPECT_EQ(stop.GetRepairPage()->GetPartCount(), 30);

    for (const char* file : {CSoundButton1::SampleFile(), CSoundButton2::SampleFile(), CSoundButton3::SampleFile(),
                             CSoundButton4::SampleFile(), CSoundButton5::SampleFile(), CSoundButton6::SampleFile(),
                             CSoundButton7::SampleFile()})
    {
        SCOPED_TRACE(file);
        const CResourceRef sample(g_pNamedObjectRegistry->Acquire(new CSoundSample, file, 0));
        ASSERT_NE(sample.Get(), nullptr);
        // Checks the loaded data as well as the resource, so a registered sample without sound
        // data fails.
        EXPECT_NE(static_cast<CSoundSample*>(sample.Get())->GetData(), nullptr);
    }
}
} // namespace
