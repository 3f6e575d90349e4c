// What the sample world gives the ship and captain entries and the dice, from its main archive: every picture they
// look up, each ship type's own, sized to stand inside the entry beside the bar and the cannonballs.
#include "k2d/Src/Messages.h"

#include "SchiffListeSchiff.h"
#include "SchiffListeSchiffDrag.h"
#include "SchiffsListeKapitaen.h"
#include "Wuerfel.h"

#include "GameWidgetFixture.h"
#include "PartMap.h"
#include "TexturePage.h"

#include <set>

using namespace NK2dLib;

namespace
{
class SampleWorldEntriesTest : public GameWidgetFixture
{
protected:
    void SetUp() override
    {
        GameWidgetFixture::SetUp();
        // The sample archive has to be set on the application before the part map is loaded, since
        // the map's script is read from it.
        m_world = arc_CreateContainerEx("SampleEntries", 0);
        ASSERT_EQ(arc_AppendArchive(m_world, VENDRAL_SAMPLE_WORLD "/smain.cpr"), 1);
        m_application.SetArchive(m_world);
        ASSERT_TRUE(g_pPartMap->LoadPartMap("scripts\\menu\\partmap.007"));
    }
    void TearDown() override
    {
        // The base is torn down first, so the archive outlives whatever the fixture still holds
        // from it.
        GameWidgetFixture::TearDown();
        arc_ReleaseContainer(m_world);
    }
    // The cast is unchecked, so the caller must pass a texture page.
    static CScreenRect Part(CResource* page, std::int32_t part)
    {
        CScreenRect rect;
        static_cast<CTexturePage*>(page)->CopyPartRect(part, rect);
        return rect;
    }

    ArcContainer* m_world = nullptr;
};

TEST_F(SampleWorldEntriesTest, EveryShipTypeHasAPictureThatStandsInsideTheEntry)
{
    CSchiffListeSchiff entry("SM_SchiffsListe_Schiff_00", nullptr, -1);
    std::set<std::int32_t> parts;
    for (int type = 0; type < CSchiffListeSchiff::kShipTypeCount; ++type)
    {
        SCOPED_TRACE(type);
        entry.SetShip(type);
        // This has to be an ASSERT, as the lines below use the page at once.
        ASSERT_NE(entry.GetShipPage(), nullptr);
        EXPECT_STREQ(entry.GetShipPage()->GetName(), "scripts\\menu\\entries.page");
        const CScreenRect picture = Part(entry.GetShipPage(), entry.GetShipPart());
        // Left of the cannonballs at x 90, standing on y 37.
        EXPECT_GT(picture.Width(), 0);
        // Pictures start at x 10, which leaves 80 pixels of width before the cannonballs.
        EXPECT_LE(10 + picture.Width(), 90);
        EXPECT_GT(picture.Height(), 0);
        EXPECT_LE(picture.Height(), 37);
        // The set drops repeated parts, so its size counts the different pictures over all types.
        parts.insert(entry.GetShipPart());
        Draw(entry);
    }
    EXPECT_EQ(parts.size(), 12u) << "types 12 and 13 show the first type's picture";
}

TEST_F(SampleWorldEntriesTest, TheDragEntryTheCaptainAndTheDieFindTheirPictures)
{
    CSchiffListeSchiffDrag drag("SchiffsListe_Seite_0_Schiff_00000007", nullptr, -1);
    drag.SetInfoValue(4);
    Draw(drag);
    CSchiffsListeKapitaen captain("Kapitaen", nullptr, -1);
    captain.SetUserValue(4);
    captain.SetSize(200, 26);
    Draw(captain);
    CWuerfel die("S0000_Kneipe_Wuerfeln_Wuerfel_01_Dwb", nullptr, -1);
    for (std::uint8_t face = 1; face <= 6; ++face)
    {
        // Each roll is run to its end by 1200 ms on the timers before drawing. The resting die
        // must then show exactly one picture for each face.
        die.Roll(face);
        m_timers.Update(1200);
        EXPECT_FALSE(die.IsRolling());
        const std::vector<std::string> blits = Only(Draw(die), {"BlitRect"});
        ASSERT_EQ(blits.size(), 1u);
    }
    // The text offset is read after the captain was drawn. The name is moved sideways only, past
    // the insignia, and not down.
    EXPECT_EQ(captain.GetTextOffset().y, 0);
    EXPECT_GT(captain.GetTextOffset().x, 3) << "the name stands beside the insignia";
}
} // namespace
