#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One operand of a compiled instruction: kinds 0 and 2 name a variable, every other kind is the value itself.
struct MissionArgument
{
    std::uint8_t kind = 0;
    std::uint32_t value = 0;
};

struct MissionInstruction
{
    std::uint32_t opcode = 0xFFFFFFFF;
    std::uint8_t argumentCount = 0;
    std::vector<MissionArgument> arguments;
};

// A compiled mission program as its ".cms" file holds it. A plain value: copies own their instructions,
// variable records and name.
struct MissionProgram
{
    static constexpr std::uint32_t CompilerVersion = 1290;
    static constexpr std::uint32_t FlagOfferNotice = 0x1;
    static constexpr std::uint32_t FlagVariableRecords = 0x1000000;
    static constexpr std::size_t HeaderWords = 14;
    static constexpr std::size_t HeaderSize = HeaderWords * 4;
    static constexpr std::size_t VariableRecordSize = 100;
    // The interpreter decodes one instruction's operands into this many words.
    static constexpr std::uint8_t MaxOperands = 27;
    // Every entry writes the start parameters, the entry code and the event words into variables 0 to 19.
    static constexpr std::uint32_t MinVariables = 20;
    // Each instance allocates this many variables at its start; more is no program but an attempt on memory.
    static constexpr std::uint32_t MaxVariables = 65536;

    enum HeaderWord : std::size_t
    {
        WordVersion = 0,
        WordClass = 1,
        WordFlags = 2,
        WordId = 3,
        WordOfferType = 4,
        WordReofferDelay = 5,
        WordOfferLifetime = 6,
        WordInstanceLimit = 7,
        WordMainEntry = 8,
        WordEventEntry = 9,
        WordInstructionCount = 10,
        WordVariableCount = 13,
    };

    std::uint32_t Class() const { return header[WordClass]; }
    std::uint32_t Flags() const { return header[WordFlags]; }
    std::uint32_t Id() const { return header[WordId]; }
    std::uint8_t OfferType() const { return static_cast<std::uint8_t>(header[WordOfferType]); }
    std::uint32_t ReofferDelay() const { return header[WordReofferDelay]; }
    std::uint32_t OfferLifetime() const { return header[WordOfferLifetime]; }
    std::uint32_t MainEntry() const { return header[WordMainEntry]; }
    std::uint32_t EventEntry() const { return header[WordEventEntry]; }
    std::uint32_t InstructionCount() const { return header[WordInstructionCount]; }
    std::uint32_t VariableCount() const { return header[WordVariableCount]; }

    std::array<std::uint32_t, HeaderWords> header{};
    std::vector<MissionInstruction> instructions;
    std::vector<std::array<std::uint8_t, VariableRecordSize>> variableRecords;
    std::string name;
};

// Parses a whole program file. False, with the target unchanged, for a file that ends before its header, its
// instructions or its variable records, an instruction with more operands than the interpreter decodes, or
// fewer variables than every entry writes. A wrong compiler version throws CExeptInfo before anything is read.
bool ParseMissionProgram(const std::uint8_t* data, std::size_t size, MissionProgram& target);

// Reads one ".cms" file through the mounted archives (or the disk). False, with the target unchanged, when the
// file cannot be opened or is refused by ParseMissionProgram.
bool ReadMissionProgram(const std::string& path, MissionProgram& target);
