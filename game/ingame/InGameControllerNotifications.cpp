// The in-game controller's side of the player notifications: the dialog that the front notification opens, with
// the texts composed for its kind, and the answer buttons that give the queue its answers.

#include "CInGameController.h"
#include "Captain.h"
#include "GameSetup.h"
#include "GameTime.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "Konvoi.h"
#include "LibraryStrings.h"
#include "NPC.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "NotificationQueue.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "World.h"

namespace
{
// The parchment's button modes.
constexpr std::int32_t kModeYes = 2;
// The two modes without captions use the Yes and No buttons, the two caption modes use buttons 4
// and 5; DispatchNotification connects the answers accordingly.
constexpr std::int32_t kModeYesNo = 3;
constexpr std::int32_t kModeOneCaption = 4;
constexpr std::int32_t kModeTwoCaptions = 5;
// The parchment's button numbers: Yes and No, and the first two captioned buttons.
constexpr std::uint32_t kButtonYes = 0;
constexpr std::uint32_t kButtonNo = 1;
// This button shows captions[0] and the next one captions[1], so accepting always belongs to the
// first caption.
constexpr std::uint32_t kButtonFirstCaption = 4;
constexpr std::uint32_t kButtonSecondCaption = 5;

// What the parchment of one notification shows.
struct SNotificationParchment
{
    std::u16string body;
    std::u16string headline;
    // Read only in the two caption modes; in the others the entries stay empty and are not passed
    // on.
    CInGameController::SButtonCaptions captions;
    // The default for kinds that set no mode, such as 4, 5, 25, 52 and 53.
    std::int32_t mode = kModeYes;
    bool headlineShown = false;
};

std::u16string NoteText(std::uint32_t id)
{
    return NTextTable::Get(id);
}

// The kind selects a table of the name register: 5 holds the towns, 3 the family names and 10 is
// looked up with a nation.
std::u16string NoteName(std::uint32_t kind, std::uint32_t index)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, index, name);
    return name;
}

std::u16string NoteUnsigned(std::uint32_t value)
{
    std::u16string text;
    NK2dLib::FormatWString(text, u"%u", value);
    return text;
}

// Text 5368 with the amount.
std::u16string NoteAmount(std::uint32_t value)
{
    std::u16string text;
    FormatTextWithNumber(NTextIds::AmountA, text, static_cast<std::int32_t>(value));
    return text;
}

std::u16string NoteTraderTitle(std::uint32_t trader)
{
    std::u16string title;
    FormatTraderTitle(title, trader);
    return title;
}

// Null for an index outside the table. The test is made on the full 32 bits, before the cast could
// fold a large number onto a valid trader.
const CHaendler* NoteTrader(std::uint32_t trader)
{
    return trader < World::GetHaendlerCount() ? World::GetHaendler(static_cast<std::uint16_t>(trader)) : nullptr;
}

// A one-button notice with its headline shown.
void Notice(SNotificationParchment& p, std::uint32_t headline, std::u16string body)
{
    // Sets every field a one-button notice needs, so a kind that uses it has nothing else to fill
    // in.
    p.mode = kModeOneCaption;
    p.headline = NoteText(headline);
    p.headlineShown = true;
    p.captions[0] = NoteText(NTextIds::NoteOk);
    p.body = std::move(body);
}

// Kind 25: each reason present wraps the text so far, starting from a line break.
std::u16string SailingReasons(std::uint32_t flags)
{
    std::u16string body = u"<l>";
    // Each text takes everything written so far as its argument, so later reasons enclose earlier
    // ones. Flags 0x05 first wrap the line break in reason 0 and then that result in reason 2.
    const auto wrap = [&body](std::uint32_t id) { body = NTextTable::Format(id, body); };
    if (flags & 0x01)
        wrap(NTextIds::NoteSailReason0);
    if (flags & 0x02)
        wrap(NTextIds::NoteSailReason1);
    // These two bits share one reason and the higher one wins: 0x04 gives reason 2, while 0x08 and
    // 0x0C both give reason 3. The next pair works the same way.
    if (flags & 0x0C)
        wrap(flags & 0x08 ? NTextIds::NoteSailReason3 : NTextIds::NoteSailReason2);
    if (flags & 0x30)
        wrap(flags & 0x20 ? NTextIds::NoteSailReason5 : NTextIds::NoteSailReason4);
    if (flags & 0x40)
        wrap(NTextIds::NoteSailReason6);
    if (flags & 0x80)
        wrap(NTextIds::NoteSailReason7);
    return body;
}

// Kind 10's captain: its nation names the kind of captain, its family-name index its name among the pirates.
std::u16string CaptainQuestion(std::uint32_t captainIndex)
{
    const CCaptain* captain = World::GetCaptain(static_cast<std::uint16_t>(captainIndex));
    // The lookup used only the low 16 bits, so 0x10003 would find captain 3. The range test
    // discards such a hit, and 255 then leads to the text for other captains.
    const std::uint8_t kind = captain && captainIndex <= 0xFFFF ? captain->nation : 255;
    constexpr std::uint32_t kinds[] = {NTextIds::NoteCaptainKind0, NTextIds::NoteCaptainKind1,
                                       NTextIds::NoteCaptainKind2};
    const std::uint32_t kindText = kind < 3 ? kinds[kind] : NTextIds::NoteCaptainKindOther;
    const std::u16string name = captain && captainIndex <= 0xFFFF ? NoteName(3, captain->familyName) : u"";
    return NTextTable::Format(NTextIds::NoteCaptain, NoteText(kindText), name);
}

// Kind 44: the towns taken towards the goal and the date by which the game ends.
std::u16string TownTakenText(std::uint32_t traderIndex)
{
    const CHaendler* trader = NoteTrader(traderIndex);
    const CHaendlerStatistik* statistics = trader ? trader->GetStatistics() : nullptr;
    // A missing trader or missing statistics count as no towns taken, so the text can still be
    // composed.
    const std::uint32_t taken = statistics ? statistics->townsTaken : 0;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    // The result is used as a game time, the tick whose date is printed, and not as a yes or no.
    GameTimeToDate(HasQueuedEventType31(), day, month, year);
    std::u16string date;
    FormatDateWithMonthName(date, day, month, year);
    const std::u16string progress = NTextTable::Format(NTextIds::NoteTownTakenCount, NoteUnsigned(taken),
                                                       NoteUnsigned(GameSetupTable::Chosen().targetTowns), date);
    // The nation is added to a text id, so it must stay below NationCount or an unrelated text
    // would be fetched; anything else uses the first nation's text.
    const std::uint8_t nation = trader && trader->homeNation < World::NationCount ? trader->homeNation : 0;
    return NTextTable::Format(NTextIds::NoteTownTaken + nation, progress);
}

// The parchment of every kind that shows one.
void ComposeNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                         SNotificationParchment& p)
{
    using namespace NTextIds;
    // The meaning of a, b and c depends on the kind. Each case writes only what differs from the
    // defaults of the parchment, and nothing is opened here.
    switch (kind)
    {
    case 0:
        p.mode = kModeYesNo;
        // The remainder keeps the id within four consecutive nation texts: b = 6 picks the third.
        p.body = NTextTable::Format(NoteLandingQuestion, NoteText(NoteLandingNations + b % 4));
        break;
    case 4:
    {
        const CNPC* person = World::GetNPC(static_cast<std::uint16_t>(b));
        std::u16string description;
        std::u16string town;
        // As with captains, the full value is tested because the lookup was made with its low 16
        // bits. Without a person the description and the town stay empty.
        if (person && b <= 0xFFFF)
        {
            person->FormatName(description);
            town = NoteName(5, person->town);
        }
        // The parity of the current tick picks one of two wordings, so the same visit can read
        // differently at another moment.
        p.body = NTextTable::Format(World::GetGameTime() % 2 == 0 ? NoteVisitEven : NoteVisitOdd, NoteTraderTitle(a),
                                    description, town);
        break;
    }
    case 5:
        // Two name indices are packed into b, the second byte for table 0 and the lowest for table
        // 1: 0x0305 gives entries 3 and 5.
        p.body = NTextTable::Format(NoteSuitor, NoteTraderTitle(a), NoteName(0, (b >> 8) & 0xFF), NoteName(1, b & 0xFF));
        break;
    case 11:
        Notice(p, NoteHostileTownHead, NTextTable::Format(NoteHostileTownLanding, NoteName(5, b)));
        break;
    case 12:
        Notice(p, NoteHostileTownHead, NTextTable::Format(NoteHostileTownNoLanding, NoteName(5, b)));
        break;
    case 9:
        p.mode = kModeTwoCaptions;
        p.headlineShown = true;
        // A single result has its own text and headline; any other number is written into the text
        // for several.
        if (b == 1)
        {
            p.body = NoteText(NoteResultOne);
            p.headline = NoteText(NoteResultOneHead);
        }
        else
        {
            std::u16string number;
            NK2dLib::FormatWString(number, u"%d", static_cast<std::int32_t>(b));
            p.body = NTextTable::Format(NoteResultMany, number);
            p.headline = NoteText(NoteResultManyHead);
        }
        p.captions[0] = NoteText(NoteResultYes);
        p.captions[1] = NoteText(NoteResultNo);
        break;
    case 10:
        p.mode = kModeTwoCaptions;
        p.headlineShown = true;
        p.body = CaptainQuestion(b);
        p.headline = NoteText(NoteCaptainHead);
        p.captions[0] = NoteText(NoteCaptainYes);
        p.captions[1] = NoteText(NoteCaptainNo);
        break;
    case NotificationQueue::UrgentKind:
    {
        const NotificationQueue::Entry entry{kind, a, b, c};
        // The queue writes the body itself and returns how to ask: 0 for nothing to show, 3 for a
        // choice of Yes and No. Other results keep the single Yes.
        const std::uint8_t question = NotificationQueue::BuildQuestion(entry, p.body);
        // Without its instance the question shows an empty parchment.
        if (question == 0)
            break;
        if (question == 3)
            p.mode = kModeYesNo;
        // All bits set means that the question has no headline; otherwise c is the headline's text
        // id.
        if (c != 0xFFFFFFFFu)
        {
            p.headline = NoteText(c);
            p.headlineShown = true;
        }
        break;
    }
    case 24:
        p.headlineShown = true;
        p.captions[0] = NoteText(NoteGameEndOk);
        // With b at 0 the notice only reports the end, worded by whether the trader's goal flag is
        // set. Any other value offers a second button to continue.
        if (b == 0)
        {
            const CHaendler* trader = NoteTrader(a);
            const bool reached = trader && trader->GetStatistics() && trader->GetStatistics()->goalFlag;
            p.mode = kModeOneCaption;
            p.headline = NoteText(reached ? NoteGameEndReachedHead : NoteGameEndHead);
            p.body = NoteText(reached ? NoteGameEndReached : NoteGameEnd);
        }
        else
        {
            p.mode = kModeTwoCaptions;
            p.captions[1] = NoteText(NoteGameEndContinue);
            p.headline = NoteText(NoteGoalHead);
            p.body = NoteText(NoteGoal);
        }
        break;
    case 25:
        p.headline = NoteText(NoteSailHead);
        p.headlineShown = true;
        p.body = SailingReasons(b);
        break;
    case 31:
        Notice(p, NoteNewShipHead, NoteText(NoteNewShip));
        break;
    case 32:
        Notice(p, NoteTownHead, NoteText(NoteTown));
        break;
    case 33:
        Notice(p, NoteConvoyHead, NoteText(NoteConvoy));
        break;
    case 34:
        Notice(p, NoteMutinyHead, NTextTable::Format(NoteMutiny, NoteUnsigned(a), NoteUnsigned(b), NoteAmount(c)));
        break;
    case 35:
        Notice(p, NoteDesertionHead, NTextTable::Format(NoteDesertion, NoteUnsigned(a), NoteAmount(b)));
        break;
    case 42:
    {
        p.mode = kModeTwoCaptions;
        p.captions[0] = NoteText(NoteTownAttackYes);
        p.captions[1] = NoteText(NoteTownAttackNo);
        p.headline = NoteText(NoteTownAttackHead);
        p.headlineShown = true;
        const CHaendler* local = NoteTrader(GetNetGame().GetLocalTraderIndex());
        // The nation is that of the trader playing on this machine, not one taken from the
        // notification. Without a trader its name is left empty.
        p.body = NTextTable::Format(NoteTownAttack, local ? NoteName(10, local->homeNation) : u"");
        break;
    }
    case 43:
        Notice(p, NotePlunderHead, NTextTable::Format(NotePlunder, NoteAmount(b)));
        break;
    case 44:
        Notice(p, NoteGoalHeadline, TownTakenText(b));
        break;
    case 46:
        // The value of c only separates two outcomes: 0 shows a headline with an empty body,
        // anything else the text about the ship.
        if (c == 0)
            Notice(p, NoteLoserEscapedHead, u"");
        else
            Notice(p, NoteLoserShipHead, NoteText(NoteLoserShip));
        break;
    case 48:
        // Set by hand instead of through Notice because this kind shows no headline.
        p.mode = kModeOneCaption;
        p.captions[0] = NoteText(NoteOk);
        p.body = NTextTable::Format(NoteRepairCost, NoteAmount(a));
        break;
    case 50:
        // The class is added to a text id, so only 0 to 3 are looked up and any other value leaves
        // that part empty.
        Notice(p, NoteLootHead,
               NTextTable::Format(NoteLoot, NoteAmount(a), NoteAmount(b), c < 4 ? NoteText(NoteLootClasses + c) : u""));
        break;
    case 52:
        p.headline = NoteText(NoteUnreadyHead);
        p.headlineShown = true;
        p.body = NoteText(NoteUnready);
        break;
    case 53:
        p.headline = NoteText(NoteGoalHeadline);
        p.headlineShown = true;
        p.body = NTextTable::Format(NoteTreasure, NoteAmount(a));
        break;
    default:
        // The queue shows no kind that has no dialog.
        break;
    }
}
} // namespace

void CInGameController::DispatchNotification(std::uint8_t kind, std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    NotificationQueue& queue = GetNetGame().GetNotifications();
    const auto battle = static_cast<std::uint16_t>(a);
    const auto convoy = static_cast<std::uint16_t>(b);
    // These kinds open a dialog of their own and return, so they never reach the parchment below.
    // Their answers do not run through the buttons connected there.
    switch (kind)
    {
    case 36:
        // Two players meet: each decides as at any encounter.
        OpenPrepareSeabattleControl(0, NTextTable::Get(NTextIds::NotePrepareBattle), battle, convoy);
        return;
    case 37:
        OpenPrepareSeabattleControl(1, NTextTable::Get(NTextIds::NotePrepareAttacked), battle, convoy);
        return;
    case 38:
        OpenPrepareSeabattleControl(0, NTextTable::Get(NTextIds::NotePrepareMet), battle, convoy);
        return;
    case 39:
        OpenPrepareSeabattleControl(2, NTextTable::Get(NTextIds::NotePrepareBattle), battle, convoy);
        return;
    case 40:
    {
        std::uint32_t text = NTextIds::NoteGreetingNews;
        // c carries the reply to the greeting: 0xFFFF for none, 0 for a reply without news. Any
        // other value keeps the news text and also flashes the top menu.
        if (c == 0xFFFF)
            text = NTextIds::NoteGreetingUnanswered;
        else if (c == 0)
            text = NTextIds::NoteGreetingNoNews;
        else
            FlashFirstTopMenu();
        OpenPrepareSeabattleControl(2, NTextTable::Get(text), battle, convoy);
        return;
    }
    case 45:
        OpenSeabattleLostControl(battle, convoy, c);
        return;
    case 47:
        OpenTownEntrance(static_cast<std::uint8_t>(b));
        return;
    case 41:
    {
        // One connection at a time, and it serves one choice.
        m_shipChoiceAnswer.disconnect();
        m_shipChoiceAnswer = shipChosen.connect(SigC::slot(*this, &CInGameController::OnShipChoiceAnswer));
        const CKonvoi* record = World::GetLiveKonvoi(convoy);
        // The owner counts only if b fits into 16 bits, since the cast could otherwise hit a
        // different convoy; 255 stands for no owner.
        const std::uint8_t owner = record && b <= 0xFFFF ? record->GetOwner() : 255;
        OpenKonvoiListe(owner, c == 1 ? 1 : 2);
        return;
    }
    default:
        break;
    }

    SNotificationParchment p;
    ComposeNotification(kind, a, b, c, p);
    // The parchment is opened in its mode first; the texts, buttons and height that follow are
    // applied to the one now open.
    OpenEreignisPergament(p.mode);
    SetEreignisPergamentText(p.body);
    SetEreignisPergamentHeadline(p.headline);
    ShowEreignisPergamentHeadline(p.headlineShown);
    ShowEreignisPergamentPortrait(false);
    // Whatever the mode, the first button leads to the queue's accept signal and a second one to
    // its decline signal, so the queue need not know which buttons were shown.
    if (p.mode == kModeTwoCaptions)
    {
        ConnectEreignisPergamentButton(kButtonFirstCaption, queue.acceptSignal.make_slot());
        ConnectEreignisPergamentButton(kButtonSecondCaption, queue.declineSignal.make_slot());
        SetEreignisPergamentButtonCaptions(p.captions);
    }
    else if (p.mode == kModeOneCaption)
    {
        // A notice can only be acknowledged, so no button is connected to the decline signal.
        ConnectEreignisPergamentButton(kButtonFirstCaption, queue.acceptSignal.make_slot());
        SetEreignisPergamentButtonCaptions(p.captions);
    }
    else
    {
        // This branch serves both modes without captions, so no captions are set.
        ConnectEreignisPergamentButton(kButtonYes, queue.acceptSignal.make_slot());
        ConnectEreignisPergamentButton(kButtonNo, queue.declineSignal.make_slot());
    }
    SetEreignisPergamentHeight(-1);
}

void CInGameController::OnShipChoiceAnswer()
{
    // Disconnected before the answer is given, so one choice answers once. If accepting brings up
    // another ship choice, the connection made for that one is not cut by mistake.
    m_shipChoiceAnswer.disconnect();
    GetNetGame().GetNotifications().OnAccept();
}
