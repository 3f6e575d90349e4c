#pragma once

#include "EreignisListe.h"
#include "MissionAssembler.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

// The day's work of the world stays out of the way; only the due world events run.
class CQuietTickWork : public IWorldTickWork
{
public:
    void StepBattle(BattleTableEntry& /*entry*/, std::uint32_t /*battleSteps*/) override {}
    void TraderDailyUpdate(CHaendler& /*trader*/, std::uint8_t /*weekday*/) override {}
    void StatisticsDailyStep() override {}
    void NationRecalcTotals(CNation& /*nation*/) override {}
    void TownStep(CStadt& /*town*/) override {}
    void HarbourListTick() override {}
    void SeaListMove() override {}
    void DispatchEvents(GameTime now) override { CEreignisListe::Get().Dispatch(now); }
    void UpdateVisibility() override {}
};

// An empty world, an empty event queue and a handler of the test's own with ten free slots.
class MissionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        World::Reset();
        World::SetTickWork(&tickWork);
        CEreignisListe::Get().Clear();
        MissionHandler::SetInstance(&handler);
        handler.Init();
    }
    void TearDown() override
    {
        handler.Clear();
        MissionHandler::SetInstance(nullptr);
        CEreignisListe::Get().Clear();
        World::SetTickWork(nullptr);
        World::Reset();
    }

    // A program whose event code ends at once and whose main code is the caller's, from label "main".
    static CMissionAssembler Program(std::uint32_t id)
    {
        CMissionAssembler p;
        p.Id(id).Event("event").Main("main");
        p.Label("event").Op(9);
        p.Label("main");
        return p;
    }

    std::uint16_t Add(const CMissionAssembler& p) { return handler.AddProgram(p.Program()); }

    MissionInstance* At(std::uint16_t slot) { return handler.GetInstance(slot); }

    CQuietTickWork tickWork;
    MissionHandler handler;
};

// A scratch folder as the current directory, for programs written as files.
class MissionFolderTest : public MissionTest
{
protected:
    void SetUp() override
    {
        m_old = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() /
                ("vendral_missions_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        MissionTest::SetUp();
    }
    void TearDown() override
    {
        MissionTest::TearDown();
        std::filesystem::current_path(m_old);
        std::filesystem::remove_all(m_dir);
    }

    std::filesystem::path m_old, m_dir;
};
