/*
 * Turns the bytes of a compiled mission program into a MissionProgram, and fetches those bytes
 * from a file. After the version check the parser reads header, instructions, optional variable
 * records and name in that order, each part starting where the one before it ended. Counts are
 * held against a limit or the bytes left before memory is sized from them.
 */
#include "MissionProgram.h"

#include "ArchiveFile.h"
#include "ByteReader.h"
#include "ExeptInfo.h"

#include <utility>

namespace
{
// Four opcode bytes and one count byte; an operand is a kind byte and four value bytes. An
// instruction with 3 operands thus takes 5 + 3 * 5 = 20 bytes.
constexpr std::size_t InstructionHead = 5;
constexpr std::size_t OperandSize = 5;
} // namespace

bool ParseMissionProgram(const std::uint8_t* data, std::size_t size, MissionProgram& target)
{
    CByteReader in(data, size);
    // The version decides whether the rest is ours to read at all, so it is looked at before anything else.
    if (size >= 4 && CByteReader(data, 4).U32() != MissionProgram::CompilerVersion)
        throw CExeptInfo("MissionHandler", "COMPILER_VERSION falsch");
    try
    {
        // Filled apart from the target and moved over only at the end, so an early return or an
        // overrun leaves the target as it was.
        MissionProgram read;
        for (std::uint32_t& word : read.header)
            word = in.U32();
        const std::uint32_t count = read.InstructionCount();
        const std::uint32_t variables = read.VariableCount();
        if (variables < MissionProgram::MinVariables || variables > MissionProgram::MaxVariables)
            return false;
        // Each instruction takes at least its head, so the remaining bytes bound what may be allocated.
        in.Require(std::size_t{count} * InstructionHead);
        read.instructions.resize(count);
        for (MissionInstruction& instruction : read.instructions)
        {
            instruction.opcode = in.U32();
            instruction.argumentCount = in.U8();
            if (instruction.argumentCount > MissionProgram::MaxOperands)
                return false;
            in.Require(std::size_t{instruction.argumentCount} * OperandSize);
            instruction.arguments.resize(instruction.argumentCount);
            for (MissionArgument& argument : instruction.arguments)
            {
                argument.kind = in.U8();
                argument.value = in.U32();
            }
        }
        if ((read.Flags() & MissionProgram::FlagVariableRecords) != 0)
        {
            in.Require(std::size_t{variables} * MissionProgram::VariableRecordSize);
            read.variableRecords.resize(variables);
            for (auto& record : read.variableRecords)
                in.Bytes(record.data(), record.size());
        }
        // The name runs to a zero byte or to the end of the data; bytes after the zero are
        // ignored.
        while (!in.AtEnd())
        {
            const char c = static_cast<char>(in.U8());
            if (c == '\0')
                break;
            read.name.push_back(c);
        }
        target = std::move(read);
        return true;
    }
    catch (const CByteReaderOverrun&)
    {
        return false;
    }
}

bool ReadMissionProgram(const std::string& path, MissionProgram& target)
{
    ArchiveFile file;
    if (file.Open(path.c_str()) == nullptr)
        return false;
    std::vector<std::uint8_t> buffer(file.GetLength());
    if (file.Read(buffer.data(), static_cast<std::uint32_t>(buffer.size())) != buffer.size())
        return false;
    file.Close();
    return ParseMissionProgram(buffer.data(), buffer.size(), target);
}
