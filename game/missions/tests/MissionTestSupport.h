#pragma once

#include "Application.h"
#include "EreignisListe.h"
#include "LibraryGlobals.h"
#include "MissionAssembler.h"
#include "MissionHandler.h"
#include "MissionInstance.h"
#include "World.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdarg>
#include <filesystem>
#include <map>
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

// The game's text table, as far as the tests need it; a formatted text shows its arguments after a '#' and its id.
class CTextTable : public NK2dLib::CApplication
{
public:
    bool LoadString(std::uint32_t id, std::u16string& text) override
    {
        ++lookups;
        const auto found = texts.find(id);
        if (found == texts.end())
            return false;
        text = found->second;
        return true;
    }
    bool FormatString(std::uint32_t id, std::u16string& text, std::va_list arguments) override
    {
        const std::string head = "#" + std::to_string(id) + ":";
        text.assign(head.begin(), head.end());
        bool first = true;
        while (const char16_t* argument = va_arg(arguments, const char16_t*))
        {
            if (!first)
                text.push_back(u',');
            text += argument;
            first = false;
        }
        return true;
    }

    std::map<std::uint32_t, std::u16string> texts;
    int lookups = 0;
};
