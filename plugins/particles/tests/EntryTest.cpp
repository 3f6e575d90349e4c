// The plug-in's entry into a started engine: what it keeps, what it registers, and what it refuses.
#include "EngineCaught.h"
#include "ExtensionInfo.h"
#include "MessageSink.h"
#include "NotBuiltYet.h"
#include "ParticleCreationRecords.h"
#include "ParticlePlugIn.h"
#include "PoolEmitter.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcManager.h"
#include "StaticParticleRenderer.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Keeps every message box as one line, "caption|text|type", in a string. A single comparison then
// checks the wording, the order and the number of the boxes, and an empty string means that none
// was asked for.
class CBoxes : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT type) override
    {
        boxes += std::string(caption) + "|" + std::string(text) + "|" + std::to_string(type) + "\n";
        // The value of IDOK, as if the user had confirmed the box.
        return 1;
    }
    void DebugOutput(std::string_view) override {}
    std::string boxes;
};

// A resource manager and a world manager with no particle types yet, the plug-in's links saved and restored.
class EntryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        NWin32::SetMessageSink(&m_sink);
        // EngineLinks hands out the plug-in's shared state by reference, so it is copied before an
        // entry overwrites it. TearDown writes the copy back, or later tests would see pointers to
        // this test's destroyed managers.
        m_savedLinks = NParticleSystem::EngineLinks();
        m_manager = std::make_unique<CResrcManager>(2, 0x0A000000);
        m_world = std::make_unique<CWorldManager>();
        m_info.versionTag = NGantrova::kEngineVersionTag;
        m_info.resrcManager = m_manager.get();
        m_info.worldManager = m_world.get();
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp, the world before the manager. The sink is
        // unhooked because m_sink dies with the fixture.
        m_world.reset();
        m_manager.reset();
        NParticleSystem::EngineLinks() = m_savedLinks;
        NWin32::SetMessageSink(nullptr);
    }

    // Deletes the object at once if its creation succeeds, so only the caught error comes back. An
    // unthrown result means that the type has a creator and the record was accepted.
    SEngineCaught ObjectError(int typeId, const void* record = nullptr)
    {
        return CatchEngineException([&] { delete m_world->CreateObject("Made", typeId, record); });
    }
    // Releases what it gets, so a successful call leaves no reference open in the manager.
    SEngineCaught PoolError(const char* name, unsigned type, void* parameters = nullptr)
    {
        return CatchEngineException([&] { m_manager->Release(m_manager->GetResource(name, type, parameters, false)); });
    }

    CBoxes m_sink;
    NParticleSystem::SEngineLinks m_savedLinks;
    std::unique_ptr<CResrcManager> m_manager;
    std::unique_ptr<CWorldManager> m_world;
    SExtensionInfo m_info{};
};
} // namespace

TEST_F(EntryTest, RefusedEnginesRegisterNothing)
{
    struct SCase
    {
        const char* what;
        bool noInfo;
        std::uint32_t tag;
        const char* boxes;
    };
    // The tag spells the version in ASCII, high byte first: 0x31 0x2E 0x32 0x35 reads "1.25", as
    // the box shows it. Newer and older engines are both refused, while a null block is refused
    // without a box.
    const SCase cases[] = {
        {"no info block", true, NGantrova::kEngineVersionTag, ""},
        {"engine 1.25", false, 0x312E3235,
         "GanParticleSystem|GanParticleSystem initialization failed\nEngineVersion: 1.24\nInputVersion: 1.25|0\n"},
        {"engine 0.99", false, 0x302E3939,
         "GanParticleSystem|GanParticleSystem initialization failed\nEngineVersion: 1.24\nInputVersion: 0.99|0\n"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_sink.boxes.clear();
        m_info.versionTag = c.tag;
        EXPECT_FALSE(NParticleSystem::EnterExtension(c.noInfo ? nullptr : &m_info));
        EXPECT_EQ(c.boxes, m_sink.boxes);
        EXPECT_EQ(16, ObjectError(36).id) << "no creator by type id";
        EXPECT_EQ(13, PoolError("Pool", CResrcDynamicParticlePool::kTypeId).id) << "no pool type";
        // Compared with this test's world, not with null, because the links may still hold what
        // was there before.
        EXPECT_NE(m_world.get(), NParticleSystem::EngineLinks().worldManager) << "nothing kept";
    }
}

TEST_F(EntryTest, EnteredPlugInCreatesItsClassesAndPools)
{
    ASSERT_TRUE(NParticleSystem::EnterExtension(&m_info));
    EXPECT_EQ("", m_sink.boxes);
    EXPECT_EQ(m_world.get(), NParticleSystem::EngineLinks().worldManager);
    EXPECT_EQ(m_manager.get(), NParticleSystem::EngineLinks().resrcManager);

    // The pool emitter shares an open pool of its name.
    NGantrova::SCreateDynamicParticlePool source{10, 56, 2};
    // The emitter's record has no animator and gives just the name "source", so a pool of that
    // name has to be open before the emitter is made.
    CBaseResrc* sourcePool = m_manager->GetResource("source", CResrcDynamicParticlePool::kTypeId, &source, false);
    ASSERT_NE(nullptr, sourcePool);
    NGantrova::SCreatePoolEmitter record{m_world->WorldRoot(), nullptr, "source"};
    IBaseObject* made = nullptr;
    const SEngineCaught creation =
        CatchEngineException([&] { made = m_world->CreateObject("Emitter", NGantrova::RTTI_POOLEMITTER, &record); });
    ASSERT_FALSE(creation.thrown) << creation.id << " " << creation.info << " " << creation.thrower;
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->WhoAreYou(NGantrova::RTTI_POOLEMITTER));
    EXPECT_NE(nullptr, dynamic_cast<CPoolEmitter*>(made));
    // The emitter goes first, then the test's own reference to the pool it shares.
    delete made;
    m_manager->Release(sourcePool);

    EXPECT_EQ(16, ObjectError(7).id) << "the abstract animator has no creator";
    // Error 32 instead of 13 tells that type 18 is registered and that its own creation refuses;
    // an unknown type gives 13, as the refused entries show.
    const SEngineCaught base = PoolError("Base", 18);
    EXPECT_EQ(32, base.id);
    EXPECT_EQ("This resource type must not be constructed directly\n", base.info);
    NGantrova::SCreateDynamicParticlePool pool{10, 56, 2};
    CBaseResrc* dynamic = m_manager->GetResource("Dyn", CResrcDynamicParticlePool::kTypeId, &pool, false);
    ASSERT_NE(nullptr, dynamic);
    m_manager->Release(dynamic);

    // The static renderer by its type id draws the records of an open pool; without a pool name none is found.
    CBaseResrc* stars = m_manager->GetResource("stars", CResrcDynamicParticlePool::kTypeId, &pool, false);
    // All 10 records of the pool count as live at once, without any spawning, and shape 1 is the
    // triangle.
    NGantrova::SCreateStaticParticleRenderer stillRecord{m_world->WorldRoot(), "stars", 1};
    IBaseObject* still = m_world->CreateObject("Static", NGantrova::RTTI_STATICPARTICLERENDERER, &stillRecord);
    auto* stillRenderer = dynamic_cast<CStaticParticleRenderer*>(still);
    ASSERT_NE(nullptr, stillRenderer);
    EXPECT_EQ(stars, stillRenderer->Pool());
    EXPECT_EQ(10u, stillRenderer->LiveCount());
    EXPECT_EQ(CStaticParticleRenderer::SHAPE_TRIANGLE, stillRenderer->Shape());
    delete still;
    m_manager->Release(stars);
    NGantrova::SCreateStaticParticleRenderer noPool{m_world->WorldRoot(), nullptr, 0};
    EXPECT_EQ(7, ObjectError(NGantrova::RTTI_STATICPARTICLERENDERER, &noPool).id);

    // The second entry throws and does not return false: a refusal by version is a result, a clash
    // of types is an engine exception.
    EXPECT_EQ(14, CatchEngineException([&] { NParticleSystem::EnterExtension(&m_info); }).id)
        << "a second entry meets its own pool types";
}

TEST_F(EntryTest, EngineWithoutItsThreeDPartStillGetsThePoolTypes)
{
    // A null world manager is accepted, unlike a null info block: entry succeeds and registers the
    // resource types alone.
    m_info.worldManager = nullptr;
    ASSERT_TRUE(NParticleSystem::EnterExtension(&m_info));
    EXPECT_EQ(16, ObjectError(36).id) << "the world manager's tables left alone";
    NGantrova::SCreateDynamicParticlePool pool{4, 56, 2};
    CBaseResrc* dynamic = m_manager->GetResource("Dyn", CResrcDynamicParticlePool::kTypeId, &pool, false);
    ASSERT_NE(nullptr, dynamic);
    m_manager->Release(dynamic);
}
