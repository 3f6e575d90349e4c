#pragma once

// A resource manager on a scratch pad of the test's own and a world manager: what the box tree's searches and
// the steps need. Each test gets them new and leaves the engine's state as it found it.

#include "EngineState.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "WorldManager.h"

#include <gtest/gtest.h>

class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedPad = EngineState().scratchPad;
        EngineState().scratchPad = &m_pad;
        m_manager = new CResrcManager(2, 0x0A000000);
        ASSERT_EQ(m_manager, CResrcManager::EngineManager());
        m_world = new CWorldManager();
        ASSERT_EQ(m_world, CWorldManager::Current());
    }
    void TearDown() override
    {
        delete m_world;
        EXPECT_EQ(nullptr, CWorldManager::Current());
        delete m_manager;
        EngineState().scratchPad = m_savedPad;
    }

    CScratchPad m_pad{256};
    CScratchPad* m_savedPad = nullptr;
    CResrcManager* m_manager = nullptr;
    CWorldManager* m_world = nullptr;
};
