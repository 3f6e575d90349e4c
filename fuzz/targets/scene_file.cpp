// A scene file as the world manager reads it, in the in-memory work folder, under a fresh root, the particle
// plug-in's classes entered. A refusal is an engine exception that gives the file back, and a text refused as a
// document or for its version loads nothing; a taken file leaves every object of the world in the name registry,
// and the world saved, read again under a fresh root and saved once more gives the same text.
#include "3DSoundSource.h"
#include "Archiver.h"
#include "BaseException.h"
#include "BasicAnimator.h"
#include "BillBoardParticleRenderer.h"
#include "BlendShape.h"
#include "BspMesh.h"
#include "Camera.h"
#include "CprPack.h"
#include "CreationRecords.h"
#include "DirectionalEmitter.h"
#include "DirectionalLight.h"
#include "EffectWriter.h"
#include "EngineState.h"
#include "ExtensionInfo.h"
#include "FuzzSupport.h"
#include "GanSceneParser.h"
#include "GravityForce.h"
#include "KeyDriver.h"
#include "KeyWriter.h"
#include "KeyframeAnimator.h"
#include "LODSelector.h"
#include "Listener.h"
#include "ManualClock.h"
#include "Mesh.h"
#include "MeshParticleRendererFfp.h"
#include "MeshSamples.h"
#include "MeshWriter.h"
#include "ParticlePlugIn.h"
#include "PcmWave.h"
#include "PdaWriter.h"
#include "PlanarShadow.h"
#include "PlaneCollider.h"
#include "PointEmitter.h"
#include "PointSpriteRenderer.h"
#include "PoolEmitter.h"
#include "Projector.h"
#include "REAInterpreter.h"
#include "ResrcManager.h"
#include "ShadowVolume.h"
#include "SkeletonAnimator.h"
#include "SkinnedMesh.h"
#include "SoftShadow.h"
#include "SpotLight.h"
#include "StaticParticleRenderer.h"
#include "Timer.h"
#include "TransformationNode.h"
#include "User3DObject.h"
#include "UserEmitter.h"
#include "UserForce.h"
#include "WorldManager.h"

#include <fstream>
#include <iterator>
#include <string>

namespace
{
struct SSceneFuzzWorld
{
    CResrcManager* resources;
    CWorldManager* world;
    std::string input;
    std::string saved;
};

// The sound the seed scenes' sources play, the keys their masts play, and the mesh and the effect its objects are
// made of, in the archive of the fuzz world.
const char* const kSceneFuzzSound = "sounds\\bell.wav";
const char* const kSceneFuzzKeys = "ships\\mast.kfr";
const char* const kSceneFuzzMesh = "meshes\\crate.3do";
const char* const kSceneFuzzEffect = "effects\\sample.fx";
const char* const kSceneFuzzSkin = "meshes\\sailor.3do";
const char* const kSceneFuzzBsp = "meshes\\keel.3do";
const char* const kSceneFuzzBlend = "meshes\\flag.3do";
const char* const kSceneFuzzStars = "particles\\stars.pda";
// Names may hold blanks; the seed of such names checks that they read back.
const char* const kSceneFuzzBlankKeys = "ships\\main mast.kfr";
const char* const kSceneFuzzBlankSound = "sounds\\ship bell.wav";

NKeyWriter::Bytes SceneFuzzKeyFile()
{
    NKeyWriter::STrack turn;
    turn.code = NKeyWriter::Code("RotZ");
    turn.flags = 0x333;
    turn.postInfinity = 5;
    turn.keys = {{0, 0, 0, 9, 0, 0, 9, 0, 0}, {1, 0.5f, 0, 1, 1, 2, 10, 0, 0}, {2, 0, 0, 3, 0, 0, 5, 0, 0}};
    NKeyWriter::STrack fade;
    fade.code = NKeyWriter::Code("Visi");
    fade.flags = 0x1;
    fade.keys = {{0, 1}, {3, 0}};
    NKeyWriter::STrack lift;
    lift.code = NKeyWriter::Code("TnlY");
    lift.flags = 0x1;
    lift.defaultType = 2;
    lift.keys = {{0, 0}, {4, 1}};
    NKeyWriter::SKeyFile file;
    file.tracks = {turn, fade, lift};
    return NKeyWriter::Write(file);
}

// An archive holding the sound, one small mesh of each drawn kind and one effect: a scene names its resources as the
// archives hold them.
ArcContainer* SceneFuzzArchive()
{
    const std::filesystem::path packed = NFuzz::WorkFolder() / "packed";
    const std::vector<std::uint8_t> wave = PcmWaveFile(std::vector<std::int16_t>(800, 1000), 1, 8000);
    NFuzz::WriteFile(packed / "sounds" / "bell.wav", wave.data(), wave.size());
    NFuzz::WriteFile(packed / "sounds" / "ship bell.wav", wave.data(), wave.size());
    const NKeyWriter::Bytes keys = SceneFuzzKeyFile();
    NFuzz::WriteFile(packed / "ships" / "mast.kfr", keys.data(), keys.size());
    NFuzz::WriteFile(packed / "ships" / "main mast.kfr", keys.data(), keys.size());
    const std::vector<std::uint8_t> mesh = NMeshWriter::WriteObject(NMeshWriter::SamplePlainMesh(1));
    NFuzz::WriteFile(packed / "meshes" / "crate.3do", mesh.data(), mesh.size());
    const std::vector<std::uint8_t> skin = NMeshWriter::WriteObject(NMeshWriter::SampleSkinnedMesh());
    NFuzz::WriteFile(packed / "meshes" / "sailor.3do", skin.data(), skin.size());
    const std::vector<std::uint8_t> bsp = NMeshWriter::WriteObject(NMeshWriter::SampleBspMesh());
    NFuzz::WriteFile(packed / "meshes" / "keel.3do", bsp.data(), bsp.size());
    const std::vector<std::uint8_t> blend = NMeshWriter::WriteObject(NMeshWriter::SampleBlendShape());
    NFuzz::WriteFile(packed / "meshes" / "flag.3do", blend.data(), blend.size());
    const std::string stars = NPdaWriter::Write({{1, 2, 3}, {-1, 0, 4}, {0, 5, 6}});
    NFuzz::WriteFile(packed / "particles" / "stars.pda", stars.data(), stars.size());
    const std::vector<std::uint8_t> effect = NEffectWriter::Write(NEffectWriter::SampleEffect());
    NFuzz::WriteFile(packed / "effects" / "sample.fx", effect.data(), effect.size());
    const std::filesystem::path archive = NFuzz::WorkFolder() / "scene.cpr";
    std::string error;
    NFuzz::Check(NCprPack::PackFolder(packed, archive, error), "the archive writer fails");
    ArcContainer* container = arc_CreateContainerEx("scene", 0);
    NFuzz::Check(arc_AppendArchive(container, archive.string().c_str()) == 1, "the sound archive is refused");
    return container;
}

// Never freed: the manager and the world live as long as the process. Scene files are read from the disk, the
// archive layer's fallback for a name no archive holds; the sounds come from the archive.
SSceneFuzzWorld& SceneFuzzWorld()
{
    static NWin32::CManualCalendarClock calendar(SYSTEMTIME{2024, 5, 5, 17, 14, 30, 0, 0});
    static SSceneFuzzWorld world = []
    {
        NWin32::SetCalendarClock(&calendar);
        SSceneFuzzWorld made{new CResrcManager(2, 0x01000000), nullptr, (NFuzz::WorkFolder() / "input.xml").string(),
                             (NFuzz::WorkFolder() / "saved.xml").string()};
        made.resources->SetArchive(SceneFuzzArchive());
        // Effects are opened only while the engine's 3D part, with its interpreter, is there.
        EngineState().effectInterpreter = new CREAInterpreter();
        made.world = new CWorldManager();
        // No graphics object: the renderers' programs are never made, and no listener is registered.
        SExtensionInfo info{};
        info.versionTag = NGantrova::kEngineVersionTag;
        info.resrcManager = made.resources;
        info.worldManager = made.world;
        NFuzz::Check(NParticleSystem::EnterExtension(&info), "the particle plug-in refuses the fuzz world");
        return made;
    }();
    return world;
}

std::string SceneFuzzRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

unsigned SceneFuzzCount(const CTransformationNode& node)
{
    unsigned count = 1;
    for (const CBaseObject* object = node.FirstObj(); object; object = object->_NextObj())
        count += object->WhoAreYou(NGantrova::RTTI_TRANSFORMATIONNODE)
                     ? SceneFuzzCount(*static_cast<const CTransformationNode*>(object))
                     : 1;
    return count;
}

// Whether the text is refused before any object is read: as a document, or for its version.
bool SceneFuzzRefusedWhole(const NFuzz::Bytes& bytes)
{
    try
    {
        CXMLINode document(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        float version = 0.0f;
        document.ExactAttribute(version, "Version");
        return !(version >= 2.0f);
    }
    catch (NGantrova::IBaseException* e)
    {
        e->Delete();
        return true;
    }
}

// A world of every kind of thing the engine's scene classes write, saved from the node given.
NFuzz::Bytes SceneFuzzSeed(bool fromNode)
{
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    fuzz.world->Reset();
    CTransformationNode* root = fuzz.world->WorldRoot();
    CMatrix4x3 pivot;
    pivot.m[3][0] = 1.5f, pivot.m[3][2] = -2.0f;
    CMatrix4x3 local;
    local.m[0][0] = 0, local.m[0][1] = 1, local.m[1][0] = -1, local.m[1][1] = 0;
    auto* ship = new CTransformationNode("Ship", root, local, pivot);
    ship->SpcExt(CVector(4, 5, 6, 0));
    auto* mast = new CTransformationNode("Mast", ship, {}, {});
    mast->Dynamic(true);
    new CTransformationNode(nullptr, mast, {}, {});
    // A camera on the mast, and one that has no frustum values yet.
    (new CCamera("Lookout", mast, 250.0f, 0.75f, 1.2f))->SpcExt(CVector(40, 30, 125, 0));
    new CCamera("Blind", ship, 0.0f, 0.0f, 0.0f);
    (new CTransformationNode("Flagged", ship, {}, {}))->Active(false);
    new CTransformationNode("Quay", root, {}, pivot);
    // The ear on the ship and a bell on its mast, which plays a voice of the archive's sound; the bell is read
    // from an element, as a scene gives it, since one made by name would open DirectSound for its buffer.
    auto* ear = new CListener("Ear", ship, CVector(0, 1, 0, 1), CVector(50, 20, 50, 0));
    ear->DopplerFactor(1.5f);
    ear->RolloffFactor(0.25f);
    const std::string bellText = std::string("<?xml version=\"1.0\"?>\r\n<Object Name=\"Bell\">\r\n") +
                                 kSceneFuzzSound + "\r\n16\r\n2\r\n</Object>\r\n";
    CXMLINode bellElement(bellText.c_str(), bellText.size());
    auto* bell = new C3DSoundSource(bellElement, mast);
    bell->MinDist(0.0f);
    bell->MaxDist(120.0f);
    bell->InnerCone(0.5f);
    bell->OuterCone(2.0f);
    bell->Volume(-600);
    // A source without a sound writes no text.
    NGantrova::SCreate3DSoundSource mute;
    mute.parent = ship;
    fuzz.world->CreateObject("Mute", NGantrova::RTTI_3DSOUNDSOURCE, &mute);
    // The three lights, one in colours of its own, a user object and a mesh whose first slot has the effect.
    const CVector lampBox(20, 20, 20, 0);
    auto* sun = new CDirectionalLight("Sun", root, CVector(0, 10, 0, 1), lampBox);
    sun->Diffuse(CVector(1, 0.75f, 0.5f, 1));
    sun->Direction(CVector(0.5f, -1, 0.25f, 0));
    (new CPointLight("Lantern", mast, CVector(0, 2, 0, 1), lampBox))->Att1(CFloat(0.125f));
    auto* spot = new CSpotLight("Beacon", ship, CVector(0, 3, 1, 1), lampBox);
    spot->Phi(CFloat(0.5f));
    spot->Range(CFloat(60.0f));
    (new CUser3DObject("Sail", mast, CVector(0, 4, 0, 1), CVector(2, 3, 0.25f, 0), nullptr))->Priority(3);
    const NGantrova::SCreate3DObject crate{ship, kSceneFuzzMesh, "Crate"};
    auto* mesh = dynamic_cast<CMesh*>(fuzz.world->CreateObject("Crate", NGantrova::RTTI_3DOBJECT, &crate));
    NFuzz::Check(mesh != nullptr, "the seed's mesh is not made");
    mesh->EffectContainer(0)->Effect(kSceneFuzzEffect);
    D3DMATERIAL8 material = mesh->EffectContainer(0)->Material();
    material.Emissive = {0.25f, 0.5f, 0.0f, 1.0f};
    material.Power = 8.0f;
    mesh->EffectContainer(0)->Material(material);
    // A projector on the mast with a blend of its own; it has no texture, since the fuzz world reads no pictures.
    auto* slide = new CProjector("Slide", mast, CFloat(40.0f), CFloat(0.9f));
    slide->TextureOp()->SetOp(7);
    slide->TextureOp()->SetFactorAlpha(0x40);
    // A planar shadow of the sun and the lantern: the names it reads back find what the scene has read before it.
    auto* shade = new CPlanarShadow("Shade", root, CVector(0, 2, 0, 1), CVector(10, 10, 10, 0));
    shade->AddLight(sun);
    shade->AddLight(dynamic_cast<CBaseLight*>(fuzz.world->FindObject("Lantern", nullptr, NGantrova::RTTI_BASELIGHT)));
    fuzz.world->SaveScene(fuzz.saved.c_str(), fromNode ? static_cast<const IBaseObject*>(ship) : root);
    fuzz.world->Reset();
    return NFuzz::BytesOf(SceneFuzzRead(fuzz.saved));
}

// A node carrying one animator of each basic kind, every value away from its default.
NFuzz::Bytes SceneFuzzAnimatorSeed()
{
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    fuzz.world->Reset();
    auto* node = new CTransformationNode("Animated", fuzz.world->WorldRoot(), {}, {});
    auto* rotation = new CRotationAnimator("Turn", node, 1);
    rotation->Setup(0, 400, 0.5f, 2.0f);
    rotation->Loop(true);
    (new CTransScaleAnimator("Scale", node, 1))->Setup(0, 300, CVector(1, 1, 1, 0), CVector(2, 3, 4, 1));
    (new CSphericalAnimator("Slerp", node))->Setup(0, 200, CQuaternion(), CQuaternion(0, 0.6f, 0, 0.8f));
    (new CBezierHermiteAnimator("Hermite", node, 1))
        ->Setup(0, 100, CVector(0, 0, 0, 0), CVector(1, 0, 0, 0), CVector(2, 1, 0, 0), CVector(0, 1, 0, 0));
    (new CBezierHermiteAnimator("Bezier", node, 0))
        ->Setup(0, 100, CVector(0, 0, 0, 0), CVector(1, 2, 0, 0), CVector(3, 2, 0, 0), CVector(4, 0, 0, 0));
    new CUserAnimator("User", node);
    // A mast playing the archive's keys, one track driven by a key driver and one by another mast's channel.
    auto* wind = new CKeyDriver("Wind", node);
    wind->AddChannel(0x74737547, 0.5f, 100);
    wind->AddChannel(0x6D6C6143, 0, 20);
    auto* mast = new CTransformationNode("Mast", node, {}, {});
    auto* keys = new CKeyframeAnimator("Mast", mast);
    keys->TrackName(kSceneFuzzKeys);
    keys->BaseData(CVector(1, 0, 0, 0), CVector(0, 0.5f, 0, 0), CVector(1, 2, 1, 0), CVector(0, 0, 0, 0),
                   CVector(0, 1, 0, 0), CVector(0, 0, 2, 0), CVector(3, 0, 0, 0), CVector(0, 0, 4, 0), 4);
    keys->Evaluator(CKeyframeAnimator::Code("TnlY"), "..|Wind", 0x74737547);
    auto* other = new CKeyframeAnimator("Other", node);
    other->TrackName(kSceneFuzzKeys);
    keys->Evaluator(CKeyframeAnimator::Code("RotZ"), "..|Other", CKeyframeAnimator::Code("TnlY"));
    auto* pose = new CSkeletonAnimator("Pose", node);
    pose->SetupStart(0, 600);
    pose->SetupEnd();
    fuzz.world->SaveScene(fuzz.saved.c_str(), fuzz.world->WorldRoot());
    fuzz.world->Reset();
    return NFuzz::BytesOf(SceneFuzzRead(fuzz.saved));
}

// A skinned mesh whose bones hang beside its node, and a level-of-detail selector switching it and a node in two
// levels. A lightmapped mesh makes its coordinate streams on the device, which the fuzz world has not, so none is
// in the seeds.
NFuzz::Bytes SceneFuzzMeshFamilySeed()
{
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    fuzz.world->Reset();
    CTransformationNode* root = fuzz.world->WorldRoot();
    auto* crew = new CTransformationNode("Crew", root, {}, {});
    new CTransformationNode("A", crew, {}, {});
    (new CTransformationNode("BC", crew, {}, {}))->SpcExt(CVector(1, 2, 3, 0));
    auto* deck = new CTransformationNode("Deck", crew, {}, {});
    const NGantrova::SCreate3DObject sailor{deck, kSceneFuzzSkin, "Sailor"};
    auto* skin = dynamic_cast<CSkinnedMesh*>(fuzz.world->CreateObject("Sailor", NGantrova::RTTI_3DOBJECT, &sailor));
    NFuzz::Check(skin != nullptr, "the seed's skinned mesh is not made");
    skin->EffectContainer(0)->Effect(kSceneFuzzEffect);
    const NGantrova::SCreateLODSelector near{crew};
    auto* selector = dynamic_cast<CLODSelector*>(fuzz.world->CreateObject("Near", NGantrova::RTTI_LODSELECTOR, &near));
    NFuzz::Check(selector != nullptr, "the seed's selector is not made");
    selector->LODNumber(2);
    selector->LODDesc(1)->Distance(CFloat(40.0f));
    selector->LODDesc(0)->AddClient({skin, 1, CFloat(0.25f)});
    selector->LODDesc(0)->AddClient({deck, 1, CFloat(0.0f)});
    selector->LODDesc(1)->AddClient({skin, 0, CFloat(1.0f)});
    selector->Automatic(true);
    fuzz.world->SaveScene(fuzz.saved.c_str(), root);
    fuzz.world->Reset();
    return NFuzz::BytesOf(SceneFuzzRead(fuzz.saved));
}

// A BSP mesh and a blend shape under a node, each container with the effect.
NFuzz::Bytes SceneFuzzSpecialMeshSeed()
{
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    fuzz.world->Reset();
    auto* hull = new CTransformationNode("Hull", fuzz.world->WorldRoot(), {}, {});
    const NGantrova::SCreate3DObject keel{hull, kSceneFuzzBsp, "Keel"};
    auto* bsp = dynamic_cast<CBspMesh*>(fuzz.world->CreateObject("Keel", NGantrova::RTTI_3DOBJECT, &keel));
    NFuzz::Check(bsp != nullptr, "the seed's BSP mesh is not made");
    const NGantrova::SCreateBlendShape flag{hull, kSceneFuzzBlend};
    auto* shape = dynamic_cast<CBlendShape*>(fuzz.world->CreateObject("Flag", NGantrova::RTTI_BLENDSHAPE, &flag));
    NFuzz::Check(shape != nullptr, "the seed's blend shape is not made");
    shape->Priority(2);
    for (C3DObject* object : {static_cast<C3DObject*>(bsp), static_cast<C3DObject*>(shape)})
        for (unsigned i = 0; i < object->EffectContainerNumber(); ++i)
            object->EffectContainer(i)->Effect(kSceneFuzzEffect);
    fuzz.world->SaveScene(fuzz.saved.c_str(), fuzz.world->WorldRoot());
    fuzz.world->Reset();
    return NFuzz::BytesOf(SceneFuzzRead(fuzz.saved));
}
// One object of each particle class: the renderers with what they save away from their defaults, the emitters and
// forces on them. The mesh renderer names no mesh, since the fuzz world has no device to compile one on.
NFuzz::Bytes SceneFuzzParticleSeed()
{
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    fuzz.world->Reset();
    auto* fx = new CTransformationNode("Fx", fuzz.world->WorldRoot(), {}, {});
    auto* rects = new CBillBoardParticleRenderer("Rects", NGantrova::SCreateParticleRenderer{fx, 8});
    rects->Extends(CVector(2, 1, 0, 0));
    rects->Animation({4, 2, 2});
    rects->LifeTime(2.0f);
    auto* stars =
        new CStaticParticleRenderer("Stars", NGantrova::SCreateStaticParticleRenderer{fx, kSceneFuzzStars, 1});
    stars->LookAt(CStaticParticleRenderer::LOOKAT_VIEWER, nullptr);
    stars->Extend(CVector(0.5f, 0.25f, 0, 0));
    auto* debris = new CMeshParticleRendererFfp("Debris", NGantrova::SCreateMeshParticleRenderer{fx, 4, 0, nullptr});
    debris->Damping(0.25f);
    auto* sparks = new CPointSpriteRenderer("Sparks", NGantrova::SCreateParticleRenderer{fx, 6});
    auto* spout = new CPointEmitter("Spout", NGantrova::SCreateEmitter{fx, rects});
    spout->BirthRate(10.0f);
    (new CDirectionalEmitter("Jet", NGantrova::SCreateEmitter{fx, rects}))->BirthRate(5.0f);
    new CPoolEmitter("Feeder", NGantrova::SCreatePoolEmitter{fx, sparks, nullptr});
    new CUserEmitter("Hand", NGantrova::SCreateUserEmitter{fx, debris});
    (new CGravityForce("Gravity", NGantrova::SCreateForce{fx, rects}))->Gravity(CVector(0, -9.81f, 0, 0));
    (new CPlaneCollider("Floor", NGantrova::SCreateForce{fx, sparks}))->Damping(0.5f);
    new CUserForce("Wind", NGantrova::SCreateUserForce{fx, debris});
    fuzz.world->SaveScene(fuzz.saved.c_str(), fuzz.world->WorldRoot());
    fuzz.world->Reset();
    return NFuzz::BytesOf(SceneFuzzRead(fuzz.saved));
}

// The three kinds of shadow over two lights, each shadow with its own darkening and both lights or one; the
// lights come first, as the shadows find them by name while the scene is read.
NFuzz::Bytes SceneFuzzShadowSeed()
{
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    fuzz.world->Reset();
    CTransformationNode* root = fuzz.world->WorldRoot();
    auto* sun = new CDirectionalLight("Sun", root, CVector(0, 10, 0, 1), CVector(20, 20, 20, 0));
    sun->Direction(CVector(20, -40.4f, 18, 0));
    auto* harbour = new CTransformationNode("Harbour", root, {}, {});
    auto* lamp = new CPointLight("Lamp", harbour, CVector(3, 4, 5, 1), CVector(8, 8, 8, 0));
    auto* planar = new CPlanarShadow("Flat", root, CVector(0, 0, 0, 1), CVector(30, 5, 30, 0));
    planar->AddLight(sun);
    planar->AddLight(lamp);
    planar->Intensity(60);
    const CVector centre(0, 1, 0, 1), extent(50, 20, 50, 0);
    const NGantrova::SCreateShadow volumeRecord{root, &centre, &extent};
    auto* volume =
        dynamic_cast<CShadowVolume*>(fuzz.world->CreateObject("shadow", NGantrova::RTTI_SHADOWVOLUME, &volumeRecord));
    NFuzz::Check(volume != nullptr, "the seed's shadow volume is not made");
    volume->AddLight(sun);
    volume->Intensity(100);
    volume->ExtrusionLength(3.5f);
    auto* soft = new CSoftShadow("Soft", harbour, CVector(1, 2, 3, 1), CVector(6, 6, 6, 0));
    soft->AddLight(lamp);
    soft->AddLight(sun);
    soft->Antialiasing(4);
    fuzz.world->SaveScene(fuzz.saved.c_str(), root);
    fuzz.world->Reset();
    return NFuzz::BytesOf(SceneFuzzRead(fuzz.saved));
}
// Lights, level-of-detail clients, a key file and a sound whose names hold blanks. The seed is the world saved,
// and it must read back as saved.
NFuzz::Bytes SceneFuzzBlankNamesSeed()
{
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    fuzz.world->Reset();
    CTransformationNode* root = fuzz.world->WorldRoot();
    auto* evening = new CDirectionalLight("Evening Sun", root, CVector(0, 10, 0, 1), CVector(20, 20, 20, 0));
    auto* moon = new CDirectionalLight("Moon", root, CVector(0, 10, 0, 1), CVector(20, 20, 20, 0));
    auto* shade = new CPlanarShadow("Long Shade", root, CVector(0, 2, 0, 1), CVector(10, 10, 10, 0));
    shade->AddLight(evening);
    shade->AddLight(moon);
    auto* ship = new CTransformationNode("Flag Ship", root, {}, {});
    auto* rig = new CTransformationNode("Fore Rig", ship, {}, {});
    auto* mast = new CTransformationNode("Main Mast", rig, {}, {});
    auto* flag = new CTransformationNode("Flag", ship, {}, {});
    const NGantrova::SCreateLODSelector near{ship};
    auto* selector =
        dynamic_cast<CLODSelector*>(fuzz.world->CreateObject("Near Sight", NGantrova::RTTI_LODSELECTOR, &near));
    NFuzz::Check(selector != nullptr, "the seed's selector is not made");
    selector->LODNumber(2);
    selector->LODDesc(1)->Distance(CFloat(40.0f));
    selector->LODDesc(0)->AddClient({mast, 1, CFloat(0.5f)});
    selector->LODDesc(0)->AddClient({flag, 1, CFloat(0.0f)});
    selector->LODDesc(1)->AddClient({mast, 0, CFloat(1.0f)});
    (new CKeyframeAnimator("Sway", mast))->TrackName(kSceneFuzzBlankKeys);
    const std::string bellText = std::string("<?xml version=\"1.0\"?>\r\n<Object Name=\"Ship Bell\">\r\n") +
                                 kSceneFuzzBlankSound + "\r\n16\r\n2\r\n</Object>\r\n";
    CXMLINode bellElement(bellText.c_str(), bellText.size());
    new C3DSoundSource(bellElement, ship);
    fuzz.world->SaveScene(fuzz.saved.c_str(), root);
    const std::string saved = SceneFuzzRead(fuzz.saved);
    fuzz.world->Reset();
    fuzz.world->LoadScene(fuzz.saved.c_str(), fuzz.world->WorldRoot());
    fuzz.world->SaveScene(fuzz.saved.c_str(), fuzz.world->WorldRoot());
    NFuzz::Check(SceneFuzzRead(fuzz.saved) == saved, "a world of names with blanks reads back as another");
    fuzz.world->Reset();
    return NFuzz::BytesOf(saved);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("world", SceneFuzzSeed(false));
    seeds.Add("node", SceneFuzzSeed(true));
    seeds.Add("animators", SceneFuzzAnimatorSeed());
    seeds.Add("mesh family", SceneFuzzMeshFamilySeed());
    seeds.Add("special meshes", SceneFuzzSpecialMeshSeed());
    seeds.Add("particles", SceneFuzzParticleSeed());
    seeds.Add("shadows", SceneFuzzShadowSeed());
    seeds.Add("names with blanks", SceneFuzzBlankNamesSeed());
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    fuzz.world->SaveScene(fuzz.saved.c_str(), fuzz.world->WorldRoot());
    seeds.Add("empty world", BytesOf(SceneFuzzRead(fuzz.saved)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    SSceneFuzzWorld& fuzz = SceneFuzzWorld();
    const NFuzz::Bytes bytes(data, data + size);
    NFuzz::WriteFile(fuzz.input, bytes);
    fuzz.world->Reset();
    CTransformationNode* root = fuzz.world->WorldRoot();
    try
    {
        fuzz.world->LoadScene(fuzz.input.c_str(), root);
    }
    catch (NGantrova::IBaseException* e)
    {
        e->Delete();
        NFuzz::Check(!fuzz.resources->IsLoaded(fuzz.input.c_str()), "a refused file is still held");
        NFuzz::Check(!SceneFuzzRefusedWhole(bytes) || root->FirstObj() == nullptr,
                     "a text refused as a whole loaded objects");
        NFuzz::Check(SceneFuzzCount(*root) == fuzz.world->_Names().size(), "the registry lost track of the world");
        return 0;
    }
    NFuzz::NoteAccepted();
    NFuzz::Check(!SceneFuzzRefusedWhole(bytes), "a text that is no scene of a known version was taken");
    NFuzz::Check(!fuzz.resources->IsLoaded(fuzz.input.c_str()), "a taken file is still held");
    NFuzz::Check(SceneFuzzCount(*root) == fuzz.world->_Names().size(), "the registry lost track of the world");
    fuzz.world->SaveScene(fuzz.saved.c_str(), root);
    const std::string first = SceneFuzzRead(fuzz.saved);
    fuzz.world->Reset();
    try
    {
        fuzz.world->LoadScene(fuzz.saved.c_str(), fuzz.world->WorldRoot());
    }
    catch (NGantrova::IBaseException* e)
    {
        e->Delete();
        NFuzz::Fail("a saved world does not read back");
    }
    fuzz.world->SaveScene(fuzz.saved.c_str(), fuzz.world->WorldRoot());
    NFuzz::Check(SceneFuzzRead(fuzz.saved) == first, "a saved world reads back as another");
    return 0;
}
