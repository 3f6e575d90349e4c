/*
 * Lets tests drive a town's dialogs through the controller and watch both ends of a conversation.
 * The scripted partner answers from fields the test fills and notes the calls that come back. The
 * test class writes the layouts first, then builds the world and makes town 2 the current one. Its
 * helpers read what the screens hold, pick out issued commands and move the clock before an
 * update. After changing the partner's fields a test calls Report, which signals the change.
 */
#pragma once

// The controller over a town with its people: town 2 (of nation 2) holds the player's convoy, and persons are put
// into its chain as a test asks; scripted conversation partners stand in for the world's.

#include "ControllerFixture.h"

#include "CaptainHandle.h"
#include "GameDrawables.h"
#include "KneipeZentraleScreen.h"
#include "MarktplatzZentraleScreen.h"
#include "NPC.h"
#include "PergamentAllgemeinScreen.h"
#include "SampleScreens.h"

#include <algorithm>
#include <array>
#include <functional>

// A partner whose every answer the test writes: line code, texts, portraits, candidates and the goods offer.
class CScriptedPartner : public CaptainHandle
{
public:
    // One slot as GetDealSlot hands it out: `kind` becomes the item, `current` the progress.
    // Nothing in the partner moves `current`; that is left to the test.
    struct SDeal
    {
        std::uint8_t kind = 0;
        std::int32_t current = 0;
        std::int32_t target = 0;
    };

    std::uint32_t line = 0;
    std::u16string words = u"words";
    std::u16string title = u"title";
    // When false, GetTitle returns false but still writes the text into the caller's string.
    bool titleShown = true;
    // Picked by the answer's number, 0 to 2; a higher one throws from at().
    std::array<std::u16string, 3> answers = {u"answer0", u"answer1", u"answer2"};
    std::uint8_t portrait = 255;
    std::uint8_t bridePortrait = 255;
    std::uint16_t firstName = 7;
    std::uint16_t familyName = 9;
    std::vector<std::uint16_t> ships, convoys;
    std::vector<SDeal> deals;
    std::uint8_t dealMode = 1;
    std::uint32_t endDate = 0xFFFFFFFF;
    std::uint32_t date = 0;

    // From here on the fields record what the partner was told. This one keeps the arguments of
    // AnswerYes in the order of the calls.
    std::vector<std::uint32_t> answered;
    std::uint32_t left = 0;
    std::uint32_t collected = 0;
    std::vector<std::pair<std::uint8_t, std::int32_t>> traded;
    // The reference of the latest transfer alone, 0xFFFF before the first, while `traded` keeps
    // every item and amount.
    std::uint16_t tradedConvoy = 0xFFFF;
    // Points to a flag of the test that the destructor sets, which shows when the partner's owner
    // let it go. The flag must outlive the partner; null means nobody asks.
    bool* deleted = nullptr;

    ~CScriptedPartner() override
    {
        if (deleted)
            *deleted = true;
    }
    // Bound without a command, as the test's own person.
    bool OnBind(std::uint32_t, std::uint32_t, std::uint32_t) override { return true; }
    void OnUnbind(std::uint32_t) override {}
    std::uint32_t GetLine(std::u16string& out) override
    {
        out = words;
        return line;
    }
    bool GetTitle(std::u16string& out) override
    {
        out = title;
        return titleShown;
    }
    void GetAnswerText(std::uint8_t which, std::u16string& out) override { out = answers.at(which); }
    void AnswerYes(std::uint32_t argument) override { answered.push_back(argument); }
    void AnswerNo() override { ++left; }
    std::uint32_t GetEndDate() override { return endDate; }
    std::uint16_t GetFirstName() override { return firstName; }
    std::uint16_t GetFamilyName() override { return familyName; }
    void CollectShips(std::vector<std::uint16_t>& s, std::vector<std::uint16_t>& c) override
    {
        // The caller's lists are replaced, not extended, and the counter tells how often they were
        // asked for.
        ++collected;
        s = ships;
        c = convoys;
    }
    // The count is cut to eight bits, so a script may hold 255 deals at most.
    std::uint8_t GetDealCount() override { return static_cast<std::uint8_t>(deals.size()); }
    void GetDealSlot(std::uint8_t slot, std::uint8_t* item, std::int32_t* progress, std::int32_t* target,
                     std::int32_t* extra) override
    {
        // A slot at or past the count throws. Of the four pointers `extra` alone may be null.
        const SDeal& d = deals.at(slot);
        *item = d.kind;
        *progress = d.current;
        *target = d.target;
        if (extra)
            *extra = 0;
    }
    std::uint16_t TransferDeal(std::uint8_t item, std::int32_t amount, std::uint16_t reference) override
    {
        // The transfer is noted but `deals` stays as it is, so the same progress is read again
        // until the test changes it.
        traded.emplace_back(item, amount);
        tradedConvoy = reference;
        return 0;
    }
    std::uint32_t GetDate() override { return date; }
    std::uint8_t GetDealMode() override { return dealMode; }
    std::uint8_t GetPortrait() override { return portrait; }
    std::uint8_t GetBridePortrait() override { return bridePortrait; }
    void GetNote(std::u16string& out) override
    {
        // Counted so that a test can tell whether the note was fetched at all.
        ++notes;
        out = u"note";
    }
    std::uint32_t notes = 0;

    // The partner tells its window to show its state.
    void Report() { changed.emit(GetReference()); }
    // Sets the base's trader directly, since OnBind above ignores its arguments.
    void SetTrader(std::uint16_t t) { trader = t; }
};

class TownPeopleTest : public ControllerTest
{
protected:
    static constexpr std::uint8_t Town = 2;

    void SetUp() override
    {
        ControllerTest::SetUp();
        m_application.UnloadStringTableFromMemory("controller");
        LoadTexts({77, 5042, 6633, 6634, 6635, 4467, 4627, 5013, 5567, 7181, 7208});
        LoadFormattingTexts();
        WriteCentreLayout();
        WriteScreen("scripts/GOUVERNEUR_VENDRALLISTE_800x600.screen", "Vendralliste", 300, 300,
                    {Control("S0000_Gouverneur_Pirat_Prev", "CButton", 20, 260, 24, 24),
                     Control("S0000_Gouverneur_Pirat_Next", "CButton", 60, 260, 24, 24)});
        // The shipyard's pages without their ship pictures, which want the engine's images.
        const auto text = [](const char* name, std::int32_t x, std::int32_t y, std::int32_t width)
        {
            // A text box needs a record of its own besides the common data, so it is attached
            // after the plain control is made.
            SScreenDrawable box = Control(name, "CTextBox", x, y, width, 20);
            box.ownData = WriteTextBoxRecord(STextBoxRecord{}, 13);
            return box;
        };
        WriteScreen("scripts/Werft_Schiff_Verkaufen_800x600.screen", "WerftVerkaufen", 560, 400,
                    {Control("S0000_Werft_Verkaufen_Links_Btn", "CButton", 20, 300, 24, 24),
                     Control("S0000_Werft_Verkaufen_Rechts_Btn", "CButton", 60, 300, 24, 24),
                     Control("S0000_Werft_Verkaufen_Verkauf_Btn", "CButton", 200, 300, 80, 24),
                     text("S0000_Werft_Verkaufen_Preis_Txt", 200, 260, 100),
                     text("S0000_Werft_Verkaufen_Text", 20, 20, 300),
                     Control("S0000_Werft_Verkaufen_Liste_PH", "CDrawable", 20, 200, 10, 10)});
        WriteScreen("scripts/Werft_Schiff_Reparatur_800x600.screen", "WerftReparatur", 560, 400,
                    {Control("S0000_Wert_Reparatur_Reparieren_Btn", "CButton", 200, 300, 80, 24),
                     text("S0000_Werft_Reparatur_Preis", 200, 260, 100), text("S0000_Werft_Reparatur_Text", 20, 20, 300),
                     Control("S0000_Werft_Reparatur_Liste_PH", "CDrawable", 20, 200, 10, 10)});
        // The market's own layouts, as the sample data writes them, with the game's centre buttons.
        RegisterGameDrawables(*NK2dLib::g_pDrawableFactory);
        for (const auto& [path, bytes] : NSampleWorld::ScreenFiles(NSampleWorld::TradeScreens()))
            m_folder.Write(path, bytes);
        WriteScreen("scripts/Kneipe_Person_Konvoiauswahl_800x600.screen", "Konvoiauswahl", 300, 300,
                    {Control("S0000_KN_Person_Konvoi_Liste_PH", "CDrawable", 30, 40, 10, 10),
                     Control("S0000_KN_Person_Konvoi_Ok", "CButton", 200, 260, 60, 24),
                     Control("S0000_KN_Person_Konvoi_Links_Btn", "CButton", 30, 260, 24, 24),
                     Control("S0000_KN_Person_Konvoi_Rechts_Btn", "CButton", 60, 260, 24, 24)});
        // The layouts are all written by now, and the current town is chosen once the world that
        // holds it stands.
        w = BuildWorld(true);
        controller->SetCurrentTown(Town);
    }
    // The values of the market's buttons: the festival's first.
    static std::vector<std::int32_t> MarketValues(const CMarktplatzZentraleScreen& market)
    {
        // The screen appends to the list it is given, so a fresh one yields this market's values
        // alone.
        std::vector<std::int32_t> values;
        market.AppendValues(values);
        return values;
    }
    static bool FestivalShown(const CMarktplatzZentraleScreen& market)
    {
        // A missing button and a hidden one both count as not shown.
        const NK2dLib::CDrawable* festival = market.FindControl("S0000_Marktplatz_Zentrale_Fest_Btn");
        return festival && festival->IsVisible();
    }
    void TearDown() override
    {
        // The dialogs are closed while the controller still stands; the base's teardown follows.
        controller->CloseAllDialogs();
        ControllerTest::TearDown();
    }

    // The id of a centre's selected rail button, -1 without one.
    static std::int32_t SelectedId(const CTemplateZentraleScreen& centre)
    {
        // The group gives a position, not an id: position 1 leads to the id of the second entry.
        // The range check covers no selection as well as a position past the entries.
        const std::int32_t index = centre.GetGroup().GetSelected();
        return index >= 0 && index < static_cast<std::int32_t>(centre.GetEntries().size())
                   ? centre.GetEntries()[static_cast<std::size_t>(index)]->id
                   : -1;
    }
    static std::vector<std::uint16_t> TavernEntries(const CKneipeZentraleScreen& tavern)
    {
        std::vector<std::uint16_t> ids;
        // The ids keep the order of the tavern's list.
        for (std::int32_t i = 0; i < tavern.GetEntryCount(); ++i)
            ids.push_back(static_cast<std::uint16_t>(tavern.GetEntryId(i)));
        return ids;
    }

    // A person of town 2 at the place given; the festival's when its type is 0.
    static std::uint16_t Person(std::uint8_t location, std::uint8_t type = NPC_TYPE_MISSION, std::uint8_t town = Town)
    {
        return AddTownPerson(town, location, type);
    }

    // Commands of the type issued since the last call.
    std::vector<CommandRecord> Issued(std::uint32_t type)
    {
        std::vector<CommandRecord> of;
        // Taking the commands empties the session's list, those of other types included. A test
        // that needs two types has to take the list itself, as a second call right after this one
        // finds nothing.
        for (const CommandRecord& r : session.TakeCommands())
            if (r.type == type)
                of.push_back(r);
        return of;
    }

    // A frame after the world's clock moved on.
    void NextDay()
    {
        // The clock jumps by 512 in one go, and a single update sees the whole jump.
        World::SetGameTime(World::GetGameTime() + 512);
        controller->Update();
    }

    std::size_t Registrations(const std::string& name) const
    {
        const auto& open = controller->GetOpenDialogs();
        // Counting instead of searching makes a dialog registered twice show up as 2.
        return static_cast<std::size_t>(std::count(open.begin(), open.end(), name));
    }

    CPergamentAllgemeinScreen& Parchment()
    {
        // Meant for a moment when the parchment is open; the reference should not be kept past its
        // closing.
        CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog();
        EXPECT_NE(parchment, nullptr);
        return *parchment;
    }

    SWorld w;
};
