/*
 * Tests the sample half of the AIL calls, together with memory blocks, file reading and startup.
 * The fixture starts the sound system with digital output and no MIDI, keeps the driver handle,
 * and shuts down after each test. A test allocates a sample handle, gives it a WAV image held in a
 * block of the sound system, and follows its status, volume and pan. No loopback is set here, so
 * the tests check states and values, not the sound itself. The last test uses no fixture, as it
 * needs the system not started.
 */
#include "Miles.h"
#include "TempFolder.h"
#include "platform/miles/tests/WaveImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
class MilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(AIL_quick_startup(1, 0, 22050, 16, 4), 1);
        AIL_quick_handles(&m_driver, nullptr, nullptr);
        ASSERT_NE(m_driver, nullptr);
    }
    void TearDown() override { AIL_quick_shutdown(); }

    // The image in a block of the sound system's own, as the library hands images over.
    void* Block(const std::string& bytes)
    {
        // Holds exactly the given bytes with no terminator added. The caller gives the block back
        // with AIL_mem_free_lock.
        void* block = AIL_mem_alloc_lock(static_cast<U32>(bytes.size()));
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }

    HDIGDRIVER m_driver = nullptr;
};
} // namespace

TEST_F(MilesTest, ASamplePlaysPausesAndEnds)
{
    HSAMPLE sample = AIL_allocate_sample_handle(m_driver);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(AIL_sample_status(sample), SMP_DONE);
    // 22050 * 4 frames at the default rate are four seconds, long enough that the sample does not
    // end by itself between the checks.
    void* wave = Block(MakeWave(22050 * 4));
    ASSERT_EQ(AIL_set_sample_file(sample, wave, 1), 1);
    AIL_start_sample(sample);
    EXPECT_EQ(AIL_sample_status(sample), SMP_PLAYING);
    AIL_stop_sample(sample);
    EXPECT_EQ(AIL_sample_status(sample), SMP_STOPPED);
    AIL_resume_sample(sample);
    EXPECT_EQ(AIL_sample_status(sample), SMP_PLAYING);
    AIL_end_sample(sample);
    EXPECT_EQ(AIL_sample_status(sample), SMP_DONE);
    // Ending leaves the handle allocated and reports SMP_DONE; releasing it is what makes it
    // SMP_FREE. The image is freed only afterwards.
    AIL_release_sample_handle(sample);
    EXPECT_EQ(AIL_sample_status(sample), SMP_FREE);
    AIL_mem_free_lock(wave);
}

TEST_F(MilesTest, VolumeAndPanStayInTheirRange)
{
    HSAMPLE sample = AIL_allocate_sample_handle(m_driver);
    EXPECT_EQ(AIL_sample_volume(sample), 127);
    EXPECT_EQ(AIL_sample_pan(sample), 64);
    const struct
    {
        S32 given;
        // Values are clamped to 0 to 127, not refused: 161 is kept as 127 and -3 as 0.
        S32 kept;
    } volumes[] = {{50, 50}, {127, 127}, {161, 127}, {-3, 0}};
    for (const auto& v : volumes)
    {
        AIL_set_sample_volume(sample, v.given);
        EXPECT_EQ(AIL_sample_volume(sample), v.kept) << v.given;
    }
    AIL_set_sample_pan(sample, 0);
    EXPECT_EQ(AIL_sample_pan(sample), 0);
    AIL_set_sample_pan(sample, 300);
    EXPECT_EQ(AIL_sample_pan(sample), 127);
    // Volume stands at 0 and pan at 127 here, so the check shows both going back to the defaults,
    // 127 and the centre 64.
    AIL_init_sample(sample);
    EXPECT_EQ(AIL_sample_volume(sample), 127);
    EXPECT_EQ(AIL_sample_pan(sample), 64);
}

TEST_F(MilesTest, ImagesThatAreNoSoundAreRefused)
{
    HSAMPLE sample = AIL_allocate_sample_handle(m_driver);
    const std::string wave = MakeWave(100);
    const struct
    {
        // A usual PCM WAV header takes 44 bytes, so the first 30 break off within the format
        // fields. The last two cases are well formed but hold no frames, or more channels than are
        // taken.
        const char* what;
        std::string bytes;
    } cases[] = {
        {"junk", "this is no sound at all"},
        {"cut in its header", wave.substr(0, 30)},
        {"no frames", MakeWave(0)},
        {"three channels", MakeWave(10, 3)},
    };
    for (const auto& c : cases)
    {
        void* block = Block(c.bytes);
        EXPECT_EQ(AIL_set_sample_file(sample, block, 1), 0) << c.what;
        // Starting after a refused image must have no effect, so the sample stays done. The same
        // handle serves every case.
        AIL_start_sample(sample);
        EXPECT_EQ(AIL_sample_status(sample), SMP_DONE) << c.what;
        AIL_mem_free_lock(block);
    }
    EXPECT_EQ(AIL_set_sample_file(sample, nullptr, 1), 0);
}

TEST_F(MilesTest, FileReadTakesAWholeFileThroughThePathLayer)
{
    CCurrentTempFolder folder("miles");
    folder.Write("Sfx/Click.wav", MakeWave(50));
    // A null destination asks for a block from the sound system, freed below with
    // AIL_mem_free_lock. The name differs from the file on disk in case and slash, and a missing
    // file gives null.
    void* image = AIL_file_read("sfx\\click.wav", nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::memcmp(image, "RIFF", 4), 0);
    HSAMPLE sample = AIL_allocate_sample_handle(m_driver);
    EXPECT_EQ(AIL_set_sample_file(sample, image, 1), 1);
    AIL_mem_free_lock(image);
    EXPECT_EQ(AIL_file_read("sfx\\missing.wav", nullptr), nullptr);
}

TEST(MilesStartupTest, WithoutAStartThereIsNoDriverAndNoSample)
{
    // Begins as a non-null value, to show that the call writes null when there is no driver and
    // does not just leave the variable alone.
    HDIGDRIVER driver = reinterpret_cast<HDIGDRIVER>(1);
    AIL_quick_handles(&driver, nullptr, nullptr);
    EXPECT_EQ(driver, nullptr);
    EXPECT_EQ(AIL_allocate_sample_handle(nullptr), nullptr);
    EXPECT_EQ(AIL_quick_startup(1, 1, 22050, 16, 4), 0) << "no MIDI output";
    AIL_quick_shutdown();
}
