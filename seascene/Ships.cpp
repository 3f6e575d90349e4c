/*
 * Keeps the ships of a sea scene as a linked list of heap records, and builds and takes down the
 * engine nodes that show them. A ship is added as two records with one key, a plain one and a
 * mirror copy, so the setters walk the whole list instead of stopping at the first match. They
 * store values in the records, or in the motion settings shared through a pointer, for the
 * animators and render functions to read. Since engine objects hold pointers into the records, the
 * world's objects go first and the records after them.
 */
#include "Ships.h"

#include "BasicAnimator.h"
#include "DirectionalLight.h"
#include "Directory.h"
#include "EngineLinks.h"
#include "Float.h"
#include "GanAutoPtr.h"
#include "Matrix4x3.h"
#include "MatrixHelpers.h"
#include "NumberedName.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "SeeschlachtEffekt.h"
#include "ShadowVolume.h"
#include "ShipRecord.h"
#include "ShipsListener.h"
#include "ShipsParts.h"
#include "TransformationNode.h"
#include "User3DObject.h"
#include "Vector.h"
#include "WakeTrail.h"
#include "WorldManager.h"

#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

namespace
{
using NShipsParts::kFirstTowerKey;
using NShipsParts::kKeySideBit;
// The second constant is exactly twice this one, so a heading just above half a turn lands just
// above minus half a turn, and the second loop does not push it back.
constexpr float kHalfTurn = 3.14159f;
constexpr float kTurn = 6.28318f;
// Beyond this many turns the reduction by steps would take too long; the remainder gives the same range.
constexpr float kSteppedTurns = 100.0f;
// A move longer than this starts the wake afresh instead of drawing a streak to the new place.
constexpr float kWakeJump = 35.0f;

// In [-3.14159, 3.14159], by the same float steps as always for any heading of up to a hundred turns; a heading
// that is no number stands for none.
float ReducedHeading(float heading)
{
    // Without this test infinity would become NaN in fmod, and NaN fails every comparison below,
    // so it would be returned as the heading.
    if (!std::isfinite(heading))
        return 0.0f;
    // fmod keeps the sign and leaves less than one turn, so at most one step follows. A heading of
    // 700 is above the limit of 628.318 and becomes about 2.567, which needs no step at all.
    if (std::fabs(heading) > kSteppedTurns * kTurn)
        heading = std::fmod(heading, kTurn);
    // A heading of 4.0 becomes 4.0 - 6.28318 = -2.28318, the same direction within the range.
    while (heading > kHalfTurn)
        heading -= kTurn;
    while (heading < -kHalfTurn)
        heading += kTurn;
    return heading;
}

// The process's current directory for the scope, put back on every way out. A directory that cannot be read
// is not left.
class CCurrentDirectory
{
public:
    explicit CCurrentDirectory(const char* folder)
    {
        char old[4096];
        const DWORD length = GetCurrentDirectoryA(sizeof old, old);
        // On success the call returns the length without the closing zero; for a buffer that is
        // too small it returns the size needed. A result of at least the buffer's size therefore
        // means that the buffer holds no usable path.
        if (length == 0 || length >= sizeof old)
            return;
        m_old.assign(old, length);
        // When the change itself fails the flag stays false, and the destructor leaves the
        // directory as it is.
        m_changed = SetCurrentDirectoryA(folder) != FALSE;
    }
    ~CCurrentDirectory()
    {
        if (m_changed)
            SetCurrentDirectoryA(m_old.c_str());
    }
    CCurrentDirectory(const CCurrentDirectory&) = delete;
    CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;

private:
    std::string m_old;
    bool m_changed = false;
};

// The sun and its shadow leave the renderer's lists before the world deletes them.
void RemoveSunAndShadow()
{
    // Must run while the world still holds both objects, since they are found by name. A missing
    // renderer, sun or shadow is passed over, so it can also be called before the first scene is
    // built.
    CRenderer3D* renderer = NGantrovaExtension::EngineLinks().renderer3D;
    if (!renderer)
        return;
    if (CBaseLight* sun = GanAutoPtr<CBaseLight>::Find(NShipsParts::kSunName, nullptr))
        renderer->RemoveLight(sun);
    if (CBaseModifier* shadow = GanAutoPtr<CBaseModifier>::Find(NShipsParts::kShadowName, nullptr))
        renderer->RemoveModifier(shadow);
}
} // namespace

// Both helpers are made here, before any scene exists, so the methods can call them without
// testing for null.
CShips::CShips() : m_effekt(std::make_unique<CSeeschlachtEffekt>()), m_wake(std::make_unique<CWakeTrail>()) {}

CShips::~CShips()
{
    // Ships that built nothing leave the engine's world alone: the facade may outlive no scene at all.
    if (m_built)
        Clear();
    // After Clear the list is already empty and this ends at once.
    DestroyRecords();
    m_anchorage.Reset();
    m_wake->Release();
}

// The folders stay with the manager until the next call, so each loading step sets its own folder
// first. Callers may pass an id above the highest one the manager knows, such as 999; the loop
// stops at the manager's limit.
void CShips::SetResourceFolders(const char* folder, unsigned lastId)
{
    CResrcManager* manager = NGantrovaExtension::EngineLinks().resrcManager;
    // The manager keeps the folders of its own types only and passes over the rest.
    const unsigned last = lastId < CResrcManager::kHighestTypePathId ? lastId : CResrcManager::kHighestTypePathId;
    for (unsigned type = 0; type <= last; ++type)
        manager->SetTypePath(type, folder);
}

// The list owns the record until DestroyRecords or RemoveShip deletes it. New records go to the
// head, so a walk meets the newest first, and of a ship's two records the mirror copy, made
// second, comes before the plain one.
SShipRecord& CShips::NewRecord(std::uint32_t key, std::int32_t type, bool mirror)
{
    auto* record = new SShipRecord();
    record->next = m_records;
    m_records = record;
    record->owner = this;
    record->key = int(key);
    record->type = type;
    record->mirrorCopy = mirror ? 1 : 0;
    // The animators and render functions are members of the record and point back at it, so a
    // record must stay at its address for as long as it lives.
    record->shipMotion.record = record;
    record->shipMotion.owner = this;
    record->shipMotion.settings = &m_motion;
    record->wake.record = record;
    record->wake.owner = this;
    record->fire.record = record;
    for (CShipMatroseAnimatorFunktion& sailor : record->sailors)
        sailor.record = record;
    record->cannons.record = record;
    // SetTimeSource reaches just the records that exist when it is called; a ship made later takes
    // the last wind angle from here.
    record->sails.windAngle = m_timeSource;
    return *record;
}

// Loads the ship's model and ties the record's animators, guns, sails and hit zone to its nodes. A
// type out of range or a node that cannot be made leaves shipNode null, which callers test before
// they touch the guns.
void CShips::SetUpRecord(SShipRecord& record)
{
    // The type is used as an index into kShipFiles below.
    if (record.type < 0 || record.type >= kShipTypes)
        return;
    CWorldManager* world = NShipsParts::World();
    // Both copies name their node "Ship" plus the key, so the parent group is what tells them
    // apart.
    ITransformationNode* group = GanAutoPtr<CTransformationNode>(
        record.mirrorCopy ? NShipsParts::kMirrorName : NShipsParts::kNormalName, nullptr);
    ITransformationNode* ship = NShipsParts::NewNode(NumberedName("Ship%d", record.key).c_str(), group);
    if (!ship)
        return;
    record.shipNode = ship;
    world->LoadScene(kShipFiles[record.type], ship);

    if (!record.mirrorCopy)
        if (ITransformationNode* spray = NShipsParts::FindNode("GischtShape", ship))
        {
            world->LoadScene("ships\\Wake_x.xml", spray);
            ITransformationNode* wake = GanAutoPtr<CTransformationNode>("Wake_", spray);
            NShipsParts::DriveBy(NumberedName("ShipAniWake%d", record.key).c_str(), wake, &record.wake);
        }
    // The burning spots of a ship share one animator function, the record's own.
    for (int i = 1; i <= NShipsParts::kFireSpots; ++i)
        if (ITransformationNode* spot = NShipsParts::FindNode(NumberedName("FireSpawnShape%d", i).c_str(), ship))
            NShipsParts::DriveBy("ShipAniFire", spot, &record.fire);

    // A model without this node gets its motion and nothing more: no guns, sails, hit zone or crew
    // are set up, though shipNode stays set.
    ITransformationNode* hull = NShipsParts::FindNode("transform1", ship);
    if (!hull)
    {
        NShipsParts::DriveBy(NumberedName("ShipAni%d", record.key).c_str(), ship, &record.shipMotion);
        return;
    }
    NShipsParts::Switch(GanAutoPtr<CBaseObject>("NichRumpf|Mast|Mast", hull), false);
    ship->Dynamic(true);
    ship->Transform();
    record.cannons.shipNode = ship;
    record.cannons.BuildCannons();
    record.sails.shipNode = ship;
    record.sails.SetDevice(NGantrovaExtension::EngineLinks().renderer3D->Device(), &record);

    // Row 3 of a Direct3D matrix holds the translation, so these point at the x, y and z of two
    // corner nodes.
    const float* lowerLeft = GanAutoPtr<CTransformationNode>("LUShape", ship)->FinalTrfm().m[3];
    const float* upperRight = GanAutoPtr<CTransformationNode>("ROShape", ship)->FinalTrfm().m[3];
    // The scales are the ship's size against a hull 40 wide and 280 long. Corners 20 apart in x
    // and 140 apart in z give 0.5 for both.
    record.wakeWidthScale = (lowerLeft[0] - upperRight[0]) / 40.0f;
    record.wakeLengthScale = (upperRight[2] - lowerLeft[2]) / 280.0f;

    if (CUserAnimator* motion =
            NShipsParts::DriveBy(NumberedName("ShipAni%d", record.key).c_str(), ship, &record.shipMotion))
        motion->Setup(0, 4095);
    const std::string cannons = NumberedName("ShipRenderC%d", record.key);
    if (CUser3DObject* drawn = GanAutoPtr<CUser3DObject>(cannons.c_str(), NGantrova::SCreateUser3DObject{ship}))
        drawn->RenderFunction(&record.cannons);
    const std::string sails = NumberedName("ShipRenderS%d", record.key);
    if (CUser3DObject* drawn = GanAutoPtr<CUser3DObject>(sails.c_str(), NGantrova::SCreateUser3DObject{ship}))
        drawn->RenderFunction(&record.sails);
    record.hitZone.Setup(ship);

    // The crew node has to exist before SetUpSailors runs, because the sailors' nodes are hung
    // under it.
    NShipsParts::NewNode("Matrosen", hull);
    if (!record.mirrorCopy)
        SetUpSailors(record, 0);

    // The spots burn in threes, each of a triple with a fire model of its own; the first missing spot ends them.
    for (int spot = 1; spot <= 9; ++spot)
    {
        ITransformationNode* node = NShipsParts::FindNode(NumberedName("FireSpawnShape%d", spot).c_str(), ship);
        if (!node)
            break;
        // The remainder picks the model: spots 1, 4 and 7 load Fire_0_X.xml, and spot 5 gives (5 -
        // 1) % 3 = 1, so Fire_1_X.xml. Each spot starts switched off; SetFireCount turns on those
        // that burn.
        world->LoadScene(NumberedName("Fire_%d_X.xml", (spot - 1) % 3).c_str(), node);
        NShipsParts::Switch(node, false);
    }

    record.RestartWake(0.0f, 0.0f);
}

void CShips::DestroyRecords()
{
    // The cache points at one of the records deleted below and must not outlive it.
    m_cannonCache = nullptr;
    while (m_records)
    {
        SShipRecord* record = m_records;
        m_records = record->next;
        delete record;
    }
}

CTransformationNode* CShips::NormalGroup()
{
    // A lookup that finds nothing is repeated at the next call. A found node stays cached, so
    // whatever resets the world has to clear these three pointers too, as LoadScene and Clear do.
    if (!m_normalGroup)
        m_normalGroup = NShipsParts::FindNode(NShipsParts::kNormalName, nullptr);
    return m_normalGroup;
}

CTransformationNode* CShips::MirrorGroup()
{
    if (!m_mirrorGroup)
        m_mirrorGroup = NShipsParts::FindNode(NShipsParts::kMirrorName, nullptr);
    return m_mirrorGroup;
}

CTransformationNode* CShips::CoastGroup()
{
    if (!m_coastGroup)
        m_coastGroup = NShipsParts::FindNode(NShipsParts::kCoastName, nullptr);
    return m_coastGroup;
}

int CShips::RegisterShip(std::uint32_t key)
{
    // The path leads to the plain copy under the "Normal" group, so its node must be built before
    // the ship is registered.
    return m_effekt->AddShip(NumberedName("Normal|Ship%d", int(key)).c_str());
}

// Builds the groups, the light and shadow, the ships, the coast and the effects, in that order.
// The key of a ship is its position in the types array, from 0 to count - 1.
void CShips::LoadScene(CWater* water, const std::int32_t* types, std::int32_t count, const D3DMATRIX* normal,
                       const D3DMATRIX* mirror, std::uint32_t coast, std::uint32_t towers)
{
    SEngineLinks& links = NGantrovaExtension::EngineLinks();
    CWorldManager* world = links.worldManager;
    m_built = true;
    // A towers value other than 0 first takes down the earlier scene. This drops the listener as
    // well, so a caller that wants notices must set it again afterwards.
    if (towers != 0)
    {
        m_motion.water = nullptr;
        m_listener = nullptr;
        m_coastGroup = m_normalGroup = m_mirrorGroup = nullptr;
        m_motion.animatorFloat = 0.5f;
        m_autoRemove = 1;
        m_shotCount = 0;
        m_paused = 0;
        m_firstDistance = -1.0f;
        m_splash.Clear();
        RemoveSunAndShadow();
        // The ships' engine objects call into the records, so they go first.
        world->Reset();
        DestroyRecords();
    }

    // The tester in use before the load is dropped, so SetBallHitTester has to follow a load, not
    // precede it.
    m_effekt->SetHitTester(nullptr);
    m_wake->Create(links.renderer3D->Device(), links.resrcManager);
    m_collider.tester = this;

    ITransformationNode* root = world->WorldRoot();
    NShipsParts::NewNode(NShipsParts::kNormalName, root);
    NShipsParts::NewNode(NShipsParts::kMirrorName, root);
    CShadowVolume* shadow = GanAutoPtr<CShadowVolume>(NShipsParts::kShadowName, NGantrova::SCreateShadow{root});
    CDirectionalLight* sun = GanAutoPtr<CDirectionalLight>(NShipsParts::kSunName, NGantrova::SCreateLight{root});
    sun->Direction(CVector(20.0f, -40.4f, 18.0f, 0.0f));
    shadow->Intensity(100);
    shadow->ExtrusionLength(CFloat(3.5f));
    shadow->AddLight(sun);
    sun->Diffuse(CVector(1.452f, 1.452f, 1.452f, 1.452f));
    links.renderer3D->AddLight(sun);
    links.renderer3D->AddModifier(shadow);

    // The ship files named in SetUpRecord are looked for here, so this comes before the loop.
    SetResourceFolders("Ships\\", 99);
    for (std::int32_t i = 0; i < count; ++i)
    {
        SShipRecord& ship = NewRecord(std::uint32_t(i), types[i], false);
        SetUpRecord(ship);
        ship.containerIndex = RegisterShip(std::uint32_t(i));
        SShipRecord& reflection = NewRecord(std::uint32_t(i), types[i], true);
        // The mirror copy takes over the index of the plain one, so both records lead to the same
        // entry in the effects.
        reflection.containerIndex = ship.containerIndex;
        SetUpRecord(reflection);
    }

    m_motion.water = water;
    D3DXMATRIX identity;
    MatrixIdentity(&identity);
    // A null matrix stands for the identity here, while in SetMatrices it keeps the old value.
    m_motion.normalGroup = normal ? *normal : identity;
    m_motion.mirrorGroup = mirror ? *mirror : identity;

    m_normalGroup = GanAutoPtr<CTransformationNode>(NShipsParts::kNormalName, nullptr);
    m_mirrorGroup = GanAutoPtr<CTransformationNode>(NShipsParts::kMirrorName, nullptr);

    SetResourceFolders(NShipsParts::kEffectsFolder, 99);
    m_effekt->Build(m_normalGroup);
    // Records whose set-up ended without a node are passed over.
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->shipNode)
            record->cannons.RemoveCannons(~0u, ~0u);
    SetResourceFolders("terrain\\", 99);
    if (coast != 0)
        BuildCoast(coast, towers);

    // A failed build must not leave the whole process in the effects' folder.
    const CCurrentDirectory effects(NShipsParts::kEffectsFolder);
    // The guard is a named local, so the changed directory holds through this call and goes back
    // when the function returns.
    m_effekt->Build(m_normalGroup);
}

CAnchorage* CShips::Anchorage()
{
    return &m_anchorage;
}

CSplash* CShips::Splash()
{
    return &m_splash;
}

// Stores where the ship should be; the records' animators read it from there. Both copies get the
// same target and are marked as updated.
void CShips::SetShipPose(std::uint32_t key, const std::array<float, 3>& position, float heading, float speed)
{
    // Records of the coast's key, which it does not normally have, move as ships do.
    if (key == NShipsParts::kCoastKey)
        PlaceCoast(position, heading);
    const float h = ReducedHeading(heading);
    for (SShipRecord* record = m_records; record; record = record->next)
    {
        if (record->key != int(key))
            continue;
        const float dx = position[0] - record->targetX;
        const float dy = position[1] - record->targetY;
        const float dz = position[2] - record->targetZ;
        // Squares are compared, which saves the root. A step of 30 along x gives 900, below 1225,
        // and the wake goes on; a step of 40 gives 1600 and starts it afresh. The step is measured
        // from the last target.
        if (dx * dx + dy * dy + dz * dz > kWakeJump * kWakeJump)
            record->RestartWake(position[0], position[2]);
        record->targetX = position[0];
        record->targetY = position[1];
        record->targetZ = position[2];
        record->heading = h;
        record->speed = speed;
        record->updated = 1;
    }
}

// Returns false when no record has the key. The listener hears of the plain copy alone, so a ship
// causes one notice and not two.
bool CShips::SetShipLag(std::uint32_t key, float lag)
{
    bool found = false;
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
        {
            record->lag = lag;
            record->updated = 1;
            found = true;
            if (!record->mirrorCopy && m_listener)
            {
                // The variable goes in as the ship's key and is read back as its packed screen
                // position.
                std::uint32_t packed = key;
                ShipScreenPositions(&packed, 1, m_pickE, m_pickF);
                // Made signed before the shift, so that a negative upper half keeps its sign. For
                // 0x00640032 the shift gives 100.
                const auto place = std::int32_t(packed);
                m_listener->ShipScreenPosition(key, place >> 16, place);
            }
        }
    return found;
}

void CShips::SetMatrices(const D3DMATRIX* normal, const D3DMATRIX* mirror)
{
    // The records' motion functions point at m_motion, so a change here reaches all ships without
    // a walk through the list.
    if (normal)
        m_motion.normalGroup = *normal;
    if (mirror)
        m_motion.mirrorGroup = *mirror;
}

void CShips::SetShipValue(std::uint32_t key, std::intptr_t value)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            record->value = value;
}

void CShips::SetParam(std::uint32_t key, std::int32_t index, float value, int block)
{
    for (SShipRecord* record = m_records; record; record = record->next)
    {
        if (record->key != int(key))
            continue;
        // Blocks A and B are the sails' and flags' states.
        float* values = block == 0 ? record->sails.sailStates : block == 1 ? record->sails.flagStates : record->paramC;
        // The sail and flag arrays have equal sizes, so one size serves both blocks.
        const int size = block == 2 ? int(std::size(record->paramC)) : int(std::size(record->sails.sailStates));
        // An index beyond the block names no value of the ship.
        if (index < 0 || index >= size || values[index] == value)
            continue;
        values[index] = value;
        // A real change asks for the sails to be shaped again over several steps. Update counts
        // down to 1: a value of 3 gets there after two updates, 250 after 249. Setting an equal
        // value again does not restart the count.
        record->sails.rebuildCounter = block == 2 ? 250 : 3;
    }
}

void CShips::SetShipParamB(std::uint32_t key, std::int32_t index, float value)
{
    SetParam(key, index, value, 1);
}

void CShips::SetShipParamA(std::uint32_t key, std::int32_t index, float value)
{
    SetParam(key, index, value, 0);
}

void CShips::SetShipParamC(std::uint32_t key, std::int32_t index, float value)
{
    SetParam(key, index, value, 2);
}

void CShips::SetTimeSource(float windAngle)
{
    // Kept for ships added later as well as passed to those already there.
    m_timeSource = windAngle;
    for (SShipRecord* record = m_records; record; record = record->next)
        record->sails.windAngle = windAngle;
}

void CShips::SetShipAnimValueA(std::uint32_t key, float pitch)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            record->pitch = pitch;
}

void CShips::SetShipAnimValueB(std::uint32_t key, float roll)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            record->roll = roll;
}

void CShips::Update()
{
    ++m_stepCounter;
    m_effekt->AttachShipEffects();
    for (SShipRecord* record = m_records; record; record = record->next)
    {
        record->stepCounter = m_stepCounter;
        // Stops at 1 and not at 0, so Update by itself never ends the rebuilding.
        if (record->sails.rebuildCounter > 1)
            --record->sails.rebuildCounter;
    }
    // The queue empties first, so that a shot that throws is not fired again by the next update.
    const int shots = m_shotCount;
    m_shotCount = 0;
    for (int i = 0; i < shots; ++i)
        m_effekt->FireAtTarget(m_shots[i].shot, m_shots[i].start.data(), m_shots[i].offset.data());
}

// The effects are cleared while the world still stands, then the world is reset, and the records
// go last because the engine's objects call into them. The listener is kept.
void CShips::Clear()
{
    SEngineLinks& links = NGantrovaExtension::EngineLinks();
    m_effekt->Clear();
    m_wake->Release();
    // Without an engine there is no world to take down; the records go all the same.
    if (links.worldManager)
    {
        RemoveSunAndShadow();
        links.worldManager->Reset();
        // The renderer is tested too, since links with a world but no renderer are possible here.
        if (IDirect3DDevice8* device = links.renderer3D ? links.renderer3D->Device() : nullptr)
            device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    }
    DestroyRecords();
    m_coastGroup = m_normalGroup = m_mirrorGroup = nullptr;
    m_built = false;
}

// The key may carry the side bit. It is taken out into record.side, and the records, node names
// and listener use the key without it.
void CShips::AddShip(std::uint32_t key, std::int32_t type, std::int32_t x, std::int32_t z, std::int32_t player,
                     std::uint32_t cannonsA, std::uint32_t cannonsB)
{
    m_built = true;
    SetResourceFolders("Ships\\", 999);
    const std::uint32_t shipKey = key & ~kKeySideBit;
    SShipRecord* added[2] = {nullptr, nullptr};
    // Copy 0 is the plain ship and copy 1 its mirror image.
    for (int copy = 0; copy < 2; ++copy)
    {
        SShipRecord& record = NewRecord(shipKey, type, copy == 1);
        record.side = (key & kKeySideBit) != 0 ? 1 : 0;
        record.player = player;
        SetUpRecord(record);
        if (record.shipNode)
            record.cannons.RemoveCannons(cannonsA, cannonsB);
        record.lastWakeX = float(x);
        record.lastWakeZ = float(z);
        record.containerIndex = RegisterShip(shipKey);
        added[copy] = &record;
    }
    // Runs after both records are in the list, so one call places the two of them.
    SetShipPose(shipKey, {float(x), 0.0f, float(z)}, 0.0f, 0.0f);
    SetResourceFolders(NShipsParts::kEffectsFolder, 999);
    m_effekt->Build(NormalGroup());
    SetResourceFolders("", 999);
    for (SShipRecord* record : added)
        if (record->shipNode)
            record->cannons.RemoveCannons(~0u, ~0u);
    // Told last, when both copies are complete and the listener may already ask about the ship.
    if (m_listener)
        m_listener->ShipAdded(shipKey);
}

void CShips::RemoveShip(std::uint32_t key)
{
    CWorldManager* world = NShipsParts::World();
    // Only a key that names a tower disables one: side-1 ships, wrecks and the rest above the towers' first key
    // are removed as ships are.
    bool tower = false;
    for (const SShipRecord* record = m_records; record && !tower; record = record->next)
        tower = record->tower && record->key == int(key);
    if (key >= kFirstTowerKey && tower)
    {
        // A tower keeps its record and can no longer be drawn or hit.
        for (SShipRecord* record = m_records; record; record = record->next)
            if (record->tower && record->key == int(key) && record->shipNode)
            {
                world->DeleteObject(record->shipNode);
                record->shipNode = nullptr;
                // The hit zone holds the deleted node as well. With shipNode null, a second
                // removal of the same tower finds nothing to delete.
                record->hitZone.shipNode = record->hitZone.referenceNode = nullptr;
            }
        return;
    }
    // The record it points at may be among those deleted below.
    m_cannonCache = nullptr;
    if (world)
    {
        // One lookup finds one of the ship's two nodes, the next the other.
        const std::string name = NumberedName("Ship%d", int(key));
        for (int copy = 0; copy < 2; ++copy)
            if (IBaseObject* node = world->FindObject(name.c_str(), nullptr, NGantrova::RTTI_TRANSFORMATIONNODE))
                world->DeleteObject(node);
    }
    // Walking the links themselves lets the head be unhooked like any other record. After a
    // removal the link already leads to the next one, so it is not moved on.
    for (SShipRecord** link = &m_records; *link;)
    {
        SShipRecord* record = *link;
        if (record->key != int(key))
        {
            link = &record->next;
            continue;
        }
        *link = record->next;
        delete record;
        m_anchorage.Free(int(key));
    }
    if (m_listener)
        m_listener->ShipRemoved(key);
}

void CShips::ReplaceShipType(std::uint32_t key, std::int32_t type)
{
    // The first record of another type, whatever its key, gives the place and the owner.
    SShipRecord* picked = m_records;
    while (picked && picked->type == type)
        picked = picked->next;
    if (!picked)
        return;
    // Read before RemoveShip, which may delete the picked record. The conversion cuts toward zero:
    // 12.9 becomes 12.
    const auto x = std::int32_t(picked->targetX);
    const std::int32_t player = picked->player;
    RemoveShip(key);
    AddShip(key, type, x, x, player, ~0u, ~0u);
}

void CShips::SetAnimatorFloat(float value)
{
    // Held once for all ships, which reach it through their settings pointer.
    m_motion.animatorFloat = value;
}

void CShips::Reserved30(std::int32_t, std::int32_t, std::int32_t) {}

void CShips::SetSailLevel(std::uint32_t key, std::int32_t level)
{
    // Levels run from 0 to 4: 7 is stored as 4 and -2 as 0.
    const int clamped = level < 0 ? 0 : level > 4 ? 4 : level;
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            record->damageLevel = clamped;
}

void CShips::SetPlayerIndex(std::uint32_t key, std::int32_t player)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            record->player = player;
}

void CShips::SetListener(IShipsListener* listener)
{
    // Null turns the notices off.
    m_listener = listener;
}

void CShips::SetShipAnimValueC(std::uint32_t key, std::int32_t flagCell)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            record->flagCell = flagCell;
}

void CShips::SetAutoRemove(std::uint8_t flag)
{
    m_autoRemove = flag;
}

void CShips::SetShipAnimValueD(std::uint32_t key, float wake)
{
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->key == int(key))
            record->wakeStrength = wake;
}

void CShips::SetPaused(std::uint8_t flag)
{
    m_paused = flag;
}

void CShips::Reserved53(std::int32_t, std::int32_t) {}

void CShips::SetViewDistances(float a, float b)
{
    m_firstDistance = a;
    for (SShipRecord* record = m_records; record; record = record->next)
        if (record->tower)
        {
            // Towers hold the distances squared, 300 as 90000, so they compare with squared
            // distances; m_firstDistance keeps the plain value.
            record->viewDistanceA = a * a;
            record->viewDistanceB = b * b;
        }
}
