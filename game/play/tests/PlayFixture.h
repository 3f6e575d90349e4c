#pragma once

#include "ShellWindowFixture.h"

#include "BoxSink.h"
#include "MainWindow.h"
#include "PlayAudits.h"
#include "PlayDriver.h"
#include "SampleScreens.h"
#include "SystemSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace NPlay
{
// The colour of a look of the sample layouts, for the colour probes of a screenshot.
inline std::uint32_t LookColour(NSampleWorld::ELook look)
{
    for (const NSampleWorld::SLookPart& part : NSampleWorld::LookParts())
        if (part.look == look)
            return part.colour;
    return 0;
}

// A scripted run's world: the sample archives in the test's working folder, the program's messages caught (a
// message box is a failure), and everything the program keeps process-wide put back afterwards.
class PlayTest : public ShellWindowTest
{
protected:
    void SetUp() override
    {
        ShellWindowTest::SetUp();
        NWin32::SetMessageSink(&m_sink);
        // What ./build.sh run starts the game on: the sample world's archives and the players' logos beside them,
        // and nothing else.
        for (const char* archive : {"smain.cpr", "sloca.cpr"})
            std::filesystem::copy_file(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / archive,
                                       m_folder.Path() / archive);
        std::filesystem::copy(std::filesystem::path(VENDRAL_SAMPLE_WORLD) / "logos", m_folder.Path() / "logos");
    }

    // The stored pictures of the run; VENDRAL_PLAY_RECORD=1 makes them anew (look at each before committing).
    static SRunSettings Settings(const std::string& run, bool compare = true)
    {
        SRunSettings settings;
        settings.storedPictures = std::filesystem::path(VENDRAL_PLAY_PICTURES) / run;
        settings.output = std::filesystem::path(VENDRAL_PLAY_OUTPUT) / run;
        const char* record = std::getenv("VENDRAL_PLAY_RECORD");
        settings.record = compare && record && std::string(record) == "1";
        if (!compare)
        {
            // Only the pictures themselves: the comparison is the first test's.
            settings.storedPictures = settings.output / "unused";
            settings.record = true;
        }
        return settings;
    }

    // A failed open that names one of the allowed files is left to the work that will add them.
    void ExpectCleanRun(const CAssetAudit& audit, const std::vector<std::string>& notYetThere = {})
    {
        if (std::getenv("VENDRAL_PLAY_LINES"))
            std::fputs(m_sink.lines.c_str(), stderr);
        for (const CBoxSink::SBox& box : m_sink.boxes)
            ADD_FAILURE() << "a message box: " << box.caption << ": " << box.text;
        for (const std::string& line : MissingControlLines(m_sink.lines))
            ADD_FAILURE() << "a missing control: " << line;
        for (const std::string& failure : audit.Failures())
        {
            bool allowed = false;
            for (const std::string& name : notYetThere)
                allowed = allowed || failure.find(name + "\" failed") != std::string::npos;
            if (!allowed)
                ADD_FAILURE() << "a failed open: " << failure;
        }
    }

    // The run's window goes, with the quit message its destruction posts, so that the next run starts afresh.
    static void CloseRunWindow()
    {
        if (g_hMainWindow)
        {
            EXPECT_TRUE(DestroyWindow(g_hMainWindow));
        }
        MSG message{};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
        }
        ResetSystemSettingsGlobals();
        ResetMainWindowGlobals();
    }

    void TearDown() override
    {
        CloseRunWindow();
        ShellWindowTest::TearDown();
    }

    CBoxSink m_sink;
};
} // namespace NPlay
