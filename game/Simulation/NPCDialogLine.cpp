// What a person says in each dialog state, and the answer kind that tells the screen which buttons to offer.
// It runs on the machine whose screen asks, so it only reads the world.
#include "NPC.h"

#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "GameTime.h"
#include "Haendler.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "TextTable.h"
#include "UPReport.h"
#include "World.h"

#include <string>
#include <vector>

namespace
{
namespace NDialogLinePieces
{
// Returns by value so that a looked-up name can stand directly in a Format call. The number only
// means something together with its kind: below, kind 5 takes a town number, kind 10 a nation and
// kind 3 a captain's family name, so the two arguments must change together.
std::u16string Name(std::uint32_t kind, std::uint32_t number)
{
    std::u16string name;
    CNamensregister::Get().GetName(kind, number, name);
    return name;
}

std::u16string Title(std::uint8_t trader)
{
    std::u16string title;
    FormatTraderTitle(title, trader);
    return title;
}

std::u16string Amount(std::int32_t amount)
{
    std::u16string text;
    FormatTextWithNumber(NTextIds::AmountA, text, amount);
    return text;
}

std::u16string Date(GameTime when)
{
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    GameTimeToDate(when, day, month, year);
    std::u16string text;
    FormatDateWithMonthName(text, day, month, year);
    return text;
}

std::u16string Number(std::int64_t value)
{
    // The string is widened one char at a time, which works because to_string yields only ASCII
    // digits and perhaps a minus sign. No thousands separators are added.
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}

// An instance the conversation may read: a slot of the table that holds one.
MissionInstance* Running(std::uint16_t slot)
{
    MissionHandler& handler = MissionHandler::Get();
    // The slot is compared with the table size before the lookup, so a stale or unset cursor gives
    // null. A slot within the table can also come back null, so callers test the result in either
    // case.
    return slot < handler.GetInstanceCount() ? handler.GetInstance(slot) : nullptr;
}

const char16_t* const TooLate = u"Ihr kommt leider zu spät. Mein Anliegen hat bereits ein offenes Ohr gefunden.";
} // namespace NDialogLinePieces
} // namespace

// The text goes to out and the answer kind is returned. Here 3 goes with offers to accept or
// decline (ransom, standing, letter, marriage), 4 with the deal lines, and 0 or 1 with plain
// statements; mission instances may supply their own kind. Several paths return without touching
// out, so the caller decides what it holds beforehand.
std::uint8_t CNPC::GetDialogLine(std::u16string& out) const
{
    namespace L = NDialogLinePieces;
    using NTextTable::Format;
    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    // Fetched ahead of the trader check because both sides need it: the refusal to a latecomer
    // takes its date from the event, and the celebration deal line depends on the event still
    // existing.
    const CEreignis* pending = HasPendingEvent() ? CEreignisListe::Get().GetEntry(pendingEvent) : nullptr;
    // This branch answers a screen whose trader is not the one in conversation. If somebody else
    // is talking, the line names both parties; failing that, a valid boundTrader means the matter
    // is already taken. With neither, out stays as it was.
    if (currentTrader != local)
    {
        if (const CHaendler* other = World::GetHaendler(currentTrader); other != nullptr && HasCurrentTrader())
        {
            std::u16string name;
            std::u16string trader;
            FormatName(name);
            other->FormatDisplayName(trader);
            out = Format(NTextIds::TwoNames, name, trader);
        }
        else if (boundTrader < World::GetHaendlerCount())
        {
            if (type != NPC_TYPE_CELEB)
                out = L::TooLate;
            else if (pending != nullptr)
                out = Format(NTextIds::TalkCelebrationTaken, L::Date(pending->due), L::Title(boundTrader));
        }
        return 0;
    }

    // From here on currentTrader equals the local index, so h is the trader at this screen and the
    // titles below address that player.
    const CHaendler& h = *World::GetHaendler(currentTrader);
    const CStadt* stadt = World::GetStadt(town);
    const std::uint8_t townNation = stadt != nullptr ? stadt->nation : 255;
    const std::uint8_t level = h.GetReputationLevelInTown(town);
    const bool celebrity = type == NPC_TYPE_CELEB || type == 4;
    switch (dialogState)
    {
    case NPC_TOPIC_PIRATE_KILLED:
        out = Format(NTextIds::TalkBounty, L::Title(currentTrader), L::Name(4, loopCursor), L::Amount(proposalAmount));
        return 1;
    case NPC_TOPIC_CAPTIVE:
    {
        // The cursor is checked against the list before indexing, and the captain lookup may still
        // give null. Either way 255 is used as the family name number, so the line is built
        // without dereferencing a missing captain.
        const CCaptain* captive =
            captiveCursor < captives.size() ? World::GetLiveCaptain(captives[captiveCursor]) : nullptr;
        out = Format(NTextIds::TalkRansom, L::Amount(proposalAmount),
                     L::Name(3, captive != nullptr ? captive->familyName : 255));
        return 3;
    }
    case NPC_TOPIC_BAD_NATION_REP:
        out = Format(NTextIds::TalkStandingOffer, L::Title(currentTrader), L::Name(10, townNation),
                     L::Amount(proposalAmount));
        return 3;
    case NPC_DIALOG_REP_UNAFFORDABLE:
        out = Format(NTextIds::TalkStandingTooDear, L::Title(currentTrader), L::Name(10, townNation),
                     L::Amount(proposalAmount));
        return 1;
    case NPC_TOPIC_NEW_NATION_REP:
        out = NTextTable::Get(NTextIds::TalkStandingBought);
        return 1;
    case NPC_TOPIC_LOM:
        // Both variants name the nation in loopCursor, the price and the town's nation. The first
        // has five placeholders and repeats both nations, so the argument order must match the
        // text exactly.
        if (dialogEnds == 0)
            out = Format(NTextIds::TalkLetterOffer,
                         {L::Name(10, loopCursor), L::Amount(proposalAmount), L::Name(10, townNation),
                          L::Name(10, townNation), L::Name(10, loopCursor)});
        else
            out = Format(NTextIds::TalkLetterOfferLast, L::Name(10, loopCursor), L::Amount(proposalAmount),
                         L::Name(10, townNation));
        return 3;
    case NPC_TOPIC_LOM_FEEDB:
        // loopCursor serves as an offset into consecutive text ids as well as a nation number:
        // with 2, the opening comes from TalkLetterBought + 2. The closing sentence is shared and
        // is appended to it.
        out = Format(NTextIds::TalkLetterBought + loopCursor, L::Name(10, townNation)) +
              Format(NTextIds::TalkLetterBoughtEnd, L::Name(10, townNation), L::Name(10, loopCursor));
        return 1;
    case NPC_DIALOG_LOM_LOST:
        out = NTextTable::Get(NTextIds::TalkLetterLost);
        return 1;
    case NPC_TOPIC_MISSION:
    case NPC_DIALOG_GLOBAL_MISSION:
    {
        // Handled before the instance lookup because a celebration offer is built from the
        // person's own fields and uses no mission slot. The last figure is the town's population
        // divided by 50 in whole numbers, so 2,430 inhabitants give 48, and a missing town gives
        // 0.
        if (type == NPC_TYPE_CELEB)
        {
            out = Format(NTextIds::TalkCelebrationOffer,
                         {L::Title(currentTrader), L::Date(celebrationDate), L::Amount(celebrationCost),
                          L::Number(stadt != nullptr ? stadt->population / 50 : 0)});
            return 1;
        }
        MissionInstance* instance = L::Running(instanceCursor);
        if (instance == nullptr)
            return 1;
        std::u16string text;
        // The first argument is 0 for the offer and 1 for the reply after acceptance further down.
        // The text goes to a local string so that a governor's lead-in can be put in front, while
        // the instance's own answer kind is passed on.
        const auto kind = static_cast<std::uint8_t>(instance->GetDialogText(0, index, currentTrader, text));
        if (type == NPC_TYPE_GOVERNOR)
        {
            // The global mission lead takes precedence; answerCount only chooses between the first
            // and the follow-up lead for ordinary missions.
            const std::uint32_t lead = dialogState == NPC_DIALOG_GLOBAL_MISSION ? NTextIds::TalkGlobalMissionLead
                                       : answerCount > 0                        ? NTextIds::TalkNextMissionLead
                                                                                : NTextIds::TalkMissionLead;
            text = NTextTable::Get(lead) + text;
        }
        out = text;
        return kind;
    }
    case NPC_TOPIC_MISSION_FEEDB:
    case NPC_DIALOG_GLOBAL_ACCEPTED:
    {
        MissionInstance* instance = L::Running(instanceCursor);
        if (instance == nullptr)
            return 1;
        instance->GetDialogText(1, index, currentTrader, out);
        return type == NPC_TYPE_GOVERNOR ? 1 : 0;
    }
    case NPC_TOPIC_MSTATE_FEEDB:
    {
        if (celebrity)
        {
            // An ended celebration moved the state on everywhere; a line asked for before that says nothing.
            if (pending == nullptr)
                return 0;
            // The order of these tests matters: a celebration bound to another trader leaves out
            // untouched, and only the bound trader learns whether the deal is over or still open.
            if (boundTrader != currentTrader)
                return 1;
            if (offerTaken != 0)
            {
                out = NTextTable::Get(NTextIds::TalkDealOver);
                return 0;
            }
            out = NTextTable::Get(NTextIds::TalkCelebrationDeal);
            return 4;
        }
        MissionInstance* instance = L::Running(instanceCursor);
        if (instance == nullptr)
            return 1;
        if ((flags & 1u) != 0)
        {
            // The deal closes 10 ticks before endDate, not at it: with an endDate of 5000, the
            // closing line appears from tick 4990.
            if (World::GetGameTime() >= endDate - 10)
            {
                out = NTextTable::Get(NTextIds::TalkDealOver);
                return 0;
            }
            out = Format(dealMode == DealGives ? NTextIds::TalkDealGives : NTextIds::TalkDealAsks,
                         L::Title(currentTrader));
            return 4;
        }
        // Without the flag, the instance writes the line and also decides which answer kind the
        // screen gets.
        return instance->BuildDialogText(static_cast<std::int16_t>(index), static_cast<std::int8_t>(currentTrader),
                                         out);
    }
    case NPC_DIALOG_GLOBAL_FEEDB:
    {
        MissionInstance* instance = L::Running(instanceCursor);
        if (instance == nullptr)
            return 1;
        return instance->BuildDialogText(static_cast<std::int16_t>(index), static_cast<std::int8_t>(currentTrader),
                                         out);
    }
    case NPC_DIALOG_PROMOTION:
        out = NTextTable::Get(NTextIds::TalkPromotion);
        return 1;
    case NPC_DIALOG_PROMOTION_MISSING:
        out = NTextTable::Get(NTextIds::TalkPromotionMissing);
        return 1;
    case NPC_TOPIC_NOTHING:
        if (type == NPC_TYPE_GOVERNOR)
        {
            const std::uint32_t after[] = {NTextIds::TalkGovernorDoneLow, NTextIds::TalkGovernorDoneLow,
                                           NTextIds::TalkGovernorDoneLevel2, NTextIds::TalkGovernorDoneLevel3};
            const std::uint32_t before[] = {NTextIds::TalkGovernorNothingLow, NTextIds::TalkGovernorNothingLow,
                                            NTextIds::TalkGovernorNothingLevel2, NTextIds::TalkGovernorNothingLevel3};
            // Levels 0 and 1 share a text, and everything above 3 is clamped to the last entry, so
            // a level of 5 reads row 3 and stays inside both four-entry tables.
            const std::uint8_t row = level < 3 ? level : 3;
            out = NTextTable::Get(answerCount > 0 ? after[row] : before[row]);
        }
        else if (type == NPC_TYPE_DAUGHTER)
            out = NTextTable::Get(answerCount > 0 ? NTextIds::TalkDaughterDone : NTextIds::TalkDaughterNothing);
        return 0;
    case NPC_TOPIC_INFO_PIRATE:
    {
        // The bound is tested on the full value before the cast to eight bits; casting first could
        // turn a number that is too large into a valid index for a different report.
        const CUPReport* report = currentGossip.value < World::UPReportCount
                                      ? World::GetUPReport(static_cast<std::uint8_t>(currentGossip.value))
                                      : nullptr;
        if (report == nullptr)
            return 0;
        out = Format(NTextIds::TalkPirateSeen, L::Name(4, report->state),
                     L::Name(5, World::NearestTownToConvoy(report->konvoi)));
        return 1;
    }
    case NPC_TOPIC_INFO_STARVATION:
        // For this and the next two topics the gossip value is a town number, whereas for the
        // pirate topic it is a report index.
        out = Format(NTextIds::TalkStarvation, L::Name(5, currentGossip.value));
        return 1;
    case NPC_TOPIC_INFO_SETTLERS:
        out = Format(NTextIds::TalkSettlers, L::Name(5, currentGossip.value));
        return 1;
    case NPC_TOPIC_INFO_RECESSION:
        out = Format(NTextIds::TalkRecession, L::Name(5, currentGossip.value));
        return 1;
    case NPC_TOPIC_END:
        if (type == NPC_TYPE_DAUGHTER)
        {
            // A running mission takes precedence over the greeting. The answer kind from the
            // instance is dropped here, and 1 is returned.
            if (MissionInstance* instance = L::Running(missionHead))
            {
                instance->BuildDialogText(static_cast<std::int16_t>(index), static_cast<std::int8_t>(currentTrader),
                                          out);
                return 1;
            }
            // A day is 512 ticks, and the division drops the started day. An absence of 5,632
            // ticks is 11 days, which exceeds 10 but not 20 and selects the greeting at offset 2;
            // up to 5 days gives offset 0.
            const std::uint32_t days = (World::GetGameTime() - h.timeStamp) / 512;
            const std::uint32_t id = NTextIds::TalkWifeGreeting + (days > 20 ? 3 : days > 10 ? 2 : days > 5 ? 1 : 0);
            out = Format(id, L::Name(0, h.firstName));
        }
        else if (type == NPC_TYPE_GOVERNOR)
        {
            // Levels 0 to 2 index consecutive greetings. From level 3 on that id is replaced: any
            // visit count other than 255 gives the repeat greeting, and otherwise bit 4 of
            // eventFlags chooses between the other two.
            std::uint32_t id = NTextIds::TalkGovernorGreeting + level;
            if (level >= 3)
                id = h.GetDaysSinceVisit(town) != 255 ? NTextIds::TalkGovernorGreetingAgain
                     : (h.eventFlags & 4u) != 0       ? NTextIds::TalkGovernorGreetingKnown
                                                      : NTextIds::TalkGovernorGreetingFirst;
            out = Format(id, L::Title(currentTrader));
        }
        return 1;
    case NPC_DIALOG_MARRIAGE:
    {
        // Seeded with the tick, so that the line stays one while the screen asks again and again.
        SimRandom line;
        line.Seed(World::GetGameTime());
        // The remainder selects one of ten consecutive texts, so a draw of 37 gives offset 7.
        // Those ten ids must stay together in the text table.
        out = Format(NTextIds::TalkProposal + line.Next() % 10, L::Title(currentTrader));
        return 3;
    }
    case NPC_DIALOG_MARRIED:
        out = NTextTable::Get(NTextIds::TalkMarried);
        return 1;
    default:
        // A state with no line of its own leaves out unchanged and still returns answer kind 1.
        return 1;
    }
}
