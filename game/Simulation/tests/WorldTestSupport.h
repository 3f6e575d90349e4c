/*
 * Gives the world's tests a clean start and the pieces to fill a world with. The world is global
 * state, so the fixture resets it before and after every test, and a fake battle handed to the
 * world reports through a string log what is done with it, down to its deletion.
 */
#pragma once

#include "BattleStartState.h"
#include "BattleTableEntry.h"
#include "MissionHandler.h"
#include "Stadt.h"
#include "World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A battle-table entry that writes its steps and its end into a log.
class CFakeBattle : public BattleTableEntry
{
public:
    CFakeBattle(std::vector<std::string>* log, int id) : m_log(log), m_id(id) {}
    ~CFakeBattle() override
    {
        if (m_log != nullptr)
        {
            m_log->push_back("deleted " + std::to_string(m_id));
        }
    }
    void Step(std::uint32_t battleSteps) override
    {
        // Unlike the destructor this needs a log, so a battle built with a null one must not be
        // stepped.
        m_log->push_back("battle " + std::to_string(m_id) + " x" + std::to_string(battleSteps));
    }
    std::size_t GetSaveSize() override { return 0; }
    void Save(CByteWriter&) const override {}
    void Load(CByteReader&, std::uint32_t) override {}
    std::uint8_t GetFirstPartyTrader() const override { return 255; }
    std::uint8_t GetSecondPartyTrader() const override { return 255; }
    std::uint16_t GetPartyConvoy(std::uint8_t) const override { return 65535; }
    std::uint8_t GetPartyChoice(std::uint8_t) const override { return 2; }

private:
    std::vector<std::string>* m_log;
    int m_id;
};

// Every test starts from and leaves behind an empty world with the world's own services.
class WorldTestBase : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    static void Clean()
    {
        World::Reset();
        World::SetTickWork(nullptr);
        World::SetYear(0);
        MissionHandler::SetInstance(nullptr);
        BattleStartState = 0;
    }

    static std::uint8_t AddTownAt(std::int16_t x, std::int16_t y)
    {
        auto* town = new CStadt();
        // The whole part sits in the upper 16 bits, with a fraction just below one half under it:
        // x = 10 gives 0x000A7FFF. The shift is done unsigned so that a negative coordinate keeps
        // its bit pattern.
        town->x = FixedPoint16::FromRaw(static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 16) | 0x7FFF));
        town->y = FixedPoint16::FromRaw(static_cast<std::int32_t>((static_cast<std::uint32_t>(y) << 16) | 0x7FFF));
        return World::AddStadt(town);
    }

    // Outlives the battles: the world deletes them in TearDown.
    std::vector<std::string> battleLog;
};
