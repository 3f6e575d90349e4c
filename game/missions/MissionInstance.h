#pragma once

#include "MissionEvent.h"

#include <cstdint>
#include <string>
#include <vector>

class CByteReader;
class CByteWriter;
struct MissionInstruction;
struct MissionProgram;
class SimRandom;

// Mission states, the low byte of an instance's variable 0.
enum : std::uint8_t
{
    MSTATE_OFFERING = 0,
    MSTATE_RUNNING = 1,
    MSTATE_ACHIEVED = 2,
    MSTATE_FAILED = 3,
    MSTATE_COMPLETED = 4,
    MSTATE_INVALID = 5
};

// One running mission: a program of the handler's table executed over the instance's own variables.
class MissionInstance
{
public:
    static constexpr std::uint16_t None = 0xFFFF;
    static constexpr std::uint32_t Ended = 0xFFFF;
    static constexpr std::uint32_t StartClass = 9;

    enum EntryCode : std::uint32_t
    {
        EntryAnswer = 0,
        EntryStart = 3,
        EntryText = 5,
        EntryEnd = 9,
    };

    // Executed instructions one outermost entry may spend over all its nested runs, and how deep entries may
    // nest: a program that loops without waiting, or calls itself, ends identically on every machine instead of
    // stalling or overflowing the stack inside the world tick.
    static constexpr std::int64_t InstructionBudget = 1000000;
    static constexpr int MaxNesting = 32;
    // The budget outermost entries get from now on (InstructionBudget unless changed); the previous one. A run
    // of many hostile programs (the fuzzer) spends less on each endless loop; the game never changes it.
    static std::int64_t SetInstructionBudget(std::int64_t budget);
    // The 32-bit values all mission programs hold at once, the instances' variables and the handler's arrays
    // together (64 MiB): an allocation past it is refused, and the instance that asked for it ends.
    static constexpr std::uint64_t MaxProgramValues = std::uint64_t{16} << 20;
    // Takes n values of that store; false, taking nothing, when they would pass the bound.
    static bool TakeValues(std::uint64_t n);
    static void GiveBackValues(std::uint64_t n);
    static std::uint64_t ValuesInUse();

    MissionInstance();
    virtual ~MissionInstance();
    MissionInstance(const MissionInstance&) = delete;
    MissionInstance& operator=(const MissionInstance&) = delete;

    void Reset();
    bool Start(std::int16_t first, std::int8_t second, std::uint16_t programId, const MissionEvent* block,
               bool resume);
    std::uint32_t RunEntry(std::uint32_t code, bool resume);
    std::uint32_t HandleEvent(const MissionEvent& event);
    std::uint16_t AnswerOffer(std::uint8_t trader, std::int32_t answer, std::uint32_t extra);
    // Runs from the current instruction; the instance's waiting point, or Ended.
    std::uint32_t MissionScriptInterpreter();

    // The generator of the running program, seeded with the game time at every run.
    static SimRandom& LocalRandom();

    std::uint32_t SaveSize() const;
    void Save(CByteWriter& out) const;
    // Throws CByteReaderOverrun for a short block; the instance is then unchanged.
    void Load(CByteReader& in);

    std::uint8_t GetOfferType() const;
    std::uint16_t FindProgram() const;
    // An offer whose time ran out: still offering, and past its start and the program's offer lifetime.
    virtual bool IsExpired() const;

    // The instance's program, none when it has none.
    const MissionProgram* GetProgram() const;

    // The mission state and the trader it runs for (255: none).
    std::uint8_t GetState() const { return static_cast<std::uint8_t>(GetVariable(0)); }
    std::uint8_t GetTrader() const { return static_cast<std::uint8_t>(GetVariable(2)); }
    std::uint16_t GetOfferLink() const { return offerLink; }

    // Reads and writes outside the variables give 0 and change nothing.
    std::int32_t GetVariable(std::uint32_t index) const;
    void SetVariable(std::uint32_t index, std::int32_t value);

    // Texts (MissionText.cpp).
    std::u16string MissionText(std::uint32_t id) const;
    std::uint8_t BuildText(std::int8_t kind, std::int16_t a, std::int8_t b, std::u16string& out);
    std::uint8_t BuildDialogText(std::int16_t a, std::int8_t b, std::u16string& out);
    // The program's text for a mode (0 the offer, 1 accepted, 2 running, 3 achieved, 4 failed, 6 the governor's
    // advice) into out; returns the answer kind.
    virtual std::uint32_t GetDialogText(std::uint32_t mode, std::uint16_t person, std::uint8_t trader,
                                        std::u16string& out);
    std::uint16_t PostLogMessage(std::uint8_t trader, std::uint32_t value, std::uint32_t text1,
                                 std::uint32_t text2) const;

    std::uint16_t programIndex = None;
    std::uint16_t programId = None;
    std::uint32_t currentInstruction = Ended;
    std::uint32_t programClass = 0xFFFFFFFF;
    std::uint16_t slotId = None;
    std::uint32_t startTime = 0;
    std::vector<std::int32_t> variables;
    std::uint16_t listLink = None;
    std::uint16_t offerLink = None;
    std::uint8_t busy = 0;

private:
    // One instruction of the core table.
    enum class Step
    {
        Advance,
        Transferred,
        Return,
        Abort,
    };
    Step Execute(const MissionInstruction& instruction, const std::int32_t* a, std::uint32_t& result);
    bool Write(std::int32_t index, std::int32_t value);
};

// The 16.16 operations that the opcode families use over the raw 32-bit pattern.
namespace NMissionFixed
{
std::int32_t FromInt16(std::int32_t value);
std::int32_t Ratio(std::int32_t value, std::int32_t divisor);
std::int32_t Divide(std::int32_t dividend, std::int32_t divisor);
std::int32_t DivideByInt(std::int32_t raw, std::int32_t divisor);
std::int32_t Multiply(std::int32_t a, std::int32_t b);
std::int32_t AddInt(std::int32_t raw, std::int32_t value);
// Town values kept as 8.8 numbers, handed to programs as 16.16 and back.
std::int32_t From88(std::int16_t value);
std::int16_t To88(std::int32_t raw);
} // namespace NMissionFixed

// floor(sqrt(value)), two bits per step.
std::uint32_t MissionSquareRoot(std::uint32_t value);
