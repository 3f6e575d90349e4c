#pragma once

// A resource manager over an archive container that holds the test's own files, packed from a folder that is
// the current directory while the test runs.

#include "Archiver.h"
#include "BaseException.h"
#include "CprPack.h"
#include "GenericException.h"
#include "HRException.h"
#include "MeshWriter.h"
#include "ResrcManager.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

struct SResrcError
{
    bool thrown = false;
    long id = -1;    // the generic error id, -1 for another engine exception
    long result = 0; // the DirectX result of a CHRException
    std::string info;
};

inline SResrcError CatchResrcError(const std::function<void()>& action)
{
    SResrcError caught;
    try
    {
        action();
    }
    catch (CBaseException* e)
    {
        caught.thrown = true;
        if (auto* generic = dynamic_cast<CGenericException*>(e))
            caught.id = static_cast<long>(generic->ErrorCode());
        if (auto* hr = dynamic_cast<CHRException*>(e))
            caught.result = hr->HResult();
        caught.info = e->InfoText();
        e->Delete();
    }
    return caught;
}

// Files are put into the archive by Mount; the manager is the engine's while the test runs.
class CArchiveFiles
{
public:
    CArchiveFiles() : m_folder("meshes")
    {
        m_archive = arc_CreateContainerEx("MeshTest", 0);
        m_manager = std::make_unique<CResrcManager>(2, 0x01000000);
        m_manager->SetArchive(m_archive);
    }
    ~CArchiveFiles()
    {
        m_manager.reset();
        arc_ReleaseContainer(m_archive);
    }

    void Add(const std::string& name, const NMeshWriter::Bytes& bytes) { m_files[name] = bytes; }

    // Packs the added files into one archive and appends it to the container.
    void Mount()
    {
        const auto pack = m_folder.Path() / ("pack" + std::to_string(m_packs));
        for (const auto& [name, bytes] : m_files)
            m_folder.Write("pack" + std::to_string(m_packs) + "/" + name, std::string(bytes.begin(), bytes.end()));
        const auto archive = m_folder.Path() / ("files" + std::to_string(m_packs) + ".cpr");
        std::string error;
        ASSERT_TRUE(NCprPack::PackFolder(pack, archive, error)) << error;
        ASSERT_EQ(1, arc_AppendArchive(m_archive, archive.string().c_str()));
        ++m_packs;
        m_files.clear();
    }

    CResrcManager& Manager() { return *m_manager; }
    ArcContainer* Archive() const { return m_archive; }
    const std::filesystem::path& Folder() const { return m_folder.Path(); }
    bool Mapped(const char* name) const { return arc_MappedName(m_archive, name) != nullptr; }

private:
    CCurrentTempFolder m_folder;
    ArcContainer* m_archive = nullptr;
    std::unique_ptr<CResrcManager> m_manager;
    std::map<std::string, NMeshWriter::Bytes> m_files;
    int m_packs = 0;
};
