// The chart's two image sets: made when the controller connects and deleted when it disconnects, giving back every
// count of their pages; every picture found under its own name, the pages by the texture list's names; and a
// world that lacks them gets empty pictures, not an ended game.
#include "k2d/Src/Messages.h"

#include "ChartFixture.h"

#include "CInGameController.h"
#include "HashName.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "Resource.h"
#include "SeekarteStadt.h"
#include "TexturePage.h"

using namespace NK2dLib;
using namespace NChartPictures;

namespace
{
// The tests here read the two global image sets, which are already in place when a test body
// starts, and judge them by part index, page name and reference count. Part indices come from the
// global part map and pages from the global object registry, so expectations go through the same
// shared tables as the sets. A test that makes sets itself first calls DropImageSets, then creates
// them through the controller or with new. Lines collected in m_lines are cleared before a step
// whose messages are counted.
class ImageSetsTest : public ChartFixture
{
protected:
    // One count of the registered page, held by the test; null when it is not registered.
    static CResource* Hold(const std::string& name)
    {
        // Asking with a null object finds a page that is already registered. A new CTexturePage is
        // offered under the name just when that fails, so a page in use is shared and not doubled.
        CResource* page = g_pNamedObjectRegistry->Acquire(nullptr, name.c_str(), 0);
        if (!page)
            page = g_pNamedObjectRegistry->Acquire(new CTexturePage, name.c_str(), 0);
        return page;
    }
    // The part index the part map gives the name in the chart's folder.
    static std::int32_t PartOf(const std::string& name)
    {
        const CPartMap::SEntry* entry = g_pPartMap->Lookup(HashName(InFolder(name).c_str()));
        // A name the map lacks gives -2, which cannot equal the part of a picture that was found
        // at index 0 or above.
        return entry ? static_cast<std::int32_t>(entry->index) : -2;
    }
};

TEST_F(ImageSetsTest, TheControllerMakesBothSetsAndGivesEveryPageCountBack)
{
    // The sets go first so that the counts read below do not include theirs. Otherwise the numbers
    // before and after the controller's work would not compare.
    DropImageSets();
    CResource* markers = Hold(m_markers.page.file);
    CResource* ships = Hold("scripts\\textures.ini.00000058");
    ASSERT_NE(markers, nullptr);
    ASSERT_NE(ships, nullptr);
    // The baseline includes the test's own count. That count also keeps both pages alive after the
    // disconnect, when their counts are read once more.
    const std::uint32_t markerCount = markers->GetRefCount();
    const std::uint32_t shipCount = ships->GetRefCount();
    {
        CInGameController controller;
        controller.ConnectSignals();
        ASSERT_NE(g_pSeekarteTownIcons, nullptr);
        ASSERT_NE(g_pSeekarteShipIcons, nullptr);
        EXPECT_GT(markers->GetRefCount(), markerCount);
        // Types 0, 12 and 13, pictures and highlights.
        EXPECT_EQ(ships->GetRefCount(), shipCount + 6);
        // Comparing pointers shows that types 12 and 13 share the very page object held by the
        // test, not a second load of the same file.
        EXPECT_EQ(g_pSeekarteShipIcons->PicturePage(12), ships);
        EXPECT_EQ(g_pSeekarteShipIcons->HighlightPage(13), ships);
        // The checks that follow run while the controller still exists, so it is the disconnect,
        // not the destructor, that must clear both pointers and return the counts.
        controller.DisconnectSignals();
        EXPECT_EQ(g_pSeekarteTownIcons, nullptr);
        EXPECT_EQ(g_pSeekarteShipIcons, nullptr);
        EXPECT_EQ(markers->GetRefCount(), markerCount);
        EXPECT_EQ(ships->GetRefCount(), shipCount);
    }
    EXPECT_EQ(LinesWith("sea chart"), 0u) << m_lines.lines;
    for (CResource* page : {markers, ships})
        if (g_pNamedObjectRegistry->Release(page) == 0)
            delete page;
}

TEST_F(ImageSetsTest, TheTownPicturesResolveToTheirNames)
{
    // Sizes 1 to 5 share the blink picture; the undiscovered ones show their normal picture when disabled.
    const char* kExpected[9][5] = {
        {"Stadt_01_Normal1.vyr", "Stadt_01_Normal1.vyr", "Stadt_01_Hover1.vyr", "Stadt_01_Pressed1.vyr",
         "Stadt_Klein_Blink1.vyr"},
        {"Stadt_02_Normal1.vyr", "Stadt_02_Normal1.vyr", "Stadt_02_Hover1.vyr", "Stadt_02_Pressed1.vyr",
         "Stadt_Klein_Blink1.vyr"},
        {"Stadt_03_Normal1.vyr", "Stadt_03_Normal1.vyr", "Stadt_03_Hover1.vyr", "Stadt_03_Pressed1.vyr",
         "Stadt_Klein_Blink1.vyr"},
        {"Stadt_04_Normal1.vyr", "Stadt_04_Normal1.vyr", "Stadt_04_Hover1.vyr", "Stadt_04_Pressed1.vyr",
         "Stadt_Klein_Blink1.vyr"},
        {"Stadt_05_Normal1.vyr", "Stadt_05_Normal1.vyr", "Stadt_05_Hover1.vyr", "Stadt_05_Pressed1.vyr",
         "Stadt_Klein_Blink1.vyr"},
        {"Stadt_Unentdeckt_Normal.vyr", "Stadt_Unentdeckt_Normal.vyr", "Stadt_Unentdeckt_Hover.vyr",
         "Stadt_Unentdeckt_Pressed.vyr", "Stadt_Blink.vyr"},
        {"Stadt_Blau_Disabled.vyr", "Stadt_Blau_Normal.vyr", "Stadt_Blau_Hover.vyr", "Stadt_Blau_Pressed.vyr",
         "Stadt_Blink.vyr"},
        {"Stadt_Rot_Disabled.vyr", "Stadt_Rot_Normal.vyr", "Stadt_Rot_Hover.vyr", "Stadt_Rot_Pressed.vyr",
         "Stadt_Blink.vyr"},
        {"StadtVorlauf_Unentdeckt_Normal.vyr", "StadtVorlauf_Unentdeckt_Normal.vyr",
         "StadtVorlauf_Unentdeckt_Hover.vyr", "StadtVorlauf_Unentdeckt_Pressed.vyr", "Stadt_Blink.vyr"},
    };
    // The table's rows are groups 0 to 8, its columns states 0 to 4: disabled, normal, hover,
    // pressed, blink. Rows 6 and 7 have a disabled picture of their own; the other seven repeat
    // the normal one.
    const SeekarteTownIcons& icons = *g_pSeekarteTownIcons;
    for (std::int32_t group = 0; group < 9; ++group)
        for (std::int32_t state = 0; state < 5; ++state)
        {
            SCOPED_TRACE(kExpected[group][state]);
            const SSeekartePicture& picture = icons.TownPicture(group, state);
            // This must stop the test on an unset picture, because the page is dereferenced for
            // its name just below.
            ASSERT_TRUE(picture.IsSet());
            EXPECT_EQ(picture.part, PartOf(kExpected[group][state]));
            EXPECT_STREQ(picture.Page()->GetName(), m_markers.page.file.c_str());
        }
    // The samples are the first and last index of each family. File numbers run one ahead of the
    // index, so Ware(0) is 01 and Ware(18) is 19, but Ware(19) shows 19 again.
    const struct
    {
        const SSeekartePicture& picture;
        const char* name;
    } others[] = {
        {icons.Ware(0), "Seekarte_Ware_01.vyr"},
        {icons.Ware(18), "Seekarte_Ware_19.vyr"},
        {icons.Ware(19), "Seekarte_Ware_19.vyr"},
        {icons.Event(0), "Seekarte_Ereignis_Seeangriff.vyr"},
        {icons.Event(5), "Seekarte_Ereignis_Schatzflotte.vyr"},
        {icons.Settlers(0), "Seekarte_Siedler_Verfuegbar.vyr"},
        {icons.Settlers(1), "Seekarte_Siedler_Benoetigt.vyr"},
        {icons.Flag(0), "Seekarte_Schiff_Flagge_England.vyr"},
        {icons.Flag(3), "Seekarte_Schiff_Flagge_Spanien.vyr"},
        {icons.MissionMarker(), "Seekarte_Missionsmarker.vyr"},
        {icons.SquareButton(0), "Button_Quadrat_Disabled.vyr"},
        {icons.SquareButton(3), "Button_Quadrat_Pressed.vyr"},
    };
    for (const auto& o : others)
        EXPECT_EQ(o.picture.part, PartOf(o.name)) << o.name;
}

TEST_F(ImageSetsTest, TheShipPagesComeByTheTypeTableWithTheirFramesAndHotspots)
{
    const SeekarteShipIcons& icons = *g_pSeekarteShipIcons;
    // Indexed by ship type, with the last two digits of the page name. The order is not simply 58
    // plus the type: type 10 uses 70 and type 11 uses 69, while 12 and 13 fall back to 58, the
    // page of type 0.
    const char* kPages[14] = {"58", "59", "60", "61", "62", "63", "64", "65", "66", "67", "70", "69", "58", "58"};
    const std::int32_t kHeights[14] = {46, 64, 60, 62, 73, 80, 80, 89, 94, 99, 75, 73, 46, 46};
    for (std::int32_t type = 0; type < 14; ++type)
    {
        SCOPED_TRACE(type);
        const std::string name = std::string("scripts\\textures.ini.000000") + kPages[type];
        EXPECT_EQ(SeekarteShipIcons::PageName(type), name);
        ASSERT_NE(icons.PicturePage(type), nullptr);
        EXPECT_STREQ(icons.PicturePage(type)->GetName(), name.c_str());
        EXPECT_EQ(SeekarteShipIcons::LayoutHeight(type), kHeights[type]);
        EXPECT_EQ(SeekarteShipIcons::HighlightHotspot(type), CScreenPoint(-1, -1));
        // The frames are the page's parts 0 to 31.
        const std::int32_t first = type >= 12 ? 0 : type;
        EXPECT_EQ(icons.Frame(type, 0), CScreenRect(0, 0, BodyWidth(0), BodyHeight(first)));
        EXPECT_EQ(icons.Frame(type, 31).Width(), BodyWidth(31));
        EXPECT_EQ(icons.Frame(type, 32), CScreenRect()) << "no frame past the colours";
        EXPECT_FALSE(icons.IsPictureHit(type, 0, {BodyWidth(0) / 2, 5}));
    }
    EXPECT_EQ(SeekarteShipIcons::PictureHotspot(0), CScreenPoint(-1, 2));
    EXPECT_EQ(SeekarteShipIcons::PictureHotspot(8), CScreenPoint(-3, 20));
    EXPECT_EQ(SeekarteShipIcons::PictureHotspot(11), CScreenPoint(-9, 9));
    // Type 14 is one past the table and -1 one before it; both must give an empty answer instead
    // of reading outside.
    EXPECT_EQ(icons.PicturePage(14), nullptr);
    EXPECT_EQ(SeekarteShipIcons::LayoutHeight(-1), 0);
}

// A data set without the chart's pictures still starts a game: its pictures are empty and each says so once.
TEST_F(ImageSetsTest, PicturesAndPagesTheDataLacksStayEmpty)
{
    DropImageSets();
    // The file must be gone before the set is constructed, since the constructor loads the pages.
    // Page 61 belongs to type 3, and type 4 must still get its own.
    std::filesystem::remove("scripts/textures.ini.00000061");
    m_lines.lines.clear();
    g_pSeekarteShipIcons = new SeekarteShipIcons;
    EXPECT_EQ(g_pSeekarteShipIcons->PicturePage(3), nullptr);
    EXPECT_EQ(g_pSeekarteShipIcons->Frame(3, 0), CScreenRect());
    EXPECT_NE(g_pSeekarteShipIcons->PicturePage(4), nullptr);
    EXPECT_EQ(LinesWith("textures.ini.00000061 cannot be loaded"), 1u);

    // A part map without the chart's folder.
    CPartMap empty;
    CPartMap* before = g_pPartMap;
    // The names are looked up in the constructor, so the empty map is needed just around it. The
    // old pointer is put back at once because the empty map is a local that ends with the test.
    g_pPartMap = &empty;
    m_lines.lines.clear();
    g_pSeekarteTownIcons = new SeekarteTownIcons;
    g_pPartMap = before;
    EXPECT_FALSE(g_pSeekarteTownIcons->TownPicture(0, 1).IsSet());
    EXPECT_EQ(g_pSeekarteTownIcons->Ware(3).Width(), 0);
    EXPECT_EQ(LinesWith("Stadt_01_Normal1.vyr cannot be found"), 2u) << "disabled and normal";
    // One line for each picture slot, not for each name: 9 groups times 5 states make 45, then 20
    // wares, 6 events, 2 settlers, 4 flags, the mission marker and 4 square buttons, 82 in all.
    EXPECT_EQ(LinesWith("cannot be found"), 45u + 20u + 6u + 2u + 4u + 1u + 4u);
    // A marker over the empty set draws no picture and hits nothing, and says nothing more.
    CSeekarteStadt* town = Make<CSeekarteStadt>("Bare");
    town->SetGroup(0);
    town->SetName(u"Abc");
    m_lines.lines.clear();
    EXPECT_TRUE(Only(Draw(*town), {"BlitRect"}).empty());
    CHitTestMessage hit(CScreenPoint(71, 50));
    town->HandleMessage(hit);
    EXPECT_EQ(hit.hit, 0);
    EXPECT_TRUE(m_lines.lines.empty());
}
} // namespace
