#pragma once

#include "Archiver.h"
#include "EreignisListe.h"
#include "HeadlessApplication.h"
#include "LibraryGlobals.h"
#include "Namensregister.h"
#include "NetGame.h"
#include "SimRandom.h"
#include "World.h"

#include <gtest/gtest.h>

#include <string>

// The sample world's archives mounted into a headless application, as the program does it, and every
// process-wide part of the game put back to the state of a fresh program before and after each test.
class CSampleWorldApplication
{
public:
    CSampleWorldApplication()
    {
        const std::string folder = VENDRAL_SAMPLE_WORLD;
        m_archive = arc_CreateContainerEx("Sarnoth", 4);
        EXPECT_EQ(arc_AppendArchive(m_archive, (folder + "/smain.cpr").c_str()), 1);
        EXPECT_EQ(arc_AppendArchive(m_archive, (folder + "/sloca.cpr").c_str()), 1);
        m_application.SetArchive(m_archive);
        NK2dLib::g_pApplication = &m_application;
    }
    ~CSampleWorldApplication()
    {
        NK2dLib::g_pApplication = nullptr;
        m_application.SetArchive(nullptr);
        arc_ReleaseContainer(m_archive);
    }
    CSampleWorldApplication(const CSampleWorldApplication&) = delete;
    CSampleWorldApplication& operator=(const CSampleWorldApplication&) = delete;

    CHeadlessApplication& Application() { return m_application; }

private:
    ArcContainer* m_archive = nullptr;
    CHeadlessApplication m_application;
};

inline void ResetProcessGame()
{
    GetNetGame().CloseSession();
    GetNetGame().ResetGame();
    GetNetGame().SetLocalTraderIndex(NetGame::NoLocalTrader);
    World::Reset();
    SimRandom::ResetWorld();
    CNamensregister::Get().Clear();
}
