/*
 * Gives each particle test its own small engine: a temporary folder, an archive, a resource
 * manager that knows the three pool types, a world and a view-only renderer. The process-wide
 * links, pool counter, random state and scratch pad are saved first and put back at the end, so
 * tests do not affect one another. The helpers mount archives, make nodes, run frames and turn
 * objects or text into XML nodes.
 */
#include "ParticleFixture.h"

#include "EngineState.h"
#include "MessageSink.h"
#include "ResrcBaseParticlePool.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcPdaParticlePool.h"
#include "ZipFixture.h"

void ParticleTest::SetUp()
{
    m_folder = std::make_unique<CCurrentTempFolder>("particles");
    NWin32::SetMessageSink(&m_debug);
    m_savedLinks = NParticleSystem::EngineLinks();
    m_savedPoolCounter = NParticleSystem::UniquePoolCounter();
    m_savedRandom = NParticleSystem::Random();
    m_savedPad = EngineState().scratchPad;
    EngineState().scratchPad = &m_pad;
    m_archive = arc_CreateContainerEx("ParticleTest", 0);
    m_manager = new CResrcManager(2, 0x0A000000);
    // The code under test may reach the manager through this global, so set-up stops unless it is
    // the new one.
    ASSERT_EQ(m_manager, CResrcManager::EngineManager());
    m_manager->SetArchive(m_archive);
    m_manager->RegisterType(CResrcDynamicParticlePool::kTypeId, NParticleSystem::CreateDynamicPool);
    m_manager->RegisterType(CResrcPdaParticlePool::kTypeId, NParticleSystem::CreatePdaPool);
    m_manager->RegisterType(CResrcBaseParticlePool::kTypeId, NParticleSystem::CreateBasePool);
    m_world = new CWorldManager();
    ASSERT_EQ(m_world, CWorldManager::Current());
    m_world->SetFixedTiming(20, 20);

    NParticleSystem::SEngineLinks& links = NParticleSystem::EngineLinks();
    // Cleared first, so links not set below keep no value from an earlier test.
    links = {};
    links.resrcManager = m_manager;
    links.worldManager = m_world;
    links.scratchPad = &m_pad;
    m_renderer = new CViewOnlyRenderer();
    links.renderer3D = m_renderer;
}

void ParticleTest::TearDown()
{
    // The parsed nodes go first, while the texts in m_texts that they were built from still exist.
    m_elements.clear();
    delete m_renderer;
    m_renderer = nullptr;
    delete m_world;
    m_world = nullptr;
    delete m_manager;
    m_manager = nullptr;
    if (m_archive)
        arc_ReleaseContainer(m_archive);
    m_archive = nullptr;
    EngineState().scratchPad = m_savedPad;
    NParticleSystem::EngineLinks() = m_savedLinks;
    NParticleSystem::UniquePoolCounter() = m_savedPoolCounter;
    NParticleSystem::Random() = m_savedRandom;
    NWin32::SetMessageSink(nullptr);
    m_folder.reset();
}

void ParticleTest::MountArchive(const std::map<std::string, std::string>& entries)
{
    // Static, so the count runs on across tests: pools1.cpr, pools2.cpr and so on, never the same
    // name twice.
    static int serial = 0;
    const std::string name = "pools" + std::to_string(++serial) + ".cpr";
    ArcContainer* mounted = MountZip(name, entries);
    ASSERT_NE(nullptr, mounted);
    arc_ReleaseContainer(mounted);
    ASSERT_EQ(1, arc_AppendArchive(m_archive, name.c_str()));
}

CTransformationNode* ParticleTest::DynamicNode(const char* name, const CMatrix4x3& pivot)
{
    auto* node = new CTransformationNode(name, m_world->WorldRoot(), CMatrix4x3(), pivot);
    node->Dynamic(true);
    node->Transform();
    return node;
}

void ParticleTest::Frame()
{
    m_world->BeginFrame();
    // Step does the work and returns false when the frame has no more steps, so the body stays
    // empty.
    while (m_world->Step())
    {
    }
}

CXMLINode& ParticleTest::SavedAndRead(const IBaseObject& object)
{
    CXMLONode root("Object");
    object.Save(root);
    const std::string path = (m_folder->Path() / "saved.xml").string();
    EXPECT_TRUE(root.Save(path.c_str()));
    return Parsed(m_folder->Read("saved.xml"));
}

CXMLINode& ParticleTest::Parsed(const std::string& elementText)
{
    const bool declared = elementText.rfind("<?xml", 0) == 0;
    // Each text lives in its own heap string, so its address stays fixed when the vector grows.
    m_texts.push_back(
        std::make_unique<std::string>(declared ? elementText : "<?xml version=\"1.0\"?>\r\n" + elementText));
    const std::string& text = *m_texts.back();
    m_elements.push_back(std::make_unique<CXMLINode>(text.c_str(), text.size()));
    return *m_elements.back();
}
