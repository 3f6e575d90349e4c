/*
 * Builds sea battles through the ships facade and checks them from three sides: the record list,
 * the scene nodes and, once, the pixels of a rendered frame. The set-up tests load or add ships
 * and compare each ship's two records, the reflection's before the ship's own, with the nodes,
 * animators and render objects made for them. Where the effects' build matters, a recording
 * creator takes the place of the user emitters' one and keeps its log in a static recorder, which
 * the fixture resets around each test and which must be in place before the load. The operations
 * tests load an empty battle and mostly add ships of types 20 and 21 with no scene objects, so
 * that a setter's effect shows in the records alone.
 */
#include "ShipsFixture.h"

#include "BasicAnimator.h"
#include "Camera.h"
#include "DirectionalLight.h"
#include "GenericException.h"
#include "ShadowVolume.h"
#include "User3DObject.h"
#include "UserEmitter.h"

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

namespace
{
namespace S = NSeaSceneWriter::NFixtureShip;

// What an engine exception thrown by the scene carries; it is deleted.
unsigned CaughtId(const std::function<void()>& action)
{
    // Two values stand for the cases without an error code: ~0u when the action returns normally
    // and ~1u when the exception has neither of the two known types. A test that expects a certain
    // code therefore fails in both cases, and the number tells which one it was.
    try
    {
        action();
    }
    catch (NGantrova::IBaseException* e)
    {
        // The engine throws its own exceptions, the error table's interface ones.
        unsigned id = ~1u;
        // The two exception types are tried in turn because the code is read through a different
        // interface in each. The caught base pointer alone is used just for the deletion.
        if (const auto* engine = dynamic_cast<CGenericException*>(e))
            id = engine->ErrorCode();
        else if (const auto* table = dynamic_cast<NGantrova::IGenericException*>(e))
            id = table->ErrorCode();
        // The exception is thrown as a pointer, so nothing frees it when the handler ends. The
        // code has to be read into id before this call, as e must not be used afterwards.
        e->Delete();
        return id;
    }
    return ~0u;
}

// The objects attached to the node directly, by name.
int CountBelow(ITransformationNode* node, const char* name)
{
    // The walk goes along the siblings from the node's first object and does not descend, so an
    // object of the same name deeper in the tree is not counted. A result of 1 thus also proves
    // that no second copy hangs beside the first.
    int n = 0;
    for (IBaseObject* object = node->FirstObj(); object; object = object->NextObj())
    {
        // DumpName writes into a buffer it is given no size for, so the names below the node must
        // fit in 32 characters with their terminator.
        char text[32] = {};
        object->DumpName(text);
        n += std::strcmp(text, name) == 0 ? 1 : 0;
    }
    return n;
}

// Whether the resource manager's folder of the type is this one.
bool FolderIs(CResrcManager& manager, unsigned type, const std::string& folder)
{
    // The manager is asked through its effect on a path: a made-up file name is put behind the
    // folder, and just the bare "probe" comes back when the type's base path is exactly that
    // folder. With another folder set, the result differs from "probe" and the answer is false.
    return manager.StripBasePath((folder + "probe").c_str(), type) == "probe";
}

// The creator of the user emitters that the battle's effects make, recording where each is made: the current
// folder and whether the 3D objects' folder is the effects' one. When asked, the first cannon smoke emitter
// is not made, so that the scene's second build makes it, or throws instead.
struct SEffectCall
{
    // The name the emitter was requested under; the tests pick out the cannon smoke by
    // "TestEmitter".
    std::string name;
    // The process's current folder at the moment of the request, which tells the first build from
    // the second.
    std::filesystem::path folder;
    bool effectsFolder;
};
struct SEffectRecorder
{
    // Must point at the live resource manager before the first emitter is requested, because the
    // creator dereferences it for each call it records.
    CResrcManager* manager = nullptr;
    std::vector<SEffectCall> calls;
    // Counts the requests for "TestEmitter" alone, the refused and the throwing ones included. A
    // test that loads twice has to set it back to 0, or the refusal would not happen again.
    int smokeRequests = 0;
    bool refuseFirstSmoke = false;
    // Makes a smoke request throw unless it has just been refused. It is the second request that
    // throws only together with refuseFirstSmoke; by itself this flag would already throw at the
    // first.
    bool throwAtSecond = false;
};
SEffectRecorder& Recorder()
{
    // The creator is registered as a plain function without any context of its own, so the log it
    // writes to has to be reachable from a static place. It outlives each test, hence the resets
    // in the fixture's SetUp and TearDown.
    static SEffectRecorder recorder;
    return recorder;
}

CBaseObject* RecordingEmitter(const char* name, const void* record)
{
    SEffectRecorder& r = Recorder();
    // Recorded ahead of the refusal and the throw, so a request that yields no emitter is in the
    // log too. The test of the throwing build relies on it when it reads the folder from the last
    // entry.
    r.calls.push_back({name, std::filesystem::current_path(), FolderIs(*r.manager, 1, "data_p3pat\\")});
    if (std::strcmp(name, "TestEmitter") == 0)
    {
        ++r.smokeRequests;
        if (r.refuseFirstSmoke && r.smokeRequests == 1)
            return nullptr;
        if (r.throwAtSecond)
            throw new CGenericException(NGantrova::UNKNOWN, "EffectRecorder", 1);
    }
    // Outside the refused and the throwing request a real emitter is made from the caller's
    // record, so the scene is built as it would be with the engine's own creator.
    return new CUserEmitter(name, *static_cast<const NGantrova::SCreateUserEmitter*>(record));
}

class ShipsSetUpTest : public ShipsTest
{
protected:
    void SetUp() override
    {
        ShipsTest::SetUp();
        // Starts from an empty log with both switches off, then names the manager, which exists
        // once the base fixture is set up.
        Recorder() = SEffectRecorder{};
        Recorder().manager = &Manager();
    }
    void TearDown() override
    {
        // Drops the manager's address before the base fixture takes the world down, so that the
        // static recorder keeps no pointer to it.
        Recorder() = SEffectRecorder{};
        ShipsTest::TearDown();
    }
    // Has to be called before the load whose emitters are to be seen, since the effects are
    // already built when Load returns.
    void RecordEffects() { World()._RegisterCreator(NGantrova::RTTI_USEREMITTER, RecordingEmitter); }
};

TEST_F(ShipsSetUpTest, AnEmptyBattleHasItsGroupsTheSunAndItsShadowLitByIt)
{
    Load();
    EXPECT_EQ(nullptr, Ships().Records());
    ITransformationNode* normal = NodeAt("Normal");
    ITransformationNode* mirror = NodeAt("Mirrow");
    ASSERT_NE(nullptr, normal);
    ASSERT_NE(nullptr, mirror);
    EXPECT_EQ(static_cast<ITransformationNode*>(Root()), normal->ParentNode());
    EXPECT_EQ(static_cast<ITransformationNode*>(Root()), mirror->ParentNode());

    CDirectionalLight* sun = Find<CDirectionalLight>("sun");
    CShadowVolume* shadow = Find<CShadowVolume>("shadow");
    ASSERT_NE(nullptr, sun);
    ASSERT_NE(nullptr, shadow);
    // The sun's direction is kept as given and not brought to unit length: 20, -40.4 and 18 give a
    // length of about 48.6. The fourth component is 0.
    const CVector& direction = sun->Direction();
    EXPECT_FLOAT_EQ(20.0f, direction.x);
    EXPECT_FLOAT_EQ(-40.4f, direction.y);
    EXPECT_FLOAT_EQ(18.0f, direction.z);
    EXPECT_FLOAT_EQ(0.0f, direction.w);
    const CVector& colour = sun->Diffuse();
    for (float c : {colour.x, colour.y, colour.z, colour.w})
        EXPECT_FLOAT_EQ(1.452f, c);
    EXPECT_EQ(100u, shadow->Intensity());
    EXPECT_FLOAT_EQ(3.5f, float(shadow->ExtrusionLength()));
    ASSERT_EQ(1u, shadow->LightNumber());
    EXPECT_EQ(static_cast<CBaseLight*>(sun), shadow->Light(0));
    ASSERT_EQ(1u, m_renderer->LightCount());
    EXPECT_EQ(static_cast<CBaseLight*>(sun), m_renderer->Light(0));
    ASSERT_EQ(1u, m_renderer->ModifierCount());
    EXPECT_EQ(static_cast<CBaseModifier*>(shadow), m_renderer->Modifier(0));
}

TEST_F(ShipsSetUpTest, AShipOfTypeZeroHasItsReflectionFirstAndEveryPartOfItsSetUp)
{
    Load({0});
    const std::vector<SShipRecord*> records = Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(1, records[0]->mirrorCopy);
    EXPECT_EQ(0, records[1]->mirrorCopy);
    // Listed in the records' order, the reflection's node first, so that index i below means the
    // same copy in both lists.
    ITransformationNode* shipNodes[2] = {NodeAt("Mirrow|Ship0"), NodeAt("Normal|Ship0")};
    for (int i = 0; i < 2; ++i)
    {
        SShipRecord& record = *records[std::size_t(i)];
        SCOPED_TRACE(record.mirrorCopy ? "reflection" : "ship");
        EXPECT_EQ(0, record.key);
        EXPECT_EQ(0, record.type);
        ASSERT_NE(nullptr, shipNodes[i]);
        ITransformationNode* ship = shipNodes[i];
        EXPECT_EQ(ship, record.shipNode);
        EXPECT_TRUE(ship->IsDynamic());
        // Both records carry the container index of the node under "Normal". The reflection has no
        // container of its own, which is why the effects count one ship at the end of this test.
        EXPECT_EQ(record.containerIndex, Ships().Effekt().FindShip("Normal|Ship0"));

        IBaseObject* hiddenMast = Find<CBaseObject>("transform1|NichRumpf|Mast|Mast", ship);
        ASSERT_NE(nullptr, hiddenMast);
        // The inner mast is present in the loaded tree but switched off by the set-up, so finding
        // it is not enough.
        EXPECT_EQ(0, hiddenMast->IsActive());

        CUserAnimator* motion = Find<CUserAnimator>("ShipAni0", ship);
        ASSERT_NE(nullptr, motion);
        // The animator runs a function object that is a member of the record itself, as the fires,
        // cannons and sails do. The record must therefore stay at its address for as long as these
        // scene objects can call it.
        EXPECT_EQ(&record.shipMotion, motion->Function());
        EXPECT_EQ(4095u, motion->Duration());
        EXPECT_EQ(0u, motion->StartTime());
        // The spots are numbered from 1 and the fire models from 0: FireSpawnShape1 holds Feuer0
        // and FireSpawnShape3 holds Feuer2.
        for (int spot = 1; spot <= 3; ++spot)
        {
            ITransformationNode* fire = NodeAt(("FireSpawnShape" + std::to_string(spot)).c_str(), ship);
            ASSERT_NE(nullptr, fire) << spot;
            EXPECT_EQ(1, CountBelow(fire, "ShipAniFire")) << spot;
            EXPECT_EQ(&record.fire, Find<CUserAnimator>("ShipAniFire", fire)->Function()) << spot;
            // The models of the three fire sizes, one under each spot of the triple, wait switched off.
            EXPECT_NE(nullptr, NodeAt(("Feuer" + std::to_string(spot - 1)).c_str(), fire)) << spot;
            EXPECT_EQ(0, fire->IsActive()) << spot;
        }
        CUser3DObject* cannons = Find<CUser3DObject>("ShipRenderC0", ship);
        CUser3DObject* sails = Find<CUser3DObject>("ShipRenderS0", ship);
        ASSERT_NE(nullptr, cannons);
        ASSERT_NE(nullptr, sails);
        // The render object is handed the record's member through its base class, so the expected
        // address is converted the same way before the two are compared.
        EXPECT_EQ(static_cast<NGantrova::CUserRenderFunction*>(&record.cannons), cannons->RenderFunction());
        EXPECT_EQ(static_cast<NGantrova::CUserRenderFunction*>(&record.sails), sails->RenderFunction());
        EXPECT_EQ(ship, record.cannons.shipNode);
        EXPECT_EQ(&record, record.sails.Record());
        EXPECT_NE(nullptr, NodeAt("transform1|Matrosen", ship));
        EXPECT_EQ(ship, record.hitZone.shipNode);

        // The hull's corners lie in "transform1", which only moves: their world x and z are the fixture's.
        EXPECT_FLOAT_EQ((S::kLU.x - S::kRO.x) / 40.0f, record.wakeWidthScale);
        EXPECT_FLOAT_EQ((S::kRO.z - S::kLU.z) / 280.0f, record.wakeLengthScale);
        // A fresh wake has no key set and its points at zero. The later pose tests depend on the
        // difference between kWakeKeyUnset and a key in use.
        for (int p = 0; p < SShipRecord::kWakePoints; ++p)
        {
            EXPECT_EQ(SShipRecord::kWakeKeyUnset, record.wakeKeys[p]) << p;
            EXPECT_EQ(0.0f, record.wakeLeft[p][0]) << p;
            EXPECT_EQ(0.0f, record.wakeRight[p][1]) << p;
        }
    }
    // Only the ship has the wake, under its spray.
    ITransformationNode* wake = NodeAt("transform1|GischtShape|Wake_", shipNodes[1]);
    ASSERT_NE(nullptr, wake);
    CUserAnimator* wakeMotion = Find<CUserAnimator>("ShipAniWake0", wake);
    ASSERT_NE(nullptr, wakeMotion);
    EXPECT_EQ(&records[1]->wake, wakeMotion->Function());
    // The search starts at the reflection's own node, so the wake found under the ship cannot be
    // mistaken for one here.
    EXPECT_EQ(nullptr, NodeAt("Wake_", shipNodes[0]));
    EXPECT_EQ(1, Ships().Effekt().ShipCount());
}

// The crate's scene lacks the hull frame that cannons, sails and hit zone are attached to. The
// set-up has to leave those out and still give the crate its floating motion.
TEST_F(ShipsSetUpTest, ACrateWithoutAHullFrameGetsOnlyItsMotion)
{
    Load({12});
    ASSERT_EQ(2u, Records().size());
    ITransformationNode* crate = NodeAt("Normal|Ship0");
    ASSERT_NE(nullptr, crate);
    EXPECT_NE(nullptr, Find<CBaseObject>("Kiste", crate));
    CUserAnimator* motion = Find<CUserAnimator>("ShipAni0", crate);
    ASSERT_NE(nullptr, motion);
    // Index 1 is the ship proper, since the reflection's record comes first in the list.
    EXPECT_EQ(&Records()[1]->shipMotion, motion->Function());
    EXPECT_EQ(nullptr, Find<CUser3DObject>("ShipRenderC0", crate));
    EXPECT_EQ(nullptr, Records()[1]->hitZone.shipNode);
}

TEST_F(ShipsSetUpTest, TheResourceFoldersFollowTheStepsOfTheBuild)
{
    // A ship whose hull mesh lies only in the ships' folder loads when that folder is tried.
    std::vector<NSeaSceneWriter::SSceneObject> probe = NSeaSceneWriter::FixtureShip();
    // The hull's mesh gets a name of its own, so that it cannot be found by way of the ordinary
    // ship's mesh. The copy made below lies in the ships' folder and nowhere else.
    probe[0].Find("Rumpf")->mesh = "Probe.3do";
    NSeaSceneWriter::WriteShip(Folder(), "ships\\02_Schaluppe.xml", probe);
    std::filesystem::copy_file(Folder() / "ships" / "Rumpf.3do", Folder() / "ships" / "Probe.3do");
    // Gives the failing load a parent to attach to, and is deleted after it together with whatever
    // the broken load left beneath. The same file then loads through the facade, which shows that
    // the folder made the difference.
    auto* plain = new CTransformationNode("Plain", Root(), CMatrix4x3(), CMatrix4x3());
    EXPECT_EQ(unsigned(NGantrova::RESRC_NOT_FOUND),
              CaughtId([&] { World().LoadScene("ships\\02_Schaluppe.xml", plain); }))
        << "without the folder the mesh is not found";
    World().DeleteObject(plain);

    RecordEffects();
    Load({1});
    ASSERT_NE(nullptr, Find<CBaseObject>("Normal|Ship0|transform1|Rumpf"));
    const std::vector<SEffectCall>& calls = Recorder().calls;
    ASSERT_FALSE(calls.empty());
    for (const SEffectCall& call : calls)
        EXPECT_TRUE(call.effectsFolder) << call.name;
    // After a load the terrain folder is the one left set for each type up to the highest,
    // whatever folders the build went through on its way.
    for (unsigned type = 0; type <= CResrcManager::kHighestTypePathId; ++type)
        EXPECT_TRUE(FolderIs(Manager(), type, "terrain\\")) << type;
    // The counterpart to the loop above: a type the manager has no folder for must answer no, or
    // the yes answers would prove nothing.
    EXPECT_FALSE(FolderIs(Manager(), 25, "terrain\\")) << "the manager keeps no folder for 25";

    // Empties the log so that the checks below speak of the added ship's effects and not of the
    // load's.
    Recorder().calls.clear();
    Ships().AddShip(3, 1, 10, 20, 0, ~0u, ~0u);
    EXPECT_NE(nullptr, Find<CBaseObject>("Normal|Ship3|transform1|Rumpf")) << "loaded from the ships' folder";
    for (const SEffectCall& call : Recorder().calls)
        EXPECT_TRUE(call.effectsFolder) << call.name;
    EXPECT_FALSE(Recorder().calls.empty());
    // A ship added to a running scene ends differently from a load: for no type is the ships', the
    // effects' or the terrain folder still set afterwards.
    for (unsigned type = 0; type <= CResrcManager::kHighestTypePathId; ++type)
        for (const char* folder : {"Ships\\", "data_p3pat\\", "terrain\\"})
            EXPECT_FALSE(FolderIs(Manager(), type, folder)) << type << " " << folder;
}

TEST_F(ShipsSetUpTest, TheSecondBuildRunsInTheEffectsFolderWhichIsLeftAlsoWhenTheBuildThrows)
{
    const std::filesystem::path folder = Folder();
    RecordEffects();
    // Refusing the first request leaves the smoke missing after the first build. The second build
    // asks for it again, which makes its working folder visible in the log.
    Recorder().refuseFirstSmoke = true;
    Load({0});
    // The first build was refused the smoke's emitter; the second made it.
    std::vector<std::filesystem::path> smoke;
    for (const SEffectCall& call : Recorder().calls)
        if (call.name == "TestEmitter")
            smoke.push_back(call.folder);
    // One request comes from each build. The first runs in the test's own folder and the second in
    // data_p3pat, which has to be left again before Load returns.
    ASSERT_EQ(2u, smoke.size());
    EXPECT_EQ(folder, smoke[0]);
    EXPECT_EQ(folder / "data_p3pat", smoke[1]);
    EXPECT_EQ(folder, std::filesystem::current_path());
    EXPECT_NE(nullptr, Find<CUserEmitter>("TestEmitter", NodeAt("Normal|Ship0")));

    // The second load uses tower word 0, which does not reset the scene, so the first battle must
    // be cleared away by hand.
    Ships().Clear();
    Recorder().calls.clear();
    Recorder().smokeRequests = 0;
    // The refusal is still switched on from above, so the first request returns nothing and the
    // second throws while the current folder is data_p3pat. That is the one place where a
    // forgotten way back would show.
    Recorder().throwAtSecond = true;
    Recorder().manager = &Manager();
    EXPECT_EQ(unsigned(NGantrova::UNKNOWN), CaughtId([&] { Load({0}); }));
    ASSERT_EQ(2, Recorder().smokeRequests);
    EXPECT_EQ(folder / "data_p3pat", Recorder().calls.back().folder);
    EXPECT_EQ(folder, std::filesystem::current_path()) << "the previous folder is back after the throw";
}

TEST_F(ShipsSetUpTest, AnAddedShipHasTwoRecordsAtItsPlaceAndTheListenerHearsOfIt)
{
    Load();
    Ships().SetListener(&m_listener);
    // Bit 15 of the given key is the side and is taken off before storing: 0x8005 becomes key 5 on
    // side 1. The nodes and the listener get the bare 5 as well.
    Ships().AddShip(0x8005, 0, 10, 20, 2, ~0u, ~0u);
    const std::vector<SShipRecord*> records = Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(1, records[0]->mirrorCopy);
    for (SShipRecord* record : records)
    {
        SCOPED_TRACE(record->mirrorCopy ? "reflection" : "ship");
        EXPECT_EQ(5, record->key);
        EXPECT_EQ(1, record->side);
        EXPECT_EQ(2, record->player);
        EXPECT_EQ(10.0f, record->targetX);
        EXPECT_EQ(0.0f, record->targetY);
        EXPECT_EQ(20.0f, record->targetZ);
        EXPECT_EQ(0.0f, record->heading);
        EXPECT_EQ(0.0f, record->speed);
        EXPECT_EQ(1, record->updated);
        // The last wake point starts at the ship's place, so the wake does not begin with a
        // stretch from the origin.
        EXPECT_EQ(10.0f, record->lastWakeX);
        EXPECT_EQ(20.0f, record->lastWakeZ);
        EXPECT_EQ(Ships().Effekt().FindShip("Normal|Ship5"), record->containerIndex);
    }
    EXPECT_NE(nullptr, NodeAt("Normal|Ship5"));
    EXPECT_NE(nullptr, NodeAt("Mirrow|Ship5"));
    EXPECT_NE(nullptr, Find<CBaseObject>("Normal|Ship5|CannonSmoke")) << "the effects were built for the new ship";
    EXPECT_EQ((std::vector<std::pair<std::string, std::uint32_t>>{{"ShipAdded", 5}}), m_listener.heard);
}

TEST_F(ShipsSetUpTest, ARemovedShipTakesBothNodesAndRecordsAndFreesItsSlot)
{
    Load({0});
    Ships().SetListener(&m_listener);
    CAnchorage& table = *Ships().Anchorage();
    table.SetCount(4);
    // Slot 0 goes to key 7 and slot 1 to key 5, so removing ship 5 has to free a slot that is not
    // the first. Afterwards slot 1 reads -1, the hint points at 1 and slot 0 still holds 7.
    ASSERT_EQ(0, table.Acquire(7, 1));
    ASSERT_EQ(1, table.Acquire(5, 1));
    Ships().AddShip(5, 0, 10, 20, 1, ~0u, ~0u);
    ASSERT_EQ(4u, Records().size());

    Ships().RemoveShip(5);
    EXPECT_EQ(nullptr, NodeAt("Ship5"));
    EXPECT_TRUE(RecordsOf(5).empty());
    EXPECT_EQ(2u, RecordsOf(0).size()) << "the other ship stays";
    EXPECT_NE(nullptr, NodeAt("Normal|Ship0"));
    EXPECT_EQ(-1, table.Key(1));
    EXPECT_EQ(1, table.Hint());
    EXPECT_EQ(7, table.Key(0));

    // No ship has key 42, and the listener is told of the removal all the same. A listener must
    // therefore cope with a ShipRemoved for a key it never saw added.
    Ships().RemoveShip(42);
    EXPECT_EQ(
        (std::vector<std::pair<std::string, std::uint32_t>>{{"ShipAdded", 5}, {"ShipRemoved", 5}, {"ShipRemoved", 42}}),
        m_listener.heard);
    EXPECT_EQ(2u, Records().size());
}

// Every key of 100 and more was taken for a cannon tower, so a wreck (the battle view's keys 0x40000000 + n) was
// never removed before Clear and the listener never heard of it.
TEST_F(ShipsSetUpTest, AWreckIsRemovedAsAShipIs)
{
    Load({0});
    Ships().SetListener(&m_listener);
    Ships().Anchorage()->SetCount(4);
    // A type without a file of its own: the records alone show what happens to the key.
    const std::uint32_t wreck = 0x40000003u;
    Ships().AddShip(wreck, 20, 10, 20, 0, 0, 0);
    ASSERT_EQ(2u, RecordsOf(static_cast<std::int32_t>(wreck)).size());

    Ships().RemoveShip(wreck);
    EXPECT_TRUE(RecordsOf(static_cast<std::int32_t>(wreck)).empty());
    EXPECT_EQ(2u, RecordsOf(0).size()) << "the other ship stays";
    EXPECT_NE(nullptr, NodeAt("Normal|Ship0"));
    EXPECT_EQ((std::vector<std::pair<std::string, std::uint32_t>>{{"ShipAdded", wreck}, {"ShipRemoved", wreck}}),
              m_listener.heard);
}

// The facade keeps the two records even when nothing could be loaded for the type, so each
// operation on the key has to cope with a null shipNode.
TEST_F(ShipsSetUpTest, ATypeWithoutAFileMakesRecordsWithoutSceneObjects)
{
    Load();
    Ships().SetListener(&m_listener);
    Ships().AddShip(3, 20, 50, 60, 1, 0, 0);
    const std::vector<SShipRecord*> records = Records();
    ASSERT_EQ(2u, records.size());
    for (SShipRecord* record : records)
    {
        EXPECT_EQ(nullptr, record->shipNode);
        EXPECT_EQ(20, record->type);
        EXPECT_EQ(50.0f, record->targetX);
    }
    EXPECT_EQ(nullptr, NodeAt("Ship3"));
    // Later operations find nothing of it in the scene.
    Ships().SetShipPose(3, {70.0f, 0.0f, 80.0f}, 1.0f, 2.0f);
    Ships().SetSailLevel(3, 2);
    Ships().SetShipAnimValueC(3, 1);
    EXPECT_EQ(nullptr, NodeAt("Ship3"));
    Ships().RemoveShip(3);
    EXPECT_EQ(nullptr, Ships().Records());
    EXPECT_EQ((std::vector<std::pair<std::string, std::uint32_t>>{{"ShipAdded", 3}, {"ShipRemoved", 3}}),
              m_listener.heard);
}

TEST_F(ShipsSetUpTest, WithoutAListenerNobodyIsTold)
{
    Load();
    Ships().SetListener(&m_listener);
    // Setting the null listener must stop the calls to the earlier one, so the additions and
    // removals below leave its log empty.
    Ships().SetListener(nullptr);
    Ships().AddShip(3, 20, 50, 60, 1, 0, 0);
    Ships().RemoveShip(3);
    Ships().RemoveShip(4);
    EXPECT_TRUE(m_listener.heard.empty());
}

TEST_F(ShipsSetUpTest, ATowerWordOfZeroKeepsTheScenesStateAndAnyOtherResetsItFirst)
{
    Load({0});
    Ships().SetListener(&m_listener);
    // The values from here to the splash all differ from the defaults, so that the checks after
    // the second load can tell a reset from a value merely left alone.
    Ships().SetAnimatorFloat(0.9f);
    Ships().SetAutoRemove(0);
    Ships().SetViewDistances(7.0f, 8.0f);
    Ships().SetPaused(1);
    const float splash[4] = {1, 2, 3, 4};
    Ships().Splash()->Set(splash);

    // Over a scene not cleared, a load that does not reset meets its own groups again.
    EXPECT_EQ(unsigned(NGantrova::INVALIDPARAM), CaughtId([&] { Load({1}); }));
    // The refused load left the state standing: the listener, the ship's two records and the
    // changed animator value are as before.
    EXPECT_EQ(&m_listener, Ships().Listener());
    EXPECT_EQ(2u, RecordsOf(0).size());
    EXPECT_FLOAT_EQ(0.9f, Ships().MotionSettings().animatorFloat);

    CWater sea;
    // Any tower word other than 0 resets the scene first, so this load succeeds over the battle
    // that made the previous one throw, and no Clear is needed between them.
    Load({1}, 0x4, &sea);
    // The reset also drops the listener. Whoever loads with a tower word has to set it again
    // afterwards to go on hearing of the ships.
    EXPECT_EQ(nullptr, Ships().Listener());
    const std::vector<SShipRecord*> records = Records();
    ASSERT_EQ(2u, records.size());
    for (SShipRecord* record : records)
        EXPECT_EQ(1, record->type) << "only the new scene's ship";
    EXPECT_EQ(0.5f, Ships().MotionSettings().animatorFloat);
    EXPECT_TRUE(Ships().AutoRemove());
    EXPECT_EQ(-1.0f, Ships().FirstDistance());
    EXPECT_FALSE(Ships().Paused());
    EXPECT_FALSE(Ships().Splash()->IsSet());
    EXPECT_EQ(&sea, Ships().MotionSettings().water);
    // The world was reset under the new scene: one of each group, one sun, which is the renderer's only light.
    EXPECT_EQ(1, CountBelow(Root(), "Normal"));
    EXPECT_EQ(1, CountBelow(Root(), "sun"));
    ASSERT_EQ(1u, m_renderer->LightCount());
    EXPECT_EQ(static_cast<CBaseLight*>(Find<CDirectionalLight>("sun")), m_renderer->Light(0));
    ASSERT_EQ(1u, m_renderer->ModifierCount());
    EXPECT_EQ(static_cast<CBaseModifier*>(Find<CShadowVolume>("shadow")), m_renderer->Modifier(0));
}

TEST_F(ShipsSetUpTest, ClearTakesTheBattleDownAndTheNextLoadBuildsAgain)
{
    Load({0, 1});
    ASSERT_EQ(4u, Records().size());
    // Switched off beforehand, so the TRUE read after Clear can only have been set by Clear.
    RenderDevice()->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    Ships().Clear();
    EXPECT_EQ(0u, m_renderer->LightCount());
    EXPECT_EQ(0u, m_renderer->ModifierCount());
    EXPECT_EQ(nullptr, Root()->FirstObj()) << "the world is empty";
    DWORD normalize = FALSE;
    RenderDevice()->GetRenderState(D3DRS_NORMALIZENORMALS, &normalize);
    EXPECT_EQ(DWORD(TRUE), normalize);
    EXPECT_EQ(nullptr, Ships().Records());
    EXPECT_EQ(0, Ships().Effekt().ShipCount());
    // The wake's buffer goes with the battle and is made anew by the next load, so a pointer to it
    // must not be kept across a Clear.
    EXPECT_EQ(nullptr, Ships().WakeTrail().Buffer());

    Load({1});
    EXPECT_EQ(2u, Records().size());
    EXPECT_NE(nullptr, NodeAt("Normal|Ship0|transform1"));
    EXPECT_EQ(1u, m_renderer->LightCount());
    EXPECT_NE(nullptr, Ships().WakeTrail().Buffer());
}

// Looking down from (42, 70, -20) at 0.86 rad, a quarter turn of view over the 320 x 240 frame: where a point
// of the sea lands on the screen.
struct SLook
{
    static constexpr float kPitch = 0.8f;
    static constexpr float kFov = 1.2f;
    static constexpr float kEye[3] = {44.0f, 40.0f, 5.0f};
    // Does by hand what the camera and the viewport do to a point. The offset from the eye is
    // turned by the pitch into up and ahead, and half is the half height of the view at that
    // depth. For (44, 0, 120) the offset is (0, -40, 115), up is about 54.6, ahead 108.8 and half
    // 74.4, which gives column 160 and row 31. The point must lie ahead of the eye, as half is the
    // divisor.
    static std::array<int, 2> OnScreen(float x, float y, float z)
    {
        const float d[3] = {x - kEye[0], y - kEye[1], z - kEye[2]};
        const float right = d[0];
        const float up = d[1] * std::cos(kPitch) + d[2] * std::sin(kPitch);
        const float ahead = -d[1] * std::sin(kPitch) + d[2] * std::cos(kPitch);
        const float half = ahead * std::tan(kFov / 2.0f);
        // The factor 0.75 is the frame's 240 to 320: the view is wider than high, so the same
        // offset covers a smaller share of the width. Screen rows grow downwards, hence the minus
        // before the second term.
        return {int(160.0f + 160.0f * right * 0.75f / half), int(120.0f - 120.0f * up / half)};
    }
};

TEST_F(ShipsSetUpTest, ASetUpBattleShowsItsShipsWhereTheyWerePlaced)
{
    CWater sea;
    Load({0, 1}, 0, &sea);
    Ships().SetShipPose(0, {30.0f, 0.0f, 40.0f}, 0.0f, 0.0f);
    Ships().SetShipPose(1, {58.0f, 0.0f, 44.0f}, 0.5f, 0.0f);
    for (int step = 0; step < 3; ++step)
    {
        Ships().Update();
        Frame();
    }

    // The rows are the eye's right, up and ahead axes with its position in the last row. They are
    // the same axes that OnScreen projects on, so pitch and position have to be changed in SLook
    // and not here.
    D3DMATRIX eye{};
    eye.m[0][0] = 1.0f;
    eye.m[1][1] = std::cos(SLook::kPitch), eye.m[1][2] = std::sin(SLook::kPitch);
    eye.m[2][1] = -std::sin(SLook::kPitch), eye.m[2][2] = std::cos(SLook::kPitch);
    eye.m[3][0] = SLook::kEye[0], eye.m[3][1] = SLook::kEye[1], eye.m[3][2] = SLook::kEye[2];
    eye.m[3][3] = 1.0f;
    const CMatrix4x3 pivot(eye), local;
    CTransformationNode* eyeNode =
        GanAutoPtr<CTransformationNode>("Eye", NGantrova::SCreateTransformationNode{&pivot, &local, Root()});
    NGantrova::SCreateCamera lens;
    lens.parent = eyeNode;
    lens.viewDepth = 400.0f;
    // Must match the 0.75 in OnScreen and the viewport's 240 rows to 320 columns, or the probed
    // points drift away from what is drawn.
    lens.aspectRatio = 0.75f;
    lens.fov = SLook::kFov;
    auto* camera = dynamic_cast<CCamera*>(World().CreateObject("Look", NGantrova::RTTI_CAMERA, &lens));
    ASSERT_NE(nullptr, camera);
    // The ships' nodes move, so their boxes enter the tree at the step after the world's pass.
    World().Update();
    Frame();
    m_graphics->Viewport({0, 0, 320, 240, 0.0f, 1.0f});
    CMatrix4x4 projection;
    camera->Frustum()->ProjectionMatrix(projection, 1.0f);
    m_renderer->SetProjectionMatrix(projection);
    m_renderer->SetAmbient(0x00404040);
    IDirect3DDevice8* device = RenderDevice();
    // The device is inside a scene at this point, so that one is closed before the clear and a new
    // one is opened after the rendering, which leaves the device as it was found. The clear colour
    // is the one the test for open sea looks for.
    device->EndScene();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x305070, 1.0f, 0);
    device->BeginScene();
    m_renderer->Render(camera);
    device->EndScene();
    device->BeginScene();

    const std::vector<std::uint8_t> frame = NObjectsFiles::Frame();
    // Counts the pixels that pass the test in a square around the point. The square has 2 * reach
    // + 1 pixels a side and is cut off at the frame's edges, so a full count can be expected only
    // for a point at least reach pixels inside.
    const auto count = [&frame](std::array<int, 2> at, int reach, auto&& test)
    {
        int n = 0;
        for (int y = std::max(0, at[1] - reach); y <= std::min(239, at[1] + reach); ++y)
            for (int x = std::max(0, at[0] - reach); x <= std::min(319, at[0] + reach); ++x)
            {
                const std::uint8_t* p = &frame[(y * 320 + x) * 4];
                // The frame is stored as blue, green, red and a fourth byte, so the test receives
                // red first by reading the bytes backwards.
                n += test(int(p[2]), int(p[1]), int(p[0])) ? 1 : 0;
            }
        return n;
    };
    // The hull's brown, lit by the sun, stands on the deck of each ship, the second one turned by its heading
    // (12 units ahead of its middle lies off the line of an unturned hull, and a point of that hull's bow
    // beside it); the furled sail's light cloth lies across the first one at its yard.
    const auto brown = [](int r, int g, int b) { return r > g + 20 && g > b + 10 && r > 40; };
    const auto cloth = [](int r, int g, int b) { return r > 150 && g > 140 && b > 120; };
    const auto open = [](int r, int g, int b) { return r == 0x30 && g == 0x50 && b == 0x70; };
    const float deck = 2.0f + S::kTransform1.y;
    EXPECT_GT(count(SLook::OnScreen(30.3f, deck, 35.0f), 3, brown), 0) << "the first hull";
    // The heading of 0.5 moves a point 12 units ahead by about 5.75 in x and 10.53 in z. A hull
    // drawn with the opposite turn would put its bow on the other side and miss this square.
    EXPECT_GE(count(SLook::OnScreen(58.9f + 12.0f * std::sin(0.5f), deck, 45.0f + 12.0f * std::cos(0.5f)), 2, brown),
              20)
        << "the second hull's bow";
    EXPECT_EQ(0, count(SLook::OnScreen(55.0f, deck, 57.0f), 1, brown)) << "where an unturned bow would be";
    EXPECT_GT(
        count(SLook::OnScreen(30.3f, S::kSquareSail1[0].y + S::kTransform1.y, 41.3f + S::kSquareSail1[0].z), 6, cloth),
        0)
        << "the first ship's sail";
    // A reach of 4 makes a square of 9 by 9, so 81 means that each pixel still has the clear
    // colour and nothing was drawn over it.
    EXPECT_EQ(81, count(SLook::OnScreen(44.0f, 0.0f, 120.0f), 4, open)) << "the open sea";
    EXPECT_EQ(81, count({10, 230}, 4, open)) << "the near corner";
    if (HasFailure() || std::getenv("VENDRAL_KEEP_FRAMES"))
        NObjectsFiles::KeepFrame("ships-set-up-battle.png", frame);
}

// ---------------------------------------------------------------------------------------------------------------
// The operations on the records

class ShipsOperationsTest : public ShipsTest
{
protected:
    void SetUp() override
    {
        ShipsTest::SetUp();
        // Starts from a battle without ships, so the record list holds just what a test adds.
        Load();
    }
    // Two records of a ship without scene objects.
    std::vector<SShipRecord*> Ship(std::uint32_t key, std::int32_t x = 0, std::int32_t z = 0, std::int32_t type = 20)
    {
        Ships().AddShip(key, type, x, z, 0, 0, 0);
        // The lookup uses the key as given, while AddShip takes bit 15 off as the side. The keys
        // passed here must therefore leave that bit clear, or the list comes back empty.
        return RecordsOf(int(key));
    }
};

TEST_F(ShipsOperationsTest, AHeadingIsStoredWithinHalfATurnEitherWay)
{
    const std::vector<SShipRecord*> ship = Ship(1);
    // A full turn is taken off or added until the heading lies within 3.14159 either way: 7
    // becomes about 0.717 and -4 about 2.283, while 3.14159 itself stays. Values that are not
    // finite become 0.
    const struct
    {
        float given;
        float stored;
    } cases[] = {
        {7.0f, 7.0f - 6.28318f},
        {-4.0f, -4.0f + 6.28318f},
        {3.0f, 3.0f},
        {3.14159f, 3.14159f},
        {20.0f, 20.0f - 6.28318f - 6.28318f - 6.28318f},
        {-3.5f, -3.5f + 6.28318f},
        {std::numeric_limits<float>::infinity(), 0.0f},
        {-std::numeric_limits<float>::infinity(), 0.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases)
    {
        Ships().SetShipPose(1, {5.0f, 0.0f, 5.0f}, c.given, 1.5f);
        for (SShipRecord* record : ship)
        {
            // Compared exactly and not nearly, which is why 20 is written with three separate
            // subtractions: a single one of 18.84954 could round differently.
            EXPECT_EQ(c.stored, record->heading) << c.given;
            EXPECT_EQ(1.5f, record->speed);
        }
    }
    // A heading of many turns is brought into range at once, by the remainder.
    for (const float huge : {1e30f, -1e30f, 1e9f})
    {
        Ships().SetShipPose(1, {5.0f, 0.0f, 5.0f}, huge, 0.0f);
        EXPECT_LE(std::fabs(ship[0]->heading), 3.14159f) << huge;
        // The first remainder brings the value below one turn in size and the second picks the
        // nearest equivalent within half a turn.
        EXPECT_FLOAT_EQ(std::remainder(std::fmod(huge, 6.28318f), 6.28318f), ship[0]->heading) << huge;
    }
}

TEST_F(ShipsOperationsTest, AMoveOfMoreThan35RestartsTheWakeAtTheNewPlace)
{
    const std::vector<SShipRecord*> ship = Ship(1, 10, 20);
    for (SShipRecord* record : ship)
        for (int& key : record->wakeKeys)
            key = 5;
    // From x 10 to 45 the ship moves exactly 35, which is still within the limit, so the wake goes
    // on.
    Ships().SetShipPose(1, {45.0f, 0.0f, 20.0f}, 0.0f, 0.0f);
    for (SShipRecord* record : ship)
    {
        EXPECT_EQ(5, record->wakeKeys[0]) << "a move of 35 draws on";
        EXPECT_EQ(45.0f, record->targetX);
    }
    // From z 20 to 56 the ship moves 36, one more than the limit. Both edges of the wake are
    // gathered at the new place, so no strip is drawn across the jump.
    Ships().SetShipPose(1, {45.0f, 0.0f, 56.0f}, 0.0f, 0.0f);
    for (SShipRecord* record : ship)
        for (int p = 0; p < SShipRecord::kWakePoints; ++p)
        {
            EXPECT_EQ(SShipRecord::kWakeKeyUnset, record->wakeKeys[p]);
            EXPECT_EQ(45.0f, record->wakeLeft[p][0]);
            EXPECT_EQ(56.0f, record->wakeLeft[p][1]);
            EXPECT_EQ(45.0f, record->wakeRight[p][0]);
            EXPECT_EQ(56.0f, record->wakeRight[p][1]);
        }
}

TEST_F(ShipsOperationsTest, TheRecordValuesOfAKeyAreSetInBothRecordsAndNowhereElse)
{
    const std::vector<SShipRecord*> ship = Ship(1);
    const std::vector<SShipRecord*> other = Ship(2);
    EXPECT_EQ(8, ship[0]->flagCell) << "the flag cell starts at 8";

    const struct
    {
        std::int32_t given, stored;
    } levels[] = {{7, 4}, {-1, 0}, {3, 3}, {0, 0}, {4, 4}};
    for (const auto& l : levels)
    {
        // The level is held between 0 and 4 in both records: 7 is stored as 4 and -1 as 0.
        Ships().SetSailLevel(1, l.given);
        EXPECT_EQ(l.stored, ship[0]->damageLevel) << l.given;
        EXPECT_EQ(l.stored, ship[1]->damageLevel) << l.given;
    }
    Ships().SetShipAnimValueA(1, 0.25f);
    Ships().SetShipAnimValueB(1, -0.5f);
    Ships().SetShipAnimValueC(1, 3);
    Ships().SetShipAnimValueD(1, 0.75f);
    Ships().SetPlayerIndex(1, 6);
    Ships().SetShipValue(1, 1234);
    // A changed value in block A asks for the sails to be rebuilt by setting the counter to 3. The
    // index 12 is the highest sail state the tests use.
    Ships().SetShipParamA(1, 12, 0.5f);
    for (SShipRecord* record : ship)
    {
        EXPECT_EQ(0.25f, record->pitch);
        EXPECT_EQ(-0.5f, record->roll);
        EXPECT_EQ(3, record->flagCell);
        EXPECT_EQ(0.75f, record->wakeStrength);
        EXPECT_EQ(6, record->player);
        EXPECT_EQ(1234, record->value);
        EXPECT_EQ(0.5f, record->sails.sailStates[12]);
        EXPECT_EQ(3, record->sails.rebuildCounter);
    }
    for (SShipRecord* record : other)
    {
        EXPECT_EQ(0.0f, record->pitch);
        EXPECT_EQ(8, record->flagCell);
        EXPECT_EQ(0, record->player);
        EXPECT_EQ(1, record->sails.rebuildCounter) << "the sails' first build is still to come";
    }
    // An update counts the state word down to 1; a value given again changes nothing.
    Ships().Update();
    Ships().Update();
    Ships().Update();
    // Three updates take the counter from 3 to 2 to 1 and then leave it there, while the step
    // counter goes on to 3.
    EXPECT_EQ(1, ship[0]->sails.rebuildCounter);
    EXPECT_EQ(3, ship[0]->stepCounter);
    Ships().SetShipParamA(1, 12, 0.5f);
    EXPECT_EQ(1, ship[0]->sails.rebuildCounter);
    Ships().SetShipParamC(1, 7, 2.0f);
    // A change in block C sets the counter to 250, far more than the 3 that a change in block A
    // asks for.
    EXPECT_EQ(250, ship[0]->sails.rebuildCounter);
    Ships().SetShipParamB(1, 16, 2.0f);
    EXPECT_EQ(250, ship[0]->sails.rebuildCounter) << "no value of block B has index 16";

    // There is no ship 9, and the call says so by returning false. The setters above give no such
    // answer.
    EXPECT_FALSE(Ships().SetShipLag(9, 2.0f));
    // Cleared by hand because adding a ship already sets the flag. Without this the check below
    // would pass even if SetShipLag left it alone.
    ship[0]->updated = ship[1]->updated = 0;
    EXPECT_TRUE(Ships().SetShipLag(1, 2.0f));
    for (SShipRecord* record : ship)
    {
        EXPECT_EQ(2.0f, record->lag);
        EXPECT_EQ(1, record->updated);
    }
    Ships().SetTimeSource(1.25f);
    EXPECT_EQ(1.25f, ship[0]->sails.windAngle);
    // The wind angle is kept by the facade too and not just written to the records present, so
    // ship 3, added after the call, starts with it.
    EXPECT_EQ(1.25f, Ship(3)[0]->sails.windAngle) << "and the ships added later";
}

TEST_F(ShipsOperationsTest, AReplacedTypeTakesThePlaceOfTheFirstRecordOfAnotherType)
{
    Ships().AddShip(1, 20, 100, 110, 1, 0, 0);
    Ships().AddShip(2, 21, 200, 210, 2, 0, 0);
    Ships().AddShip(3, 20, 300, 310, 3, 0, 0);
    // The list runs 3, 3, 2, 2, 1, 1: the first record not of type 20 is ship 2's.
    Ships().ReplaceShipType(1, 20);
    // Fetched anew after the replacement, because the ship is added again with records of its own
    // and pointers taken earlier must not be relied on.
    std::vector<SShipRecord*> replaced = RecordsOf(1);
    ASSERT_EQ(2u, replaced.size());
    for (SShipRecord* record : replaced)
    {
        EXPECT_EQ(20, record->type);
        EXPECT_EQ(200.0f, record->targetX);
        EXPECT_EQ(200.0f, record->targetZ) << "the picked record's x for both";
        EXPECT_EQ(2, record->player);
    }
    EXPECT_EQ(1, Records()[0]->key) << "added again at the front";
    // Whatever its key: ship 2 of type 21 is replaced by the first record not of type 21, ship 1's.
    Ships().ReplaceShipType(2, 21);
    replaced = RecordsOf(2);
    ASSERT_EQ(2u, replaced.size());
    EXPECT_EQ(21, replaced[0]->type);
    EXPECT_EQ(200.0f, replaced[0]->targetX);
    EXPECT_EQ(2, replaced[0]->player);
    // A replacement exchanges records without adding any: three ships still have two each.
    EXPECT_EQ(6u, Records().size());
    // With every record of the type nothing is picked and nothing changes.
    Ships().RemoveShip(2);
    // With ship 2 gone the remaining records are all of type 20, so the search for one of another
    // type finds none and ship 3 keeps its place at x 300.
    Ships().ReplaceShipType(3, 20);
    EXPECT_EQ(4u, Records().size());
    EXPECT_EQ(300.0f, RecordsOf(3)[0]->targetX);
}
} // namespace
