#pragma once

#include "Application.h"
#include "Archiver.h"
#include "ByteWriter.h"
#include "FakeEngine.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "PartMap.h"
#include "ResourceFileNames.h"
#include "TempFolder.h"
#include "TestApplication.h"
#include "TimerManager.h"
#include "ZipFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

// The library's shared-resource singletons over the real engine resource manager, in a temporary current
// folder; every global goes back to null afterwards. Pages and fonts release their engine resources while
// the manager still lives.
class CResourceFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = std::make_unique<CCurrentTempFolder>("k2dres");
        NArchive::SetLogSink([](const std::string&) {});
        m_manager = std::make_unique<CRecordingResrcManager>();
        NK2dLib::g_pResrcManager = m_manager.get();
        NK2dLib::g_pApplication = &m_application;
        NK2dLib::g_pTimerManager = &m_timers;
        m_registry = std::make_unique<NK2dLib::NamedObjectRegistry>();
        NK2dLib::g_pNamedObjectRegistry = m_registry.get();
        m_partMap = std::make_unique<NK2dLib::CPartMap>();
        NK2dLib::g_pPartMap = m_partMap.get();
        NK2dLib::g_pResourceFileNames = &m_names;
    }
    void TearDown() override
    {
        DropRegistry();
        NK2dLib::g_pResourceFileNames = nullptr;
        NK2dLib::g_pPartMap = nullptr;
        m_partMap.reset();
        NK2dLib::g_pTimerManager = nullptr;
        NK2dLib::g_pApplication = nullptr;
        NK2dLib::g_pResrcManager = nullptr;
        m_manager.reset();
        if (m_archive)
            arc_ReleaseContainer(m_archive);
        m_archive = nullptr;
        NArchive::SetLogSink(nullptr);
        m_folder.reset();
    }
    // Destroys what is still registered (and its engine references) before the manager goes.
    void DropRegistry()
    {
        NK2dLib::g_pNamedObjectRegistry = nullptr;
        m_registry.reset();
    }

    // Zips the entries into a test archive and mounts it as the application's (and the engine's) container.
    void Mount(const std::map<std::string, std::string>& entries)
    {
        m_archive = MountZip("test.cpr", entries);
        m_application.SetArchive(m_archive);
    }
    static void WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::filesystem::path path(name);
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Enough of an engine image file for the engine to take it as one; it loads its pixels only when drawn.
    static std::string ImageStub() { return std::string("VYRRES2.00") + std::string(22, '\0'); }

    std::unique_ptr<CCurrentTempFolder> m_folder;
    std::unique_ptr<CRecordingResrcManager> m_manager;
    CTestApplication m_application;
    NK2dLib::CTimerManager m_timers;
    std::unique_ptr<NK2dLib::NamedObjectRegistry> m_registry;
    std::unique_ptr<NK2dLib::CPartMap> m_partMap;
    NK2dLib::CResourceFileNames m_names;
    ArcContainer* m_archive = nullptr;
};
