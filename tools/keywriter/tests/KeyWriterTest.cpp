// Descriptions written by the program read back through the keyframe resource with their counts, strides and
// values.
#include "KeyWriter.h"
#include "BaseException.h"
#include "ResrcKeyframe.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

namespace
{
// Runs the keywriter program as a separate process and checks its output with the engine's
// keyframe resource. Each test gets its own folder, named after the process and the test; Run
// writes the description there and starts the program, and Read loads the file it left. Run must
// therefore succeed before Read is called. The tests compare raw words at fixed offsets in the
// track records and keys, so they pin down the file layout as well as the parser.
class KeyWriterProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder =
            std::filesystem::temp_directory_path() / ("vendral-keywriter-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        m_keys.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    // Gives the program's exit code, or -1 when it did not exit normally, for instance after a
    // signal.
    int Run(const std::string& description)
    {
        const auto text = m_folder / "keys.txt";
        // The stream is a temporary, so the text is flushed and closed at the end of this
        // statement, before the program reads it.
        std::ofstream(text) << description;
        const std::string command = std::string("'") + KEYWRITER_PROGRAM + "' '" + text.string() + "' '" +
                                    (m_folder / "keys.kfr").string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Loads the file into m_bytes and builds the resource from it. The reference stays valid until
    // the next Read or the end of the test.
    CResrcKeyframe& Read()
    {
        std::ifstream in(m_folder / "keys.kfr", std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        CByteReader cursor(m_bytes.data(), m_bytes.size());
        try
        {
            m_keys = std::make_unique<CResrcKeyframe>("keys.kfr", cursor);
        }
        catch (CBaseException* e)
        {
            ADD_FAILURE() << e->InfoText();
            e->Delete();
            throw;
        }
        // The reader must have used up the whole file; bytes left over mean that writer and reader
        // disagree on a size.
        EXPECT_EQ(m_bytes.size(), cursor.Offset());
        return *m_keys;
    }

    std::filesystem::path m_folder;
    std::vector<std::uint8_t> m_bytes;
    std::unique_ptr<CResrcKeyframe> m_keys;
};

// Copies the bytes out, so the offset needs no alignment.
std::uint32_t WordOf(const void* at, unsigned offset)
{
    std::uint32_t word;
    std::memcpy(&word, static_cast<const std::uint8_t*>(at) + offset, 4);
    return word;
}

float FloatOf(const void* at, unsigned offset)
{
    float value;
    std::memcpy(&value, static_cast<const std::uint8_t*>(at) + offset, 4);
    return value;
}

// The three tracks cover keys of 8, 36 and 16 bytes. The last one is given all eight values per
// key, though its flags keep only time, value and the two types.
TEST_F(KeyWriterProgram, ThreeTracksOfDifferentLayoutsReadBack)
{
    ASSERT_EQ(0, Run("# a turning, rising and fading mast\n"
                     "track RotZ 0x1 0 0 0 2 7\n"
                     "key 0 0\n"
                     "key 1.5 3.25\n"
                     "\n"
                     "track TnlY 0x333 1 3 1 9 0\n"
                     "key 0 1 1 0.5 0.25 5 2 -1\n"
                     "key 2 -4 4 0 0 4 0 0\n"
                     "key 3 8 10 0 0 10 0 0\n"
                     "track Visi 0x111 5 4 0 3 0\n"
                     "key 0.25 1 6 0 0 7 0 0\n"));
    CResrcKeyframe& keys = Read();
    ASSERT_EQ(3u, keys.TrackCount());
    // The expected values of one track, with the stride in bytes of a key.
    struct STrackCase
    {
        const char* text;
        std::uint32_t flags, pre, post, stepped, defaultType, count, stride;
    };
    const STrackCase tracks[] = {
        {"RotZ", 0x1, 0, 0, 0, 2, 2, 8},
        {"TnlY", 0x333, 1, 3, 1, 9, 3, 36},
        {"Visi", 0x111, 5, 4, 0, 3, 1, 16},
    };
    for (unsigned i = 0; i < 3; ++i)
    {
        const STrackCase& c = tracks[i];
        const void* track = keys.Track(i);
        // The first character in the highest byte: the file holds the code's characters back to front.
        const char* bytes = static_cast<const char*>(track) + 4;
        EXPECT_EQ(std::string(c.text), std::string({bytes[3], bytes[2], bytes[1], bytes[0]})) << i;
        EXPECT_EQ(NKeyWriter::Code(c.text), WordOf(track, 4)) << i;
        EXPECT_EQ(c.flags, WordOf(track, 8)) << i;
        EXPECT_EQ(c.pre, WordOf(track, 12)) << i;
        EXPECT_EQ(c.post, WordOf(track, 16)) << i;
        // Two 16-bit fields share this word, the stepped flag in the low half: for "TnlY", 1 and 9
        // make 0x00090001.
        EXPECT_EQ(c.stepped | c.defaultType << 16, WordOf(track, 20)) << i;
        EXPECT_EQ(c.count, WordOf(track, 24)) << i;
        EXPECT_EQ(c.stride, keys.KeySize(i)) << i;
    }
    EXPECT_EQ(7u, WordOf(keys.Track(0), 0)) << "the head word";
    // The value of the second key: one key of 8 bytes is skipped, then 4 bytes of time.
    EXPECT_EQ(3.25f, FloatOf(keys.Keys(0), 8 + 4));
    // Time, value, the unused word, in type, in x y, out type, out x y.
    const void* second = keys.Keys(1);
    EXPECT_EQ(0.0f, FloatOf(second, 0));
    EXPECT_EQ(1.0f, FloatOf(second, 4));
    // The text form has no place for the unused word, so it keeps its default of 0.
    EXPECT_EQ(0u, WordOf(second, 8));
    EXPECT_EQ(1u, WordOf(second, 12));
    EXPECT_EQ(0.5f, FloatOf(second, 16));
    EXPECT_EQ(0.25f, FloatOf(second, 20));
    EXPECT_EQ(5u, WordOf(second, 24));
    EXPECT_EQ(2.0f, FloatOf(second, 28));
    EXPECT_EQ(-1.0f, FloatOf(second, 32));
    // The value of the third key, two strides of 36 bytes on.
    EXPECT_EQ(8.0f, FloatOf(second, 2 * 36 + 4));
    // Time, value, in type, out type.
    EXPECT_EQ(0.25f, FloatOf(keys.Keys(2), 0));
    EXPECT_EQ(6u, WordOf(keys.Keys(2), 8));
    EXPECT_EQ(7u, WordOf(keys.Keys(2), 12));
}

// A text of comments alone is a valid description; what remains is 8 bytes of head and 4 of track
// count.
TEST_F(KeyWriterProgram, AFileWithoutTracksIsItsHeadAndCount)
{
    ASSERT_EQ(0, Run("# nothing\n"));
    EXPECT_EQ(0u, Read().TrackCount());
    EXPECT_EQ(12u, m_bytes.size());
}

// Asking for help is a success, while a missing argument gives exit code 2, apart from the 1 of a
// refused description.
TEST_F(KeyWriterProgram, HelpAndWrongArguments)
{
    const std::string program = std::string("'") + KEYWRITER_PROGRAM + "'";
    const int help = std::system((program + " --help >/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(help) && WEXITSTATUS(help) == 0);
    const int wrong = std::system((program + " only-one 2>/dev/null").c_str());
    EXPECT_TRUE(WIFEXITED(wrong) && WEXITSTATUS(wrong) == 2);
}

// Each text breaks one rule, among them a key before its track, a code of three characters, a
// stepped flag above 65535, a key of four values and a negative tangent type. Both the program and
// the parser called directly must refuse it.
TEST_F(KeyWriterProgram, RefusesWhatIsNoDescription)
{
    const char* wrong[] = {
        "key 0 1\n",
        "track Rot 1 0 0 0 0 0\n",
        "track RotX 1 0 0 0 0\n",
        "track RotX one 0 0 0 0 0\n",
        "track RotX 1 0 0 70000 0 0\n",
        "track RotX 1 0 0 0 0 0\nkey 0\n",
        "track RotX 1 0 0 0 0 0\nkey 0 x\n",
        "track RotX 1 0 0 0 0 0\nkey 0 1 2 3\n",
        "track RotX 1 0 0 0 0 0\nkey 0 1 -1 0 0 4 0 0\n",
        "colour red\n",
    };
    for (const char* text : wrong)
    {
        EXPECT_EQ(1, Run(text)) << text;
        NKeyWriter::SKeyFile file;
        // Two tracks put in beforehand show whether a failed parse touches the caller's file.
        file.tracks.resize(2);
        std::string error;
        EXPECT_FALSE(NKeyWriter::ParseDescription(text, file, error)) << text;
        EXPECT_EQ(0u, error.find("line ")) << error;
        EXPECT_EQ(2u, file.tracks.size()) << "a refused description leaves the file as it was";
    }
}
} // namespace
