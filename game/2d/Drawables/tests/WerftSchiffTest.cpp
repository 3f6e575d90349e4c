// The shipyard's ship picture without a device: the picture of each ship type, the fade stepped by 100 ms frames,
// and the alpha it draws with. Where the picture stands is shown on the device (GameBarsFrameTest).
#include "k2d/Src/Messages.h"

#include "WerftSchiff.h"

#include "GameBarsFixture.h"
#include "IBaseException.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// Pairs the fixture's frame clock with the widget's draw begin, because the fade is advanced there
// and not by the clock alone.
class WerftSchiffTest : public GameBarsFixture
{
protected:
    // One call moves a running fade by 50, half of the 100 ms given to the frame.
    void FadeFrame(CWerftSchiff& ship)
    {
        NextFrame(100);
        DrawBegin(ship);
    }
};

TEST_F(WerftSchiffTest, EachShipTypeHasItsPicture)
{
    struct SCase
    {
        std::uint8_t type;
        // The file asked for, empty for none.
        const char* file;
        bool picture;
        // A refused type has to leave the 5 that was set beforehand.
        std::uint8_t typeAfter;
    };
    // The file number is the type plus one in two digits, so 0 asks for 01 and 11 for 12. Types 12
    // and 13 are taken but clear the picture; from 14 on the call changes nothing.
    const SCase cases[] = {
        {0, "images\\Werft\\Schiff_01.vyr", true, 0},
        {11, "images\\Werft\\Schiff_12.vyr", true, 11},
        {12, "", false, 12},
        {13, "", false, 13},
        {14, "", true, 5},
        {255, "", true, 5},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        CWerftSchiff ship("SK_Ship", nullptr, -1);
        // The starting type is one that no row uses, so a refused type can be told from one that
        // was taken.
        ship.SetShipType(5);
        CBaseResrc* before = ship.GetPicture();
        ASSERT_NE(before, nullptr);
        EXPECT_EQ(std::string(before->ResrcName()), "images\\Werft\\Schiff_06.vyr");
        // Drops the requests of the constructor and of type 5, so that the comparison sees the
        // tested call alone.
        m_manager->requests.clear();
        ship.SetShipType(c.type);
        std::vector<std::string> asked;
        if (*c.file)
            asked.push_back(std::string("5 ") + c.file);
        EXPECT_EQ(m_manager->requests, asked);
        EXPECT_EQ(ship.GetShipType(), c.typeAfter);
        if (!c.picture)
            EXPECT_EQ(ship.GetPicture(), nullptr);
        else if (*c.file)
            EXPECT_EQ(std::string(ship.GetPicture()->ResrcName()), c.file);
        else
            EXPECT_EQ(ship.GetPicture(), before) << "left as it was";
        EXPECT_EQ(ship.GetFadeWord(), 255) << "the fade word is kept";
    }
}

TEST_F(WerftSchiffTest, ANewWidgetShowsTheFirstShipOpaque)
{
    CWerftSchiff ship("SK_Ship", nullptr, -1);
    EXPECT_EQ(m_manager->requests, (std::vector<std::string>{"5 images\\Werft\\Schiff_01.vyr"}));
    EXPECT_EQ(ship.GetClassName(), "CWerftSchiff");
    EXPECT_EQ(ship.GetShipType(), 0);
    EXPECT_EQ(ship.GetFadeState(), CWerftSchiff::kFadeNone);
    EXPECT_EQ(ship.GetOpacity(), 255);
    CBaseResrc* picture = ship.GetPicture();
    ASSERT_NE(picture, nullptr);
    // Emptied so that the list holds just what the next call gives back.
    m_manager->released.clear();
    ship.SetShipType(12);
    EXPECT_EQ(m_manager->released, std::vector<CBaseResrc*>{picture}) << "the old picture went back";
}

TEST_F(WerftSchiffTest, AFadeInRisesByHalfTheFrameTime)
{
    CWerftSchiff ship("SK_Ship", nullptr, -1);
    // Type 12 has no picture, so a draw records the colour line and nothing else, which the
    // comparisons below rely on.
    ship.SetShipType(12);
    ship.StartFadeIn();
    EXPECT_EQ(ship.GetFadeState(), CWerftSchiff::kFadingIn);
    EXPECT_EQ(ship.GetOpacity(), 0);
    // Each frame's opacity and the colour it draws with, whose alpha is the opacity's low 8 bits.
    const struct
    {
        std::int32_t opacity;
        const char* colour;
    } frames[] = {{50, "Color 32FFFFFF"},
                  {100, "Color 64FFFFFF"},
                  {150, "Color 96FFFFFF"},
                  {200, "Color C8FFFFFF"},
                  {250, "Color FAFFFFFF"}};
    for (const auto& frame : frames)
    {
        FadeFrame(ship);
        EXPECT_EQ(ship.GetOpacity(), frame.opacity);
        EXPECT_EQ(ship.GetFadeState(), CWerftSchiff::kFadingIn);
        EXPECT_EQ(Draw(ship), std::vector<std::string>{frame.colour});
        // Type 3 brings a picture in mid-fade; going on to 13 removes it again, so the later draws
        // still record one line.
        if (frame.opacity == 150)
        {
            // A new ship during the fade keeps the fade.
            ship.SetShipType(3);
            EXPECT_EQ(ship.GetOpacity(), 150);
            EXPECT_EQ(ship.GetFadeState(), CWerftSchiff::kFadingIn);
            ship.SetShipType(13);
        }
    }
    // The sixth step would reach 300; it stops at 255 and clears the fade state in the same frame.
    FadeFrame(ship);
    EXPECT_EQ(ship.GetOpacity(), 255);
    EXPECT_EQ(ship.GetFadeWord(), 255) << "no fade any more";
    FadeFrame(ship);
    EXPECT_EQ(ship.GetFadeWord(), 255);

    // A long frame ends a fade at once.
    ship.StartFadeIn();
    // Half of 1000 ms is 500, past 255 in a single step.
    NextFrame(1000);
    DrawBegin(ship);
    EXPECT_EQ(ship.GetFadeWord(), 255);
}

class WerftSchiffMissingTest : public GameBarsFixture
{
protected:
    void SetUp() override
    {
        // Type 3 asks for file 04. The name is set before the base SetUp runs, so that it is known
        // when the fixture prepares its files.
        m_leftOut = {"images/Werft/Schiff_04.vyr"};
        GameBarsFixture::SetUp();
    }
};

TEST_F(WerftSchiffMissingTest, AMissingPictureLeavesTheShownOne)
{
    CWerftSchiff ship("SK_Ship", nullptr, -1);
    ship.SetShipType(2);
    CBaseResrc* shown = ship.GetPicture();
    bool thrown = false;
    try
    {
        ship.SetShipType(3);
    }
    catch (NGantrova::IBaseException* e)
    {
        thrown = true;
        // The exception is thrown as a pointer, so the handler has to give it back itself.
        e->Delete();
    }
    EXPECT_TRUE(thrown);
    // Picture and type have to stay a matching pair: neither may change before the new picture has
    // loaded.
    EXPECT_EQ(ship.GetPicture(), shown);
    EXPECT_EQ(ship.GetShipType(), 2);
}
} // namespace
