// The town's people in the in-game controller: the market place, the governor and the wife, the pirate list,
// the tavern and the town view's entries to them, and the conversation with a person with its convoy choice and
// goods exchange. The slots change nothing in the world themselves: the partners and the issuers send commands.
#include "CInGameController.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CaptainHandle.h"
#include "CommandRecord.h"
#include "CommandType.h"
#include "Drawable.h"
#include "Font.h"
#include "GameApplication.h"
#include "GameFonts.h"
#include "GameTime.h"
#include "GouverneurVendrallisteScreen.h"
#include "Haendler.h"
#include "KneipePersonKonvoiauswahlScreen.h"
#include "KneipeZentraleScreen.h"
#include "Konvoi.h"
#include "LayoutTable.h"
#include "LibraryGlobals.h"
#include "MarktplatzWarenScreen.h"
#include "MarktplatzZentraleScreen.h"
#include "NPC.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "PanelPairController.h"
#include "PergamentAllgemeinScreen.h"
#include "Stadt.h"
#include "TemplateZentraleScreen.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "UPReport.h"
#include "World.h"

#include <algorithm>

namespace
{
constexpr const char* kMarketDialog = "OpenMarktplatzZentrale";
constexpr const char* kGovernorDialog = "OpenGouverneurZentrale";
constexpr const char* kPirateListDialog = "OpenVendralListe";
constexpr const char* kTavernDialog = "OpenKneipeZentrale";
constexpr const char* kTavernPersonDialog = "OpenKneipePerson";
constexpr const char* kConversationDialog = "OpenNPCGespraech";
constexpr const char* kConvoyChoiceDialog = "OpenNPCKonvoiAuswahl";
constexpr const char* kGoodsDialog = "OpenNPCWarenTransfer";

constexpr std::int32_t kPersonNameWidth = 125;
constexpr std::uint32_t kGovernorButton = 99;
constexpr std::uint32_t kGovernorCaption = NTextIds::CentreGovernor;
constexpr std::int32_t kGovernorSymbol = 22;
// The wanted list's own portrait.
constexpr std::int32_t kPirateListPortrait = 49;
constexpr std::uint8_t kTavernVideo = 7;
// The value with which a conversation partner says that a portrait is missing; ShowNPCGespraech
// then hides the picture instead of setting it.
constexpr std::uint8_t kNoPortrait = 255;
constexpr std::int32_t kConversationHeight = 250;
// Added to the chosen number when a convoy choice is answered, so the partner can tell the two
// kinds apart: ship 5 goes out as 0x1000005, convoy 5 as 0x2000005. Both flags lie above the 16
// bits that the numbers use.
constexpr std::uint32_t kShipAnswer = 0x1000000;
constexpr std::uint32_t kConvoyAnswer = 0x2000000;
constexpr std::uint8_t kReports = 20;
// Index of the last of the 20 report places. This place is looked at separately, even when the
// world's report count does not reach it.
constexpr std::uint8_t kLastReport = 19;

const CGameApplication* TownApplication()
{
    // Null when there is no application or it is of another class. The callers then skip MoveTo,
    // and the dialog stays where it was created.
    return dynamic_cast<const CGameApplication*>(NK2dLib::g_pApplication);
}

std::u16string TownText(std::uint32_t id)
{
    return NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(id) : std::u16string();
}

std::uint32_t TownLocalTrader()
{
    return GetNetGame().GetLocalTraderIndex();
}

CHaendler* TownLocalHaendler()
{
    const std::uint32_t trader = TownLocalTrader();
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

CStadt* TownAtIndex(std::uint32_t town)
{
    // The comparison must come before the cast: cut to 8 bits first, town 256 would turn into town
    // 0 and pass. TownPerson does the same for 16 bits.
    return town < World::GetTownCount() ? World::GetStadt(static_cast<std::uint8_t>(town)) : nullptr;
}

CNPC* TownPerson(std::uint32_t person)
{
    return person < World::GetNPCTableSize() ? World::GetNPC(static_cast<std::uint16_t>(person)) : nullptr;
}

// The persons of the town's chain who live in it, in the chain's order; a chain that loops ends.
std::vector<std::uint16_t> TownPersons(std::uint32_t townIndex)
{
    std::vector<std::uint16_t> persons;
    const CStadt* town = TownAtIndex(townIndex);
    if (town == nullptr)
        return persons;
    std::uint32_t person = town->firstNPC;
    for (std::uint32_t steps = 0; steps <= World::GetNPCTableSize(); ++steps)
    {
        // Only numbers that gave a person get into the result, which is why the callers that loop
        // over it use TownPerson's pointer without testing it for null.
        const CNPC* npc = TownPerson(person);
        if (npc == nullptr)
            break;
        // Someone in the chain who lives elsewhere is passed over, but the walk goes on behind
        // them.
        if (npc->town == townIndex)
            persons.push_back(static_cast<std::uint16_t>(person));
        person = npc->next;
    }
    return persons;
}

// The person's place in the town says where the player meets it.
bool TownAtMarket(const CNPC& npc)
{
    return npc.location == NPC_LOCAT_MARKET;
}

bool TownHiddenInTavern(const CNPC& npc)
{
    return npc.location != NPC_LOCAT_TAVERN;
}

bool TownFestivalPerson(const CNPC& npc)
{
    return npc.type == NPC_TYPE_CELEB;
}

// The person's names fitted to the buttons' width in the game's 16-pixel font.
std::u16string TownPersonLabel(const CNPC* npc)
{
    // The reference is kept in a local so that the font stays held while FormatNpcName measures
    // with the bare pointer.
    const NK2dLib::CResourceRef font = AcquireGameFont(kGameFont16);
    std::u16string label;
    FormatNpcName(label, npc, kPersonNameWidth, dynamic_cast<NK2dLib::CFont*>(font.Get()));
    return label;
}

std::u16string TownName(std::uint32_t kind, std::uint32_t number)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, number, name);
    return name;
}

// A pirate report that may be shown: given by the world and still open.
const CUPReport* OpenReport(std::uint8_t index)
{
    // An index from 20 on, including the 255 that means no report, gives null without asking the
    // world.
    const CUPReport* report = index < kReports ? World::GetUPReport(index) : nullptr;
    return report != nullptr && report->state == CUPReport::EmptyState ? report : nullptr;
}
} // namespace

template <class T> void CInGameController::RetireTownScreen(std::unique_ptr<T>& screen)
{
    if (!screen)
        return;
    // The screen is closed now but kept alive in m_closedScreens, because the call may come from a
    // signal of that same screen, and destroying it would pull the object away beneath its own
    // running code. The move leaves the member null, so the close methods' first test makes a
    // second call harmless.
    screen->Close();
    m_closedScreens.push_back(std::move(screen));
}

std::uint16_t CInGameController::GetPlayerConvoy() const
{
    // Gives the current convoy only while it is alive, otherwise 0xFFFF. Callers in the yard, the
    // conversation and the goods exchange compare against that one value instead of checking the
    // convoy themselves.
    const std::uint16_t convoy = CurrentConvoy();
    return World::GetLiveKonvoi(convoy) != nullptr ? convoy : std::uint16_t{0xFFFF};
}

// ---------------------------------------------------------------------------------------------------------------
// The town view's entries

void CInGameController::TryOpenGouverneurZentrale()
{
    if (NoDialogOpen())
        OpenGouverneurZentrale();
}

void CInGameController::TryOpenSteckbriefZentrale()
{
    if (NoDialogOpen())
        OpenSteckbriefZentrale();
}

void CInGameController::TryOpenKneipeZentrale()
{
    // Tested before the transient dialogs are closed, so a call refused because a dialog is open
    // leaves everything as it was.
    if (!NoDialogOpen())
        return;
    CloseTransientDialogs();
    OpenKneipeZentrale(m_currentTown);
}

void CInGameController::TryOpenWifeZentrale()
{
    if (NoDialogOpen())
        OpenWifeZentrale();
}

void CInGameController::TryOpenWerftZentrale()
{
    if (!NoDialogOpen())
        return;
    const CHaendler* trader = TownLocalHaendler();
    // A trading office in the town is enough on its own; without one the reputation must not be
    // negative. A trader with reputation -1 and no office gets the refusal message, while 0 is
    // already enough to enter.
    const bool allowed =
        trader != nullptr && m_currentTown < World::GetTownCount() &&
        (World::GetKontor(trader->ownIndex, static_cast<std::uint8_t>(m_currentTown), false) != nullptr ||
         trader->GetReputationInTown(m_currentTown) >= 0);
    if (!allowed)
    {
        OpenMessage(0, TownText(NTextIds::ShipyardRefuses), std::u16string(), 0);
        return;
    }
    OpenWerftZentrale();
}

void CInGameController::TryOpenMarktplatzZentrale()
{
    if (!NoDialogOpen())
        return;
    CloseTransientDialogs();
    OpenMarktplatzZentrale(TownLocalTrader());
}

// ---------------------------------------------------------------------------------------------------------------
// The market place

void CInGameController::OpenMarktplatzZentrale(std::uint32_t)
{
    RegisterDialog(kMarketDialog);
    CloseMarktplatzZentrale();
    m_marketCentre = std::make_unique<CMarktplatzZentraleScreen>(1);
    m_marketCentre->Init(nullptr);
    m_marketCentre->SetModal(true);
    if (const CGameApplication* application = TownApplication())
        m_marketCentre->MoveTo(LayoutTable::GetDialogPos(*application));
    m_marketCentre->SelectionChanged.connect(SigC::slot(*this, &CInGameController::OnMarketSelection));
    m_marketCentre->Leave.connect(SigC::slot(*this, &CInGameController::CloseMarketDialogs));
    m_marketCentre->ShowFestButton(false);
    // Comes last because it also chooses the first person and so opens a conversation, whose
    // parchment is placed in this centre's drawable.
    FillMarketPersons();
}

void CInGameController::CloseMarktplatzZentrale()
{
    if (!m_marketCentre)
        return;
    // Its conversation's parchment and goods stand in the centre's drawable and would go with it unclosed.
    if (m_marketHandle)
        CloseMarketConversation();
    UnregisterDialog(kMarketDialog);
    StopBuildingVideo();
    // Its own leave button may be closing it.
    RetireTownScreen(m_marketCentre);
}

void CInGameController::CloseMarketDialogs()
{
    // The conversation's close takes the general parchment with it: only the market's own.
    if (!m_marketCentre && !m_marketHandle)
        return;
    CloseMarketConversation();
    CloseMarktplatzZentrale();
}

void CInGameController::FillMarketPersons()
{
    if (!m_marketCentre)
        return;
    // Place 0 on the rail belongs to the festival button, hidden until a festival person turns up;
    // the other persons get buttons from place 1 on.
    m_marketCentre->ShowFestButton(false);
    for (std::uint16_t person : TownPersons(m_currentTown))
    {
        const CNPC* npc = TownPerson(person);
        if (!TownAtMarket(*npc))
            continue;
        if (TownFestivalPerson(*npc))
        {
            m_marketCentre->ShowFestButton(true);
            m_marketCentre->SetFirstButtonValue(person);
        }
        else
            m_marketCentre->AddMissionButton(person, TownPersonLabel(npc));
    }
    // More than one button means that at least one person stands behind the festival's place, and
    // the conversation with the first of them is opened at once. A festival person alone opens
    // nothing here.
    if (m_marketCentre->GetButtonCount() > 1)
        SelectMarketPerson(1);
}

void CInGameController::RefreshMarketPersons()
{
    if (!m_marketCentre)
        return;
    // The chosen person is remembered by number, since removing and adding buttons below can
    // change the places.
    const std::int32_t chosen = m_marketCentre->GetSelectedValue();
    std::vector<std::uint16_t> present;
    bool festival = false;
    for (std::uint16_t person : TownPersons(m_currentTown))
    {
        const CNPC* npc = TownPerson(person);
        if (!TownAtMarket(*npc))
            continue;
        if (TownFestivalPerson(*npc))
        {
            festival = true;
            m_marketCentre->SetFirstButtonValue(person);
        }
        else
            present.push_back(person);
    }
    m_marketCentre->ShowFestButton(festival);
    // Buttons of persons who went; the buttons after each take its place.
    std::vector<std::int32_t> values;
    m_marketCentre->AppendValues(values);
    // Starts at 1 because the first value is the festival's. The loop walks a copy of the values,
    // so removing buttons does not disturb it.
    for (std::size_t index = 1; index < values.size(); ++index)
        if (std::find(present.begin(), present.end(), values[index]) == present.end())
            m_marketCentre->RemoveMissionButton(values[index]);
    for (std::uint16_t person : present)
    {
        // Read anew for each person, because the button added in the round before is part of the
        // list by now. The festival's value is left out of the search, and the test for an empty
        // list keeps the start from passing the end.
        values.clear();
        m_marketCentre->AppendValues(values);
        if (std::find(values.begin() + (values.empty() ? 0 : 1), values.end(), person) == values.end())
            m_marketCentre->AddMissionButton(person, TownPersonLabel(TownPerson(person)));
    }
    values.clear();
    m_marketCentre->AppendValues(values);
    // The festival's place counts only while its button shows.
    for (std::size_t index = festival ? 0 : 1; index < values.size(); ++index)
        if (chosen != CMarktplatzZentraleScreen::NoValue && values[index] == chosen)
        {
            // Selects in the group directly. SelectMarketPerson would also call
            // OpenMarketConversation and so begin the running conversation anew.
            m_marketCentre->GetGroup().Select(static_cast<std::int32_t>(index));
            return;
        }
    if (m_marketCentre->GetButtonCount() > 1)
        m_marketCentre->GetGroup().Select(1);
}

void CInGameController::SelectMarketPerson(std::int32_t button)
{
    if (!m_marketCentre)
        return;
    if (button < 0 || button >= m_marketCentre->GetButtonCount())
        return;
    m_marketCentre->GetGroup().Select(button);
    const std::int32_t person = m_marketCentre->GetSelectedValue();
    // The group answers a negative number when no person belongs to the button, and such a value
    // must not be cut down to a 16-bit person number.
    if (TownPerson(static_cast<std::uint32_t>(person)) != nullptr && person >= 0)
        OpenMarketConversation(static_cast<std::uint16_t>(person));
}

void CInGameController::OnMarketSelection(std::int32_t value)
{
    // The range is tested before the cast, so that a value above 0xFFFF cannot come out as some
    // other person's number.
    if (value >= 0 && value <= 0xFFFF && TownPerson(static_cast<std::uint32_t>(value)) != nullptr)
        OpenMarketConversation(static_cast<std::uint16_t>(value));
}

void CInGameController::OpenMarketConversation(std::uint16_t person)
{
    CloseMarketConversation();
    // The controller owns the handle, while the conversation keeps only a bare pointer to it. The
    // previous conversation is therefore closed first, and the handle is bound to trader, town and
    // person before it is handed over.
    m_marketHandle = std::make_unique<CaptainHandle>();
    m_marketHandle->Bind(TownLocalTrader() & 0xFFFF, m_currentTown & 0xFFFF, person);
    OpenNPCGespraech(m_marketCentre ? m_marketCentre->GetScreen() : nullptr, m_marketHandle.get());
    // The parchment has just been placed in the centre's drawable; the rail is lifted again so
    // that its buttons stay on top.
    if (m_marketCentre)
        m_marketCentre->BringRailToFront();
    if (CPergamentAllgemeinScreen* parchment = GetPergamentDialog())
        if (NK2dLib::CDrawable* drawable = parchment->GetScreen())
            drawable->SetPosition(50, 0);
}

void CInGameController::CloseMarketConversation()
{
    // The conversation must end before the handle goes: it clears the handle's signal and drops
    // its pointer, which would otherwise point to a destroyed object.
    CloseNPCGespraech();
    if (m_marketHandle)
    {
        m_marketHandle->Reset(TownLocalTrader());
        m_marketHandle.reset();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The governor and the wife

void CInGameController::OpenGouverneurZentrale()
{
    // An existing centre is only shown again and raised; registering, building and connecting
    // happen just the first time. The building video is started in both cases.
    if (m_governorCentre)
    {
        m_governorCentre->Show();
        if (NK2dLib::CDrawable* drawable = m_governorCentre->GetScreen())
            drawable->BringToFront();
    }
    else
    {
        RegisterDialog(kGovernorDialog);
        m_governorCentre = std::make_unique<CTemplateZentraleScreen>(1);
        m_governorCentre->Init(nullptr);
        m_governorCentre->SetModal(true);
        m_governorCentre->AddButton(kGovernorButton, TownText(kGovernorCaption), kGovernorSymbol, -1);
        m_governorCentre->ConnectButton(kGovernorButton,
                                        SigC::slot(*this, &CInGameController::OpenGovernorConversation));
        m_governorCentre->ConnectLeave(SigC::slot(*this, &CInGameController::CloseGouverneurZentrale));
        if (const CGameApplication* application = TownApplication())
            m_governorCentre->MoveTo(LayoutTable::GetDialogPos(*application));
        // Selected only now, after the button's slot is connected and the dialog has its place.
        m_governorCentre->SelectButton(kGovernorButton);
    }
    if (const CStadt* town = TownAtIndex(m_currentTown))
        PlayBuildingVideo(town->nation, 1);
}

void CInGameController::CloseGouverneurZentrale()
{
    if (!m_governorCentre)
        return;
    UnregisterDialog(kGovernorDialog);
    // Closed before the centre is retired, because the conversation's parchment is attached to the
    // centre as a sub-screen.
    CloseGovernorConversations();
    StopBuildingVideo();
    RetireTownScreen(m_governorCentre);
}

void CInGameController::OpenGovernorConversation()
{
    CloseGovernorConversations();
    const CStadt* town = TownAtIndex(m_currentTown);
    // A governor number outside the table of persons means that there is nobody to talk to. The
    // earlier conversation has been closed by then, so none is left open.
    if (town == nullptr || town->governor >= World::GetNPCTableSize())
        return;
    m_governorHandle = std::make_unique<CaptainHandle>();
    m_governorHandle->Bind(TownLocalTrader() & 0xFFFF, m_currentTown & 0xFFFF, town->governor);
    OpenNPCGespraech(m_governorCentre ? m_governorCentre->GetScreen() : nullptr, m_governorHandle.get());
    if (m_governorCentre)
        if (CPergamentAllgemeinScreen* parchment = GetPergamentDialog())
            m_governorCentre->AttachSubScreen(*parchment);
}

void CInGameController::OpenWifeConversation()
{
    CloseGovernorConversations();
    const CHaendler* trader = TownLocalHaendler();
    if (trader == nullptr)
        return;
    const std::vector<std::uint16_t> persons = TownPersons(m_currentTown);
    // The spouse must be among the persons who live in this town at present. Married to someone
    // elsewhere, or to nobody in the chain, the trader gets no conversation.
    if (std::find(persons.begin(), persons.end(), trader->spouse) == persons.end())
        return;
    m_wifeHandle = std::make_unique<CaptainHandle>();
    m_wifeHandle->Bind(TownLocalTrader() & 0xFFFF, m_currentTown & 0xFFFF, trader->spouse);
    OpenNPCGespraech(m_wifeCentre ? m_wifeCentre->GetScreen() : nullptr, m_wifeHandle.get());
    if (m_wifeCentre)
        if (CPergamentAllgemeinScreen* parchment = GetPergamentDialog())
            m_wifeCentre->AttachSubScreen(*parchment);
}

void CInGameController::CloseGovernorConversations()
{
    // Governor and wife share one conversation, so one close serves both; it has to run before
    // either handle is destroyed. The loop then lets go of whichever handle exists.
    CloseNPCGespraech();
    for (std::unique_ptr<CaptainHandle>* handle : {&m_governorHandle, &m_wifeHandle})
    {
        if (!*handle)
            continue;
        // Only a handle that is still active is reset for the local trader; an inactive one is
        // simply destroyed.
        if ((*handle)->IsActive() != 0)
            (*handle)->Reset(TownLocalTrader());
        handle->reset();
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The pirate list

void CInGameController::OpenVendralListe(NK2dLib::CDrawable* parent)
{
    // A list that is already open comes to the front with the report it was showing; only a new
    // one starts over at the first open report.
    if (m_pirateList)
    {
        m_pirateList->Show();
        if (NK2dLib::CDrawable* drawable = m_pirateList->GetScreen())
            drawable->BringToFront();
        return;
    }
    RegisterDialog(kPirateListDialog);
    m_pirateList = std::make_unique<CGouverneurVendrallisteScreen>(1);
    m_pirateList->Init(parent);
    m_pirateList->PreviousClicked.connect(SigC::slot(*this, &CInGameController::PreviousVendralReport));
    m_pirateList->NextClicked.connect(SigC::slot(*this, &CInGameController::NextVendralReport));
    m_pirateList->SetPortrait(kPirateListPortrait);
    // Called after the screen is stored and initialised, since ShowVendralReport writes into it
    // and returns at once without it.
    StartVendralListe();
}

void CInGameController::CloseVendralListe()
{
    if (!m_pirateList)
        return;
    UnregisterDialog(kPirateListDialog);
    RetireTownScreen(m_pirateList);
}

void CInGameController::StartVendralListe()
{
    const std::uint8_t used = World::GetUPReportCount();
    // 255 stands for no report and remains if the world counts none. Otherwise the first open
    // report is taken: with three counted and only the third open the index becomes 2, and with
    // none of them open it falls back to 19.
    m_pirateIndex = 255;
    if (used > 0)
    {
        m_pirateIndex = kLastReport;
        for (std::uint8_t i = 0; i < used && i < kReports; ++i)
            if (OpenReport(i) != nullptr)
            {
                m_pirateIndex = i;
                break;
            }
    }
    // Forgets which texts were last put on the screen, so that a newly created screen is not taken
    // for one already filled.
    m_shownReport = SShownReport();
    ShowVendralReport();
}

void CInGameController::ShowVendralReport()
{
    if (!m_pirateList)
        return;
    const std::uint8_t used = World::GetUPReportCount();
    const std::uint8_t index = m_pirateIndex;
    // The world's own check of the records runs where every machine runs it: run here, on one machine only,
    // its repairs would part this world from the others'.
    if (const CUPReport* report = index < kReports ? World::PeekUPReport(index) : nullptr)
    {
        // m_shownReport holds what the screen displays. Name, rating, ships and reward are
        // formatted again only when the index or their own value has changed; the place and the
        // reward's heading are set on every call.
        if (m_shownReport.index != index)
            m_pirateList->SetName(TownName(4, index));
        if (m_shownReport.reportClass != report->firstLevel || m_shownReport.index != index)
        {
            std::u16string text;
            FormatText6459(text, report->firstLevel);
            m_pirateList->SetRating(text);
        }
        if (m_shownReport.count != report->secondLevel || m_shownReport.index != index)
        {
            std::u16string text;
            FormatText6663(text, report->secondLevel);
            m_pirateList->SetShips(text);
        }
        std::u16string town;
        FormatPirateListTownText(town, report->town);
        m_pirateList->SetPlace(town);
        m_pirateList->SetRewardHeading(TownText(NTextIds::PirateListRewardHeading));
        if (m_shownReport.amount != report->reward || m_shownReport.index != index)
        {
            std::u16string text;
            FormatTextWithNumber(NTextIds::AmountB, text, static_cast<std::int32_t>(report->reward));
            m_pirateList->SetReward(text);
        }
        if (m_shownReport.caption == 0)
        {
            m_pirateList->SetHeadline(u"1");
            m_shownReport.caption = 1;
        }
        // Recorded only after all the comparisons. Stored any earlier, the new values would equal
        // themselves, and the texts of the previous report would stay on the screen.
        m_shownReport.index = index;
        m_shownReport.reportClass = report->firstLevel;
        m_shownReport.count = report->secondLevel;
        m_shownReport.town = report->town;
        m_shownReport.amount = report->reward;
    }
    m_pirateList->ShowPirate(index < kReports && World::PeekUPReport(index) != nullptr);
    if (index == 255)
    {
        m_pirateList->SetPreviousEnabled(false);
        m_pirateList->SetNextEnabled(false);
        return;
    }
    // The arrows are enabled by the same search that the buttons carry out: an open report
    // anywhere below for back, one above for forward.
    bool lower = false;
    for (std::uint8_t i = 0; i < index && i < kReports; ++i)
        lower = lower || OpenReport(i) != nullptr;
    bool higher = false;
    for (std::uint32_t i = index + 1u; i < used && i < kReports; ++i)
        higher = higher || OpenReport(static_cast<std::uint8_t>(i)) != nullptr;
    // The last place counts even when it lies beyond the used ones. With five reports used and
    // index 2 shown, 3 and 4 are tried and then 19.
    higher = higher || (index < kLastReport && OpenReport(kLastReport) != nullptr);
    m_pirateList->SetPreviousEnabled(lower);
    m_pirateList->SetNextEnabled(higher);
}

void CInGameController::NextVendralReport()
{
    const std::uint8_t used = World::GetUPReportCount();
    // From a place beyond the used ones there is no way forward. This covers 255, where no report
    // is shown, as well as place 19 while fewer reports are in use.
    if (m_pirateIndex >= used)
        return;
    for (std::uint32_t i = m_pirateIndex + 1u; i < used && i < kReports; ++i)
        if (OpenReport(static_cast<std::uint8_t>(i)) != nullptr)
        {
            m_pirateIndex = static_cast<std::uint8_t>(i);
            ShowVendralReport();
            return;
        }
    if (m_pirateIndex < kLastReport && OpenReport(kLastReport) != nullptr)
    {
        m_pirateIndex = kLastReport;
        ShowVendralReport();
    }
}

void CInGameController::PreviousVendralReport()
{
    if (m_pirateIndex == 255)
        return;
    // Walks down from the place before the present one, from 19 to 18 and so on, passing reports
    // that are not open. A signed counter is needed, because the loop ends by going below 0.
    for (std::int32_t i = std::min<std::int32_t>(m_pirateIndex, kReports) - 1; i >= 0; --i)
        if (OpenReport(static_cast<std::uint8_t>(i)) != nullptr)
        {
            m_pirateIndex = static_cast<std::uint8_t>(i);
            ShowVendralReport();
            return;
        }
}

// ---------------------------------------------------------------------------------------------------------------
// The tavern

void CInGameController::OpenKneipeZentrale(std::uint32_t town)
{
    RegisterDialog(kTavernDialog);
    CloseKneipeZentrale();
    m_tavernCentre = std::make_unique<CKneipeZentraleScreen>(1);
    m_tavernCentre->Init(nullptr);
    m_tavernCentre->SetModal(true);
    if (const CGameApplication* application = TownApplication())
        m_tavernCentre->MoveTo(LayoutTable::GetDialogPos(*application));
    // The town is kept with the dialog, and both the list of persons and the command sent on
    // closing use this copy.
    m_tavernTown = town;
    m_tavernPerson = 0xFFFF;
    m_tavernCentre->Leave.connect(SigC::slot(*this, &CInGameController::OnTavernLeave));
    m_tavernCentre->EntrySelected.connect(SigC::slot(*this, &CInGameController::OnTavernPersonChosen));
    m_tavernCentre->DiceSelected.connect(SigC::slot(*this, &CInGameController::OnTavernDice));
    PlayBuildingVideo(kTavernVideo, 1);
    SyncDiceBook();
    m_tavernCentre->ShowDiceButton(!IsDiceBanned());
    RefreshTavernPersons();
    // The refresh closes a centre that has no button left.
    if (!m_tavernCentre)
        return;
    // With no person present and the dice banned the tavern has nothing to offer, so it closes
    // again instead of selecting an entry.
    if (m_tavernCentre->GetEntryCount() == 0 && IsDiceBanned())
    {
        CloseKneipeZentrale();
        return;
    }
    m_tavernCentre->SelectIndex(0);
}

void CInGameController::CloseKneipeZentrale()
{
    if (!m_tavernCentre)
        return;
    // The person's parchment stands in the centre's drawable and would go with it unclosed.
    CloseTavernSubDialogs();
    UnregisterDialog(kTavernDialog);
    StopBuildingVideo();
    // Expired persons are not removed here but by a command for the tavern's town, in keeping with
    // the rule that the dialogs change nothing in the world themselves. It is sent only if a
    // tavern was open, as the method returns early otherwise.
    CommandRecord command;
    command.Reset();
    command.type = CmdTownRemoveExpiredPeople;
    command.a1 = m_tavernTown;
    IssueCommand(command);
    // Its own leave button may be closing it.
    RetireTownScreen(m_tavernCentre);
}

void CInGameController::RefreshTavernPersons()
{
    if (!m_tavernCentre)
        return;
    // Begins with everyone who has a button and strikes out those found in the tavern; whoever is
    // left has gone. With 4 and 8 shown and 8 and 9 present, 8 is struck out, 9 gets a button and
    // 4 loses its own.
    std::vector<std::uint16_t> gone;
    for (std::int32_t i = 0; i < m_tavernCentre->GetEntryCount(); ++i)
        gone.push_back(static_cast<std::uint16_t>(m_tavernCentre->GetEntryId(i)));
    for (std::uint16_t person : TownPersons(m_tavernTown))
    {
        const CNPC* npc = TownPerson(person);
        if (TownHiddenInTavern(*npc))
            continue;
        const auto shown = std::find(gone.begin(), gone.end(), person);
        if (shown != gone.end())
            gone.erase(shown);
        else
            m_tavernCentre->AddEntry(person, TownPersonLabel(npc));
    }
    for (std::uint16_t person : gone)
    {
        m_tavernCentre->RemoveEntry(person);
        // The person in conversation has left, so the first entry is chosen in their place.
        if (person == m_tavernPerson)
        {
            m_tavernPerson = 0xFFFF;
            m_tavernCentre->SelectIndex(0);
            // Choosing an entry can run the connected slots, so the centre is tested again before
            // it is used further.
            if (!m_tavernCentre)
                return;
        }
        // The leave button alone is left.
        if (m_tavernCentre->GetButtonCount() == 1)
        {
            CloseTavernSubDialogs();
            CloseKneipeZentrale();
            return;
        }
    }
}

void CInGameController::OnTavernPersonChosen(std::int32_t entry)
{
    // The former conversation or the dice game is closed first, since the new conversation uses
    // the same parchment, choice and goods screens.
    CloseTavernSubDialogs();
    const auto person = static_cast<std::uint16_t>(entry);
    m_tavernPerson = person;
    OpenKneipePerson(person);
    // The conversation's parchment is attached to the centre, provided both still exist after
    // opening.
    if (m_tavernCentre)
        if (CPergamentAllgemeinScreen* parchment = GetPergamentDialog())
            m_tavernCentre->AttachSubScreen(*parchment);
}

void CInGameController::OnTavernDice()
{
    CloseTavernSubDialogs();
    OpenKneipeWuerfeln();
}

void CInGameController::OnTavernLeave()
{
    CloseTavernSubDialogs();
    CloseKneipeZentrale();
}

void CInGameController::OpenKneipePerson(std::uint16_t person)
{
    RegisterDialog(kTavernPersonDialog);
    CloseKneipePerson();
    // As in the market, the handle is owned here and must be bound before the conversation
    // receives its bare pointer.
    m_tavernHandle = std::make_unique<CaptainHandle>();
    m_tavernHandle->Bind(TownLocalTrader() & 0xFFFF, m_currentTown & 0xFFFF, person);
    OpenNPCGespraech(m_tavernCentre ? m_tavernCentre->GetScreen() : nullptr, m_tavernHandle.get());
}

void CInGameController::CloseKneipePerson()
{
    // Runs even without a handle, and before the handle is reset and destroyed, so that the
    // conversation no longer points to it.
    CloseNPCGespraech();
    if (!m_tavernHandle)
        return;
    UnregisterDialog(kTavernPersonDialog);
    m_tavernHandle->Reset(TownLocalTrader());
    m_tavernHandle.reset();
}

void CInGameController::CloseTavernSubDialogs()
{
    // The conversation's close takes the general parchment with it: only the tavern's own.
    if (m_tavernHandle)
        CloseKneipePerson();
    CloseKneipeWuerfeln();
}

// ---------------------------------------------------------------------------------------------------------------
// The conversation

void CInGameController::OpenNPCGespraech(NK2dLib::CDrawable* parent, CaptainHandle* partner)
{
    // Registered only with a partner, so that its close always takes the name out again.
    if (partner == nullptr)
        return;
    RegisterDialog(kConversationDialog);
    // Set before the screens are opened: the convoy choice fills its list while opening and asks
    // the partner for the candidates.
    m_npcPartner = partner;
    m_npcState = 0;
    // Parchment, convoy choice and goods are all created at the start and hidden again below.
    // ShowNPCGespraech later only changes which of them is visible, according to the partner's
    // state.
    OpenPergamentAllgemein(1, parent);
    if (CPergamentAllgemeinScreen* parchment = GetPergamentDialog())
        parchment->SetModal(false);
    OpenNPCKonvoiAuswahl();
    OpenNPCWarenTransfer();
    ShowPergament(false);
    ShowNPCKonvoiAuswahl(false);
    ShowNPCWarenTransfer(false);
    // Each button is tied to a fixed answer: -1 declines, 0 is the first answer, and 1 and 2 are
    // the further ones. OnNPCAnswer decides by the current phase what the number means.
    const auto answer = [this](std::int32_t a)
    { return sigc::bind(SigC::slot(*this, &CInGameController::OnNPCAnswer), a); };
    ConnectPergamentButton(0, answer(-1));
    ConnectPergamentButton(2, answer(-1));
    ConnectPergamentButton(1, SigC::slot(*this, &CInGameController::OnNPCLeave));
    ConnectPergamentButton(3, SigC::slot(*this, &CInGameController::OnNPCLeave));
    ConnectPergamentButton(4, answer(0));
    ConnectPergamentButton(5, answer(1));
    ConnectPergamentButton(6, answer(2));
    // These two connections are kept because their signals do not belong to a screen opened here.
    // Left connected, they would add up, and one signal would answer several times in a later
    // conversation.
    m_npcConnections.push_back(npcAnswerSignal.connect(answer(0)));
    m_npcConnections.push_back(npcLeaveSignal.connect(answer(-1)));
    // From here on each change the partner reports runs ShowNPCGespraech, which draws the state
    // anew.
    partner->changed.connect(SigC::slot(*this, &CInGameController::ShowNPCGespraech));
}

void CInGameController::CloseNPCGespraech()
{
    if (m_npcPartner)
    {
        UnregisterDialog(kConversationDialog);
        // The partner's signal is cleared and the pointer dropped before the screens close, so
        // nothing that happens during closing can reach the partner. The screens are closed even
        // if there was no partner.
        m_npcPartner->changed.clear();
        m_npcPartner = nullptr;
        for (SigC::Connection& connection : m_npcConnections)
            connection.disconnect();
        m_npcConnections.clear();
    }
    ClosePergamentAllgemein();
    CloseNPCKonvoiAuswahl();
    CloseNPCWarenTransfer();
}

void CInGameController::ShowNPCGespraech(std::uint32_t id)
{
    CaptainHandle* partner = m_npcPartner;
    // A notice that carries another reference than the present partner's is ignored.
    if (partner == nullptr || id != partner->GetReference())
        return;
    // Used by two branches below. Each of the two portraits is shown or hidden on its own, and a
    // picture is set only when there is one.
    const auto portraits = [this, partner]
    {
        const std::uint8_t first = partner->GetPortrait();
        ShowPergamentPortrait(first != kNoPortrait);
        if (first != kNoPortrait)
            SetPergamentPortrait(first);
        const std::uint8_t second = partner->GetBridePortrait();
        ShowPergamentSecondPortrait(second != kNoPortrait);
        if (second != kNoPortrait)
            SetPergamentSecondPortrait(second);
    };
    // The conversation belongs to another trader: the local player sees the person's names and
    // portraits, but gets no answer buttons and no choice of convoys.
    if (partner->GetTrader() != TownLocalTrader())
    {
        ShowNPCKonvoiAuswahl(false);
        ShowPergament(true);
        SetPergamentButtonMode(-1);
        if (partner->GetTrader() < World::GetHaendlerCount())
        {
            // The person's own names, which the text asks for.
            std::u16string text;
            FormatText5413(text, TownName(8, partner->GetFirstName()), TownName(9, partner->GetFamilyName()));
            SetPergamentText(text);
            SetPergamentTitle(std::u16string());
            portraits();
        }
        return;
    }
    std::u16string text;
    // The low byte is the phase: 0 hides everything, 1 shows text, 3 the convoy choice and 4 the
    // goods. The next byte is the layout of the answers. 0x2001, for example, is a text with two
    // answers.
    const std::uint32_t state = partner->GetLine(text);
    std::u16string headline;
    const bool showHeadline = partner->GetTitle(headline);
    // Kept for OnNPCAnswer, so that a click is read by the phase last drawn.
    m_npcState = static_cast<std::uint16_t>(state);
    switch (state & 0xFF)
    {
    case 0:
        ShowPergament(false);
        ShowNPCKonvoiAuswahl(false);
        ShowNPCWarenTransfer(false);
        return;
    case 3:
        ShowNPCChoicePhase(text);
        return;
    case 4:
        ShowNPCGoodsPhase(text);
        return;
    case 1:
        break;
    // Any other phase leaves the screens as they stand.
    default:
        return;
    }
    ShowNPCKonvoiAuswahl(false);
    ShowNPCWarenTransfer(false);
    ShowPergament(true);
    const std::uint32_t layout = state & 0xFF00;
    SButtonCaptions captions;
    // Layout 0 has no answer buttons, 0x1000 has one and 0x2000 two. The captions start out empty,
    // and only the answers that exist are asked for.
    if (layout == 0)
        SetPergamentButtonMode(-1);
    else if (layout == 0x1000)
    {
        SetPergamentButtonMode(4);
        partner->GetAnswerText(0, captions[0]);
    }
    else if (layout == 0x2000)
    {
        SetPergamentButtonMode(5);
        partner->GetAnswerText(0, captions[0]);
        partner->GetAnswerText(1, captions[1]);
    }
    SetPergamentButtonCaptions(captions);
    SetPergamentText(text);
    ShowPergamentHeadline(showHeadline);
    if (showHeadline)
        SetPergamentTitle(headline);
    portraits();
    SetPergamentHeight(kConversationHeight);
}

void CInGameController::OnNPCAnswer(std::int32_t answer)
{
    CaptainHandle* partner = m_npcPartner;
    if (partner == nullptr)
        return;
    switch (m_npcState & 0xFF)
    {
    case 1:
        // In the text phase only answer 0 agrees; every other number, the second button included,
        // is passed on as a no.
        if (answer == 0)
            partner->AnswerYes(0);
        else
            partner->AnswerNo();
        return;
    case 3:
    {
        // In the choice phase a confirmation also needs a chosen entry. Without one the click has
        // no effect, and the conversation waits.
        if (answer != 0)
        {
            partner->AnswerNo();
            return;
        }
        const std::int32_t chosen = PanelIndex();
        if (chosen < 0)
            return;
        const std::uint32_t value = PanelValue(chosen);
        // The number from the panels has at most 16 bits, so adding the flag cannot disturb it.
        // The flag is needed because ships and convoys are numbered separately.
        partner->AnswerYes(value + (PanelIsShip(chosen) ? kShipAnswer : kConvoyAnswer));
        return;
    }
    // In the remaining phases, such as the goods exchange, an answer is ignored; leaving is
    // possible there through OnNPCLeave.
    default:
        return;
    }
}

void CInGameController::OnNPCLeave()
{
    // Leaving counts as a no in every phase, since m_npcState is not looked at here.
    if (m_npcPartner)
        m_npcPartner->AnswerNo();
}

// ---------------------------------------------------------------------------------------------------------------
// The convoy choice

void CInGameController::OpenNPCKonvoiAuswahl()
{
    RegisterDialog(kConvoyChoiceDialog);
    CloseNPCKonvoiAuswahl();
    m_npcChoice = std::make_unique<CKneipePersonKonvoiauswahlScreen>(1);
    m_npcChoice->Init(nullptr);
    // In the tavern the choice becomes a sub-screen of the centre. Elsewhere it stands on its own.
    if (m_tavernCentre)
        m_tavernCentre->AttachSubScreen(*m_npcChoice);
    CreatePanelPair(*m_npcChoice);
    m_panelPair->SetPosition(m_npcChoice->GetListAnchor());
    FillNPCChoiceList();
    // The first candidate is the fallback, and the player's convoy takes its place when it is
    // among them. ShowNPCChoicePhase chooses again in the same way when the phase begins.
    if (PanelCount() > 0)
        PanelSelectIndex(0);
    if (GetPlayerConvoy() != 0xFFFF)
        PanelSelectConvoy(GetPlayerConvoy());
    m_npcChoice->NextClicked.connect(SigC::slot(*this, &CInGameController::OnNPCChoiceNext));
    m_npcChoice->PreviousClicked.connect(SigC::slot(*this, &CInGameController::OnNPCChoicePrevious));
    m_npcChoice->OkClicked.connect(sigc::bind(SigC::slot(*this, &CInGameController::OnNPCAnswer), 0));
    m_npcChoice->CancelClicked.connect(SigC::slot(*this, &CInGameController::OnNPCLeave));
    RefreshNPCKonvoiAuswahl();
}

void CInGameController::CloseNPCKonvoiAuswahl()
{
    if (!m_npcChoice)
        return;
    UnregisterDialog(kConvoyChoiceDialog);
    // The panels live in the screen's tree: they go before it.
    DeletePanelPair();
    RetireTownScreen(m_npcChoice);
}

void CInGameController::ShowNPCKonvoiAuswahl(bool shown)
{
    if (!m_npcChoice)
        return;
    if (shown)
        m_npcChoice->Show();
    else
        m_npcChoice->Hide();
    // The panels are shown and hidden along with the screen, but only while the pair is this
    // screen's own; another page may have taken it over.
    if (m_panelPair && m_panelPair->GetOwner() == m_npcChoice.get())
        m_panelPair->SetVisible(shown);
}

void CInGameController::RefreshNPCKonvoiAuswahl()
{
    if (!m_npcChoice)
        return;
    // The list comes before the buttons, whose state follows from the number of entries and the
    // chosen index.
    FillNPCChoiceList();
    SetNPCChoiceButtons();
}

void CInGameController::FillNPCChoiceList()
{
    // A hidden choice is not filled. ShowNPCChoicePhase therefore has to show the screen before it
    // calls this method.
    if (!m_npcChoice || !m_npcChoice->IsVisible() || m_npcPartner == nullptr || !m_panelPair ||
        m_panelPair->GetOwner() != m_npcChoice.get())
        return;
    const std::int32_t before = PanelIndex();
    // Held in 64 bits so that -1, for no choice, cannot equal any 32-bit number from the panels.
    // The comparison below then always sees the first choice as a change.
    const std::int64_t remembered = before >= 0 ? std::int64_t{PanelValue(before)} : -1;
    const bool rememberedShip = before >= 0 && PanelIsShip(before);
    std::vector<std::uint16_t> ships, convoys;
    // The partner alone decides who may be chosen; the two merges only bring the panels in line
    // with its lists.
    m_npcPartner->CollectShips(ships, convoys);
    MergeShipEntries(ships);
    MergeConvoyEntries(convoys);
    const std::int32_t after = PanelIndex();
    if (after < 0)
        return;
    const std::uint32_t value = PanelValue(after);
    const bool ship = PanelIsShip(after);
    if (value == remembered && ship == rememberedShip)
        return;
    std::u16string note;
    // The partner's note is one text for every candidate.
    m_npcPartner->GetNote(note);
    m_npcChoice->SetBottomText(note);
}

void CInGameController::SetNPCChoiceButtons()
{
    if (!m_npcChoice)
        return;
    const std::int32_t count = PanelCount();
    if (count > 0)
    {
        const std::int32_t index = PanelIndex();
        m_npcChoice->ShowListControls(true);
        m_npcChoice->SetOkEnabled(true);
        // With four candidates and index 3 chosen, only back is enabled. A single candidate
        // disables both arrows.
        m_npcChoice->SetPreviousEnabled(index != 0);
        m_npcChoice->SetNextEnabled(index != count - 1);
        return;
    }
    m_npcChoice->ShowListControls(false);
    m_npcChoice->SetOkEnabled(false);
    // With an empty list the partner supplies a text that stands in place of the panels, and
    // nothing can be confirmed.
    if (m_npcPartner)
    {
        std::u16string text;
        m_npcPartner->GetDefaultText(text);
        m_npcChoice->SetNoListText(text);
    }
    m_npcChoice->SetPreviousEnabled(false);
    m_npcChoice->SetNextEnabled(false);
}

void CInGameController::OnNPCChoiceNext()
{
    PanelNext();
    // The whole list is refreshed after the step, not just the arrows, so a candidate that has
    // dropped out meanwhile disappears at the click.
    RefreshNPCKonvoiAuswahl();
}

void CInGameController::OnNPCChoicePrevious()
{
    PanelPrevious();
    RefreshNPCKonvoiAuswahl();
}

void CInGameController::ShowNPCChoicePhase(const std::u16string& text)
{
    CaptainHandle* partner = m_npcPartner;
    if (!m_npcChoice || partner == nullptr)
        return;
    // Must come first, as FillNPCChoiceList does nothing while the screen is hidden.
    ShowNPCKonvoiAuswahl(true);
    std::u16string answer;
    partner->GetAnswerText(0, answer);
    m_npcChoice->SetOkCaption(answer);
    ShowPergament(false);
    ShowNPCWarenTransfer(false);
    // The candidates as they stand now, the player's convoy chosen when it is one of them.
    FillNPCChoiceList();
    if (PanelCount() > 0)
        PanelSelectIndex(0);
    if (GetPlayerConvoy() != 0xFFFF)
        PanelSelectConvoy(GetPlayerConvoy());
    // 255: the person has no portrait, and the text stands wide.
    const std::uint8_t portrait = partner->GetPortrait();
    m_npcChoice->SetTextMode(portrait != 255);
    m_npcChoice->SetPortrait(portrait);
    std::u16string headline;
    partner->GetTitle(headline);
    m_npcChoice->SetHeadline(headline);
    m_npcChoice->SetText(text);
    // The layout is worked out after portrait, headline and text are set, and the panels are
    // placed after that, because the list anchor is read from the finished layout.
    m_npcChoice->Relayout();
    if (m_panelPair)
        m_panelPair->SetPosition(m_npcChoice->GetListAnchor());
    // Last, because the buttons depend on the selection made above.
    SetNPCChoiceButtons();
}

// ---------------------------------------------------------------------------------------------------------------
// The goods exchange

namespace
{
// The goods screen's ware of an offer's kind, -1 for a kind that has no row.
std::int32_t GoodsRowWare(std::uint8_t kind)
{
    // Kinds 0 to 19 keep their number, and 20 to 23 become wares 26 to 29: kind 21 is shown as
    // ware 27. GoodsKindOfWare is the exact inverse, so a change to one must be made in the other
    // as well.
    if (kind <= 19)
        return kind;
    if (kind <= 23)
        return 26 + (kind - 20);
    return -1;
}

// The offer's kind of a screen ware, -1 for none.
std::int32_t GoodsKindOfWare(std::int32_t ware)
{
    if (ware >= 0 && ware <= 19)
        return ware;
    if (ware >= 26 && ware <= 29)
        return 20 + (ware - 26);
    return -1;
}
} // namespace

void CInGameController::OpenNPCWarenTransfer()
{
    RegisterDialog(kGoodsDialog);
    CloseNPCWarenTransfer();
    m_npcGoods = std::make_unique<CMarktplatzWarenScreen>(1);
    // In the market the goods lie inside the centre's drawable at a fixed place. Without a market
    // they stand alone in the middle of the display.
    if (m_marketCentre)
    {
        m_npcGoods->Init(m_marketCentre->GetScreen());
        if (NK2dLib::CDrawable* drawable = m_npcGoods->GetScreen())
            drawable->SetPosition(19, 50);
    }
    else
    {
        m_npcGoods->Init(nullptr);
        m_npcGoods->CenterOnDisplay();
    }
    m_npcGoods->Reset();
    m_npcGoods->ArrowClicked.connect(SigC::slot(*this, &CInGameController::OnNPCGoodsRow));
    // Says that the rows have not yet been switched off for an expired offer; UpdateNPCGoods
    // clears it when it does so.
    m_npcGoodsActive = 1;
}

void CInGameController::CloseNPCWarenTransfer()
{
    if (!m_npcGoods)
        return;
    UnregisterDialog(kGoodsDialog);
    RetireTownScreen(m_npcGoods);
    m_npcGoodsActive = 0;
}

void CInGameController::ShowNPCWarenTransfer(bool shown)
{
    // Returns if the screen already stands as wanted, so repeated notices do not show or hide it
    // again.
    if (!m_npcGoods || m_npcGoods->IsVisible() == shown)
        return;
    if (shown)
        m_npcGoods->Show();
    else
        m_npcGoods->Hide();
}

void CInGameController::SetNPCGoodsCaption(const std::u16string& caption)
{
    if (m_npcGoods)
        m_npcGoods->SetTitle(caption);
}

void CInGameController::ShowNPCGoodsPhase(const std::u16string& text)
{
    ShowNPCKonvoiAuswahl(false);
    ShowPergament(false);
    // Goods go to and from a convoy, so without a living one the exchange does not appear. The
    // other two screens have been hidden by then.
    if (!m_npcGoods || GetPlayerConvoy() == 0xFFFF)
        return;
    // The rows are built once, when the screen appears. Later notices only refresh texts and
    // arrows, and the rows keep their places.
    if (!m_npcGoods->IsVisible())
    {
        ShowNPCWarenTransfer(true);
        FillNPCGoods();
        SetNPCGoodsCaption(text);
    }
    else
        UpdateNPCGoods();
}

namespace
{
struct SGoodsEntry
{
    std::uint8_t kind = 0;
    std::int32_t current = 0;
    std::int32_t target = 0;
};

// Whether a row's arrows may trade, by its kind and the offer's direction.
bool GoodsRowActive(const SGoodsEntry& e, std::uint8_t direction, const CKonvoi& convoy, const CHaendler& trader,
                    bool updating)
{
    // For wares, direction 1 needs an amount still off its target and some cargo aboard; any other
    // direction needs only a remaining amount. With 5 of 10 reached and an empty hold, a row in
    // direction 1 is off.
    if (e.kind <= 19)
        return direction == 1 ? e.current != e.target && convoy.cargo[e.kind] > 0 : e.current > 0;
    // Kind 20 is money and depends on the trader's purse, whatever the direction. While updating,
    // the row also goes off once the target is reached.
    if (e.kind == 20)
        return updating ? e.current != e.target && trader.money >= 1 : trader.money > 0;
    return direction == 1 ? e.current < e.target : e.current > 0;
}

std::array<std::u16string, 3> GoodsRowTexts(const SGoodsEntry& e, const CKonvoi& convoy, const CHaendler& trader)
{
    std::array<std::u16string, 3> texts;
    // Cargo is shown in whole units of 1000, rounded down, so 2999 appears as 2. Money is shown as
    // it is, and the kinds above 20 have no stock and pass -1 on to the formatter.
    const std::int32_t stock = e.kind <= 19 ? convoy.cargo[e.kind] / 1000 : e.kind == 20 ? trader.money : -1;
    FormatText6215(texts[0], stock);
    FormatText6216(texts[1], e.current);
    FormatText6217(texts[2], e.target);
    return texts;
}
} // namespace

void CInGameController::FillNPCGoods()
{
    const CKonvoi* convoy = World::GetLiveKonvoi(GetPlayerConvoy());
    const CHaendler* trader = TownLocalHaendler();
    CaptainHandle* partner = m_npcPartner;
    if (!m_npcGoods || convoy == nullptr || trader == nullptr || partner == nullptr)
        return;
    m_npcGoods->Reset();
    // Once the end date has passed no rows are added, and only the deadline is filled in. The end
    // date itself still counts as open.
    if (World::GetGameTime() <= partner->GetEndDate())
    {
        const std::uint8_t direction = partner->GetDealMode();
        const std::uint8_t count = partner->GetDealCount();
        for (std::uint8_t i = 0; i < count; ++i)
        {
            SGoodsEntry e;
            std::int32_t extra = 0;
            partner->GetDealSlot(i, &e.kind, &e.current, &e.target, &extra);
            const std::int32_t ware = GoodsRowWare(e.kind);
            // A kind without a ware on the screen gets no row. UpdateNPCGoods has to skip the same
            // kinds, or its row numbers would no longer fit those built here.
            if (ware < 0)
                continue;
            const std::array<std::u16string, 3> texts = GoodsRowTexts(e, *convoy, *trader);
            m_npcGoods->AddMissionWare(ware, direction == 2, GoodsRowActive(e, direction, *convoy, *trader, false),
                                       texts[0], texts[1], texts[2]);
        }
    }
    std::uint8_t day = 0, month = 0;
    std::uint16_t year = 0;
    GameTimeToDate(partner->GetDate(), day, month, year);
    std::u16string date;
    FormatDateWithMonthName(date, day, month, year);
    m_npcGoods->SetDeadline(date);
}

void CInGameController::UpdateNPCGoods()
{
    const CKonvoi* convoy = World::GetLiveKonvoi(GetPlayerConvoy());
    const CHaendler* trader = TownLocalHaendler();
    CaptainHandle* partner = m_npcPartner;
    if (!m_npcGoods || !m_npcGoods->IsVisible() || convoy == nullptr || trader == nullptr || partner == nullptr)
        return;
    if (World::GetGameTime() > partner->GetEndDate())
    {
        // The rows are emptied and switched off once after the end date. The flag spares the later
        // calls from doing it again.
        if (m_npcGoodsActive == 0)
            return;
        for (std::int32_t row = 0; row < m_npcGoods->GetRowCount(); ++row)
            m_npcGoods->SetRowState(row, false, {}, {}, {});
        m_npcGoodsActive = 0;
        return;
    }
    const std::uint8_t direction = partner->GetDealMode();
    const std::uint8_t count = partner->GetDealCount();
    // Counted apart from the slots, because skipped kinds take no row: slots of kinds 3, 40 and 21
    // fill row 0, nothing and row 1. The limit on the row count keeps a slot added since the rows
    // were built from writing past them.
    std::int32_t row = 0;
    for (std::uint8_t i = 0; i < count && row < m_npcGoods->GetRowCount(); ++i)
    {
        SGoodsEntry e;
        std::int32_t extra = 0;
        partner->GetDealSlot(i, &e.kind, &e.current, &e.target, &extra);
        if (GoodsRowWare(e.kind) < 0)
            continue;
        const std::array<std::u16string, 3> texts = GoodsRowTexts(e, *convoy, *trader);
        m_npcGoods->SetRowState(row++, GoodsRowActive(e, direction, *convoy, *trader, true), texts[0], texts[1],
                                texts[2]);
    }
}

void CInGameController::OnNPCGoodsRow(std::uint8_t, std::int32_t ware)
{
    const std::uint16_t convoy = GetPlayerConvoy();
    if (!m_npcGoods || convoy == 0xFFFF || m_npcPartner == nullptr)
        return;
    const std::int32_t kind = GoodsKindOfWare(ware);
    const std::int32_t step = m_npcGoods->GetAmountStep();
    // Accepts only a ware that has a kind and one of the three step sizes 1, 10 and 100; otherwise
    // nothing is sent.
    if (kind < 0 || (step != 1 && step != 10 && step != 100))
        return;
    // Money moves in hundreds: a step of 10 asks for 1000, while for goods it stays 10. The
    // partner carries out the transfer with the player's convoy, and no row is changed here.
    m_npcPartner->TransferDeal(static_cast<std::uint8_t>(kind), kind == 20 ? step * 100 : step, convoy);
}
