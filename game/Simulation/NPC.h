#pragma once

#include "SigC.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CByteReader;
class CByteWriter;

enum : std::uint8_t
{
    NPC_TYPE_CELEB = 0,
    NPC_TYPE_MISSION = 1,
    NPC_TYPE_GOVERNOR = 2,
    NPC_TYPE_DAUGHTER = 3
};

enum : std::uint8_t
{
    NPC_LOCAT_TAVERN = 0,
    NPC_LOCAT_MARKET = 1,
    NPC_LOCAT_PALACE = 2
};

// The dialog states of a conversation; 0 to 19 are named after the topics.
enum : std::uint8_t
{
    NPC_TOPIC_START = 0,
    NPC_TOPIC_PIRATE_KILLED = 1,
    NPC_TOPIC_CAPTIVE = 2,
    NPC_TOPIC_BAD_NATION_REP = 3,
    NPC_TOPIC_NEW_NATION_REP = 4,
    NPC_TOPIC_LOM = 5,
    NPC_TOPIC_LOM_FEEDB = 6,
    NPC_TOPIC_NO_LOM = 7,
    NPC_TOPIC_MISSION = 8,
    NPC_TOPIC_MISSION_FEEDB = 9,
    NPC_TOPIC_NOTHING = 10,
    NPC_TOPIC_INFO_PIRATE = 11,
    NPC_TOPIC_INFO_TREASURE = 12,
    NPC_TOPIC_INFO_STARVATION = 13,
    NPC_TOPIC_INFO_SETTLERS = 14,
    NPC_TOPIC_INFO_SHIPYARD = 15,
    NPC_TOPIC_INFO_RECESSION = 16,
    NPC_TOPIC_CAPTIVE_FEEDB = 17,
    NPC_TOPIC_MSTATE_FEEDB = 18,
    NPC_TOPIC_END = 19,
    NPC_DIALOG_MARRIAGE = 20,
    NPC_DIALOG_MARRIED = 21,
    NPC_DIALOG_LOM_LOST = 22,
    NPC_DIALOG_GLOBAL_MISSION = 23,
    NPC_DIALOG_GLOBAL_ACCEPTED = 24,
    NPC_DIALOG_GLOBAL_FEEDB = 25,
    NPC_DIALOG_PROMOTION = 26,
    NPC_DIALOG_PROMOTION_MISSING = 27,
    NPC_DIALOG_REP_UNAFFORDABLE = 28,
    NPC_DIALOG_OVER = 29
};

// A piece of gossip a daughter has for the trader: its topic and what it is about (a pirate or a town).
struct SGossipEntry
{
    std::uint8_t topic = 0;
    std::uint32_t value = 0;
};

// A person met in a town, a record of the world's NPC table: who it is, where it lives, the missions it offers
// and a small deal of up to four items that it asks for or hands out.
class CNPC
{
public:
    static constexpr std::uint32_t SaveSize = 86;
    static constexpr std::uint8_t DealSlots = 4;
    static constexpr std::uint8_t DealItemLimit = 24;
    static constexpr std::uint8_t ItemMoney = 20;
    static constexpr std::uint32_t Never = 4294967295u;

    // Deal modes.
    enum : std::uint8_t
    {
        DealNone = 0,
        DealAsks = 1,
        DealGives = 2
    };

    CNPC();

    void Reset();
    std::uint32_t GetSaveSize() const { return SaveSize; }
    void Save(CByteWriter& out) const;
    // Throws CExeptInfo "NPCs" for a short record, a deal count above 4 or a mode above 2; the record is then
    // as it was.
    void Load(CByteReader& in, std::uint32_t version);

    // False, and nothing drawn, for a town outside the world, a location above 2 or an end date already past.
    bool Create(std::uint8_t type, std::uint8_t first, std::uint8_t family, std::uint8_t isFemale, std::uint8_t inTown,
                std::uint8_t ofNation, std::uint32_t endsAt, std::uint8_t leaves, std::uint8_t at);
    bool ShouldLeave() const;
    // The first name alone for a person without a family name.
    void FormatName(std::u16string& out) const;
    void SetBoundTraderIfUnset(std::uint8_t trader);
    // The person's scheduled end: the offer counts as taken, its mission hears of it, and the person leaves or
    // is shown again.
    void OnEndDate(std::uint16_t instance);
    void SetPortrait(std::uint8_t number) { portrait = number; }
    bool SetFlag2(bool on);
    bool GetFlagBit2() const { return (flags & 4) != 0; }

    // The deal
    void ResetDeal();
    void AddDealItem(std::uint8_t item, std::int32_t amount, std::int32_t extra);
    bool GetDealSlot(std::uint8_t slot, std::uint8_t* item, std::int32_t* progress, std::int32_t* target,
                     std::int32_t* extra) const;
    // Moves goods or money between the person and a convoy or trading post of the trader in conversation;
    // returns the amount moved.
    std::uint16_t DealTransfer(std::uint8_t item, std::int32_t amount, std::uint16_t reference);

    // Missions
    std::uint16_t FindMissionFor(std::uint8_t trader) const;
    bool HasOpenMission(std::uint8_t trader) const;
    // Starts one of the programs the governor may offer the trader; true when it started one.
    bool PrepareGovernorOffers(std::uint8_t trader);
    // The end of a celebrity's celebration: no event, no trader and a fresh deal.
    void EndCelebration();

    // The conversation (NPCConversation.cpp). Each runs from a command on every machine.
    void Bind(std::uint8_t trader);
    void Leave(std::uint8_t trader);
    void AnswerYes(std::uint32_t argument);
    void AnswerNo();
    std::uint8_t ChooseNextState();
    void BuildTopics();
    void StartCelebration(std::uint8_t trader);
    std::int32_t GetCelebrationCost() const;
    // What a yes in the current state takes from the trader's money; 0 for a yes that costs nothing.
    std::int32_t AcceptCost() const;
    std::uint32_t GetCelebrationDate() const;
    std::uint32_t GetDate() const;
    // What the person says to the local player now (NPCDialogLine.cpp); the answer kind. Only reads.
    std::uint8_t GetDialogLine(std::u16string& out) const;
    void DetachAllMissions();
    void DetachExpiredMissions();
    void FinishMission();
    void KeepForever();
    void CompleteDeal(std::uint16_t argument);

    bool HasCurrentTrader() const;
    // The celebration or end event the person waits for names an entry of the event list.
    bool HasPendingEvent() const;

    std::uint16_t index = 65535;
    std::uint16_t next = 65535;
    std::uint8_t type = 255;
    std::uint8_t female = 0;
    std::uint8_t firstName = 255;
    std::uint8_t familyName = 255;
    std::uint8_t town = 255;
    std::uint8_t location = 255;
    std::uint8_t nation = 0;
    std::uint8_t portrait = 255;
    std::uint8_t gossipPosition = 255;
    std::uint16_t missionHead = 65535;
    std::uint8_t currentTrader = 255;
    std::uint8_t boundTrader = 255;
    std::uint8_t offerTaken = 0;
    std::uint8_t leavesWhenTaken = 0;
    std::uint32_t endDate = 0;
    std::uint16_t pendingEvent = 65535;
    std::uint32_t seed = 0;
    std::uint32_t flags = 0;
    // The running conversation's state; the conversation fills it, nothing saves it.
    std::uint8_t dialogState = 0;
    std::uint8_t answerCount = 0;
    std::uint8_t dialogEnds = 0;
    std::uint32_t dialogMarks = 0;
    std::vector<std::uint16_t> captives;
    std::uint16_t captiveCursor = 0;
    std::int32_t proposalAmount = 0;
    std::uint16_t instanceCursor = 65535;
    std::vector<SGossipEntry> gossip;
    // The gossip being told; topic 0 for none.
    SGossipEntry currentGossip;
    // Bits 0 to 3: the nations against which a letter was offered in this conversation.
    std::uint8_t offeredNations = 0;
    // The pirate whose bounty was paid, or the nation of the offered letter.
    std::uint8_t loopCursor = 0;
    std::int32_t celebrationCost = 0;
    std::uint32_t celebrationDate = 0;
    std::uint8_t dealCount = 0;
    std::array<std::uint8_t, DealSlots> dealItems{};
    std::array<std::int32_t, DealSlots> dealProgress{};
    std::array<std::int32_t, DealSlots> dealTarget{};
    std::array<std::int32_t, DealSlots> dealExtra{};
    std::uint8_t dealMode = DealNone;
};

// Carries a person's index to the screens when its record changed.
extern SigC::Signal1<void, std::uint16_t> NPCChanged;
