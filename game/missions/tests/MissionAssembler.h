/*
 * Collects header words, instructions, variable records and labels through chained calls and turns
 * them into bytes when Bytes is called. Labels are kept by name until then, so an instruction may
 * jump to a label that is defined later. WriteTo puts these bytes into a file, and Program feeds
 * them to the real parser, so a test gets its program by the same path as a loaded one.
 */
#pragma once

// Writes ".cms" mission programs from a short description, so that tests run whole programs.
//
//   CMissionAssembler p;
//   p.Id(7).Variables(24).Main("main").Event("event");
//   p.Label("event").Op(9);                        // wait: the event code ends
//   p.Label("main").Op(2, {Imm(5), Imm(20)}).Op(11);
//
// Operands: Var(i) reads variable i, Imm(v) is the value itself, To("label") the instruction index of a label.

#include "ByteWriter.h"
#include "MissionProgram.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct MissionOperand
{
    // Kind 0 is a variable and kind 1 a plain value, which is also what a label becomes.
    std::uint8_t kind = 1;
    std::uint32_t value = 0;
    // When this is not empty it wins over value.
    std::string label;
};

inline MissionOperand Var(std::int32_t index)
{
    return {0, static_cast<std::uint32_t>(index), {}};
}
// The 64-bit parameter accepts both -1 and 0xFFFFFFFF without a cast; both are stored as the same
// 32 bits.
inline MissionOperand Imm(std::int64_t value)
{
    return {1, static_cast<std::uint32_t>(value), {}};
}
inline MissionOperand To(const std::string& label)
{
    // The 0 is replaced in Bytes by the label's instruction index.
    return {1, 0, label};
}

class CMissionAssembler
{
public:
    CMissionAssembler()
    {
        // Header words not set here or by a later call stay 0.
        m_header[MissionProgram::WordVersion] = MissionProgram::CompilerVersion;
        m_header[MissionProgram::WordClass] = 9;
        m_header[MissionProgram::WordVariableCount] = 24;
    }

    CMissionAssembler& Word(std::size_t word, std::uint32_t value)
    {
        // A word number past the header throws instead of writing outside the array.
        m_header.at(word) = value;
        return *this;
    }
    CMissionAssembler& Version(std::uint32_t v) { return Word(MissionProgram::WordVersion, v); }
    CMissionAssembler& Class(std::uint32_t v) { return Word(MissionProgram::WordClass, v); }
    CMissionAssembler& Flags(std::uint32_t v) { return Word(MissionProgram::WordFlags, v); }
    CMissionAssembler& Id(std::uint32_t v) { return Word(MissionProgram::WordId, v); }
    CMissionAssembler& OfferType(std::uint32_t v) { return Word(MissionProgram::WordOfferType, v); }
    CMissionAssembler& ReofferDelay(std::uint32_t v) { return Word(MissionProgram::WordReofferDelay, v); }
    CMissionAssembler& Lifetime(std::uint32_t v) { return Word(MissionProgram::WordOfferLifetime, v); }
    CMissionAssembler& Variables(std::uint32_t v) { return Word(MissionProgram::WordVariableCount, v); }
    CMissionAssembler& Main(const std::string& label)
    {
        m_mainLabel = label;
        return *this;
    }
    CMissionAssembler& Event(const std::string& label)
    {
        m_eventLabel = label;
        return *this;
    }
    CMissionAssembler& Name(const std::string& name)
    {
        m_name = name;
        return *this;
    }
    CMissionAssembler& Label(const std::string& label)
    {
        // The label names the next instruction to be added, so Label goes before the Op it marks:
        // after two Op calls it is index 2. Using the same name again moves the label.
        m_labels[label] = static_cast<std::uint32_t>(m_code.size());
        return *this;
    }
    CMissionAssembler& Op(std::uint32_t opcode, std::vector<MissionOperand> operands = {})
    {
        m_code.push_back({opcode, std::move(operands)});
        return *this;
    }
    CMissionAssembler& Record(const std::array<std::uint8_t, MissionProgram::VariableRecordSize>& record)
    {
        m_records.push_back(record);
        return *this;
    }
    // Writes this instruction count instead of the real one (for crafted files).
    CMissionAssembler& ClaimInstructions(std::uint32_t count)
    {
        m_claimedCount = count;
        // A separate flag is needed so that a claimed count of 0 can be told from no claim.
        m_claimCount = true;
        return *this;
    }

    std::uint32_t Index(const std::string& label) const
    {
        const auto found = m_labels.find(label);
        if (found == m_labels.end())
            throw std::logic_error("no label " + label);
        return found->second;
    }

    // Writes the header, the instructions, the records and the name, in that order. Throws when an
    // entry or an operand names a label that was never set.
    std::vector<std::uint8_t> Bytes() const
    {
        // Works on a copy, so the assembler is unchanged and can be extended and assembled again.
        std::array<std::uint32_t, MissionProgram::HeaderWords> header = m_header;
        // A label set by Main or Event overrides an entry word set through Word; without a label
        // that word is kept.
        if (!m_mainLabel.empty())
            header[MissionProgram::WordMainEntry] = Index(m_mainLabel);
        if (!m_eventLabel.empty())
            header[MissionProgram::WordEventEntry] = Index(m_eventLabel);
        header[MissionProgram::WordInstructionCount] =
            m_claimCount ? m_claimedCount : static_cast<std::uint32_t>(m_code.size());
        CByteWriter out;
        for (std::uint32_t word : header)
            out.U32(word);
        for (const auto& [opcode, operands] : m_code)
        {
            out.U32(opcode);
            // The count takes one byte, so an instruction can have at most 255 operands.
            out.U8(static_cast<std::uint8_t>(operands.size()));
            for (const MissionOperand& operand : operands)
            {
                out.U8(operand.kind);
                out.U32(operand.label.empty() ? operand.value : Index(operand.label));
            }
        }
        for (const auto& record : m_records)
            out.Bytes(record.data(), record.size());
        out.Bytes(m_name.data(), m_name.size());
        // The zero byte ends the name; without a name it is written alone.
        out.U8(0);
        return out.Take();
    }

    void WriteTo(const std::filesystem::path& path) const
    {
        // A bare file name has no parent, and there is then no folder to create.
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        const std::vector<std::uint8_t> bytes = Bytes();
        // The temporary stream is closed at the end of this statement, so the file can be read as
        // soon as WriteTo returns.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    MissionProgram Program() const
    {
        const std::vector<std::uint8_t> bytes = Bytes();
        MissionProgram program;
        // Throwing here stops a test at a badly built program, before it could go on with a
        // half-filled one.
        if (!ParseMissionProgram(bytes.data(), bytes.size(), program))
            throw std::logic_error("the assembled program does not load");
        return program;
    }

private:
    struct Line
    {
        std::uint32_t opcode;
        std::vector<MissionOperand> operands;
    };
    std::array<std::uint32_t, MissionProgram::HeaderWords> m_header{};
    std::vector<Line> m_code;
    std::vector<std::array<std::uint8_t, MissionProgram::VariableRecordSize>> m_records;
    std::map<std::string, std::uint32_t> m_labels;
    std::string m_mainLabel, m_eventLabel, m_name;
    std::uint32_t m_claimedCount = 0;
    bool m_claimCount = false;
};
