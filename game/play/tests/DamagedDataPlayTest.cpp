// The program played on a copy of the sample world with one of its files damaged, as a disk or a broken install
// hands it over: a box names the file and the game goes on without it or ends, never a crash, a hang or a silent
// screen.
#include "k2d/Src/Messages.h"

#include "PlayFixture.h"

#include "CInGameController.h"
#include "Haendler.h"
#include "HallOfFame.h"
#include "Konvoi.h"
#include "ListBox.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "SpielstandLadenMenuScreen.h"
#include "World.h"

#include <zip.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace
{
constexpr const char* kDamagedSaveName = "damaged";

bool DamagedRunInGame()
{
    const CInGameController* controller = CInGameController::Get();
    const CHaendler* player = GetNetGame().GetPlayerTrader();
    return controller && !controller->GetMenuNavigator() && player && World::GetLiveKonvoi(player->firstKonvoi);
}

CSpielstandLadenMenuScreen* DamagedRunLoadMenu()
{
    const CInGameController* controller = CInGameController::Get();
    const MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr;
    return navigator ? navigator->GetLoadSave() : nullptr;
}

bool DamagedSaveRowCentre(POINT& point)
{
    const CSpielstandLadenMenuScreen* menu = DamagedRunLoadMenu();
    if (!menu || menu->IsSaving())
        return false;
    for (std::size_t row = 0; row < menu->GetEntries().size(); ++row)
        if (menu->GetEntries()[row].fileName == kDamagedSaveName)
        {
            const NK2dLib::CListBox* list = menu->GetList();
            const NK2dLib::CDrawable* cell =
                list && static_cast<std::int32_t>(row) < list->GetRowCount() ? list->GetEntry(0, row) : nullptr;
            return cell && cell->IsVisible() && NPlay::DrawableCentre(cell, point);
        }
    return false;
}

// The road from the title to the game-start screen of a new game.
void DamagedRunNewGame(NPlay::CPlayScript& script)
{
    script.WaitFor("Hauptmenu")
        .Click("HM_BT_SinglePlayer")
        .WaitFor("PublicSettings")
        .WaitFrames(3)
        .Click("EM_Weiter")
        .WaitFor("PrivateSettings")
        .WaitFrames(3)
        .Click("PM_VornameEdit")
        .Type("Anna")
        .Click("PM_NachnameEdit")
        .Type("Berg")
        .Click("PM_Weiter")
        .WaitFor("GameStart");
}

void DamagedRunLoad(NPlay::CPlayScript& script)
{
    script.WaitFor("Hauptmenu")
        .Click("HM_BT_LADEN")
        .WaitFor("SpielstandLaden")
        .WaitFrames(3)
        .ClickAt("the save's row", DamagedSaveRowCentre)
        .WaitFrames(3)
        .Click("LM_Bereit");
}

enum class EFileDamage
{
    Cut,
    Empty,
    Flip,
};

std::string DamagedBytes(std::string bytes, EFileDamage damage)
{
    switch (damage)
    {
    case EFileDamage::Cut:
        bytes.resize(bytes.size() / 2);
        break;
    case EFileDamage::Empty:
        bytes.clear();
        break;
    case EFileDamage::Flip:
        for (std::size_t at = 0; at < bytes.size(); at += 7)
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        break;
    }
    return bytes;
}

class DamagedFilePlay : public NPlay::PlayTest
{
protected:
    // Replaces a member of whichever sample archive holds it with its damaged bytes.
    void DamageMember(const std::string& member, EFileDamage damage)
    {
        DamageMember(member, [damage](const std::string& bytes) { return DamagedBytes(bytes, damage); });
    }

    void DamageMember(const std::string& member, const std::function<std::string(const std::string&)>& damage)
    {
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
        {
            int error = 0;
            zip_t* zip = zip_open((m_folder.Path() / archive).c_str(), 0, &error);
            ASSERT_NE(zip, nullptr) << archive;
            const zip_int64_t index = zip_name_locate(zip, member.c_str(), ZIP_FL_NOCASE);
            if (index < 0)
            {
                zip_discard(zip);
                continue;
            }
            zip_stat_t stat;
            ASSERT_EQ(zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat), 0);
            std::string bytes(static_cast<std::size_t>(stat.size), '\0');
            zip_file_t* file = zip_fopen_index(zip, static_cast<zip_uint64_t>(index), 0);
            ASSERT_NE(file, nullptr);
            ASSERT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
            zip_fclose(file);
            m_damaged = damage(bytes);
            zip_source_t* source = zip_source_buffer(zip, m_damaged.data(), m_damaged.size(), 0);
            ASSERT_EQ(zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0), 0);
            ASSERT_EQ(zip_close(zip), 0);
            return;
        }
        FAIL() << "no sample archive holds " << member;
    }

    // The boxes the run showed, one expected, naming the file.
    void ExpectOneBoxNaming(const std::string& name, const std::string& file)
    {
        ASSERT_EQ(m_sink.boxes.size(), 1u) << name;
        EXPECT_NE(m_sink.boxes[0].text.find(file), std::string::npos)
            << name << ": the box says \"" << m_sink.boxes[0].text << "\"";
    }

    std::function<bool()> BoxShown()
    {
        return [this] { return !m_sink.boxes.empty(); };
    }

    std::string m_damaged;
};
} // namespace

// A new game on damaged navigation data or a damaged start world once waited on the game-start screen for ever.
TEST_F(DamagedFilePlay, ANewGameOnADamagedFileNamesItAndReturnsToTheTitle)
{
    const struct
    {
        const char* name;
        const char* member;
        EFileDamage damage;
        const char* named;
    } cases[] = {
        {"navigation matrix cut", "NavData/nav_matrix.dat", EFileDamage::Cut, "nav_matrix.dat"},
        {"player navigation empty", "NavData/player_nav.dat", EFileDamage::Empty, "player_nav.dat"},
        {"start world cut", "maps/1570.gmf", EFileDamage::Cut, "maps\\1570.gmf"},
        {"start world flipped", "maps/1570.gmf", EFileDamage::Flip, "maps\\1570.gmf"},
    };
    for (const auto& c : cases)
    {
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
            std::filesystem::copy_file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive, m_folder.Path() / archive,
                                       std::filesystem::copy_options::overwrite_existing);
        DamageMember(c.member, c.damage);
        m_sink.boxes.clear();
        NPlay::CPlayScript script;
        DamagedRunNewGame(script);
        script.WaitUntil("a box", BoxShown(), 600).WaitFor("Hauptmenu", 300).WaitFrames(3).Click("HM_BT_Quit");
        {
            NPlay::CPlayRun run(Settings("damaged", false));
            EXPECT_EQ(run.Run(script), 0) << c.name;
            EXPECT_TRUE(run.Finished()) << c.name;
        }
        ExpectOneBoxNaming(c.name, c.named);
        CloseRunWindow();
    }
}

// A save loaded while the navigation data is damaged once ran a game in which no ship could sail, without a word.
TEST_F(DamagedFilePlay, ALoadOnDamagedNavigationDataNamesItAndReturnsToTheTitle)
{
    {
        NPlay::CPlayScript script;
        DamagedRunNewGame(script);
        script.WaitUntil("in the game", DamagedRunInGame, 3000)
            .Check("the game saved", [] { return SaveGame(kDamagedSaveName, nullptr); });
        NPlay::LeaveTheGame(script);
        script.Click("HM_BT_Quit");
        NPlay::CPlayRun run(Settings("damaged", false));
        EXPECT_EQ(run.Run(script), 0);
        ASSERT_TRUE(run.Finished());
    }
    CloseRunWindow();
    ASSERT_TRUE(m_sink.boxes.empty());
    DamageMember("NavData/nav_matrix.dat", EFileDamage::Cut);
    NPlay::CPlayScript script;
    DamagedRunLoad(script);
    script.WaitUntil("a box", BoxShown(), 600)
        .WaitFor("Hauptmenu", 300)
        .Check("no game runs", [] { return !DamagedRunInGame(); })
        .WaitFrames(3)
        .Click("HM_BT_Quit");
    NPlay::CPlayRun run(Settings("damaged", false));
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    ExpectOneBoxNaming("load", "nav_matrix.dat");
    CSpielstandLadenMenuScreen::lastSaveName.clear();
}

// The title is the one screen nobody can pass: without its layout a box names it and the program ends, where it
// once showed a blank screen that took no key and no click.
TEST_F(DamagedFilePlay, ADamagedTitleLayoutNamesItAndEndsTheProgram)
{
    for (const EFileDamage damage : {EFileDamage::Cut, EFileDamage::Empty})
    {
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
            std::filesystem::copy_file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive, m_folder.Path() / archive,
                                       std::filesystem::copy_options::overwrite_existing);
        DamageMember("scripts/hauptmenu_800x600.screen", damage);
        m_sink.boxes.clear();
        // Nothing to do: the program ends by itself, before its first frame.
        NPlay::CPlayRun run(Settings("damaged", false));
        run.Run(NPlay::CPlayScript());
        EXPECT_EQ(run.Frames(), 0);
        ExpectOneBoxNaming("title layout", "hauptmenu_800x600.screen");
        CloseRunWindow();
    }
}

// A hall-of-fame defaults section whose count lies beyond its entries once hung the start.
TEST_F(DamagedFilePlay, AHallOfFameCountBeyondItsEntriesShowsTheEntriesThere)
{
    std::filesystem::create_directories(m_folder.Path() / "scripts");
    // A loose file beside the archives is read only for what no archive holds: the section goes into the archive.
    {
        int error = 0;
        zip_t* zip = zip_open((m_folder.Path() / "smain.cpr").c_str(), 0, &error);
        ASSERT_NE(zip, nullptr);
        const zip_int64_t index = zip_name_locate(zip, "scripts/menu.ini", ZIP_FL_NOCASE);
        m_damaged = "[Ruhmeshalle]\r\nCount=2147483647\r\nName_01=Anna\r\nWerte_01=500,1,2\r\n";
        zip_source_t* source = zip_source_buffer(zip, m_damaged.data(), m_damaged.size(), 0);
        if (index >= 0)
            ASSERT_EQ(zip_file_replace(zip, static_cast<zip_uint64_t>(index), source, 0), 0);
        else
            ASSERT_GE(zip_file_add(zip, "scripts/menu.ini", source, 0), 0);
        ASSERT_EQ(zip_close(zip), 0);
    }
    NPlay::CPlayScript script;
    script.WaitFor("Hauptmenu", 300)
        .Click("HM_BT_Ruhm")
        .WaitFor("Ruhmeshalle")
        .Check("the one entry", [] { return HallOfFame::Get().GetEntries().size() == 1; })
        .Click("RH_Zurueck")
        .WaitFor("Hauptmenu")
        .Click("HM_BT_Quit");
    NPlay::CPlayRun run(Settings("damaged", false));
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    EXPECT_TRUE(m_sink.boxes.empty());
}

// A byte flipped in the font list once ended in a crash report that named a garbled font file, never the list.
TEST_F(DamagedFilePlay, AFlippedByteInTheFontListNamesTheListAndItsLine)
{
    DamageMember("scripts/fonts.ini",
                 [](std::string bytes)
                 {
                     // One bit of the first font's image name: "black12" becomes "blacj12".
                     const std::size_t at = bytes.find("black12.vyr");
                     EXPECT_NE(at, std::string::npos);
                     if (at != std::string::npos)
                         bytes[at + 4] = static_cast<char>(bytes[at + 4] ^ 1);
                     return bytes;
                 });
    NPlay::CPlayScript script;
    script.WaitFor("Hauptmenu", 300).WaitFrames(3).Click("HM_BT_Quit");
    NPlay::CPlayRun run(Settings("damaged", false));
    EXPECT_EQ(run.Run(script), 0);
    EXPECT_TRUE(run.Finished());
    ExpectOneBoxNaming("font list", "scripts/fonts.ini: line 2 names \"fonts\\blacj12.vyr\"");
}
