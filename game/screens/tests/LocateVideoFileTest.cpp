// Which file plays for a video name: the Windows Media form of a clip of the video folder when the archives hold
// it, else the name as it stands.

#include "LocateVideoFile.h"
#include "Application.h"
#include "Archiver.h"
#include "LibraryGlobals.h"
#include "TempFolder.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

namespace
{
class LocateVideoFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_archive = MountZip("videos.cpr", {{"video/Gebaeude/Lager.wmv", "wmv"},
                                            {"video/Gebaeude/Lager.qvm", "qvm"},
                                            {"video/Aufstieg/HDM.qvm.wmv", "wmv"},
                                            {"movies/Intro.wmv", "wmv"}});
        m_application.SetArchive(m_archive);
        NK2dLib::g_pApplication = &m_application;
    }
    void TearDown() override
    {
        NK2dLib::g_pApplication = nullptr;
        m_application.SetArchive(nullptr);
        arc_ReleaseContainer(m_archive);
    }

    CCurrentTempFolder m_folder{"locatevideo"};
    NK2dLib::CApplication m_application;
    ArcContainer* m_archive = nullptr;
};
} // namespace

TEST_F(LocateVideoFileTest, AClipOfTheVideoFolderPlaysInItsWindowsMediaFormWhenTheArchivesHoldIt)
{
    const struct
    {
        const char* name;
        const char* located;
    } cases[] = {
        {"video/Gebaeude/Lager.qvm", "video/Gebaeude/Lager.wmv"},
        {"video/Gebaeude/Markt.qvm", "video/Gebaeude/Markt.qvm"},     // no other form
        {"movies/Intro.qvm", "movies/Intro.qvm"},                     // not of the video folder
        {"video/Aufstieg/HDM.qvm.qvm", "video/Aufstieg/HDM.qvm.qvm"}, // its first ".qvm" does not end it
        {"video/Gebaeude/Lager.QVM", "video/Gebaeude/Lager.QVM"},
        {"video/Gebaeude/Lager", "video/Gebaeude/Lager"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocateVideoFile(c.name), c.located) << c.name;

    NK2dLib::g_pApplication = nullptr;
    EXPECT_EQ(LocateVideoFile("video/Gebaeude/Lager.qvm"), "video/Gebaeude/Lager.qvm") << "without the application";
}
