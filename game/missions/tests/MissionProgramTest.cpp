/*
 * Checks how mission programs are read, from raw bytes up to the handler's table. The loader tests
 * put small assembled programs on disk or into a mounted archive, run Init and compare the table,
 * order included, with what the folders should give. The parser tests hand assembled bytes
 * straight to ParseMissionProgram. Two kinds of failure are kept apart: a malformed program makes
 * the parser return false, while a wrong compiler version throws CExeptInfo.
 */
#include "ExeptInfo.h"
#include "FileFinder.h"
#include "MissionTestSupport.h"

#include "../../session/tests/ArchiveFixture.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace
{
std::string Text(const std::vector<std::uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Goes by table index, so comparing two results checks the order as well as the contents.
std::vector<std::pair<std::uint32_t, std::string>> Table(const MissionHandler& handler)
{
    std::vector<std::pair<std::uint32_t, std::string>> table;
    for (std::uint16_t i = 0; i < handler.GetProgramTableSize(); ++i)
        table.emplace_back(handler.GetProgram(i)->Id(), handler.GetProgram(i)->name);
    return table;
}

// Sets no class, yet the lookups with class 9 below must find these programs, so they rely on that
// being the assembler's default. The 9 passed to Op is an opcode and unrelated.
CMissionAssembler Named(std::uint32_t id, const std::string& name)
{
    CMissionAssembler p;
    p.Id(id).Name(name).Op(9);
    return p;
}

bool Parse(const std::vector<std::uint8_t>& bytes, MissionProgram& program)
{
    return ParseMissionProgram(bytes.data(), bytes.size(), program);
}
} // namespace

// The folders in their order, each in the finder's order; a file's id and class make the first one win.
class MissionLoaderTest : public ArchiveFixture
{
protected:
    void SetUp() override
    {
        ArchiveFixture::SetUp();
        MissionHandler::SetInstance(&handler);
    }
    void TearDown() override
    {
        // The handler is a member of the fixture, so the global pointer would dangle if it were
        // not cleared here.
        MissionHandler::SetInstance(nullptr);
        ArchiveFixture::TearDown();
    }

    // Listed out of folder order, so a table that merely followed this list would not match. Id 3
    // occurs twice to show which file wins, 70000 does not fit into 16 bits, and the text file
    // must not be counted.
    static std::vector<std::pair<std::string, std::string>> Files()
    {
        return {
            {"cms/old/z.cms", Text(Named(6, "old").Bytes())},
            {"cms/govern/b.cms", Text(Named(4, "govern b").Bytes())},
            {"cms/govern/a.cms", Text(Named(3, "govern a").Bytes())},
            {"cms/global/g.cms", Text(Named(1, "global").Bytes())},
            {"cms/tavern/t.cms", Text(Named(3, "tavern, same id").Bytes())},
            {"cms/tavern/x.cms", Text(Named(70000, "too high").Bytes())},
            {"cms/annex/note.txt", "not a program"},
        };
    }

    MissionHandler handler;
};

TEST_F(MissionLoaderTest, FolderAndArchiveGiveTheSameTableInTheSameOrder)
{
    // Archive entries come sorted by name; on disk each folder yields in the file system's order, which the
    // finder passes on as it is.
    const std::vector<std::pair<std::uint32_t, std::string>> sorted = {
        {1, "global"}, {3, "tavern, same id"}, {70000, "too high"}, {3, "govern a"}, {4, "govern b"}, {6, "old"}};
    for (const auto& [name, data] : Files())
        WriteFile(name, data);
    // Built with the finder itself, since the order within a folder is not fixed; the order of the
    // folders is what the test pins down. Nothing is written to cms/campaign and cms/annex holds
    // no program, so neither may end the search.
    std::vector<std::pair<std::uint32_t, std::string>> onDisk;
    for (const char* folder : {"cms\\global\\*.cms", "cms\\tavern\\*.cms", "cms\\govern\\*.cms",
                               "cms\\campaign\\*.cms", "cms\\annex\\*.cms", "cms\\old\\*.cms"})
    {
        CFileFinder finder;
        for (bool more = finder.Begin(folder); more; more = finder.Next())
        {
            MissionProgram program;
            ASSERT_TRUE(ReadMissionProgram(finder.GetCurrent(), program));
            onDisk.emplace_back(program.Id(), program.name);
        }
    }
    ASSERT_EQ(onDisk.size(), sorted.size());
    EXPECT_EQ(handler.Init(), 6u);
    EXPECT_EQ(Table(handler), onDisk) << "folder mode";
    // The index can be 1 or 2 here, as t.cms and x.cms may come in either order, so the name is
    // compared instead. In archive mode below it is exactly 1.
    const std::uint16_t first = handler.FindProgram(3, 9);
    ASSERT_NE(handler.GetProgram(first), nullptr);
    EXPECT_EQ(handler.GetProgram(first)->name, "tavern, same id") << "the tavern's file comes before the governor's";
    // The cast leaves 70000 - 65536 = 4464, so the search has to compare against the full stored
    // id and not its low 16 bits.
    EXPECT_EQ(handler.FindProgram(static_cast<std::uint16_t>(70000), 9), 65535)
        << "stored, but a 16-bit id cannot name it";
    EXPECT_EQ(handler.FindProgram(4464, 9), 65535) << "70000 modulo 65536 is no match either";
    EXPECT_EQ(handler.FindProgram(1, 8), 65535) << "the class is part of the key";
    EXPECT_EQ(handler.GetProgram(6), nullptr);

    // With the loose files gone, the second Init can find programs only in the archive. It also
    // has to replace the old table, not add to it.
    std::filesystem::remove_all("cms");
    Mount(Files());
    EXPECT_EQ(handler.Init(), 6u);
    EXPECT_EQ(Table(handler), sorted) << "archive mode";
    EXPECT_EQ(handler.FindProgram(3, 9), 1);
}

TEST_F(MissionLoaderTest, NoProgramFilesGiveAnEmptyTable)
{
    WriteFile("cms/global/readme.txt", "nothing to load");
    EXPECT_EQ(handler.Init(), 0u);
    EXPECT_EQ(handler.FindProgram(0, 9), 65535);
    EXPECT_EQ(handler.GetProgram(0), nullptr);
}

TEST_F(MissionLoaderTest, WrongCompilerVersionEndsInit)
{
    WriteFile("cms/global/a.cms", Text(Named(1, "fine").Bytes()));
    WriteFile("cms/global/b.cms", Text(Named(2, "old compiler").Version(1289).Bytes()));
    // Caught by hand because the text and the source name are compared too, which EXPECT_THROW
    // cannot do.
    try
    {
        handler.Init();
        FAIL() << "no exception";
    }
    catch (const CExeptInfo& e)
    {
        EXPECT_STREQ(e.GetMessage(), "COMPILER_VERSION falsch");
        EXPECT_STREQ(e.GetSourceFile(), "MissionHandler");
    }
}

TEST(MissionProgramTest, LayoutCases)
{
    {
        CMissionAssembler p;
        p.Id(5).Name("empty");
        MissionProgram program;
        ASSERT_TRUE(Parse(p.Bytes(), program)) << "no instructions";
        EXPECT_EQ(program.instructions.size(), 0u);
        EXPECT_EQ(program.name, "empty");
    }
    {
        // Bit 24 clear: no records, though the count is 24, and the name follows the instructions.
        CMissionAssembler p;
        p.Id(5).Variables(24).Op(9).Name("after code");
        MissionProgram program;
        ASSERT_TRUE(Parse(p.Bytes(), program));
        EXPECT_TRUE(program.variableRecords.empty());
        EXPECT_EQ(program.name, "after code");
    }
    {
        // An instruction without operands takes five bytes.
        CMissionAssembler one, two;
        // The two programs differ by one instruction, so everything else cancels out in the
        // subtraction.
        one.Op(9);
        two.Op(9).Op(11);
        EXPECT_EQ(two.Bytes().size() - one.Bytes().size(), 5u);
        MissionProgram program;
        ASSERT_TRUE(Parse(two.Bytes(), program));
        EXPECT_EQ(program.instructions[1].opcode, 11u);
        EXPECT_EQ(program.instructions[1].argumentCount, 0);
    }
    {
        CMissionAssembler p;
        // Only the first and last byte are marked. Reading byte 99 of record 19 then shows up a
        // record size or start that is off by a single byte.
        std::array<std::uint8_t, 100> record{};
        record[0] = 0xAB;
        record[99] = 0xCD;
        p.Variables(20).Flags(MissionProgram::FlagVariableRecords).Op(2, {Imm(-7), Var(20)});
        for (int i = 0; i < 20; ++i)
            p.Record(record);
        p.Name("records");
        MissionProgram program;
        ASSERT_TRUE(Parse(p.Bytes(), program));
        ASSERT_EQ(program.variableRecords.size(), 20u);
        EXPECT_EQ(program.variableRecords[19][99], 0xCD);
        EXPECT_EQ(program.instructions[0].arguments[0].value, static_cast<std::uint32_t>(-7));
        EXPECT_EQ(program.instructions[0].arguments[1].kind, 0);
        EXPECT_EQ(program.name, "records");
        const MissionProgram copy = program;
        EXPECT_EQ(copy.variableRecords, program.variableRecords);
        EXPECT_EQ(copy.instructions[0].arguments[1].value, 20u);
    }
}

// A file that ends early is refused like one that cannot be opened: nothing is read past it and the target
// keeps what it held.
TEST(MissionProgramTest, EveryTruncationIsRefused)
{
    // No name is given, so the name section is one byte long. Operands, an instruction without
    // them and records are all present, so the cuts land inside each of these.
    CMissionAssembler p;
    std::array<std::uint8_t, 100> record{};
    p.Variables(20).Flags(MissionProgram::FlagVariableRecords);
    p.Op(2, {Imm(1), Imm(20)}).Op(3, {Var(20), Imm(2), Imm(21)}).Op(9);
    for (int i = 0; i < 20; ++i)
        p.Record(record);
    const std::vector<std::uint8_t> whole = p.Bytes();
    // The name ends the file, so only the cuts before its first byte lose a section.
    const std::size_t nameAt = whole.size() - 1;
    MissionProgram kept;
    kept.name = "kept";
    for (std::size_t cut = 0; cut < nameAt; ++cut)
    {
        // A buffer of exactly the cut length, so that a read past it is a heap overrun the sanitizer sees.
        std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        // A fresh copy each round keeps one cut from affecting the next. At cut 0 the vector is
        // empty and data() may be null, so the size has to be looked at before the pointer is
        // used.
        MissionProgram target = kept;
        EXPECT_FALSE(ParseMissionProgram(bytes.data(), bytes.size(), target)) << "cut at " << cut;
        EXPECT_EQ(target.name, "kept");
        EXPECT_TRUE(target.instructions.empty());
    }
}

TEST(MissionProgramTest, CraftedFilesAreRefused)
{
    std::vector<MissionOperand> operands(28, Imm(1));
    CMissionAssembler tooMany, enough, fewVariables, hugeCount;
    tooMany.Op(2, operands);
    // Dropping one operand turns the refused list of 28 into the longest accepted one, 27.
    operands.pop_back();
    enough.Op(2, operands);
    fewVariables.Variables(19).Op(9);
    // Claims more instructions than the bytes can hold: refused before anything is allocated for them.
    hugeCount.Op(9).ClaimInstructions(0xFFFFFFFF);
    MissionProgram program;
    EXPECT_FALSE(Parse(tooMany.Bytes(), program)) << "28 operands";
    EXPECT_TRUE(Parse(enough.Bytes(), program)) << "27 operands";
    EXPECT_FALSE(Parse(fewVariables.Bytes(), program)) << "19 variables";
    EXPECT_FALSE(Parse(hugeCount.Bytes(), program)) << "instruction count past the file";
    // Version and count are both wrong here. A bad count alone returns false, so the exception
    // shows which check comes first.
    EXPECT_THROW(Parse(CMissionAssembler().Version(7).ClaimInstructions(0xFFFFFFFF).Bytes(), program), CExeptInfo)
        << "the version is looked at before any count";
}
