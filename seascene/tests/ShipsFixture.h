#pragma once

// The ships interface of a scene facade over a world with the particle plug-in entered and 40 ms steps: the
// battle effects' files in the test's archive, the fixture writer's ship files on the disk of the test's folder
// (which is the current one, with an empty "data_p3pat" in it), every engine link of the extension set and a
// recording listener. Each test leaves the scene cleared and the links and the current folder as it found them.

#include "BattleFixture.h"
#include "Renderer3D.h"
#include "SeaSceneWriter.h"
#include "SeeschlachtEffekt.h"
#include "ShipRecord.h"
#include "Ships.h"
#include "ShipsListener.h"
#include "WakeTrail.h"

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

class CRecordingShipsListener : public IShipsListener
{
public:
    void ShipAdded(std::uint32_t key) override { heard.emplace_back("ShipAdded", key); }
    void ShipRemoved(std::uint32_t key) override { heard.emplace_back("ShipRemoved", key); }
    void ShipScreenPosition(std::uint32_t key, std::int32_t x, std::int32_t packed) override
    {
        heard.emplace_back("ShipScreenPosition", key);
        positions.push_back({std::int32_t(key), x, packed});
    }

    std::vector<std::pair<std::string, std::uint32_t>> heard;
    // Key, x and the packed position of every screen position heard.
    std::vector<std::array<std::int32_t, 3>> positions;
};

class ShipsTest : public BattleEffectsTest
{
protected:
    void SetUp() override
    {
        BattleEffectsTest::SetUp();
        m_savedFolder = std::filesystem::current_path();
        std::filesystem::create_directories(Folder() / "data_p3pat");
        NSeaSceneWriter::WriteSeaScene(Folder());
        SEngineLinks& links = NGantrovaExtension::EngineLinks();
        links.errorTable = &m_errors;
        links.graphics = m_graphics;
        links.renderer3D = m_renderer;
    }
    void TearDown() override
    {
        Ships().SetListener(nullptr);
        Ships().Clear();
        std::filesystem::current_path(m_savedFolder);
        BattleEffectsTest::TearDown();
    }

    static std::filesystem::path Folder() { return std::filesystem::current_path(); }

    // The battle of these ship types with no coast, keeping what the last load left but for a tower word.
    void Load(std::vector<std::int32_t> types = {}, std::uint32_t towers = 0, CWater* water = nullptr)
    {
        Ships().LoadScene(water, types.data(), std::int32_t(types.size()), nullptr, nullptr, 0, towers);
    }

    // The records in list order.
    std::vector<SShipRecord*> Records()
    {
        std::vector<SShipRecord*> out;
        for (SShipRecord* record = Ships().Records(); record; record = record->next)
            out.push_back(record);
        return out;
    }
    std::vector<SShipRecord*> RecordsOf(int key)
    {
        std::vector<SShipRecord*> out;
        for (SShipRecord* record : Records())
            if (record->key == key)
                out.push_back(record);
        return out;
    }

    template <class T> T* Find(const char* path, ITransformationNode* under = nullptr)
    {
        return GanAutoPtr<T>::Find(path, under);
    }
    ITransformationNode* NodeAt(const char* path, ITransformationNode* under = nullptr)
    {
        return Find<CTransformationNode>(path, under);
    }

    CRecordingShipsListener m_listener;
    std::filesystem::path m_savedFolder;
};
