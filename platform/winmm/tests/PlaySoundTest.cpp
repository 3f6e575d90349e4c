/*
 * Plays small files from a temporary folder through PlaySoundA and checks the result in two
 * records: the sound system's counts of starts, files and blocks, and the debug lines caught by a
 * message sink. PlaySoundA keeps its output in a global that outlives a test, so the fixture shuts
 * it down after each one. That has to happen while the recording sound system is still installed,
 * since the sample and the file image are given back through it.
 */
#include "PlaySound.h"
#include "MessageSink.h"
#include "TempFolder.h"
#include "platform/miles/tests/WaveImage.h"
#include "platform/winmm/tests/RecordingSoundSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class CDebugLines : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    // Copies the text, because the caller builds it in a temporary string and the view is good
    // only during the call.
    void DebugOutput(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

class PlaySoundTest : public ::testing::Test
{
protected:
    void SetUp() override { NWin32::SetMessageSink(&m_debug); }
    void TearDown() override
    {
        // Runs before the members are destroyed, so the release still reaches m_sound, and before
        // the sink is taken away.
        NWinMM::ShutdownSound();
        NWin32::SetMessageSink(nullptr);
    }

    CCurrentTempFolder m_folder{"playsound"};
    CRecordingSoundSystem m_sound;
    CDebugLines m_debug;
};
} // namespace

TEST_F(PlaySoundTest, AFilePlaysInTheBackgroundAndTheOutputClosesAtTheEnd)
{
    // Two seconds: still playing when the call has returned.
    m_folder.Write("Exception.wav", MakeWave(44100));
    ASSERT_EQ(PlaySoundA("exception.WAV", nullptr, SND_ASYNC | SND_FILENAME), TRUE) << "found through the path layer";
    ASSERT_EQ(m_sound.started.size(), 1u);
    EXPECT_EQ(m_sound.SampleStatus(m_sound.started[0]), SMP_PLAYING);
    EXPECT_EQ(m_sound.startups, 1);
    EXPECT_TRUE(m_debug.lines.empty());

    NWinMM::ShutdownSound();
    EXPECT_EQ(m_sound.shutdowns, 1);
    EXPECT_EQ(m_sound.blocksHeld, 0) << "the file image goes with the output";
    NWinMM::ShutdownSound();
    EXPECT_EQ(m_sound.shutdowns, 1) << "a second end has nothing to close";
}

TEST_F(PlaySoundTest, ANewSoundReplacesTheOneStillPlayingOnTheSameOutput)
{
    m_folder.Write("a.wav", MakeWave(44100));
    m_folder.Write("b.wav", MakeWave(22050, 2));
    ASSERT_EQ(PlaySoundA("a.wav", nullptr, SND_ASYNC | SND_FILENAME), TRUE);
    ASSERT_EQ(PlaySoundA("b.wav", nullptr, SND_ASYNC | SND_FILENAME), TRUE);
    EXPECT_EQ(m_sound.startups, 1);
    ASSERT_EQ(m_sound.started.size(), 2u);
    // The same handle twice: the sample is allocated on the first call and kept for later ones.
    EXPECT_EQ(m_sound.started[0], m_sound.started[1]);
    // Two images were read and one was freed, which leaves the one now playing.
    EXPECT_EQ(m_sound.blocksHeld, 1) << "the first image is let go";
    EXPECT_EQ(m_sound.SampleStatus(m_sound.started[1]), SMP_PLAYING);
}

TEST_F(PlaySoundTest, WhatCannotBeReadOrPlayedPlaysNothing)
{
    m_folder.Write("notes.wav", "RIFF but not a sound at all");
    m_folder.Write("empty.wav", "");
    // The names fail at different points. A missing file and an empty one return FALSE silently,
    // while notes.wav is read, refused as a sample and freed again, with a debug line.
    for (const char* name : {"missing.wav", "notes.wav", "empty.wav", "", static_cast<const char*>(nullptr)})
    {
        EXPECT_EQ(PlaySoundA(name, nullptr, SND_ASYNC | SND_FILENAME), FALSE) << (name ? name : "null");
        EXPECT_TRUE(m_sound.started.empty()) << (name ? name : "null");
        EXPECT_EQ(m_sound.blocksHeld, 0) << (name ? name : "null");
    }
    EXPECT_EQ(m_debug.lines.size(), 3u) << "the file that is no sound and the two calls without a name";
}

TEST_F(PlaySoundTest, OtherFormsOfTheCallFailLoudlyAndTouchNothing)
{
    m_folder.Write("Exception.wav", MakeWave(2205));
    // PlaySoundA compares the flags for equality, so a missing flag fails just as an additional
    // one does.
    const DWORD flags[] = {0,
                           SND_ASYNC,
                           SND_FILENAME,
                           SND_ASYNC | SND_FILENAME | 0x0008 /* loop */,
                           SND_ASYNC | 0x00040000 /* resource */,
                           SND_FILENAME | 0x0002 /* no default */};
    for (const DWORD flag : flags)
    {
        m_debug.lines.clear();
        EXPECT_EQ(PlaySoundA("Exception.wav", nullptr, flag), FALSE) << flag;
        ASSERT_EQ(m_debug.lines.size(), 1u) << flag;
        EXPECT_EQ(m_debug.lines[0].rfind("PlaySoundA: ", 0), 0u) << m_debug.lines[0];
    }
    // The flags are checked before anything else, so neither the output is opened nor the file
    // read.
    EXPECT_EQ(m_sound.startups, 0);
    EXPECT_TRUE(m_sound.filesRead.empty());
}

// A name from a report may be a device or a FIFO: neither fills memory nor holds the caller, and a file past the
// size bound is not read at all.
TEST_F(PlaySoundTest, OnlyARegularFileOfASensibleSizeIsRead)
{
    ASSERT_EQ(::mkfifo((m_folder.Path() / "pipe.wav").c_str(), 0600), 0);
    fs::create_directories(m_folder.Path() / "folder.wav");
    {
        std::ofstream large(m_folder.Path() / "large.wav", std::ios::binary);
        // The byte goes to offset 16777217, which makes the file 16777218 bytes long, 2 over the
        // bound of 16777216. Seeking there avoids writing the bytes before it.
        large.seekp((16 << 20) + 1);
        large.put('\0');
    }
    for (const std::string& name :
         {std::string("/dev/zero"), std::string("pipe.wav"), std::string("folder.wav"), std::string("large.wav")})
    {
        m_sound.filesRead.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(PlaySoundA(name.c_str(), nullptr, SND_ASYNC | SND_FILENAME), FALSE) << name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << name;
        EXPECT_TRUE(m_sound.started.empty()) << name;
        EXPECT_EQ(m_sound.blocksHeld, 0) << name;
    }
    // Unlike a missing file, each of these exists, and that is what makes PlaySoundA write a line.
    EXPECT_EQ(m_debug.lines.size(), 4u) << "each names a file that is there but is no sound";
    // The sound system's own read refuses them too, whoever asks it.
    for (const std::string& name : {std::string("/dev/zero"), std::string("pipe.wav"), std::string("folder.wav")})
        EXPECT_EQ(AIL_file_read(name.c_str(), nullptr), nullptr) << name;
}
