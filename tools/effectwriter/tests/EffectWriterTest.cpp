// Descriptions written by the program read back through the effect's own check, with their fields in place.
#include "EffectWriter.h"
#include "BaseException.h"
#include "REAInterpreter.h"
#include "ResrcEffect.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace NEffectWriter;

namespace
{
// Runs the real program through the shell, each test in a temporary folder of its own. Tests call
// Write with a description, look at the exit code and then read the file back with Output.
class EffectWriterProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep parallel runs and tests from sharing a folder.
        m_folder =
            std::filesystem::temp_directory_path() / ("vendral-effectwriter-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        // The error_code overload does not throw, so a failed removal does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // The arguments go to the shell unchanged, so callers quote paths themselves. A program that
    // did not exit normally gives -1, which matches none of the expected codes.
    int Run(const std::string& arguments)
    {
        const std::string command = std::string("'") + EFFECTWRITER_PROGRAM + "' " + arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Inside the fixture this name hides NEffectWriter::Write, so the tests go through the program
    // and not the library function.
    int Write(const std::string& description)
    {
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the program starts.
        std::ofstream(m_folder / "effect.txt") << description;
        return Run("'" + (m_folder / "effect.txt").string() + "' '" + (m_folder / "out.fx").string() + "'");
    }

    Bytes Output() const
    {
        std::ifstream in(m_folder / "out.fx", std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // Copies the bytes because words after the body may be unaligned. It reads in the host's byte
    // order, so the expected values hold on a little-endian machine, and it does not check the
    // offset.
    static std::uint32_t WordAt(const Bytes& bytes, std::size_t offset)
    {
        std::uint32_t word;
        std::memcpy(&word, bytes.data() + offset, 4);
        return word;
    }

    std::filesystem::path m_folder;
};

const char kBody[] = "vendral-effect 1\nparameter COLR vector\ntechnique SOL0\npass P0\nrender TEXTUREFACTOR COLR\n";
} // namespace

TEST_F(EffectWriterProgram, HelpAndWrongArguments)
{
    EXPECT_EQ(0, Run("--help"));
    EXPECT_EQ(2, Run(""));
    EXPECT_EQ(2, Run("a b c"));
    // Two arguments pass the count check, so the 1 comes from the description that cannot be
    // opened.
    EXPECT_EQ(1, Run("'" + (m_folder / "absent.txt").string() + "' '" + (m_folder / "out.fx").string() + "'"));
}

// Checks the header at its fixed offsets first, then lets CheckImage find the variables and
// animators, whose places depend on the body's length.
TEST_F(EffectWriterProgram, DescriptionBecomesTheFileTheEffectReads)
{
    std::ofstream(m_folder / "body.fx") << kBody;
    ASSERT_EQ(0, Write("gap 250\n"
                       "texture BASE\n"
                       "texture BUMP\n"
                       "body body.fx\n"
                       "variable COLR vector shader\n"
                       "variable RED vector const = 1 0 0 1\n"
                       "variable fTIM float engine\n"
                       "variable HALF float = 0.5\n"
                       "animator 7 1000   # the lerp\n"
                       "technique SOL0 SOL1\n"
                       "trigger 9 500\n"
                       "init\n"
                       "MOV COLR RED\n"
                       "main\n"
                       "CALL 2 COLR RED COLR fTIM\n"
                       "ADD COLR COLR HALF\n"
                       "MUL COLR COLR HALF\n"
                       "animator 9 20\n"));
    const Bytes file = Output();
    // 0x34 is the size of the 13 header words; stopping here keeps the reads below inside the
    // buffer.
    ASSERT_GE(file.size(), 0x34u);
    EXPECT_EQ(0x20204658u, WordAt(file, 0));
    EXPECT_EQ(0x312E3032u, WordAt(file, 4));
    EXPECT_EQ(250u, WordAt(file, 8));
    EXPECT_EQ(2u, WordAt(file, 0x0C));
    EXPECT_EQ(0x45534142u, WordAt(file, 0x10)); // B A S E from the lowest byte up
    EXPECT_EQ(0x504D5542u, WordAt(file, 0x14));
    EXPECT_EQ(0u, WordAt(file, 0x18));
    ASSERT_EQ(std::strlen(kBody), WordAt(file, 0x30));
    EXPECT_EQ(0, std::memcmp(file.data() + 0x34, kBody, std::strlen(kBody)));

    CREAInterpreter interpreter;
    const CResrcEffect::SLayout layout = CResrcEffect::CheckImage(file.data(), file.size(), interpreter, "out.fx");
    ASSERT_TRUE(layout.hasVariables);
    ASSERT_EQ(4u, layout.variables.size());
    EXPECT_EQ(0x524C4F43u, layout.variables[0].name);
    EXPECT_EQ(0x40000004u, layout.variables[0].flags);
    EXPECT_EQ(0x90000004u, layout.variables[1].flags);
    EXPECT_EQ(0x20000001u, layout.variables[2].flags);
    EXPECT_EQ(0x10000001u, layout.variables[3].flags);
    // 9 is 4 + 4 + 1, two vectors and one float; counting both floats would give 10.
    EXPECT_EQ(9u, layout.storageWords);
    float half = 0;
    // The layout's value is an offset into the file, like the animators' ani, triggers, init and
    // main below.
    std::memcpy(&half, file.data() + layout.variables[3].value, 4);
    EXPECT_EQ(0.5f, half);
    ASSERT_EQ(2u, layout.animators.size());
    const auto& first = layout.animators[0];
    EXPECT_EQ(7u, WordAt(file, first.ani));
    EXPECT_EQ(1000u, WordAt(file, first.ani + 4));
    EXPECT_EQ(0x304C4F53u, WordAt(file, first.ani + 8));
    EXPECT_EQ(0x314C4F53u, WordAt(file, first.ani + 12));
    // The zero that ends the technique names follows directly after the two given.
    EXPECT_EQ(0u, WordAt(file, first.ani + 16));
    EXPECT_EQ(9u, WordAt(file, first.triggers));
    EXPECT_EQ(500u, WordAt(file, first.triggers + 4));
    // MOV with A = 4 (D) and B = 4 (S), then the end word.
    const std::uint32_t init[] = {0x00040402, 0, 1, 0};
    // The size includes the end word: four words, 16 bytes.
    ASSERT_EQ(sizeof init, first.initSize);
    EXPECT_EQ(0, std::memcmp(file.data() + first.init, init, sizeof init));
    // The lerp with four operands; ADD with A = X's type, B = Y's, C = D's; MUL with A = Y's, B = X's, C = D's.
    const std::uint32_t main[] = {0x00020401, 0, 1, 0, 2, 0x04010404, 0, 0, 3, 0x04040106, 0, 0, 3, 0};
    ASSERT_EQ(sizeof main, first.mainSize);
    EXPECT_EQ(0, std::memcmp(file.data() + first.main, main, sizeof main));
    // The closing zero that Write puts after the last animator.
    EXPECT_EQ(0u, WordAt(file, file.size() - 4));
}

TEST_F(EffectWriterProgram, BrokenDescriptionsAreRefused)
{
    // Each text breaks one rule of the parser. The instruction cases first declare X and open a
    // program, so the failure comes from the instruction line itself: an undeclared Y, an unknown
    // operation, a missing operand.
    const char* const broken[] = {
        "variable X colour\n",
        "variable X float = 1 2\n",
        "variable fTIM float engine = 1\n",
        "variable K vector const\n",
        "technique SOL0\n",
        "animator 0 10\n",
        "variable X float\nanimator 1 10\nmain\nMOV X Y\n",
        "variable X float\nanimator 1 10\nmain\nDIV X X X\n",
        "variable X float\nanimator 1 10\nmain\nADD X X\n",
        "texture TOOLONG\n",
        "body absent.fx\n",
        "gap soon\n",
    };
    for (const char* description : broken)
        EXPECT_EQ(1, Write(description)) << description;
}
