// The game's application: its archives, its full-screen presentation per display mode, the battle view around a
// device reset, and the screen places of the display modes.

#include "GameApplication.h"
#include "BattleViewFacade.h"
#include "FakeEngine.h"
#include "LayoutTable.h"
#include "LibraryGlobals.h"
#include "NullController.h"
#include "SeaBattleView.h"
#include "ShellWindowFixture.h"

#include "ArchiveContents.h"

#include <zip.h>

#include <map>
#include <string>
#include <vector>

using NK2dLib::CScreenPoint;

namespace
{
// Zips one marker entry of its own and any shared entries into the working folder.
void WriteArchive(const std::string& name, const std::map<std::string, std::string>& shared = {})
{
    int error = 0;
    zip_t* zip = zip_open(name.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed assertion leaves this helper alone; the calling test carries on.
    ASSERT_NE(zip, nullptr);
    std::map<std::string, std::string> entries = shared;
    // For "smain.cpr" the marker entry is "from_smain.cpr.txt", which MountedArchives takes apart
    // again.
    entries["from_" + name + ".txt"] = name;
    for (const auto& [entry, bytes] : entries)
    {
        // The last argument 0 leaves the bytes with the caller, and the library reads them no
        // earlier than zip_close. The map must therefore live until then, which is why it stands
        // outside the loop.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(zip, entry.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

// The archives a container holds, in append order, by their marker entries.
std::vector<std::string> MountedArchives(ArcContainer* container)
{
    std::vector<std::string> archives;
    // The marker "from_smain.cpr.txt" has 18 characters: dropping 5 in front and 4 behind leaves
    // the 9 of "smain.cpr". Entries without the prefix, such as "shared.txt", are passed over.
    for (const std::string& entry : NArchiveContents::Enumerate(container))
        if (entry.rfind("from_", 0) == 0)
            archives.push_back(entry.substr(5, entry.size() - 9));
    return archives;
}

// Puts a recording resource manager in the engine's place, so that the tests can see which archive
// handles are given to it. The global is cleared before the base tears down and before the member
// dies.
class GameApplicationTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        NK2dLib::g_pResrcManager = &m_resources;
    }
    void TearDown() override
    {
        NK2dLib::g_pResrcManager = nullptr;
        ShellWindowTest::TearDown();
    }

    CRecordingResrcManager m_resources;
};

TEST_F(GameApplicationTest, MountsTheMainAndLocalisationArchivesAndThePatchesUpToTheFirstMissingOne)
{
    struct SCase
    {
        // The files written into the folder before mounting.
        std::vector<std::string> present;
        bool mounted;
        // The archives expected in the container, in mounting order.
        std::vector<std::string> archives;
        // The text expected from "shared.txt", which names the archive whose copy wins.
        std::string shared;
        // The one archive looked for and not found: the run stops there.
        std::string missing;
    };
    // The main and the localisation archive are both required; patches count up from 0 and end at
    // the first gap. In the first case patch 2 is missing, so patch 3 is ignored although it is
    // there. In the second, patch 0 is missing, so patches 1 and 2 are not mounted and the shared
    // text still comes from the main archive. In the fourth, the main archive is found but nothing
    // stays mounted without the localisation archive.
    const SCase cases[] = {
        {{"smain.cpr", "sloca.cpr", "spatch0.cpr", "spatch1.cpr", "spatch3.cpr"},
         true,
         {"smain.cpr", "sloca.cpr", "spatch0.cpr", "spatch1.cpr"},
         "spatch1.cpr",
         "spatch2.cpr"},
        {{"smain.cpr", "sloca.cpr", "spatch1.cpr", "spatch2.cpr"},
         true,
         {"smain.cpr", "sloca.cpr"},
         "smain.cpr",
         "spatch0.cpr"},
        {{"smain.cpr", "sloca.cpr"}, true, {"smain.cpr", "sloca.cpr"}, "smain.cpr", "spatch0.cpr"},
        {{"smain.cpr", "spatch0.cpr", "spatch1.cpr"}, false, {}, "", "sloca.cpr"},
        {{"sloca.cpr", "spatch0.cpr"}, false, {}, "", "smain.cpr"},
        {{}, false, {}, "", "smain.cpr"},
    };
    // Declared before the sink's reset object below, and so destroyed after it: the sink holds a
    // reference to this list.
    std::vector<std::string> log;
    NArchive::SetLogSink([&log](const std::string& line) { log.push_back(line); });
    // A failed assertion leaves the test early; the archive layer must not keep writing into this frame.
    struct SSinkReset
    {
        ~SSinkReset() { NArchive::SetLogSink({}); }
    } sinkReset;
    for (const SCase& c : cases)
    {
        std::string label;
        for (const std::string& name : c.present)
            label += name + " ";
        SCOPED_TRACE(label);
        // The cases share one folder, so archives left by the case before would be mounted as
        // well.
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
            if (entry.path().extension() == ".cpr")
                std::filesystem::remove(entry.path());
        for (const std::string& name : c.present)
        {
            // The main archive and patch 1 both hold the shared name; the later one wins.
            const bool holdsShared = name == "smain.cpr" || name == "spatch1.cpr";
            WriteArchive(name, holdsShared ? std::map<std::string, std::string>{{"shared.txt", name}}
                                           : std::map<std::string, std::string>{});
        }
        // Both records start empty, so that the exact comparisons below cover this case alone.
        m_resources.archives.clear();
        log.clear();

        CGameApplication application(nullptr);
        EXPECT_EQ(c.mounted, application.MountArchives());
        // Comparing the whole list also proves that no archive after the missing one was looked
        // for.
        EXPECT_EQ((std::vector<std::string>{"Archiver: the archive \"" + c.missing + "\" was not found"}), log);
        ArcContainer* container = application.GetArchiveContainer();
        EXPECT_EQ(container, application.GetArchive());
        if (!c.mounted)
        {
            EXPECT_EQ(nullptr, container);
            EXPECT_TRUE(m_resources.archives.empty()) << "nothing is handed to the engine";
            continue;
        }
        ASSERT_NE(nullptr, container);
        EXPECT_EQ(c.archives, MountedArchives(container));
        EXPECT_EQ(c.shared, NArchiveContents::MapText(container, "shared.txt"));
        // The engine gets one handle for the whole container, not one for each archive.
        EXPECT_EQ((std::vector<ArchiveHandle>{container}), m_resources.archives);

        application.ReleaseArchives();
        EXPECT_EQ(nullptr, application.GetArchiveContainer());
        EXPECT_EQ(nullptr, application.GetArchive());
        // The release is seen as a null handle given to the engine after the container. The old
        // pointer is compared as an address and no longer followed.
        EXPECT_EQ((std::vector<ArchiveHandle>{container, nullptr}), m_resources.archives);
        application.ReleaseArchives();
        EXPECT_EQ(2u, m_resources.archives.size()) << "a second release finds nothing to give back";
    }
}

TEST_F(GameApplicationTest, AnApplicationGoneWithItsArchivesStillMountedGivesThemBack)
{
    WriteArchive("smain.cpr");
    WriteArchive("sloca.cpr");
    ArcContainer* container = nullptr;
    {
        // The inner scope ends the application without a call to ReleaseArchives, so the null
        // handle checked below must come from its destruction.
        CGameApplication application(nullptr);
        ASSERT_TRUE(application.MountArchives());
        container = application.GetArchiveContainer();
    }
    EXPECT_EQ((std::vector<ArchiveHandle>{container, nullptr}), m_resources.archives);
}

TEST_F(GameApplicationTest, PresentsFullScreenInTheDisplayModesSizeAndKeepsWhatTheCallerSet)
{
    HWND window = MakeMainWindow();
    ASSERT_NE(nullptr, window);
    struct SCase
    {
        std::int32_t mode;
        UINT width;
        UINT height;
    };
    // Modes 3 and -1 have no size of their own and fall back to 800 x 600.
    const SCase cases[] = {{0, 1024, 768}, {1, 1280, 1024}, {2, 800, 600}, {3, 800, 600}, {-1, 800, 600}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.mode);
        CGameApplication application(window);
        application.SetDisplayMode(c.mode);
        // Every field set here starts with a value that tells the two outcomes apart. Formats,
        // buffer count, swap effect and windowed flag must be replaced, for example a count of 3
        // by 1. Multisampling, flags, refresh rate and interval must come back as they went in.
        D3DPRESENT_PARAMETERS parameters{};
        parameters.BackBufferFormat = static_cast<D3DFORMAT>(22);
        parameters.BackBufferCount = 3;
        parameters.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(2);
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.Windowed = 1;
        parameters.AutoDepthStencilFormat = static_cast<D3DFORMAT>(75);
        parameters.Flags = 1;
        parameters.FullScreen_RefreshRateInHz = 75;
        parameters.FullScreen_PresentationInterval = 0x80000000u;
        // Non-zero at the start, so that the zeros expected below prove that both were written.
        std::uint32_t extra = 7;
        std::uint32_t secondExtra = 9;
        application.GetDisplaySettings(parameters, extra, secondExtra);

        EXPECT_EQ(c.width, parameters.BackBufferWidth);
        EXPECT_EQ(c.height, parameters.BackBufferHeight);
        EXPECT_EQ(0, static_cast<int>(parameters.BackBufferFormat));
        EXPECT_EQ(1u, parameters.BackBufferCount);
        EXPECT_EQ(D3DSWAPEFFECT_COPY, parameters.SwapEffect);
        EXPECT_EQ(window, parameters.hDeviceWindow);
        EXPECT_EQ(0, parameters.Windowed);
        EXPECT_EQ(1, parameters.EnableAutoDepthStencil);
        EXPECT_EQ(0, static_cast<int>(parameters.AutoDepthStencilFormat));
        EXPECT_EQ(2, static_cast<int>(parameters.MultiSampleType));
        EXPECT_EQ(1u, parameters.Flags);
        EXPECT_EQ(75u, parameters.FullScreen_RefreshRateInHz);
        EXPECT_EQ(0x80000000u, parameters.FullScreen_PresentationInterval);
        EXPECT_EQ(0u, extra);
        EXPECT_EQ(0u, secondExtra);
    }
    EXPECT_EQ(TRUE, DestroyWindow(window));
}

TEST_F(GameApplicationTest, TheTooltipIsBlackTextOnTranslucentGreyWithoutABorder)
{
    const CGameApplication application(nullptr);
    EXPECT_EQ(2, application.GetTooltipMargin());
    // The top byte is the opacity: 0xFF is solid black, 0xC8 is 200 of 255 over a grey of 220, and
    // a border of 0 is fully transparent.
    EXPECT_EQ(0xFF000000u, application.GetTooltipTextColor());
    EXPECT_EQ(0xC8DCDCDCu, application.GetTooltipFillColor());
    EXPECT_EQ(0u, application.GetTooltipBorderColor());
}

// A controller in a view mode that it left another one for.
class CModeController : public CNullController
{
public:
    std::uint32_t GetPreviousMode() const override { return previousMode; }
    std::uint32_t previousMode = 1;
};

// A battle view that records what the device reset asks of it.
class CRecordingBattleView : private SBattleViewFacade, public CSeaBattleView
{
public:
    // The application is never handed a view, so this global is what leads it here. The destructor
    // clears it, which gives the test its state without a view.
    CRecordingBattleView() : CSeaBattleView("SeaBattleView", nullptr, -1) { g_pSeaBattleView = this; }
    ~CRecordingBattleView() override { g_pSeaBattleView = nullptr; }
    void ReleaseForDeviceReset() override { calls.push_back("release"); }
    // Reports success without building a scene, so that the reset can run to its end without an
    // engine.
    bool RestoreScene() override
    {
        calls.push_back("restore");
        return true;
    }
    std::vector<std::string> calls;
};

TEST_F(GameApplicationTest, ADeviceResetRebuildsTheBattleViewOnlyWhileTheBattleOrThePauseOverItIsShown)
{
    struct SCase
    {
        std::uint32_t mode;
        std::uint32_t previousMode;
        bool rebuilds;
    };
    // Modes 2 and 6 rebuild whatever came before. Mode 5 rebuilds only when it was entered from 2
    // or 6. In the remaining modes a previous 2 or 6 does not count, as {1, 2} and {7, 6} show.
    const SCase cases[] = {
        {2, 0, true},  {6, 1, true},  {5, 2, true},  {5, 6, true},  {5, 1, false},
        {5, 5, false}, {1, 2, false}, {0, 6, false}, {3, 2, false}, {7, 6, false},
    };
    CGameApplication application(nullptr);
    D3DPRESENT_PARAMETERS parameters{};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " after " + std::to_string(c.previousMode));
        CModeController controller;
        controller.mode = c.mode;
        controller.previousMode = c.previousMode;
        {
            // The block ends the view before the calls further down, which need the global to be
            // null.
            CRecordingBattleView view;
            application.OnDeviceLost();
            application.OnDeviceReset(parameters);
            // The record is read after both callbacks, so the test fixes the order, release before
            // restore, but not which callback makes which call.
            const std::vector<std::string> expected =
                c.rebuilds ? std::vector<std::string>{"release", "restore"} : std::vector<std::string>{};
            EXPECT_EQ(expected, view.calls);
        }
        // Without a battle view there is nothing to rebuild, whatever the mode (the base view would refuse).
        EXPECT_NO_THROW(application.OnDeviceLost());
        EXPECT_NO_THROW(application.OnDeviceReset(parameters));
    }
    {
        // Before any game is shown there is no controller to ask.
        CRecordingBattleView view;
        application.OnDeviceLost();
        application.OnDeviceReset(parameters);
        EXPECT_TRUE(view.calls.empty());
    }
}

// Needs no window and no resource manager, hence a plain test without the fixture.
TEST(LayoutTableTest, EachScreenHasItsPlaceInTheLargerModesAndKeepsItsFilePositionIn800x600)
{
    using Accessor = const CScreenPoint& (*)(const CGameApplication&);
    struct SCase
    {
        const char* name;
        Accessor accessor;
        CScreenPoint mode0;
        CScreenPoint mode1;
    };
    // Mode 0 is 1024 x 768 and mode 1 is 1280 x 1024, and the places follow the edges. The side
    // panels stand 256 from the right in both (1024 - 768 and 1280 - 1024), the console 24 above
    // the bottom (768 - 744 and 1024 - 1000). The dialog moves right by 128, half the added width.
    const SCase cases[] = {
        {"dialog", &LayoutTable::GetDialogPos, {160, 150}, {288, 250}},
        {"trade centre panel", &LayoutTable::GetTradeCentrePanelPos, {160, 127}, {288, 227}},
        {"pop-up", &LayoutTable::GetPopupPos, {768, 0}, {1024, 0}},
        {"console", &LayoutTable::GetConsolePos, {0, 744}, {0, 1000}},
        {"top menu", &LayoutTable::GetTopMenuPos, {768, 0}, {1024, 0}},
        {"date and gold bar", &LayoutTable::GetDateGoldBarPos, {768, 221}, {1024, 221}},
        {"town info menu", &LayoutTable::GetTownInfoMenuPos, {10, 10}, {20, 20}},
        {"side panel", &LayoutTable::GetWidgetPosA, {768, 245}, {1024, 245}},
        {"side ship list", &LayoutTable::GetWidgetPosB, {768, 405}, {1024, 405}},
    };
    // One application is switched through the modes, so a place must follow the current mode at
    // the time of the call.
    CGameApplication application(nullptr);
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        application.SetDisplayMode(0);
        EXPECT_EQ(c.mode0, c.accessor(application));
        application.SetDisplayMode(1);
        EXPECT_EQ(c.mode1, c.accessor(application));
        application.SetDisplayMode(2);
        EXPECT_EQ(CScreenPoint(0, 0), c.accessor(application));
        // A mode the program never sets reads no other table's entry.
        application.SetDisplayMode(3);
        EXPECT_EQ(CScreenPoint(0, 0), c.accessor(application));
        application.SetDisplayMode(-1);
        EXPECT_EQ(CScreenPoint(0, 0), c.accessor(application));
    }
}
} // namespace
