// A trader's conversation with a person: the dialog states, the answers, the lists a conversation prepares,
// the celebrations and the governor's offers. Everything here runs from a command on every machine, so it
// draws only from the world's generators and from generators seeded with the game time.
#include "NPC.h"

#include "Captain.h"
#include "Ereignis.h"
#include "EreignisListe.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "Kontor.h"
#include "Konvoi.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Nation.h"
#include "NetGame.h"
#include "PromotionThresholds.h"
#include "Seamarker.h"
#include "SimRandom.h"
#include "Stadt.h"
#include "UPReport.h"
#include "World.h"

#include <vector>

namespace
{
// Event bits a person sends to the instance it offers when a trader starts to talk to it.
constexpr std::uint32_t NpcTalkMarkFeedback = 1u << 18;
// Not an event bit but a bit of dialogMarks: the chooser sets it once it has told the outcome of a
// mission from the global list, and Leave then lets finished missions of that list go.
// NpcTalkMarkFeedback does the same for the person's own chain.
constexpr std::uint32_t NpcTalkMarkGlobalFeedback = 1u << 25;
// A person type without a name in the enum; the conversation treats it in every respect like a
// celebrity.
constexpr std::uint8_t NpcTalkTypeFour = 4;
// Ticks in a game day. The chooser also uses it as a bit mask to tell odd days from even ones, so
// it has to stay a power of two.
constexpr std::uint32_t NpcTalkDay = 512;
constexpr std::uint8_t NpcTalkCaptiveMessage = 15;
// Ten days of 512 ticks.
constexpr std::uint32_t NpcTalkMarkerLife = 5120;
// Counted in ticks, not days. StartCelebration and GetDate both subtract it and must agree, or the
// date told would differ from the date of the end event.
constexpr std::uint32_t NpcTalkCelebrationLead = 10;
constexpr std::size_t NpcTalkSettlerWare = 19;

bool NpcTalkIsCelebrity(const CNPC& p)
{
    return p.type == NPC_TYPE_CELEB || p.type == NpcTalkTypeFour;
}

MissionInstance* NpcTalkInstance(std::uint16_t slot)
{
    return MissionHandler::Get().GetInstance(slot);
}

std::uint16_t NpcTalkNext(std::uint16_t slot)
{
    const MissionInstance* instance = NpcTalkInstance(slot);
    return instance != nullptr ? instance->GetOfferLink() : MissionHandler::None;
}

// The first instance of a chain from a slot on that the test accepts; none when the chain has no such one.
template <class Test> std::uint16_t NpcTalkFind(std::uint16_t from, Test test)
{
    MissionHandler& handler = MissionHandler::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t i = from; const MissionInstance* instance = handler.GetInstance(i); i = instance->GetOfferLink())
    {
        if (test(*instance))
            return i;
        // The chain normally ends at a link without an instance. This count stops the walk if the
        // links ever form a ring.
        if (++steps > handler.GetInstanceCount())
            break;
    }
    return MissionHandler::None;
}

// Every instance of a chain, each one's successor read before the step, which may take it off the chain.
template <class Step> void NpcTalkEach(std::uint16_t from, Step step)
{
    MissionHandler& handler = MissionHandler::Get();
    std::uint32_t steps = 0;
    for (std::uint16_t i = from; MissionInstance* instance = handler.GetInstance(i);)
    {
        const std::uint16_t following = instance->GetOfferLink();
        step(i, *instance);
        if (++steps > handler.GetInstanceCount())
            break;
        i = following;
    }
}

// Words 0 and 1 are fixed, and the values fill the event from word 2 on in the order given, so
// receivers depend on that order. The list is not checked against the size of the event.
void NpcTalkSend(std::uint16_t slot, std::uint32_t bits, std::initializer_list<std::uint32_t> values)
{
    MissionEvent event;
    event.words[0] = MissionEvent::KindWorldEvent;
    event.words[1] = bits;
    std::size_t at = 2;
    for (std::uint32_t v : values)
        event.words[at++] = v;
    MissionHandler::Get().SendEvent(slot, event);
}

// The next state of the person at that index. The chooser may run mission code that makes new persons, which
// can move the table, so the state is stored through the index afresh.
// The person's record after mission code ran: in the table by its index, or the record itself when it is none
// of the table's.
CNPC& NpcTalkSelf(CNPC& record, std::uint16_t person)
{
    CNPC* found = World::GetNPC(person);
    return found != nullptr ? *found : record;
}

void NpcTalkChoose(CNPC& record, std::uint16_t person)
{
    // Two separate lookups on purpose: a reference taken before the chooser ran could point into
    // the table's old storage, and the state would be written to the wrong place.
    const std::uint8_t next = NpcTalkSelf(record, person).ChooseNextState();
    NpcTalkSelf(record, person).dialogState = next;
}

bool NpcTalkIsOver(std::uint8_t state)
{
    return state == MSTATE_ACHIEVED || state == MSTATE_FAILED;
}

// A peace event already scheduled between the two nations makes a letter of marque against the other pointless.
bool NpcTalkPeaceScheduled(std::uint8_t a, std::uint8_t b)
{
    // The event may hold the pair in either order, so both are compared.
    return CEreignisListe::Get().Find(EREIGNIS_CREATEPEACE,
                                      [a, b](const CEreignis& e) {
                                          return (e.GetU8(0) == a && e.GetU8(1) == b) ||
                                                 (e.GetU8(0) == b && e.GetU8(1) == a);
                                      }) != CEreignisListe::None;
}

// The programs of one offer type that the governor may start for the trader now.
std::vector<const MissionProgram*> NpcTalkCandidates(std::uint8_t offerType, std::uint16_t giver, std::uint8_t trader)
{
    MissionHandler& handler = MissionHandler::Get();
    std::vector<const MissionProgram*> found;
    for (std::uint16_t p = 0; p < handler.GetProgramTableSize(); ++p)
    {
        const MissionProgram* program = handler.GetProgram(p);
        if (program == nullptr || program->OfferType() != offerType)
            continue;
        const auto id = static_cast<std::uint16_t>(program->Id());
        // A program whose activation is still pending is not yet in the running count, so it is
        // tested apart from the limit below.
        if (handler.IsActivationPending(id) || !handler.CanStart(*program, giver, trader))
            continue;
        if (handler.GetRunningCount(id) >= program->header[MissionProgram::WordInstanceLimit])
            continue;
        found.push_back(program);
    }
    return found;
}

bool NpcTalkStartOne(const std::vector<const MissionProgram*>& candidates, std::uint16_t giver, std::uint8_t trader)
{
    if (candidates.empty())
        return false;
    // The world's generator advances once for each start, even with a single candidate, and not at
    // all with none. The number of draws has to be the same on every machine.
    const MissionProgram* program = candidates[SimRandom::GetWorld().Next() % candidates.size()];
    MissionHandler::Get().StartMission(giver, trader, static_cast<std::uint16_t>(program->Id()));
    NetGame& net = GetNetGame();
    // Only the notice depends on which trader is local. Nothing that changes the world may go
    // inside this test, or the machines would drift apart.
    if (trader == net.GetLocalTraderIndex() && (program->Flags() & MissionProgram::FlagOfferNotice) != 0)
        net.PostNotification(4, trader, giver, 0);
    return true;
}
} // namespace

// ---- Binding and leaving

void CNPC::Bind(std::uint8_t trader)
{
    const std::uint16_t me = index;
    const std::uint16_t traders = World::GetHaendlerCount();
    // The person is free when nobody else is talking to it and it is not bound to another trader.
    // A bound value of 255, or any value beyond the trader count, means unbound.
    const bool free =
        (!HasCurrentTrader() || currentTrader == trader) && (boundTrader >= traders || boundTrader == trader);
    if (free && trader < traders)
    {
        // Set before BuildTopics, which leaves its lists empty when there is no current trader.
        currentTrader = trader;
        currentGossip = {};
        BuildTopics();
        dialogState = NPC_TOPIC_START;
        gossipPosition = 0;
        dialogMarks = 0;
        instanceCursor = MissionHandler::None;
        answerCount = 0;
        dialogEnds = 0;
        // The missions hear of the talk before the first state is chosen, so whatever their code
        // changes already counts for that choice. Only the copied index is used from here on, as
        // that code may move the record.
        NpcTalkEach(missionHead,
                    [me, trader](std::uint16_t slot, MissionInstance&) {
                        NpcTalkSend(slot, EVENT_NPC_TALK, {me, trader});
                    });
        NpcTalkChoose(*this, me);
    }
    // Sent even when the person was not free, so a waiting screen still gets its update.
    NPCChanged.emit(me);
}

void CNPC::Leave(std::uint8_t trader)
{
    // Only the trader in conversation can end it; a late or repeated leave changes nothing.
    if (trader != currentTrader || !HasCurrentTrader())
        return;
    const std::uint16_t me = index;
    MissionHandler& handler = MissionHandler::Get();
    if (type == NPC_TYPE_GOVERNOR)
    {
        // Copied because the first detach may run mission code that moves this record, while the
        // callbacks still need the marks.
        const std::uint32_t marks = dialogMarks;
        const auto detachFinished = [me, marks, &handler](std::uint32_t mark)
        {
            return [me, marks, &handler, mark](std::uint16_t slot, MissionInstance& instance)
            {
                // A finished mission is taken off only if feedback from its list was given in this
                // conversation, so a trader who leaves earlier can still hear the result next
                // time. An expired one goes in either case.
                if ((NpcTalkIsOver(instance.GetState()) && (marks & mark) != 0) || instance.IsExpired())
                    handler.DetachFromNpc(slot, me);
            };
        };
        NpcTalkEach(missionHead, detachFinished(NpcTalkMarkFeedback));
        NpcTalkEach(handler.GetGlobalListHead(), detachFinished(NpcTalkMarkGlobalFeedback));
    }
    // A detached mission may have made new persons, and the table may have moved.
    CNPC& self = NpcTalkSelf(*this, me);
    CHaendler& h = *World::GetHaendler(trader);
    self.captives.clear();
    self.captiveCursor = 0;
    self.gossip.clear();
    self.currentGossip = {};
    if (self.type == NPC_TYPE_DAUGHTER && h.spouse == me)
        h.StampTime();
    else if (self.type == NPC_TYPE_GOVERNOR)
    {
        if (self.town < h.daysSinceVisit.size())
            h.daysSinceVisit[self.town] = 0;
        h.eventFlags |= 4u;
    }
    // The conversation is closed before the person is asked whether it should leave. The removal
    // comes last because self must not be used after it.
    self.currentTrader = 255;
    if (self.ShouldLeave())
        World::RemoveNPC(me);
}

// ---- The lists a conversation prepares

void CNPC::BuildTopics()
{
    // Everything from an earlier conversation is cleared before the first early return, so a
    // person without a town or trader ends up with empty lists rather than old ones.
    loopCursor = 0;
    captives.clear();
    captiveCursor = 0;
    proposalAmount = 0;
    offeredNations = 0;
    celebrationCost = 0;
    celebrationDate = 0;
    gossip.clear();
    const CStadt* stadt = World::GetStadt(town);
    if (stadt == nullptr || !HasCurrentTrader())
        return;
    // A governor asks about captives of the town's nation that are held on the trader's own
    // convoys in this town. The outer walk covers the convoys in town, the inner one each convoy's
    // captives.
    if (type == NPC_TYPE_GOVERNOR)
    {
        std::uint32_t steps = 0;
        for (std::uint16_t k = stadt->firstKonvoi; const CKonvoi* convoy = World::GetLiveKonvoi(k);
             k = convoy->nextInTown)
        {
            if (convoy->owner == currentTrader)
            {
                std::uint32_t held = 0;
                for (std::uint16_t c = convoy->firstCaptive; const CCaptain* captive = World::GetLiveCaptain(c);
                     c = captive->next)
                {
                    // Inserting at the front reverses the order of the walk: captives met as A, B,
                    // C are discussed as C, B, A.
                    if (captive->nation == stadt->nation)
                        captives.insert(captives.begin(), c);
                    if (++held > World::GetCaptainTableSize())
                        break;
                }
            }
            if (++steps > World::GetKonvoiTableSize())
                break;
        }
        return;
    }
    if (type != NPC_TYPE_DAUGHTER)
        return;
    const GameTime now = World::GetGameTime();
    // Cutting off the low eight bits gives one value for 256 ticks, so topic order and starting
    // town stay put for that long. A time of 1300 gives 1280.
    const std::uint32_t span = now & ~0xFFu;
    const std::uint8_t towns = World::GetTownCount();
    for (std::uint32_t k = 0; k < 6 && gossip.size() < 3; ++k)
    {
        // Goes once round topics 11 to 16 from a start that depends on the span. With a span of
        // 1280, 1280 % 6 is 2, so the order is 13, 14, 15, 16, 11, 12, and the loop stops early
        // once three entries are found.
        const auto topic = static_cast<std::uint8_t>(NPC_TOPIC_INFO_PIRATE + (k + span % 6) % 6);
        switch (topic)
        {
        case NPC_TOPIC_INFO_PIRATE:
        {
            std::vector<std::uint8_t> names;
            std::uint32_t steps = 0;
            for (std::uint16_t k5 = World::GetKind5Chain(); const CKonvoi* pirate = World::GetLiveKonvoi(k5);
                 k5 = pirate->nextOfOwner)
            {
                // A convoy without a live captain offers no name and is passed over. The gossip's
                // value is the captain's family name, which AnswerYes later uses to place a
                // marker.
                if (const CCaptain* captain = World::GetLiveCaptain(pirate->captain))
                    names.push_back(captain->familyName);
                if (++steps > World::GetKonvoiTableSize())
                    break;
            }
            if (names.empty())
                break;
            // The generator is used only when there is a real choice. Adding or dropping a draw
            // here shifts every later random result of the world.
            const std::size_t pick = names.size() > 1 ? SimRandom::GetWorld().Next() % names.size() : 0;
            gossip.push_back({topic, names[pick]});
            break;
        }
        case NPC_TOPIC_INFO_STARVATION:
            for (std::uint32_t i = 0; i < towns; ++i)
            {
                // The search starts at a town that depends on the span and wraps round, so low
                // town numbers are not favoured. With 40 towns and a span of 768 it starts at town
                // 8 and ends at town 7. Without towns the body never runs, so there is no modulo
                // by zero.
                const auto t = static_cast<std::uint8_t>((span % towns + i) % towns);
                const CStadt* candidate = World::GetStadt(t);
                std::int64_t sum = 0;
                for (std::uint32_t ware = 0; ware < 5; ++ware)
                    sum += candidate->GetSupplyLevel(ware).Raw();
                // The supply levels of the first five wares together must stay below 2. The first
                // such town is taken and the search ends.
                if (sum < FixedPoint16::FromInt(2).Raw())
                {
                    gossip.push_back({topic, t});
                    break;
                }
            }
            break;
        case NPC_TOPIC_INFO_SETTLERS:
        {
            std::vector<std::uint8_t> found;
            for (std::uint8_t t = 0; t < towns; ++t)
            {
                const CStadt* candidate = World::GetStadt(t);
                // Only towns with a mood level of 4 or more can be named as a place for settlers.
                if (candidate->moodLevel <= 3)
                    continue;
                std::int64_t total = 0;
                std::int64_t occupied = 0;
                std::uint32_t steps = 0;
                for (std::uint16_t k = candidate->firstKontor; const CKontor* post = World::GetKontorByIndex(k);
                     k = post->nextInTown)
                {
                    total += post->housingPlaces + post->housingCapacity;
                    occupied += post->residents;
                    if (++steps > World::GetKontorTableSize())
                        break;
                }
                const std::int64_t free = total - occupied;
                // More than 20 places must be free, and more than about a tenth of all. The share
                // is scaled by 65536 and 0x1999 is 6553: of 400 places, 40 free give 6553 and
                // fail, while 41 give 6717 and pass. Testing the total first keeps the division
                // from meeting a zero.
                if (total > 0 && free > 20 && (free << 16) / total > 0x1999)
                    found.push_back(t);
            }
            if (found.empty())
                break;
            const std::size_t pick = found.size() > 1 ? SimRandom::GetWorld().Next() % found.size() : 0;
            gossip.push_back({topic, found[pick]});
            break;
        }
        case NPC_TOPIC_INFO_RECESSION:
        {
            // Starting at -1 lets a town with nobody waiting still be chosen. On equal numbers the
            // lower town index stays, because only a greater count replaces it.
            std::int32_t most = -1;
            std::uint8_t best = 255;
            for (std::uint8_t t = 0; t < towns; ++t)
            {
                const CStadt* candidate = World::GetStadt(t);
                const auto waiting = static_cast<std::int32_t>(candidate->stock.amount[NpcTalkSettlerWare] & 0xFFFF);
                if (candidate->moodLevel == 0 && waiting > most)
                {
                    most = waiting;
                    best = t;
                }
            }
            if (best != 255)
                gossip.push_back({topic, best});
            break;
        }
        default:
            break;
        }
    }
}

// ---- The chooser

std::uint8_t CNPC::ChooseNextState()
{
    // Returns the next state without storing it; NpcTalkChoose does that. It is no mere query,
    // though: it moves cursors, pays out bounties, sends mission events and may draw random
    // numbers, so it must run exactly once for each step of the conversation.
    if (!HasCurrentTrader())
        return NPC_DIALOG_OVER;
    MissionHandler& handler = MissionHandler::Get();
    if (NpcTalkIsCelebrity(*this))
    {
        // A celebrity knows just one exchange, so any other state leads back to the start, and the
        // next choice from there presents the offer or the running celebration again.
        if (dialogState != NPC_TOPIC_START)
            return NPC_TOPIC_START;
        if (HasPendingEvent())
            return NPC_TOPIC_MSTATE_FEEDB;
        // Cost and date are fixed here, so that what the trader is shown is what StartCelebration
        // later charges and schedules.
        celebrationCost = GetCelebrationCost();
        celebrationDate = GetCelebrationDate();
        return NPC_TOPIC_MISSION;
    }
    if (type == NPC_TYPE_MISSION)
    {
        const MissionInstance* first = handler.GetInstance(missionHead);
        if (first == nullptr)
            return NPC_DIALOG_OVER;
        // Read before the event is sent, since the mission's code may change or remove the
        // instance. The answer below rests on this copy.
        const std::uint8_t state = first->GetState();
        instanceCursor = missionHead;
        // Sent last: the instance's code may move the person table.
        if (state >= MSTATE_RUNNING && state <= MSTATE_FAILED && first->GetTrader() == currentTrader)
            NpcTalkSend(missionHead, EVENT_NPC_FEEDBACK, {index});
        return state != MSTATE_OFFERING ? NPC_TOPIC_MSTATE_FEEDB : NPC_TOPIC_MISSION;
    }
    if (type == NPC_TYPE_DAUGHTER)
    {
        // With two pieces of gossip the states run 19, the first topic, the second topic, then 10.
        // Without any, the conversation goes to 10 at once.
        if (gossip.empty())
            return NPC_TOPIC_NOTHING;
        if (dialogState == NPC_TOPIC_START)
            return NPC_TOPIC_END;
        if (gossipPosition >= gossip.size())
            return NPC_TOPIC_NOTHING;
        currentGossip = gossip[gossipPosition++];
        return currentGossip.topic;
    }
    if (type != NPC_TYPE_GOVERNOR)
        return NPC_DIALOG_OVER;

    CHaendler& h = *World::GetHaendler(currentTrader);
    const CStadt* stadt = World::GetStadt(town);
    const std::uint8_t townNation = stadt != nullptr ? stadt->nation : 255;
    const std::uint8_t level = h.GetReputationLevelInTown(town);
    const std::uint8_t rank = h.GetRank();
    const GameTime now = World::GetGameTime();
    loopCursor = 0;
    std::uint8_t s = dialogState;
    // The governor's subjects come in a fixed order: bounties, global feedback, own feedback,
    // promotion, captives, reputation, marriage, letters of marque, global offers, own offers. A
    // subject with something to say returns; one without sets s to the next subject and goes round
    // again. The steps only lead forward, which is what ends the loop.
    for (;;)
    {
        switch (s)
        {
        case NPC_TOPIC_START:
            return NPC_TOPIC_END;
        case NPC_TOPIC_PIRATE_KILLED:
        case NPC_TOPIC_END:
        {
            // Finds the lowest report bit set for the trader. With bits 1 and 3 set, report 1 is
            // paid now and report 3 on the next call, because state 1 comes back to this case.
            std::uint8_t b = 0;
            while (b < World::UPReportCount && (h.reportBits & (1u << b)) == 0)
                ++b;
            if (b < World::UPReportCount)
            {
                World::CheckUPReports(b);
                const CUPReport* report = World::GetUPReport(b);
                proposalAmount = report != nullptr ? static_cast<std::int32_t>(report->reward) : 0;
                // The bounty is paid as the state is chosen, not when the trader answers. Clearing
                // the bit below is what prevents a second payment.
                h.money += proposalAmount;
                h.BookMisc(proposalAmount);
                h.reportBits &= ~(1u << b);
                loopCursor = b;
                return NPC_TOPIC_PIRATE_KILLED;
            }
            // The next case searches from the cursor, so the cursor has to be put at the head of
            // the right list before s changes.
            instanceCursor = handler.GetGlobalListHead();
            s = NPC_DIALOG_GLOBAL_FEEDB;
            break;
        }
        case NPC_DIALOG_GLOBAL_FEEDB:
            // Results of global missions are told only outside network sessions, and only to a
            // trader whose home nation is the governor's.
            if (!GetNetGame().IsNetworkSession() && h.homeNation == nation)
            {
                const std::uint16_t found = NpcTalkFind(instanceCursor, [](const MissionInstance& i)
                                                        { return i.GetState() != MSTATE_OFFERING; });
                if (found != MissionHandler::None)
                {
                    // Cursor and mark are written before the event goes out, because the mission
                    // code it runs may move this record. The answer methods later advance the
                    // cursor, so the same mission is not reported again.
                    instanceCursor = found;
                    dialogMarks |= NpcTalkMarkGlobalFeedback;
                    NpcTalkSend(found, EVENT_NPC_FEEDBACK, {index});
                    return NPC_DIALOG_GLOBAL_FEEDB;
                }
            }
            instanceCursor = missionHead;
            s = NPC_TOPIC_MSTATE_FEEDB;
            break;
        case NPC_TOPIC_MSTATE_FEEDB:
        {
            const std::uint8_t trader = currentTrader;
            const std::uint16_t found =
                NpcTalkFind(instanceCursor, [trader](const MissionInstance& i)
                            { return i.GetTrader() == trader && i.GetState() != MSTATE_OFFERING; });
            if (found != MissionHandler::None)
            {
                instanceCursor = found;
                dialogMarks |= NpcTalkMarkFeedback;
                NpcTalkSend(found, EVENT_NPC_FEEDBACK, {index});
                return NPC_TOPIC_MSTATE_FEEDB;
            }
            if (h.homeNation == nation)
            {
                const std::uint32_t shortA = h.GetPromotionShortfallA();
                const std::uint32_t shortB = h.GetPromotionShortfallB();
                // Bit 9 of the time changes daily. On odd days, such as ticks 512 to 1023, the
                // governor may say what is still missing for a promotion; on even days he may
                // grant one. A grant also needs a rank below 9 and a threshold for the next rank
                // that is not zero.
                if ((now & NpcTalkDay) != 0)
                {
                    if (level < 2 && (shortA > 0 || shortB > 0))
                        return NPC_DIALOG_PROMOTION_MISSING;
                }
                else if (level >= 2 && shortA == 0 && shortB == 0 && rank < 9 &&
                         (GetPromotionThresholdA(rank + 1u) > 0 || GetPromotionThresholdB(rank + 1u) > 0))
                    return NPC_DIALOG_PROMOTION;
            }
            s = NPC_TOPIC_CAPTIVE;
            break;
        }
        // Carrying on with the captives keeps the promotion from being raised twice in one pass.
        case NPC_DIALOG_PROMOTION:
        case NPC_DIALOG_PROMOTION_MISSING:
            s = NPC_TOPIC_CAPTIVE;
            break;
        case NPC_TOPIC_CAPTIVE:
            if (captiveCursor < captives.size())
            {
                // One ransom for the whole of a 256-tick span, whichever machine asks.
                SimRandom ransom;
                // A generator of its own leaves the world's sequence untouched. The ransom is rank
                // plus one, times 10 to 20, times 1000: rank 2 with a remainder of 7 gives 3 * 17
                // * 1000, or 51000.
                ransom.Seed((now & ~0xFFu) | 1u);
                proposalAmount = static_cast<std::int32_t>((rank + 1u) * (ransom.Next() % 11 + 10) * 1000u);
                return NPC_TOPIC_CAPTIVE;
            }
            s = NPC_TOPIC_BAD_NATION_REP;
            break;
        case NPC_TOPIC_BAD_NATION_REP:
        case NPC_TOPIC_NEW_NATION_REP:
        case NPC_DIALOG_REP_UNAFFORDABLE:
        {
            const std::int32_t reputation = h.GetReputationInTown(town);
            // dialogEnds is set when the trader has just refused or could not pay, which lets the
            // talk move on despite the low reputation. Both answer methods clear it first, so it
            // counts only for the choice that directly follows.
            if (reputation < 30 && dialogEnds == 0)
            {
                // Each point short of 31 costs a thousand times rank plus one: a reputation of 25
                // at rank 1 comes to 6 * 2 * 1000, or 12000.
                proposalAmount = (31 - reputation) * (rank + 1) * 1000;
                return h.money >= proposalAmount ? s : std::uint8_t{NPC_DIALOG_REP_UNAFFORDABLE};
            }
            // Below reputation level 2 the governor has nothing more to say, and the subjects from
            // marriage on are not reached this way.
            if (level < 2)
                return NPC_TOPIC_NOTHING;
            s = NPC_DIALOG_MARRIAGE;
            break;
        }
        case NPC_DIALOG_MARRIAGE:
            // dialogState still holds the state just answered, as the new one is stored only after
            // this method returns. The test thus keeps a declined proposal from being repeated at
            // once.
            if (dialogState != NPC_DIALOG_MARRIAGE && h.CanCourtDaughter(town))
                return NPC_DIALOG_MARRIAGE;
            s = NPC_TOPIC_LOM;
            break;
        case NPC_DIALOG_MARRIED:
        case NPC_TOPIC_LOM_FEEDB:
        case NPC_DIALOG_LOM_LOST:
            s = NPC_TOPIC_LOM;
            break;
        case NPC_TOPIC_LOM:
        {
            if (level < 2 && rank > 0)
            {
                instanceCursor = handler.GetGlobalListHead();
                s = NPC_DIALOG_GLOBAL_MISSION;
                break;
            }
            if (dialogState == NPC_TOPIC_LOM || dialogState == NPC_TOPIC_LOM_FEEDB)
                dialogEnds = 1;
            const CNation* own = World::GetNation(townNation);
            const CNation* person = World::GetNation(nation);
            for (std::uint8_t n = 0; n < World::NationCount; ++n)
            {
                // A letter needs a war between the town's nation and n, no earlier offer in this
                // conversation, no such letter already held, no peace on the way and no exclusion
                // bit 4 + n. Without a town nation no letter is offered at all.
                if (own == nullptr || !own->IsAtWarWith(n) || (offeredNations & (1u << n)) != 0 ||
                    h.HasLetterOfMarque(nation, n) || NpcTalkPeaceScheduled(nation, n) ||
                    (person != nullptr && (person->transportExclusions & (1u << (4 + n))) != 0))
                    continue;
                proposalAmount = static_cast<std::int32_t>(h.RollRankAmount());
                offeredNations = static_cast<std::uint8_t>(offeredNations | (1u << n));
                // AnswerYes reads the enemy nation from here. The bit set above makes the next
                // pass continue with another nation, whatever the answer was.
                loopCursor = n;
                return NPC_TOPIC_LOM;
            }
            instanceCursor = handler.GetGlobalListHead();
            s = NPC_DIALOG_GLOBAL_MISSION;
            break;
        }
        case NPC_DIALOG_GLOBAL_MISSION:
            // Global missions are offered only to traders of the governor's own nation.
            if (h.homeNation == nation)
            {
                const std::uint16_t found = NpcTalkFind(instanceCursor, [](const MissionInstance& i)
                                                        { return i.GetState() == MSTATE_OFFERING; });
                if (found != MissionHandler::None)
                {
                    instanceCursor = found;
                    return NPC_DIALOG_GLOBAL_MISSION;
                }
            }
            instanceCursor = missionHead;
            s = NPC_TOPIC_MISSION;
            break;
        // After one accepted global mission the talk turns to the governor's own offers instead of
        // presenting further global ones.
        case NPC_DIALOG_GLOBAL_ACCEPTED:
            instanceCursor = missionHead;
            s = NPC_TOPIC_MISSION;
            break;
        case NPC_TOPIC_MISSION:
        {
            if (handler.GetInstance(instanceCursor) == nullptr)
                return NPC_TOPIC_NOTHING;
            const std::uint8_t trader = currentTrader;
            // An offer counts if it is meant for this trader or, with 255, for anyone.
            const std::uint16_t found = NpcTalkFind(
                instanceCursor, [trader](const MissionInstance& i)
                { return i.GetState() == MSTATE_OFFERING && (i.GetTrader() == trader || i.GetTrader() == 255); });
            if (found == MissionHandler::None)
                return NPC_TOPIC_NOTHING;
            instanceCursor = found;
            return NPC_TOPIC_MISSION;
        }
        // The cursor still points at the offer just accepted, so the search goes on behind it.
        case NPC_TOPIC_MISSION_FEEDB:
            instanceCursor = NpcTalkNext(instanceCursor);
            s = NPC_TOPIC_MISSION;
            break;
        case NPC_TOPIC_NOTHING:
            return NPC_TOPIC_NOTHING;
        default:
            return NPC_DIALOG_OVER;
        }
    }
}

// ---- The answers

void CNPC::AnswerYes(std::uint32_t argument)
{
    // Mission code that the answer runs may make new persons and move the table: after it, the person is
    // reached through its index again.
    const std::uint16_t me = index;
    dialogEnds = 0;
    ++answerCount;
    if (!HasCurrentTrader())
    {
        NpcTalkChoose(*this, me);
        NPCChanged.emit(me);
        return;
    }
    const std::uint8_t trader = currentTrader;
    CHaendler& h = *World::GetHaendler(trader);
    const CStadt* stadt = World::GetStadt(town);
    const std::uint8_t townNation = stadt != nullptr ? stadt->nation : 255;
    MissionHandler& handler = MissionHandler::Get();
    // Branches that set dialogState themselves clear this. Otherwise the chooser at the end would
    // replace their state before the trader saw it.
    bool choose = true;
    switch (dialogState)
    {
    case NPC_TOPIC_CAPTIVE:
        h.money += proposalAmount;
        h.BookMisc(proposalAmount);
        if (captiveCursor < captives.size())
        {
            const std::uint16_t captain = captives[captiveCursor];
            if (const CCaptain* captive = World::GetLiveCaptain(captain))
            {
                const std::uint8_t family = captive->familyName;
                CNachrichtenListe& log = CNachrichtenListe::Get();
                // The message about this captive is recognised by the family name in parameter 2.
                // It is removed while the captain's record still exists, together with its
                // subject.
                const std::uint16_t message = log.FindFirst(
                    trader, NpcTalkCaptiveMessage, [family](const CNachricht& m) { return m.parameters[2] == family; });
                if (message != 65535)
                    log.Remove(trader, message);
                World::ReleaseCaptain(captain);
            }
            // Advances even if the captain is no longer alive, so the talk cannot get stuck on a
            // stale entry.
            ++captiveCursor;
        }
        break;
    case NPC_TOPIC_BAD_NATION_REP:
        // The money is checked again at the answer, because the trader may have spent some since
        // the amount was proposed.
        if (World::CanAfford(trader, proposalAmount))
        {
            h.money -= proposalAmount;
            h.BookMisc(-proposalAmount);
            // Asks for just the difference to 30, so a reputation of 12 changes by 18. The nation
            // test keeps 255, the value for a missing town, from indexing the array.
            if (townNation < World::NationCount)
                h.ChangeReputation(townNation, FixedPoint16::FromInt(30).Raw() - h.reputation[townNation].Raw());
            dialogState = NPC_TOPIC_NEW_NATION_REP;
            choose = false;
        }
        else
            dialogEnds = 1;
        break;
    case NPC_TOPIC_NEW_NATION_REP:
    case NPC_DIALOG_REP_UNAFFORDABLE:
        dialogEnds = 1;
        break;
    case NPC_TOPIC_LOM:
        // If the money does not suffice, neither state nor cursor changes and the same letter
        // stays on offer.
        if (World::CanAfford(trader, proposalAmount))
        {
            const CNation* own = World::GetNation(townNation);
            // The war may have ended between offer and answer. In that case no letter is bought
            // and nothing is charged.
            if (own != nullptr && own->IsAtWarWith(loopCursor))
            {
                h.BuyLetterOfMarque(townNation, loopCursor, proposalAmount);
                dialogState = NPC_TOPIC_LOM_FEEDB;
            }
            else
                dialogState = NPC_DIALOG_LOM_LOST;
        }
        choose = false;
        break;
    case NPC_TOPIC_MISSION:
        choose = false;
        if (NpcTalkIsCelebrity(*this))
        {
            if (World::CanAfford(trader, celebrationCost))
            {
                StartCelebration(trader);
                dialogState = NPC_TOPIC_MSTATE_FEEDB;
            }
            break;
        }
        if (handler.GetInstance(instanceCursor) == nullptr)
        {
            dialogState = NPC_DIALOG_OVER;
            break;
        }
        {
            const std::uint16_t slot = instanceCursor;
            // Read before the offer is answered, since answering may take the instance off the
            // chain and lose its link.
            const std::uint16_t following = NpcTalkNext(slot);
            const bool accepted = handler.AnswerOffer(slot, trader, argument, 1);
            CNPC& self = NpcTalkSelf(*this, me);
            if (accepted)
            {
                // A governor deals with every trader, so only other persons become tied to the one
                // who accepts.
                if (self.type != NPC_TYPE_GOVERNOR)
                    self.SetBoundTraderIfUnset(trader);
                if (self.leavesWhenTaken != 0)
                    self.offerTaken = 1;
                self.dialogState = NPC_TOPIC_MISSION_FEEDB;
                const MissionInstance* taken = handler.GetInstance(slot);
                // A mission that is gone or no longer running right after acceptance is already
                // settled. Setting the mark lets Leave detach it if it is over.
                if (taken == nullptr || taken->GetState() != MSTATE_RUNNING)
                    self.dialogMarks |= NpcTalkMarkFeedback;
            }
            else
            {
                // The offer was not granted, so the chooser looks on from the one behind it.
                self.instanceCursor = following;
                choose = true;
            }
        }
        break;
    case NPC_TOPIC_MISSION_FEEDB:
        // These persons have a single offer, so the talk is over; a governor goes on to the next
        // one through the chooser.
        if (NpcTalkIsCelebrity(*this) || type == NPC_TYPE_MISSION)
        {
            dialogState = NPC_DIALOG_OVER;
            choose = false;
        }
        break;
    case NPC_TOPIC_INFO_PIRATE:
    {
        const std::uint32_t pirate = currentGossip.value;
        std::uint32_t steps = 0;
        for (std::uint16_t m = World::GetSeamarkerUsedChain(); const CSeamarker* marker = World::GetSeamarker(m);
             m = marker->nextMarker)
        {
            // An older marker for the same pirate is removed first, so the new one replaces it
            // with a fresh lifetime. The walk must stop here, as the removed marker's link can no
            // longer be followed.
            if (marker->kind == 1 && marker->hideout == pirate)
            {
                World::RemoveSeamarker(m);
                break;
            }
            if (++steps > World::GetSeamarkerTableSize())
                break;
        }
        const std::uint16_t id = World::AddSeamarker();
        if (CSeamarker* marker = World::GetSeamarker(id))
        {
            // The marker lasts 5120 ticks from now and is made known to this trader. If it cannot
            // be placed, the newly added entry is taken out again so that no empty marker remains.
            if (marker->PlaceAtHideout(1, static_cast<std::uint8_t>(pirate), World::GetGameTime() + NpcTalkMarkerLife))
                marker->AddDiscoverer(trader);
            else
                World::RemoveSeamarker(id);
        }
        break;
    }
    case NPC_TOPIC_MSTATE_FEEDB:
    case NPC_DIALOG_GLOBAL_FEEDB:
    {
        const std::uint16_t slot = instanceCursor;
        // The third value tells the mission the answer, 1 for yes and 0 for no; AnswerNo sends the
        // same event.
        NpcTalkSend(slot, EVENT_NPC_TOPIC_PCR, {me, trader, 1, argument});
        CNPC& self = NpcTalkSelf(*this, me);
        // Only a governor walks through a chain of results. For a mission person the chooser sets
        // the cursor back to the head of the chain each time.
        if (self.type == NPC_TYPE_GOVERNOR)
            self.instanceCursor = NpcTalkNext(slot);
        break;
    }
    case NPC_TOPIC_END:
        NpcTalkSend(missionHead, EVENT_NPC_TOPIC_PCR, {me, trader, 1, argument});
        break;
    case NPC_DIALOG_MARRIAGE:
        // The bride is a new person of the table.
        World::Marry(trader, town, 0);
        NpcTalkSelf(*this, me).dialogState = NPC_DIALOG_MARRIED;
        choose = false;
        break;
    case NPC_DIALOG_GLOBAL_MISSION:
        choose = false;
        if (handler.GetInstance(instanceCursor) == nullptr)
            dialogState = NPC_DIALOG_OVER;
        else
        {
            handler.AnswerOffer(instanceCursor, trader, argument, 1);
            NpcTalkSelf(*this, me).dialogState = NPC_DIALOG_GLOBAL_ACCEPTED;
        }
        break;
    default:
        break;
    }
    if (choose)
        NpcTalkChoose(*this, me);
    NPCChanged.emit(me);
}

void CNPC::AnswerNo()
{
    const std::uint16_t me = index;
    dialogEnds = 0;
    ++answerCount;
    switch (dialogState)
    {
    case NPC_TOPIC_CAPTIVE:
        // A declined captive stays with the convoy and is merely skipped for this conversation.
        if (captiveCursor < captives.size())
            ++captiveCursor;
        break;
    case NPC_TOPIC_BAD_NATION_REP:
        // Without this the chooser would find the reputation still below 30 and make the same
        // proposal again.
        dialogEnds = 1;
        break;
    case NPC_TOPIC_MISSION:
    case NPC_DIALOG_GLOBAL_MISSION:
        instanceCursor = NpcTalkNext(instanceCursor);
        break;
    case NPC_TOPIC_MSTATE_FEEDB:
    case NPC_DIALOG_GLOBAL_FEEDB:
    {
        const std::uint16_t slot = instanceCursor;
        NpcTalkSend(slot, EVENT_NPC_TOPIC_PCR, {me, currentTrader, 0, 0});
        NpcTalkSelf(*this, me).instanceCursor = NpcTalkNext(slot);
        break;
    }
    case NPC_DIALOG_MARRIAGE:
        // Notes for this town when the proposal was declined. The town index is checked because a
        // person without a town carries 255.
        if (CHaendler* h = World::GetHaendler(currentTrader);
            h != nullptr && h->GetStatistics() != nullptr && town < h->GetStatistics()->courtshipTime.size())
            h->GetStatistics()->courtshipTime[town] = World::GetGameTime();
        break;
    default:
        break;
    }
    // Every refusal goes through the chooser. A declined letter of marque needs no case above,
    // since its nation was marked as offered when the state was chosen.
    NpcTalkChoose(*this, me);
    NPCChanged.emit(me);
}

// ---- Celebrations

std::int32_t CNPC::AcceptCost() const
{
    // Has to match what AnswerYes deducts in each state. A captive's ransom also sits in
    // proposalAmount but is income, so that state costs nothing.
    switch (dialogState)
    {
    case NPC_TOPIC_BAD_NATION_REP:
    case NPC_TOPIC_LOM:
        return proposalAmount;
    case NPC_TOPIC_MISSION:
        return NpcTalkIsCelebrity(*this) ? celebrationCost : 0;
    default:
        return 0;
    }
}

std::int32_t CNPC::GetCelebrationCost() const
{
    const CStadt* stadt = World::GetStadt(town);
    // Three coins a head, rounded down to whole hundreds by the integer division: a population of
    // 2550 gives 7650 and then 7600.
    return stadt != nullptr ? stadt->population * 3 / 100 * 100 : 0;
}

std::uint32_t CNPC::GetCelebrationDate() const
{
    SimRandom random;
    // Seeding with the person's own number makes repeated calls agree on the same offset of 0 to 8
    // days until StartCelebration draws a new seed.
    random.Seed(seed | 1u);
    const std::uint32_t r = random.Next() % 9;
    const GameTime now = World::GetGameTime();
    const std::uint32_t days = (now - endDate) / NpcTalkDay;
    // Keeps a celebration at least 116 days after endDate, yet never less than 16 days ahead. With
    // an offset of 4 and 30 days gone, it falls 90 days from now; from 101 days on it is just 20.
    if (days < 101)
        return now + (r - days + 116) * NpcTalkDay;
    return now + (r + 16) * NpcTalkDay;
}

void CNPC::StartCelebration(std::uint8_t trader)
{
    CHaendler* h = World::GetHaendler(trader);
    // A celebration already under way blocks a second one, so nothing is charged twice. Whether
    // the trader can pay is for the caller to check beforehand.
    if (HasPendingEvent() || h == nullptr)
        return;
    ResetDeal();
    dealMode = DealAsks;
    // Fills all four deal slots. The amount is the largest 32-bit value, so in practice the
    // request has no upper limit.
    for (std::uint8_t item : {3, 1, 2, 4})
        AddDealItem(item, 2147483647, 0);
    flags |= 1u;
    CEreignisListe& queue = CEreignisListe::Get();
    const std::uint16_t feast = queue.AddGetIndex(celebrationDate);
    if (CEreignis* e = queue.GetEntry(feast))
    {
        e->type = EREIGNIS_TOWN_CELEBRATION;
        e->SetU16(0, index);
        // From here on the event entry stands for the running celebration, and the chooser reports
        // on it instead of making a new offer.
        pendingEvent = feast;
    }
    // This second event falls due ten ticks before the feast, which is the very date GetDate tells
    // the trader.
    if (CEreignis* e = queue.Add(celebrationDate - NpcTalkCelebrationLead))
    {
        e->type = EREIGNIS_NPC_ENDDATE;
        e->SetU16(0, index);
        e->SetU16(2, 65535);
    }
    SetBoundTraderIfUnset(trader);
    h->money -= celebrationCost;
    h->BookMisc(-celebrationCost);
    // A new seed gives the next celebration its own date offset. It comes after the date has been
    // used, and from the world's generator, so all machines get the same one.
    seed = SimRandom::GetWorld().Next();
}

std::uint32_t CNPC::GetDate() const
{
    if (NpcTalkIsCelebrity(*this))
    {
        const CEreignis* pending = HasPendingEvent() ? CEreignisListe::Get().GetEntry(pendingEvent) : nullptr;
        // Without a pending celebration the result is 0, which stands for no date.
        return pending != nullptr ? pending->due - NpcTalkCelebrationLead : 0;
    }
    return type == NPC_TYPE_MISSION ? endDate : 0;
}

// ---- The governor's offers

bool CNPC::PrepareGovernorOffers(std::uint8_t trader)
{
    CHaendler* h = World::GetHaendler(trader);
    if (type != NPC_TYPE_GOVERNOR || h == nullptr)
        return false;
    // Starting or detaching a mission runs its code, which may make persons and move the table: from here on the
    // person's fields are copies.
    const std::uint16_t me = index;
    const std::uint8_t home = town;
    const std::uint8_t ofNation = nation;
    MissionHandler& handler = MissionHandler::Get();
    bool hasOffer = false;
    const std::uint16_t own =
        NpcTalkFind(missionHead, [trader](const MissionInstance& i) { return i.GetTrader() == trader; });
    if (const MissionInstance* instance = handler.GetInstance(own))
    {
        // An offer that ran out is removed and leaves room for a new one. An open offer or a
        // running mission blocks another, while a finished one does neither.
        if (instance->GetState() == MSTATE_OFFERING && instance->IsExpired())
            handler.DetachFromNpc(own, me);
        else if (instance->GetState() == MSTATE_OFFERING || instance->GetState() == MSTATE_RUNNING)
            hasOffer = true;
    }
    bool started = false;
    // Programs of offer type 2 need reputation level 2 in the town and no open business with this
    // governor.
    if (h->GetReputationLevelInTown(home) >= 2 && !hasOffer)
        started = NpcTalkStartOne(NpcTalkCandidates(2, me, trader), me, trader);
    if (h->homeNation != ofNation)
        return started;
    NpcTalkEach(handler.GetGlobalListHead(),
                [me, &handler](std::uint16_t slot, MissionInstance& instance)
                {
                    if (instance.IsExpired())
                        handler.DetachFromNpc(slot, me);
                });
    const std::uint16_t open =
        NpcTalkFind(handler.GetGlobalListHead(), [](const MissionInstance& i)
                    { return i.GetState() == MSTATE_OFFERING || i.GetState() == MSTATE_RUNNING; });
    // A single open or running mission in the global list is enough to hold back any new one.
    if (open != MissionHandler::None)
        return started;
    // Shortfall A comes first, with programs of type 4; type 5 is tried only once A is met. The
    // call stands left of the || so that it runs even when a mission was already started above.
    if (h->GetPromotionShortfallA() > 0)
        started = NpcTalkStartOne(NpcTalkCandidates(4, me, trader), me, trader) || started;
    else if (h->GetPromotionShortfallB() > 0)
        started = NpcTalkStartOne(NpcTalkCandidates(5, me, trader), me, trader) || started;
    return started;
}
