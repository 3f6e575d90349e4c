/*
 * Executes mission programs: each instance holds a position in its program's instruction list and
 * a table of 32-bit variables that the instructions read and write. Start, HandleEvent and
 * AnswerOffer put their data into fixed variables and call RunEntry, which runs the program's
 * event code and then, if asked, carries on the main code where it last paused. Both go through
 * MissionScriptInterpreter, which resolves the operands and hands each instruction to Execute. The
 * instruction budget, the nesting depth, the local random generator and the count of variables in
 * use are shared by all instances and have no lock, so everything must run on one thread. Save and
 * Load keep position and variables across a saved game, and fixed-point helpers close the code.
 */
#include "MissionInstance.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "FixedPoint16.h"
#include "GameTime.h"
#include "Haendler.h"
#include "MissionHandler.h"
#include "MissionOpcodes.h"
#include "MissionProgram.h"
#include "NPC.h"
#include "SimRandom.h"
#include "World.h"

#include <limits>

namespace
{
constexpr std::uint32_t MaxOpcode = 411;
// The first variable after the event area: RunEntry puts the event code in variable 3 and
// HandleEvent puts sixteen words in 4 to 19. Save uses the bound too.
constexpr std::uint32_t EventArea = 20;

// The run of nested entries that one outermost entry started: its remaining budget, the level below which the
// run now going ends, and how deep it is.
struct ExecutionState
{
    std::int64_t budget = 0;
    std::int64_t floor = 0;
    // Counts entries and interpreter runs together and tells BudgetScope which one is outermost,
    // while depth counts interpreter runs alone.
    int entries = 0;
    int depth = 0;
};
ExecutionState s_execution;
std::int64_t s_budget = MissionInstance::InstructionBudget;
// The sum of the variable table sizes over the instances. Whatever resizes a table has to adjust
// this too, or the limit in TakeValues drifts.
std::uint64_t s_programValues = 0;

// An entry or an interpreter run; the outermost one hands out a fresh budget. An entry nested in another may
// spend half of what is left, so that an instance that overruns ends alone and the one that called it goes on
// with the rest.
class BudgetScope
{
public:
    explicit BudgetScope(bool entry) : m_floor(s_execution.floor)
    {
        if (s_execution.entries++ == 0)
        {
            // What a nested entry spends is gone for its caller too; only the floor is put back
            // afterwards. With 600 instructions left and a floor of 0, a nested entry gets the
            // floor 300 and may use 300, and an entry nested in that one at once gets the floor
            // 450.
            s_execution.budget = s_budget;
            s_execution.floor = 0;
        }
        else if (entry && s_execution.budget > s_execution.floor)
        {
            s_execution.floor += (s_execution.budget - s_execution.floor) / 2;
        }
    }
    ~BudgetScope()
    {
        --s_execution.entries;
        s_execution.floor = m_floor;
    }
    BudgetScope(const BudgetScope&) = delete;
    BudgetScope& operator=(const BudgetScope&) = delete;

private:
    std::int64_t m_floor;
};

class NestedRun
{
public:
    NestedRun() { ++s_execution.depth; }
    ~NestedRun() { --s_execution.depth; }
    NestedRun(const NestedRun&) = delete;
    NestedRun& operator=(const NestedRun&) = delete;

    bool TooDeep() const { return s_execution.depth > MissionInstance::MaxNesting; }
};

// The range is taken as unsigned, so a negative one becomes a very large divisor instead of giving
// a negative remainder.
std::uint32_t Remainder(std::uint32_t draw, std::int32_t range)
{
    // A range of 0 is no valid input; 0 keeps the remainder from trapping.
    const auto r = static_cast<std::uint32_t>(range);
    return r == 0 ? 0 : draw % r;
}

// Keeps the low 32 bits, so script arithmetic wraps without signed overflow: 2147483647 + 1 is
// computed in 64 bits and comes out as -2147483648.
std::int32_t Wrap(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// For these kinds the argument is a variable's index and the instruction receives that variable's
// value; for other kinds it receives the argument itself. A destination index taken from a
// variable therefore writes indirectly.
bool IsVariableKind(std::uint8_t kind)
{
    return kind == 0 || kind == 2;
}
} // namespace

MissionInstance::MissionInstance()
{
    Reset();
}

MissionInstance::~MissionInstance()
{
    GiveBackValues(variables.size());
}

// Reserves room for n variables before they are allocated. On false nothing is counted, so the
// caller must not allocate.
bool MissionInstance::TakeValues(std::uint64_t n)
{
    if (n > MaxProgramValues - s_programValues)
        return false;
    s_programValues += n;
    return true;
}

void MissionInstance::GiveBackValues(std::uint64_t n)
{
    s_programValues -= std::min(n, s_programValues);
}

std::uint64_t MissionInstance::ValuesInUse()
{
    return s_programValues;
}

// Gives the variables back to the shared count before clearing them; the other way round the size
// would already be 0. The start time and the two list links are left as they were, so chains have
// to be handled by the caller.
void MissionInstance::Reset()
{
    GiveBackValues(variables.size());
    variables.clear();
    variables.shrink_to_fit();
    currentInstruction = Ended;
    programId = None;
    programIndex = None;
    programClass = 0xFFFFFFFF;
    slotId = None;
    busy = 0;
}

std::int32_t MissionInstance::GetVariable(std::uint32_t index) const
{
    return index < variables.size() ? variables[index] : 0;
}

// An index outside the table is ignored, which lets the entry methods fill fixed variables even
// for a program that has fewer. Instructions use Write instead, which reports the failure.
void MissionInstance::SetVariable(std::uint32_t index, std::int32_t value)
{
    if (index < variables.size())
        variables[index] = value;
}

// Looks the program up by index at each call instead of keeping a pointer, so that the interpreter
// notices when the instance was reset under it.
const MissionProgram* MissionInstance::GetProgram() const
{
    return programIndex == None ? nullptr : MissionHandler::Get().GetProgram(programIndex);
}

bool MissionInstance::Start(std::int16_t first, std::int8_t second, std::uint16_t id, const MissionEvent* block,
                            bool resume)
{
    MissionHandler& handler = MissionHandler::Get();
    const std::uint16_t index = handler.FindProgram(id, StartClass);
    const MissionProgram* program = handler.GetProgram(index);
    if (program == nullptr)
        return false;
    programIndex = index;
    programId = id;
    programClass = program->Class();
    // An instance whose variables would pass the programs' store does not start.
    GiveBackValues(variables.size());
    variables.clear();
    variables.shrink_to_fit();
    // On refusal the table is empty and nothing is counted, but the program's ids set above stay
    // in place.
    if (!TakeValues(program->VariableCount()))
        return false;
    variables.assign(program->VariableCount(), 0);
    startTime = World::GetGameTime();
    currentInstruction = program->MainEntry();
    SetVariable(1, first);
    SetVariable(2, second);
    SetVariable(0, 0);
    // Words 1 to 16 of the block go to variables 0 to 15 and so replace the three values just set.
    // Variable 3 is then overwritten by RunEntry with the entry code.
    if (block != nullptr)
        for (std::uint32_t i = 1; i < 17; ++i)
            SetVariable(i - 1, static_cast<std::int32_t>(block->words[i]));
    return RunEntry(EntryStart, resume) != Ended;
}

// Runs the event code from the program's event entry, then restores the main position and, with
// resume, continues the main code from there. Returns Ended when either run ended, otherwise the
// position at which the main code stands. An entry into a busy instance runs the event code only,
// because the main code is already under way further up the call stack.
std::uint32_t MissionInstance::RunEntry(std::uint32_t code, bool resume)
{
    BudgetScope budget(true);
    const bool owner = busy == 0;
    if (owner)
        busy = 1;
    else
        resume = false;
    // A failure that leaves by exception must not leave the instance marked busy for ever.
    struct BusyMark
    {
        MissionInstance& instance;
        bool owner;
        bool keep = false;
        ~BusyMark()
        {
            if (owner && !keep)
                instance.busy = 0;
        }
    } mark{*this, owner};

    SetVariable(3, static_cast<std::int32_t>(code));
    // Event code uses the same position member as the main code, so the main position must be kept
    // here or the program would lose its place.
    const std::uint32_t saved = currentInstruction;
    const MissionProgram* program = GetProgram();
    currentInstruction = program != nullptr ? program->EventEntry() : Ended;
    currentInstruction = MissionScriptInterpreter();
    if (currentInstruction == Ended)
    {
        // An instance that ended in its event code stays busy, so a later entry cannot resume its
        // main code.
        mark.keep = true;
        return Ended;
    }
    currentInstruction = saved;
    std::uint32_t result = currentInstruction;
    if (resume)
        result = MissionScriptInterpreter();
    return result;
}

// Word 0 is the event code and words 1 to 16 land in variables 4 to 19.
std::uint32_t MissionInstance::HandleEvent(const MissionEvent& event)
{
    for (std::uint32_t i = 1; i < 17; ++i)
        SetVariable(i + 3, static_cast<std::int32_t>(event.words[i]));
    return RunEntry(event.words[0], true);
}

std::uint16_t MissionInstance::AnswerOffer(std::uint8_t trader, std::int32_t answer, std::uint32_t /*extra*/)
{
    SetVariable(2, trader);
    SetVariable(4, trader);
    SetVariable(5, answer);
    // Set before the event code runs, so that the program can still change the state; the trader's
    // counter below grows only if it is running afterwards. Trader and answer also sit in
    // variables 4 and 5, where the first two words of an event go.
    SetVariable(0, MSTATE_RUNNING);
    const std::uint32_t result = RunEntry(EntryAnswer, true);
    if (GetVariable(0) == MSTATE_RUNNING)
        if (CHaendler* house = World::GetHaendler(trader))
            ++house->cappedCounterLimit;
    return static_cast<std::uint16_t>(result);
}

bool MissionInstance::IsExpired() const
{
    const MissionProgram* program = GetProgram();
    if (GetVariable(0) != MSTATE_OFFERING || program == nullptr)
        return false;
    // Added in 64 bits so that a late start time plus a long lifetime cannot wrap. The offer still
    // stands at exactly the end time.
    const std::uint64_t end = std::uint64_t{startTime} + std::uint64_t{program->OfferLifetime()} * TicksPerDay;
    return World::GetGameTime() > end;
}

std::uint8_t MissionInstance::GetOfferType() const
{
    const MissionProgram* program = GetProgram();
    return program != nullptr ? program->OfferType() : 255;
}

std::uint16_t MissionInstance::FindProgram() const
{
    return MissionHandler::Get().FindProgram(programId, programClass);
}

bool MissionInstance::Write(std::int32_t index, std::int32_t value)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= variables.size())
        return false;
    variables[static_cast<std::uint32_t>(index)] = value;
    return true;
}

// Takes effect at the next outermost entry; a run already going keeps its budget. The previous
// value is returned so that a caller can put it back.
std::int64_t MissionInstance::SetInstructionBudget(std::int64_t budget)
{
    const std::int64_t previous = s_budget;
    s_budget = budget;
    return previous;
}

// Runs from the current position until the program pauses, ends, fails or leaves its instruction
// list. A failure, a spent budget or too deep nesting returns Ended without raising the end event,
// so callers must go by the returned value.
std::uint32_t MissionInstance::MissionScriptInterpreter()
{
    BudgetScope budget(false);
    NestedRun run;
    const MissionProgram* program = GetProgram();
    if (program == nullptr || run.TooDeep())
        return Ended;
    LocalRandom().Seed(World::GetGameTime());
    // While its code runs the instance is busy, so that an entry it causes itself runs only the event code.
    const bool owner = busy == 0;
    // Called through RunEntry, the instance is already busy and that method clears the mark; only
    // a direct call on an idle instance makes this run the owner.
    busy = 1;
    struct Release
    {
        MissionInstance& instance;
        bool owner;
        ~Release()
        {
            if (owner)
                instance.busy = 0;
        }
    } release{*this, owner};
    const std::uint32_t count = static_cast<std::uint32_t>(program->instructions.size());
    std::int32_t operands[MissionProgram::MaxOperands] = {};
    while (currentInstruction != Ended && currentInstruction < count)
    {
        if (--s_execution.budget < s_execution.floor)
            return Ended;
        const MissionInstruction& instruction = program->instructions[currentInstruction];
        if (instruction.arguments.size() > MissionProgram::MaxOperands)
            return Ended;
        std::size_t n = 0;
        for (const MissionArgument& argument : instruction.arguments)
        {
            const auto value = static_cast<std::int32_t>(argument.value);
            if (IsVariableKind(argument.kind))
            {
                // A bad variable index ends the run before the instruction has had any effect.
                if (value < 0 || static_cast<std::uint32_t>(value) >= variables.size())
                    return Ended;
                operands[n++] = variables[static_cast<std::uint32_t>(value)];
            }
            else
            {
                operands[n++] = value;
            }
        }
        // Operands the instruction lacks read as 0 instead of keeping values from the previous
        // instruction.
        for (std::size_t i = n; i < MissionProgram::MaxOperands; ++i)
            operands[i] = 0;
        std::uint32_t result = 0;
        const Step step = Execute(instruction, operands, result);
        if (step == Step::Abort)
            return Ended;
        if (step == Step::Return)
            return result;
        // An entry nested in this one may have ended the instance and freed its program under it.
        if (GetProgram() != program)
            return Ended;
        // Jumps have set the position themselves. An operation can also report Advance after the
        // position became Ended, and counting on from there would lose that mark.
        if (step == Step::Advance && currentInstruction != Ended)
            ++currentInstruction;
    }
    // Reached when opcode 12 found the instance ended, or when the run began at Ended; opcode 11
    // raises the end event itself and returns earlier.
    if (currentInstruction == Ended)
        RunEntry(EntryEnd, false);
    return currentInstruction;
}

// Carries out one instruction on operands already resolved and tells the interpreter how to go on.
// The instance must have a program, which the interpreter checks before the first instruction and
// after each one that lets the run go on.
MissionInstance::Step MissionInstance::Execute(const MissionInstruction& instruction, const std::int32_t* a,
                                               std::uint32_t& result)
{
    const std::uint32_t op = instruction.opcode;
    const MissionProgram* program = GetProgram();
    const auto count = static_cast<std::int64_t>(program->instructions.size());
    const auto write = [this](std::int32_t index, std::int32_t value)
    { return Write(index, value) ? Step::Advance : Step::Abort; };
    // The position just past the last instruction is not a valid target, though running on into it
    // ends the loop normally.
    const auto target = [count](std::int32_t t) { return t >= 0 && t < count; };

    if (op > MaxOpcode || (op >= 15 && op <= 99))
        return Step::Abort;
    switch (op)
    {
    case 0:
    {
        bool holds = false;
        // Operands are left value, comparison, right value and destination: 3, 0, 7 asks whether 3
        // < 7 and writes 1.
        switch (a[1])
        {
        case 0: holds = a[0] < a[2]; break;
        case 1: holds = a[0] > a[2]; break;
        case 2: holds = a[0] == a[2]; break;
        case 3: holds = a[0] <= a[2]; break;
        case 4: holds = a[0] >= a[2]; break;
        case 5: holds = a[0] != a[2]; break;
        default: return Step::Abort;
        }
        return write(a[3], holds ? 1 : 0);
    }
    case 1:
        if (!target(a[0]))
            return Step::Abort;
        currentInstruction = static_cast<std::uint32_t>(a[0]);
        return Step::Transferred;
    case 2: return write(a[1], a[0]);
    case 3: return write(a[2], Wrap(std::int64_t{a[0]} + a[1]));
    case 4: return write(a[2], Wrap(std::int64_t{a[0]} - a[1]));
    case 5: return write(a[2], Wrap(std::int64_t{a[0]} * a[1]));
    case 6:
        // Division by 0 gives 0; the one quotient that does not fit wraps around like the rest.
        return write(a[2], a[1] == 0 ? 0 : Wrap(std::int64_t{a[0]} / a[1]));
    case 7: return write(a[1], Wrap(-std::int64_t{a[0]}));
    case 8:
    {
        // Adds a base and an offset as unsigned numbers: 5 and -2 give 3, while a sum below 0
        // becomes huge and fails the check. With a third operand of 0 the index itself is written,
        // ready for a later indirect access.
        const std::uint32_t i = static_cast<std::uint32_t>(a[0]) + static_cast<std::uint32_t>(a[1]);
        if (i >= variables.size())
            return Step::Abort;
        return write(a[3], a[2] != 0 ? variables[i] : static_cast<std::int32_t>(i));
    }
    case 9:
        // Pauses the program. The position moves on first, so that the next resume starts behind
        // this instruction instead of pausing on it again.
        ++currentInstruction;
        result = currentInstruction;
        return Step::Return;
    case 10:
        // The target is checked even when the jump is not taken, so a bad one ends the program
        // either way. The jump happens when the condition is 0.
        if (!target(a[1]))
            return Step::Abort;
        if (a[0] != 0)
            return Step::Advance;
        currentInstruction = static_cast<std::uint32_t>(a[1]);
        return Step::Transferred;
    case 11:
        // Set before the end event, so that RunEntry saves and restores Ended rather than a
        // position in the code. An instance without a slot gets no end event.
        currentInstruction = Ended;
        if (slotId != None)
            RunEntry(EntryEnd, false);
        result = Ended;
        return Step::Return;
    case 12:
        // The instance is busy here, so RunEntry drops the resume request and runs the event code
        // only.
        if (RunEntry(static_cast<std::uint32_t>(a[0]), true) == Ended)
        {
            currentInstruction = Ended;
            return Step::Transferred;
        }
        return Step::Advance;
    case 13: return write(a[2], (a[0] != 0 || a[1] != 0) ? 1 : 0);
    case 14: return write(a[2], (a[0] != 0 && a[1] != 0) ? 1 : 0);
    // Draws from the world's generator and so moves on the sequence for its later users; opcode
    // 106 draws from the local one and leaves the world's alone.
    case 104: return write(a[1], static_cast<std::int32_t>(Remainder(SimRandom::GetWorld().Next(), a[0])));
    case 105:
    {
        const CNPC* person =
            a[0] >= 0 && a[0] < World::GetNPCTableSize() ? World::GetNPC(static_cast<std::uint16_t>(a[0])) : nullptr;
        if (person == nullptr)
            return Step::Advance;
        // A new generator seeded from the person gives the same number for the same range as long
        // as the person's seed stays the same. Without such a person the destination keeps its
        // value.
        SimRandom fresh;
        fresh.Seed(person->seed);
        return write(a[2], static_cast<std::int32_t>(Remainder(fresh.Next(), a[1])));
    }
    case 106: return write(a[1], static_cast<std::int32_t>(Remainder(LocalRandom().Next(), a[0])));
    case 108:
    case 109:
    case 110:
    case 112:
    case 117:
    case 130: return Step::Abort;
    case 122:
    case 232:
    case 261:
    case 123: return Step::Advance;
    case 212: return write(a[1], static_cast<std::int32_t>(MissionSquareRoot(static_cast<std::uint32_t>(a[0]))));
    default:
        switch (NMissionOpcodes::DispatchFamilies(op, {*this, a}))
        {
        case NMissionOpcodes::Outcome::Done: return Step::Advance;
        case NMissionOpcodes::Outcome::Abort: return Step::Abort;
        // Every opcode up to the last has its family; one without would end the program like an opcode past it.
        case NMissionOpcodes::Outcome::Unknown: return Step::Abort;
        }
        return Step::Abort;
    }
}

// The local generator is seeded afresh with the game time at every run, so that the same time gives the same
// numbers on every machine.
SimRandom& MissionInstance::LocalRandom()
{
    static SimRandom s_local;
    return s_local;
}

// Must match what Save writes: the fixed fields take 20 bytes, and a used slot adds a 4-byte count
// and 4 bytes per variable, so 30 variables make 144.
std::uint32_t MissionInstance::SaveSize() const
{
    return slotId == None ? 20 : 24 + 4 * static_cast<std::uint32_t>(variables.size());
}

void MissionInstance::Save(CByteWriter& out) const
{
    out.U16(slotId);
    out.U32(startTime);
    out.U16(programId);
    out.U32(currentInstruction);
    out.U32(programClass);
    if (slotId != None)
    {
        out.U32(static_cast<std::uint32_t>(variables.size()));
        // Variables 3 to 19 hold the data of the last event and are written as 0; 0 to 2 and those
        // from 20 on keep their values.
        for (std::uint32_t i = 0; i < variables.size(); ++i)
            out.U32(i >= 3 && i < EventArea ? 0 : static_cast<std::uint32_t>(variables[i]));
    }
    out.U16(listLink);
    out.U16(offerLink);
}

// Reads everything into locals first, so that an exception from the input leaves the instance as
// it was.
void MissionInstance::Load(CByteReader& in)
{
    const std::uint16_t slot = in.U16();
    const std::uint32_t start = in.U32();
    const std::uint16_t id = in.U16();
    std::uint32_t current = in.U32();
    const std::uint32_t cls = in.U32();
    std::vector<std::int32_t> values;
    if (slot != None)
    {
        const std::uint32_t n = in.U32();
        // The count is checked against the program limit and the input before the table grows, so
        // a damaged one cannot cause a huge allocation.
        if (n > MissionProgram::MaxVariables)
            throw CByteReaderOverrun(in.Offset(), std::size_t{n} * 4, in.Size());
        in.Require(std::size_t{n} * 4);
        values.resize(n);
        for (std::int32_t& v : values)
            v = in.I32();
    }
    const std::uint16_t list = in.U16();
    const std::uint16_t offer = in.U16();

    // The index is a place in the current program table and is not saved, so it is looked up again
    // from id and class. If the program is gone, the instance loads as ended but keeps both.
    const std::uint16_t index = MissionHandler::Get().FindProgram(id, cls);
    const MissionProgram* program = MissionHandler::Get().GetProgram(index);
    if (program == nullptr)
        current = Ended;
    // A program that now wants more variables than were saved gets the rest as 0; surplus saved
    // ones are kept.
    if (slot != None && program != nullptr && program->VariableCount() > values.size())
        values.resize(program->VariableCount(), 0);
    Reset();
    slotId = slot;
    startTime = start;
    programId = id;
    programIndex = program != nullptr ? index : None;
    currentInstruction = current;
    programClass = cls;
    // A saved game's variables are taken as they come: they were within the bound when saved.
    variables = std::move(values);
    // Reset has already given back the old table, so only the new one is added.
    s_programValues += variables.size();
    listLink = list;
    offerLink = offer;
}

// Finds the root rounded down, one bit per step, by bringing down two bits of the value each time.
// For 10 the last two steps see remainder 2 against 1, then 6 against 5; both fit, so the root is
// binary 11, or 3.
std::uint32_t MissionSquareRoot(std::uint32_t value)
{
    std::uint32_t root = 0;
    std::uint32_t remainder = 0;
    for (int step = 0; step < 16; ++step)
    {
        remainder = (remainder << 2) | (value >> 30);
        value <<= 2;
        root <<= 1;
        const std::uint32_t trial = (root << 1) | 1;
        if (remainder >= trial)
        {
            remainder -= trial;
            root |= 1;
        }
    }
    return root;
}

namespace NMissionFixed
{
// Only the low 16 bits count, read as signed: 40000 is converted as -25536.
std::int32_t FromInt16(std::int32_t value)
{
    return FixedPoint16::FromInt(static_cast<std::int16_t>(value)).Raw();
}

// Gives the quotient with 16 fraction bits: 3 and 2 give 196608 / 2 = 98304, which is 1.5. The
// shift drops high bits, so a value outside -32768 to 32767 wraps. A divisor of 0 gives 0.
std::int32_t Ratio(std::int32_t value, std::int32_t divisor)
{
    const auto shifted = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 16);
    return divisor == 0 ? 0 : Wrap(std::int64_t{shifted} / divisor);
}

std::int32_t Divide(std::int32_t dividend, std::int32_t divisor)
{
    return FixedPoint16::Div(FixedPoint16::FromRaw(dividend), FixedPoint16::FromRaw(divisor)).Raw();
}

std::int32_t DivideByInt(std::int32_t raw, std::int32_t divisor)
{
    // Dividing in 64 bits keeps the lowest value over -1 from overflowing; it wraps back to
    // itself.
    return divisor == 0 ? 0 : Wrap(std::int64_t{raw} / divisor);
}

std::int32_t Multiply(std::int32_t a, std::int32_t b)
{
    return FixedPoint16::Mul(FixedPoint16::FromRaw(a), FixedPoint16::FromRaw(b)).Raw();
}

std::int32_t AddInt(std::int32_t raw, std::int32_t value)
{
    return FixedPoint16::AddInt(FixedPoint16::FromRaw(raw), value).Raw();
}

// Goes from 8 to 16 fraction bits, 384 (1.5) becoming 98304. The shift is done unsigned because
// the value may be negative.
std::int32_t From88(std::int16_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t{value}) << 8);
}

// Drops the low 8 fraction bits, rounding down, so -1 stays -1. From 128.0 upwards the result no
// longer fits: 8388608 becomes -32768.
std::int16_t To88(std::int32_t raw)
{
    return static_cast<std::int16_t>(raw >> 8);
}
} // namespace NMissionFixed
