#pragma once

// The in-game controller over a small world of its own: the 2D library's singletons with the layouts of every
// view screen in the test's folder, the situation player on the recording sound system with one sound file per
// interface sound, a local session on the game's world, and a text table that names each text by its number.

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "ShellSoundFixture.h"

#include "BattleStartState.h"
#include "BattleViewRig.h"
#include "Button.h"
#include "ByteWriter.h"
#include "CInGameController.h"
#include "CommandPacket.h"
#include "CommandRecord.h"
#include "CommandTable.h"
#include "CommandType.h"
#include "ControlRecords.h"
#include "Drawable.h"
#include "DrawableFactory.h"
#include "EreignisListe.h"
#include "GameApplication.h"
#include "GameCommands.h"
#include "GameDrawables.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "MessageTexts.h"
#include "MissionHandler.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "NPC.h"
#include "NotificationQueue.h"
#include "OptionFlag.h"
#include "Options.h"
#include "SampleScreens.h"
#include "Schiff.h"
#include "ScreenController.h"
#include "ScreenWriter.h"
#include "ScrollObject.h"
#include "SeaBattle.h"
#include "SeamapClouds.h"
#include "Seekarte.h"
#include "SeekarteKreuz.h"
#include "SeekarteMiniSelection.h"
#include "SeekarteRoute.h"
#include "SeekarteSchiff.h"
#include "SeekarteStadt.h"
#include "SessionWorld.h"
#include "ShipSelectionOverlays.h"
#include "SidemenuMinimapScreen.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "StadtMarkt.h"
#include "TextBox.h"
#include "TextIds.h"
#include "TextTable.h"
#include "TimerManager.h"
#include "VideoQVM.h"
#include "WindowManager.h"
#include "World.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <utility>
#include <memory>
#include <string>
#include <vector>

// The world as the game starts it, with the registries and the random source a test may have changed.
inline void CleanControllerWorld()
{
    World::Reset();
    World::SetTickWork(nullptr);
    World::SetYear(0);
    World::SetGameTime(0);
    MissionHandler::SetInstance(nullptr);
    BattleStartState = 0;
    CNamensregister::Get().Clear();
    CEreignisListe::Get().Clear();
    SimRandom::GetWorld().Seed(1234);
}

// A person of the town at the place given, at the end of the town's chain, so that the chain holds the persons in
// the order the test made them.
inline std::uint16_t AddTownPerson(std::uint8_t town, std::uint8_t location, std::uint8_t type)
{
    const std::uint16_t person = World::AddNPC();
    CNPC& npc = *World::GetNPC(person);
    npc.type = type;
    npc.location = location;
    npc.firstName = static_cast<std::uint8_t>(person);
    npc.familyName = 100;
    World::MoveNPCToTown(person, town);
    CStadt& home = *World::GetStadt(town);
    home.firstNPC = npc.next;
    npc.next = 0xFFFF;
    std::uint16_t* link = &home.firstNPC;
    while (*link < World::GetNPCTableSize())
        link = &World::GetNPC(*link)->next;
    *link = person;
    return person;
}

// Towns 0 to count - 1 in a row, of the nations by their numbers (nation 0 past the fourth).
inline void AddRowOfTowns(std::uint8_t count)
{
    for (std::uint8_t t = 0; t < count; ++t)
    {
        auto* town = new CStadt;
        town->nation = t < 4 ? t : 0;
        town->x = FixedPoint16::FromInt(static_cast<std::int16_t>(1000 + 400 * t));
        town->y = FixedPoint16::FromInt(1000);
        World::AddStadt(town);
    }
}

// A player's convoy of one whole frigate, in the town or at sea at (x, y).
inline std::uint16_t AddFrigateConvoy(std::uint8_t owner, std::uint8_t town, std::int16_t x, std::int16_t y)
{
    const std::uint16_t ship = World::AddSchiff(town, owner, SCHIFF_FREGATTE);
    World::GetSchiff(ship)->type = SCHIFF_FREGATTE;
    World::GetSchiff(ship)->maxHull = 100 << 16;
    World::GetSchiff(ship)->hull = 100 << 16;
    const std::uint16_t convoy = World::AddKonvoi(x, y, town, owner, ship, CONVOY_PLAYER);
    World::GetKonvoi(convoy)->RecalcCapacity();
    return convoy;
}

// A text table of those texts, as the application loads one from memory.
inline std::vector<std::uint8_t> StringTableBytes(const std::map<std::uint32_t, std::u16string>& texts)
{
    CByteWriter out;
    std::uint32_t offset = static_cast<std::uint32_t>(texts.size() * 12);
    for (const auto& [id, text] : texts)
    {
        out.U32(id);
        out.U32(offset);
        out.U32(0);
        offset += static_cast<std::uint32_t>(text.size() * 2);
    }
    for (const auto& [id, text] : texts)
        for (char16_t c : text)
            out.U16(c);
    return out.Data();
}

// A control of a layout; a button gets a button record of its own.
inline SScreenDrawable LayoutControl(const std::string& name, const std::string& className, std::int32_t x,
                                     std::int32_t y, std::int32_t width, std::int32_t height)
{
    SScreenDrawable control;
    control.className = className;
    control.windowName = name;
    control.x = x;
    control.y = y;
    control.width = width;
    control.height = height;
    if (className == "CButton")
        control.ownData = WriteButtonRecord(SButtonRecord(), 13);
    return control;
}

// A name of a numbered control, by a printf format with one number.
inline std::string NumberedName(const char* format, int n)
{
    char name[96];
    std::snprintf(name, sizeof name, format, n);
    return name;
}

// The session composes its messages from the formatting table; names are the kind and the number.
class CNumberedNames : public IMessageTexts
{
public:
    std::u16string LoadText(std::uint32_t id) override { return NTextTable::Get(id); }
    std::u16string FormatText(std::uint32_t id, const std::vector<std::u16string>& arguments) override
    {
        return NTextTable::Format(id, arguments);
    }
    std::u16string TownName(std::uint32_t town) override { return Named(u"town", town); }
    std::u16string PersonName(std::uint32_t person) override { return Named(u"person", person); }
    std::u16string TraderFirstName(std::uint32_t trader) override { return Named(u"first", trader); }
    std::u16string TraderDisplayName(std::uint32_t trader) override { return Named(u"house", trader); }

private:
    static std::u16string Named(const std::u16string& kind, std::uint32_t n)
    {
        const std::string number = std::to_string(n);
        return kind + std::u16string(number.begin(), number.end());
    }
};

// A local session on the game's world, whose outgoing commands the test reads back.
class CControllerSession : public NetGame
{
public:
    CControllerSession()
    {
        SetWorld(&m_world);
        SetNetGame(this);
    }
    ~CControllerSession() override
    {
        CloseSession();
        SetNetGame(nullptr);
    }
    using NetGame::SetSessionMode;

    // A town's place on the land as a town map would give it; towns not set are the session's own.
    void SetTownPosition(std::uint32_t town, std::uint16_t x, std::uint16_t y) { m_townPositions[town] = {x, y}; }
    void GetTownPosition(std::uint32_t town, std::uint16_t& x, std::uint16_t& y) override
    {
        const auto found = m_townPositions.find(town);
        if (found == m_townPositions.end())
        {
            NetGame::GetTownPosition(town, x, y);
            return;
        }
        x = found->second.first;
        y = found->second.second;
    }

    // Running set as the session's own command sets it, without a step of the world; stopping is a pause.
    void SetRunning(bool on)
    {
        if (!on)
        {
            Pause();
            return;
        }
        if (IsRunning())
            return;
        GetOutgoing().Clear();
        CommandRecord record;
        record.Reset();
        record.type = SysCmdSetRunning;
        record.a1 = 1;
        EnqueueCommand(record);
        PumpCommands();
    }

    // The commands issued since the last call.
    std::vector<CommandRecord> TakeCommands()
    {
        std::vector<CommandRecord> taken;
        for (CommandPacket* packet = &GetOutgoing(); packet; packet = packet->Overflow())
            for (std::size_t i = 0; i < packet->Count(); ++i)
                taken.push_back(packet->Slot(i));
        GetOutgoing().Clear();
        return taken;
    }

private:
    CSessionWorld m_world;
    std::map<std::uint32_t, std::pair<std::uint16_t, std::uint16_t>> m_townPositions;
};

// A single-player game of one local player hosted over a clean world, the game's commands registered when the
// test runs them.
inline void HostPlayerGame(std::unique_ptr<CControllerSession>& session, bool withCommands)
{
    session = std::make_unique<CControllerSession>();
    CleanControllerWorld();
    if (withCommands)
    {
        CCommandTable::Instance().Clear();
        RegisterGameCommands(CCommandTable::Instance());
    }
    ASSERT_EQ(session->HostGame(1, u"SinglePlayerGame"), 1u);
    World::GetHaendler(World::AddHaendler())->kind = HAENDLER_KIND_PLAYER;
}

// The game's application with a display of a given size, for what is placed on it.
class CDisplayApplication : public CGameApplication
{
public:
    CDisplayApplication() : CGameApplication(nullptr) {}
    void SetDisplay(std::uint32_t width, std::uint32_t height, std::int32_t mode)
    {
        m_presentParameters.BackBufferWidth = width;
        m_presentParameters.BackBufferHeight = height;
        SetDisplayMode(mode);
    }
};

class ControllerTest : public ::testing::Test, public CSoundEnvironment
{
protected:
    // The sea scene's and the engine's stand-ins that the battle view needs, for the tests that show a battle.
    void UseBattleView()
    {
        if (!battleView)
            battleView = std::make_unique<NBattleViewRig::CBattleViewRig>();
    }
    std::unique_ptr<NBattleViewRig::CBattleViewRig> battleView;

    // Texts of the fixture's table: "T<id>".
    static std::u16string Text(std::uint32_t id)
    {
        const std::string s = "T" + std::to_string(id);
        return std::u16string(s.begin(), s.end());
    }
    static constexpr const char* InterfaceSoundFile(int index)
    {
        constexpr const char* files[] = {"sfx/i0.wav", "sfx/i1.wav", "sfx/i2.wav", "sfx/i3.wav",
                                         "sfx/i4.wav", "sfx/i5.wav", "sfx/i6.wav", "sfx/i7.wav"};
        return files[index];
    }

    void SetUp() override
    {
        StartSound();
        CCatalogue catalogue;
        for (int index = 0; index < 8; ++index)
            catalogue.Sfx(42 + index, {InterfaceSoundFile(index)});
        std::map<std::string, std::string> files = catalogue.Files();
        files["sfx/nomoney.wav"] = "nomoney";
        Mount(files);
        SoundManager::Get().Load();
        InitSituation(1);

        NK2dLib::CWindowManager::SetNextId(1);
        NK2dLib::g_pTimerManager = new NK2dLib::CTimerManager;
        NK2dLib::g_pWindowManager = new NK2dLib::CWindowManager;
        NK2dLib::g_pWindowManager->Init();
        NK2dLib::g_pDrawableFactory = new NK2dLib::CDrawableFactory;
        // The sea chart's own classes alone: the other game widgets want pictures this fixture does not write.
        RegisterChartClass<CSeekarte>(102, "CSeekarte");
        RegisterChartClass<CSeekarteStadt>(103, "CSeekarteStadt");
        RegisterChartClass<CSeekarteSchiff>(104, "CSeekarteSchiff");
        RegisterChartClass<CSeekarteRoute>(105, "CSeekarteRoute");
        RegisterChartClass<CSeekarteKreuz>(109, "CSeekarteKreuz");
        RegisterChartClass<CSeekarteMiniSelection>(136, "CSeekarteMiniSelection");
        RegisterChartClass<CSeamapClouds>(139, "CSeamapClouds");
        // The top menus ride in a scroll object.
        RegisterChartClass<CScrollObject>(138, "CScrollObject");
        LoadTexts({77, 5042, 6633, 6634, 6635});
        WriteViewLayouts();
        WriteDialogLayouts();

        CleanWorld();
        ASSERT_EQ(session.HostGame(1, u"SinglePlayerGame"), 1u);
        m_options = Options::Get();
        controller = std::make_unique<CInGameController>();
        m_system.TakeCalls();
    }

    template <class T> static void RegisterChartClass(std::uint32_t id, const char* name)
    {
        NK2dLib::g_pDrawableFactory->RegisterDrawableClass(name, id, &NK2dLib::LoadDrawableInstance<T>,
                                                           &NK2dLib::CreateDrawableInstance<T>);
    }

    void TearDown() override
    {
        if (m_connected)
            controller->DisconnectSignals();
        controller.reset();
        NK2dLib::g_pApplication = &m_application;
        ShipSelectionOverlays::Get().Activate(ShipSelectionOverlays::Off, 0, 0, 0, 0);
        NK2dLib::g_pWindowManager->UpdateFrame();
        // The battle view is gone by now; its scene's stand-ins go after it.
        battleView.reset();
        delete NK2dLib::g_pDrawableFactory;
        NK2dLib::g_pDrawableFactory = nullptr;
        delete NK2dLib::g_pWindowManager;
        NK2dLib::g_pWindowManager = nullptr;
        delete NK2dLib::g_pTimerManager;
        NK2dLib::g_pTimerManager = nullptr;
        session.GetNotifications().Clear();
        CleanWorld();
        Options::Get() = m_options;
        SetOptionFlag(1);
        g_bRunningBeforeRebuild = 0;
        g_bPausedBeforeMenu = 0;
        m_application.UnloadStringTableFromMemory("controller");
        m_application.UnloadStringTableFromMemory("formatting");
        StopSound();
    }

    static void CleanWorld() { CleanControllerWorld(); }

    void Connect()
    {
        controller->ConnectSignals();
        m_connected = true;
    }
    void Disconnect()
    {
        controller->DisconnectSignals();
        m_connected = false;
    }

    // A layout of one screen drawable, with children of the given names.
    void WriteLayout(const std::string& file, const std::string& name, const std::vector<std::string>& children = {})
    {
        SScreenDrawable top;
        top.isScreen = true;
        top.className = "CScreen";
        top.classId = 0;
        top.windowName = name;
        top.width = 200;
        top.height = 100;
        for (const std::string& child : children)
        {
            SScreenDrawable control;
            control.windowName = child;
            control.width = 50;
            control.height = 20;
            // A text of the table, so that the control has its tooltip.
            control.tooltipId = 77;
            top.children.push_back(control);
        }
        const std::vector<std::uint8_t> bytes = WriteScreenFile(top);
        m_folder.Write(file, std::string(bytes.begin(), bytes.end()));
    }

    // The minimap panel with its clip and caption controls, and each clip of the controller's tables as a file, so
    // that the clip control opens it (without the video plug-in it shows nothing).
    void WriteMinimapWithClip()
    {
        SScreenDrawable clip = Control("S0000_Minimap_Video", "CVideoQVM", 31, 8, 194, 153);
        clip.ownData = WriteVideoRecord(SVideoRecord{});
        clip.flags = 1; // hidden until a clip plays, as in the game's layout
        SScreenDrawable caption = Control("S0000_Minimap_Text", "CTextBox", 31, 165, 194, 20);
        caption.ownData = WriteTextBoxRecord(STextBoxRecord{}, 13);
        WriteScreen("scripts/Sidemenu_Minimap_800x600.screen", "Minimap", 256, 200, {clip, caption});
        for (const auto* table : {CInGameController::BuildingVideos.data(), CInGameController::EventVideos.data()})
        {
            const std::size_t count = table == CInGameController::BuildingVideos.data()
                                          ? CInGameController::BuildingVideos.size()
                                          : CInGameController::EventVideos.size();
            for (std::size_t i = 0; i < count; ++i)
                if (table[i] && *table[i])
                    m_folder.Write(table[i], "clip");
        }
    }
    // What the minimap's clip control was given: its file, whether it loops, and the caption.
    std::string ClipFile() const
    {
        const NK2dLib::CVideoQVM* clip = controller->GetSideMinimap()->GetVideo();
        return clip ? clip->GetFileName() : "(no clip control)";
    }
    bool ClipLoops() const
    {
        const NK2dLib::CVideoQVM* clip = controller->GetSideMinimap()->GetVideo();
        return clip && clip->IsLooping();
    }
    std::u16string ClipCaption() const
    {
        const NK2dLib::CTextBox* caption = controller->GetSideMinimap()->GetCaption();
        return caption ? caption->GetText() : u"(no caption control)";
    }

    // The log book's centre and pages, each a screen of its own name without controls.
    void WriteLogbookLayouts()
    {
        WriteCentreLayout();
        for (const char* layout : {"scripts/Nachrichten_Rolle_800x600.screen", "scripts/LOGBUCH_EINWOHNERZAHL_800x600.screen",
                                   "scripts/TREASURE_MAP_800x600.screen", "LOGBUCH_KARIBIKUEBERSICHT_800x600.screen",
                                   "logbuch_persoenliches_800x600.screen", "logbuch_vermoegen_800x600.screen"})
            WriteLayout(layout, layout);
        // The population page tells of too little history in a text of its own.
        WriteLayout("scripts/LOGBUCH_EINWOHNERZAHL_800x600.screen", "Logbuch_Einwohnerzahl",
                    {"S0000_LB_Einwohnerzahl_Keine_Daten_Txt"});
    }

    // The seven buttons of the top menus and their arrow. Here the white flag is a check button too, so that its
    // check follows the battle's status.
    void WriteTopMenusLayout()
    {
        std::vector<SScreenDrawable> children = {Control("TM_Pfeil", "CButton", 0, 0, 15, 40)};
        const char* names[] = {"TM_Chronik",
                               "TM_Logbuch",
                               "TM_SeabattleWeisseFlagge",
                               "TM_SeabattleEntern",
                               "TM_SeabattleKampfAbbrechen",
                               "TM_Begegnung",
                               "TM_Options"};
        for (int index = 0; index < 7; ++index)
        {
            SScreenDrawable button = Control(names[index], "CButton", 15, 0, 40 + index, 40);
            SButtonRecord record;
            record.type = index == 2 || index == 3 || index == 5 ? NK2dLib::CButton::TYPE_CHECK : 0;
            button.ownData = WriteButtonRecord(record, 13);
            children.push_back(button);
        }
        WriteScreen("TOPMENUS_800x600.screen", "TopMenus", 400, 40, children);
    }

    void WriteViewLayouts()
    {
        WriteTopMenusLayout();
        WriteLayout("DateGoldBar_800x600.screen", "DateGoldBar");
        WriteLayout("scripts/KONSOLE_800x600.screen", "Konsole");
        WriteLayout("Topmenu_StadtInfos_800x600.screen", "TownInfo");
        // The side menu with its two list tabs, check buttons as the game's are.
        SButtonRecord tab;
        tab.type = NK2dLib::CButton::TYPE_CHECK;
        std::vector<SScreenDrawable> tabs = {Control("SI_Btn_Warenliste", "CButton", 10, 380, 100, 20),
                                             Control("SI_Btn_Schiffsliste", "CButton", 120, 380, 100, 20)};
        for (SScreenDrawable& button : tabs)
            button.ownData = WriteButtonRecord(tab, 13);
        tabs.push_back(Control("SI_Btn_Bg", "CDrawable", 0, 375, 256, 30));
        WriteScreen("side_Menu_800x600.screen", "SideMenu", 256, 768, tabs);
        WriteLayout("scripts/Sidemenu_Minimap_800x600.screen", "Minimap");
        // The sea chart's templates as the sample data has them.
        for (const NSampleWorld::SScreenLayout& layout : NSampleWorld::SeaChartScreens())
        {
            const std::vector<std::uint8_t> bytes = WriteScreenFile(layout.root);
            m_folder.Write(layout.file, std::string(bytes.begin(), bytes.end()));
        }
        WriteLayout("townview_eng_800x600.screen", "TownEngland");
        WriteLayout("townview_Fra_800x600.screen", "TownFrance");
        WriteLayout("townview_hol_800x600.screen", "TownHolland");
        WriteLayout("townview_span_800x600.screen", "TownSpain");
        WriteLayout("HILFE_800x600.screen", "Hilfe", {"HI_Text"});
        WriteLayout("PAUSE_SCREEN_800x600.screen", "Pause", {"PA_Text"});
    }

    static SScreenDrawable Control(const std::string& name, const std::string& className, std::int32_t x,
                                   std::int32_t y, std::int32_t width, std::int32_t height)
    {
        return LayoutControl(name, className, x, y, width, height);
    }
    void WriteScreen(const std::string& file, const std::string& name, std::int32_t width, std::int32_t height,
                     const std::vector<SScreenDrawable>& children)
    {
        SScreenDrawable top = Control(name, "CScreen", 0, 0, width, height);
        top.isScreen = true;
        top.classId = 0;
        top.children = children;
        const std::vector<std::uint8_t> bytes = WriteScreenFile(top);
        m_folder.Write(file, std::string(bytes.begin(), bytes.end()));
    }

    // The building centre: its rail template, leave button and rail, which are the game's own classes.
    void WriteCentreLayout()
    {
        RegisterGameDrawables(*NK2dLib::g_pDrawableFactory);
        SScreenDrawable rail = Control("ZC_Schiene", "CStatic", 0, 0, 60, 184);
        rail.ownData = WriteStaticRecord();
        SScreenDrawable leave = Control("ZC_Verlassen", "CCenterButton", 4, 10, 50, 40);
        leave.ownData = WriteButtonRecord(SButtonRecord(), 13);
        SScreenDrawable button = Control("ZC_TemplateBtn", "CCenterButton", 4, 10, 50, 40);
        SButtonRecord check;
        check.type = 1;
        button.ownData = WriteButtonRecord(check, 13);
        WriteScreen("templatezentrale_800x600.screen", "TemplateZentrale", 600, 500, {rail, leave, button});
    }

    // The parchment, 400 x 300, with its seven button rows along its foot, and the video dialog.
    static constexpr std::int32_t ParchmentWidth = 400;
    static constexpr std::int32_t ParchmentHeight = 300;
    void WriteDialogLayouts()
    {
        WriteScreen("Pergament_Allgemein_800x600.screen", "Pergament", ParchmentWidth, ParchmentHeight,
                    {Control("S0000_Pergament_Allgemein_Ueberschrift", "CDrawable", 20, 10, 360, 30),
                     Control("S0000_Pergament_Allgemein_Text", "CDrawable", 20, 50, 360, 180)});
        const std::pair<const char*, std::vector<const char*>> rows[] = {
            {"Ok", {"Ok_Btn_Ok"}},
            {"OkCancel", {"OkCancel_Btn_Ok", "OkCancel_Btn_Cancel"}},
            {"Ja", {"Ja_Btn_Ja"}},
            {"JaNein", {"JaNein_Btn_Ja", "JaNein_Btn_Nein"}},
            {"1Buttons", {"1Buttons_Btn"}},
            {"2Buttons", {"2Buttons_Btn_1", "2Buttons_Btn_2"}},
            {"3Buttons", {"3Buttons_Btn_1", "3Buttons_Btn_2", "3Buttons_Btn_3"}},
        };
        for (const auto& [row, buttons] : rows)
        {
            std::vector<SScreenDrawable> children;
            for (std::size_t b = 0; b < buttons.size(); ++b)
                children.push_back(Control(std::string("S0000_Pergament_Allgemein_Sub_") + buttons[b], "CButton",
                                           40 + 120 * static_cast<std::int32_t>(b), 5, 100, 30));
            WriteScreen(std::string("Pergament_Allgemein_Sub_") + row + "_800x600.screen", row, ParchmentWidth, 40,
                        children);
        }
        SScreenDrawable video = Control("S0000_Aufstiegsvideo_Video", "CVideoQVM", 20, 20, 360, 240);
        video.ownData = WriteVideoRecord(SVideoRecord());
        WriteScreen("scripts/AUFSTIEGSVIDEO_800x600.screen", "Aufstiegsvideo", 400, 360,
                    {video, Control("S0000_Aufstiegsvideo_Text", "CDrawable", 20, 300, 300, 40),
                     Control("S0000_Aufstiegsvideo_Verlassen", "CButton", 330, 310, 60, 30)});
    }

    // A left click on the parchment's button of that name.
    static void Click(const ScreenController& screen, const std::string& name)
    {
        auto* button = dynamic_cast<NK2dLib::CButton*>(screen.FindControl(name));
        ASSERT_NE(button, nullptr) << name;
        NK2dLib::CMouseMessage up(NK2dLib::MSG_BUTTONUP, 1, 0, 0, 0, 0, 0, 1);
        button->HandleMessage(up);
    }

    void LoadTexts(const std::vector<std::uint32_t>& ids)
    {
        std::map<std::uint32_t, std::u16string> texts;
        for (std::uint32_t id : ids)
            texts[id] = Text(id);
        LoadTable("controller", texts);
    }

    // The catalogue's texts, for what the interface formats: text n reads "n" when nothing fills it, else
    // "n(%1,…,%k)" with its k placeholders; the money separator is ",". The fixture's own texts stand before
    // them.
    void LoadFormattingTexts()
    {
        std::map<std::uint32_t, std::u16string> texts;
        for (const NTextIds::STextRun& run : NTextIds::Catalogue)
            for (std::uint32_t k = 0; k < run.count; ++k)
            {
                std::string text = std::to_string(run.first + k);
                for (unsigned a = 1; a <= run.arguments; ++a)
                    text += (a == 1 ? "(%" : ",%") + std::to_string(a) + (a == run.arguments ? ")" : "");
                std::u16string& entry = texts[run.first + k];
                // An id two runs share takes the placeholders of the run that fills more of them.
                if (text.size() > entry.size())
                    entry = std::u16string(text.begin(), text.end());
            }
        texts[NTextIds::MoneySeparator] = u",";
        LoadTable("formatting", texts);
    }
    // What the formatting table gives for text id filled with the arguments.
    static std::u16string T(std::uint32_t id, std::initializer_list<std::u16string> arguments = {})
    {
        const std::string number = std::to_string(id);
        std::u16string text(number.begin(), number.end());
        std::size_t k = 0;
        for (const std::u16string& argument : arguments)
            text += (k++ == 0 ? u"(" : u",") + argument;
        return k > 0 ? text + u")" : text;
    }
    static std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    void LoadTable(const char* name, const std::map<std::uint32_t, std::u16string>& texts)
    {
        const std::vector<std::uint8_t> bytes = StringTableBytes(texts);
        ASSERT_TRUE(
            m_application.LoadStringTableFromMemory(name, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }

    // The interface sounds played since the last call, by index.
    std::vector<int> InterfaceSoundsPlayed()
    {
        std::vector<int> played;
        for (const std::string& call : m_system.TakeCalls())
            for (int index = 0; index < 8; ++index)
                if (call.size() > 3 && call.ends_with(std::string(" file ") + InterfaceSoundFile(index)))
                    played.push_back(index);
        return played;
    }

    // The world: the local player 0, a computer house 1 and another player 2; towns 0 to 3 of the four
    // nations, town 4 founded by player 2 and town 5 founded by the local player. The local player's convoys,
    // the current one (the head of its chain) last: one at sea and, when asked, one lying in town 2.
    struct SWorld
    {
        std::uint8_t player = 0, computer = 1, other = 2;
        std::uint16_t atSea = 0xFFFF;
        std::uint16_t inTown = 0xFFFF;
    };
    SWorld BuildWorld(bool currentInTown)
    {
        SWorld w;
        for (std::uint16_t kind : {HAENDLER_KIND_PLAYER, HAENDLER_KIND_NATION_HOUSE, HAENDLER_KIND_PLAYER})
            World::GetHaendler(World::AddHaendler())->kind = kind;
        AddRowOfTowns(6);
        World::GetStadt(4)->situation |= STADT_SITUATION_FOUNDED;
        World::GetStadt(4)->ownerTrader = w.other;
        World::GetStadt(5)->situation |= STADT_SITUATION_FOUNDED;
        World::GetStadt(5)->ownerTrader = w.player;
        w.atSea = Convoy(w.player, World::None8, 3000, 3000);
        if (currentInTown)
            w.inTown = Convoy(w.player, 2, 0, 0);
        session.SetLocalTraderIndex(w.player);
        return w;
    }

    static std::uint16_t Convoy(std::uint8_t owner, std::uint8_t town, std::int16_t x, std::int16_t y)
    {
        return AddFrigateConvoy(owner, town, x, y);
    }

    // Player 2 fights the computer house at sea, or attacks town 3.
    static std::uint16_t SeaBattleOfOthers(const SWorld& w)
    {
        const std::uint16_t mine = Convoy(w.other, World::None8, 5000, 5000);
        const std::uint16_t theirs = Convoy(w.computer, World::None8, 5010, 5000);
        return World::CreateSeaBattle(mine, theirs, World::None16);
    }
    static std::uint16_t TownBattleOfOthers(const SWorld& w)
    {
        World::GetStadt(3)->strengthLevel = 2;
        const std::uint16_t mine = Convoy(w.other, World::None8, 2210, 1000);
        return World::CreateSeaBattle(mine, World::None16, 3);
    }

    // The display of the given size stands for the application until the test ends; it has no texts.
    void UseDisplay(std::uint32_t width, std::uint32_t height, std::int32_t mode)
    {
        m_display.SetDisplay(width, height, mode);
        NK2dLib::g_pApplication = &m_display;
    }

    CControllerSession session;
    std::unique_ptr<CInGameController> controller;
    CDisplayApplication m_display;

private:
    Options m_options;
    bool m_connected = false;
};
