// A compiled mission program file.
#include "ExeptInfo.h"
#include "FuzzSupport.h"
#include "MissionProgram.h"

#include "../../game/missions/tests/MissionAssembler.h"

// Parses the input into a program that already carries a name and a header word, so that a refusal
// can be seen to leave both alone. A taken program is then checked for its version, its counts and
// the operands of each instruction.
void NFuzz::Seeds(CSeeds& seeds)
{
    CMissionAssembler plain;
    plain.Id(7).Event("event").Main("main").Name("plain");
    plain.Label("event").Op(9);
    plain.Label("main").Op(2, {Imm(5), Imm(20)}).Op(3, {Var(20), Imm(1), Imm(21)}).Op(9).Op(11);
    seeds.Add("program", plain.Bytes());
    CMissionAssembler records;
    records.Variables(20).Flags(MissionProgram::FlagVariableRecords).Op(9).Name("records");
    // One empty record for each of the twenty variables declared above.
    for (int i = 0; i < 20; ++i)
        records.Record({});
    seeds.Add("variable records", records.Bytes());
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MissionProgram target;
    target.name = "before";
    target.header[0] = 42;
    bool accepted = false;
    try
    {
        accepted = ParseMissionProgram(data, size, target);
    }
    catch (const CExeptInfo&)
    {
        accepted = false;
    }
    // Both kinds of refusal meet here, a false result and a thrown CExeptInfo, and are held to the
    // same rule. The target started without instructions, so any left by a parse that stopped
    // halfway would show.
    if (!accepted)
    {
        NFuzz::Check(target.name == "before" && target.header[0] == 42 && target.instructions.empty(),
                     "a refused program changed the target");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(target.header[0] == MissionProgram::CompilerVersion, "a program of another version was taken");
    NFuzz::Check(target.instructions.size() == target.InstructionCount(), "the instruction count is not kept");
    NFuzz::Check(target.VariableCount() >= MissionProgram::MinVariables, "too few variables were taken");
    // The stored count must match the list and stay within the limit.
    for (const MissionInstruction& instruction : target.instructions)
        NFuzz::Check(instruction.arguments.size() == instruction.argumentCount &&
                         instruction.argumentCount <= MissionProgram::MaxOperands,
                     "an instruction holds more operands than are decoded");
    return 0;
}
