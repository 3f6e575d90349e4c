/*
 * Runs the whole program on a report that names a sound and checks what reaches a recording sound
 * system. RunOnReport writes the report and passes a replacement for the modal run, which notes
 * the dialog's id and the state of the sound at that moment, then accepts at once. The tests
 * afterwards compare the files read, the samples started and the dialog shown.
 */
#include "BinaryNames.h"
#include "DialogTestSupport.h"
#include "FaultReporterApp.h"
#include "platform/miles/tests/WaveImage.h"
#include "platform/winmm/tests/RecordingSoundSystem.h"

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
class SoundTest : public DialogTest
{
protected:
    // The program's run on the report; the modal run notes the dialog and whether the sound still plays then.
    void RunOnReport(const std::string& playWave)
    {
        SReportFields fields;
        fields.playWave = playWave;
        m_folder.Write("GanException.txt", ReportFileText(fields));
        FaultReporterMain({"FaultReporter.exe", "-vendralreport", "GanException.txt"},
                          [this](QDialog& dialog)
                          {
                              // Taken inside the modal run, because by the time FaultReporterMain
                              // returns the sound output has been closed.
                              m_shown = dialog.objectName().toStdString();
                              // The emptiness check comes first, since started[0] does not exist
                              // when no sound was played.
                              m_playingWhileShown =
                                  !m_sound.started.empty() && m_sound.SampleStatus(m_sound.started[0]) == SMP_PLAYING;
                              return QDialog::Accepted;
                          });
    }

    CRecordingSoundSystem m_sound;
    std::string m_shown;
    bool m_playingWhileShown = false;
};
} // namespace

TEST_F(SoundTest, TheReportsSoundPlaysWhileTheDialogIsUp)
{
    // Two seconds: the dialog comes while it still plays.
    m_folder.Write("alarm.wav", MakeWave(44100));
    // The trailing blanks must be dropped: the file read is expected to be "alarm.wav".
    RunOnReport("alarm.wav  ");
    EXPECT_EQ(m_sound.filesRead, std::vector<std::string>{"alarm.wav"});
    EXPECT_EQ(m_shown, "102");
    EXPECT_TRUE(m_playingWhileShown);
    EXPECT_EQ(m_sound.shutdowns, 1) << "the output closes at the program's end";
    EXPECT_EQ(m_sound.blocksHeld, 0);
}

TEST_F(SoundTest, WithoutASoundOfItsOwnTheReportPlaysTheBuildsExceptionWav)
{
    // Puts the fallback sound into the test folder; the test for missing sounds leaves this out,
    // so an empty name finds nothing there.
    fs::copy_file(NWin32::ProgramDirectory() / "Exception.wav", m_folder.Path() / "Exception.wav");
    RunOnReport("");
    EXPECT_EQ(m_sound.filesRead, std::vector<std::string>{"Exception.wav"});
    ASSERT_EQ(m_sound.started.size(), 1u) << "the build's sound is one the layer plays";
    EXPECT_TRUE(m_playingWhileShown);
    EXPECT_EQ(m_shown, "102");
}

TEST_F(SoundTest, AMissingSoundPlaysNothingAndTheDialogStillShows)
{
    for (const char* playWave : {"", "missing.wav"})
    {
        // The fixture lives through both passes, so records of the first must not count for the
        // second.
        m_sound.filesRead.clear();
        m_shown.clear();
        RunOnReport(playWave);
        EXPECT_TRUE(m_sound.filesRead.empty()) << "a file that is not there is not read";
        EXPECT_TRUE(m_sound.started.empty());
        EXPECT_EQ(m_shown, "102");
    }
}

// The sound a report names was read whole before the dialog: "/dev/zero" took memory until the program died, a
// FIFO held it for ever.
TEST_F(SoundTest, ADeviceOrAFifoNamedAsTheSoundIsNotReadAndTheDialogShows)
{
    // Opening a FIFO for reading normally waits for a writer, and none exists here.
    const fs::path pipe = m_folder.Path() / "pipe.wav";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // Three files that are not regular: one without an end, one that would block, and one that is
    // empty at once.
    for (const std::string& playWave : {std::string("/dev/zero"), pipe.string(), std::string("/dev/null")})
    {
        m_sound.filesRead.clear();
        m_shown.clear();
        RunOnReport(playWave);
        EXPECT_TRUE(m_sound.filesRead.empty()) << playWave;
        EXPECT_TRUE(m_sound.started.empty()) << playWave;
        EXPECT_EQ(m_shown, "102") << playWave;
    }
}
