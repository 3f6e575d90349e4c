/*
 * Shows one sea battle as a 3D scene and turns mouse input on it into orders. SetBattle builds the
 * scene: water, ships, coast and the Direct3D objects for the reflection. Each draw message then
 * runs DrawScene, which copies the battle's state into the scene, places the camera and from it
 * computes the visible rectangle. The reflection, both matrices, the markers and the screen
 * positions all depend on that rectangle, so it must be current before they are used. The scene
 * can be released for a device reset and built again by RestoreScene, while the battle itself is
 * looked up by number at each use.
 */
#include "SeaBattleView.h"

#include "Application.h"
#include "BattleEnvironment.h"
#include "BattleServices.h"
#include "BattleShip.h"
#include "BattleShipLooks.h"
#include "CommandRecord.h"
#include "Konvoi.h"
#include "Rand.h"
#include "CInGameController.h"
#include "EngineRenderers.h"
#include "FrameCounter.h"
#include "GantrovaExtension.h"
#include "InGameController.h"
#include "LibraryGlobals.h"
#include "Matrix4x4.h"
#include "NetGame.h"
#include "Options.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ResrcStaticTexture.h"
#include "ResrcUser.h"
#include "SceneFacade.h"
#include "Schiff.h"
#include "SeaBattle.h"
#include "ShipSelectionOverlays.h"
#include "Stadt.h"
#include "TownBattleCanonInfoScreen.h"
#include "TransformationNode.h"
#include "World.h"
#include "WorldManager.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

using namespace NK2dLib;

// Set by the battle screen once its view exists and cleared when that screen closes; null means
// that no battle view is there.
CSeaBattleView* g_pSeaBattleView = nullptr;

namespace
{
// The static textures' creation parameter: the managed pool.
const int kManagedPool = 1;
// The resource type ids whose base folders the scene sets.
constexpr unsigned kLastResourceType = 24;
// Combined with a slot number, this forms the second key under which DrawScene hands over the sail
// map.
constexpr std::uint32_t kConvoyKey = 0x0FFF0000;
// One 256th of a full turn in radians, so 64 steps make a quarter turn. Ship headings use it as
// well as the wind.
constexpr float kWindAngleStep = 0.02454375f;
// The sea scene stretches the battle's y by 25/18.
constexpr float kSceneDepth = 1.3888888f;
// The coast is posed through the same SetShipPose call as the ship slots, under this number.
constexpr std::uint32_t kCoastKey = 99;
// Added to a tower's key for its fires: tower 3 burns under 103.
constexpr std::uint32_t kTowerFireKey = 100;
// A wreck's key adds the number of occupied slots and its own slot: slot 2 of 5 ships gets
// 0x40000007.
constexpr std::uint32_t kWreckKey = 0x40000000;
// Where a ship that left the battle waits, out of every view.
constexpr std::array<float, 3> kParked = {15000.0f, 0.0f, 15000.0f};
// The last ship type the scene shows as a ship; the types above it are the towers and the boats.
constexpr std::uint8_t kLastShipType = 11;

// While it lives the device draws only left of a covered strip at the right, every point at the pixel it had: the
// viewport ends where the strip begins and the projection is stretched by as much, so that nothing is shaded under
// the strip and nothing moves beside it.
class CViewportBesideStrip
{
public:
    CViewportBesideStrip(IDirect3DDevice8* device, const D3DMATRIX& projection, std::int32_t strip)
        : m_device(device), m_projection(projection)
    {
        // On any early return m_narrowed stays false, and the destructor then leaves the device
        // alone. A strip as wide as the viewport would leave no width to divide by.
        if (strip <= 0 || FAILED(device->GetViewport(&m_whole)) ||
            static_cast<std::int64_t>(m_whole.Width) <= static_cast<std::int64_t>(strip))
            return;
        D3DVIEWPORT8 beside = m_whole;
        beside.Width = m_whole.Width - static_cast<DWORD>(strip);
        // x' = k x + (k - 1) w maps each point to the pixel it had in the whole width.
        const float k = static_cast<float>(m_whole.Width) / static_cast<float>(beside.Width);
        D3DMATRIX stretched = projection;
        for (int row = 0; row < 4; ++row)
            stretched.m[row][0] = k * projection.m[row][0] + (k - 1.0f) * projection.m[row][3];
        // The projection follows only once the viewport is accepted; one without the other would
        // shift the picture.
        if (FAILED(device->SetViewport(&beside)))
            return;
        device->SetTransform(D3DTS_PROJECTION, &stretched);
        m_narrowed = true;
    }
    ~CViewportBesideStrip()
    {
        if (!m_narrowed)
            return;
        m_device->SetViewport(&m_whole);
        // This puts back the matrix given to the constructor, not one read from the device, so the
        // caller must pass the projection that is in force.
        m_device->SetTransform(D3DTS_PROJECTION, &m_projection);
    }
    CViewportBesideStrip(const CViewportBesideStrip&) = delete;
    CViewportBesideStrip& operator=(const CViewportBesideStrip&) = delete;

private:
    IDirect3DDevice8* m_device;
    D3DMATRIX m_projection;
    D3DVIEWPORT8 m_whole{};
    bool m_narrowed = false;
};
// While it lives the 2D renderer's block draws only left of x = right as well, and then gets back the clip it had;
// from 0 or below nothing changes. The 2D the view draws over its scene would be shaded under the covered strip.
class CClip2DLeftOf
{
public:
    CClip2DLeftOf(CRenderer2D& renderer, std::int32_t right) : m_renderer(renderer)
    {
        // The clip belongs to an open block of the renderer, so outside Begin and End there is
        // nothing to narrow or give back.
        if (right <= 0 || !renderer.InBlock())
            return;
        m_mode = renderer.ClipMode();
        m_clip = renderer.ClipRect();
        RECT left = m_clip;
        // The old clip can shrink but not grow: with right at 768 an edge at 1024 moves to 768 and
        // an edge at 500 stays.
        left.right = std::min<LONG>(left.right, right);
        m_renderer.SetClipMode(1);
        m_renderer.SetClipRect(left);
        m_clipped = true;
    }
    ~CClip2DLeftOf()
    {
        if (!m_clipped || !m_renderer.InBlock())
            return;
        m_renderer.SetClipRect(m_clip);
        m_renderer.SetClipMode(m_mode);
    }
    CClip2DLeftOf(const CClip2DLeftOf&) = delete;
    CClip2DLeftOf& operator=(const CClip2DLeftOf&) = delete;

private:
    CRenderer2D& m_renderer;
    int m_mode = 0;
    RECT m_clip{};
    bool m_clipped = false;
};
// The cannons run out together during the battle's first ticks.
constexpr std::uint32_t kRunOutTicks = 168;
// Equal to kRunOutTicks / 35, so a cannon reaches its resting place at tick 168 without a jump.
constexpr float kCannonOut = 4.8f;
// A sinkProgress of this value counts as having left the battle, just like the BATTLESHIP_GONE
// flag.
constexpr std::uint8_t kLeftBattle = 0xFA;
// Minus 45 degrees in radians. The view matrix, the reflection and SceneToScreen all use it, so
// they must change together.
constexpr float kTilt = -0.785398f;
// A fiftieth of pi for each battle step: the cosine in UpdateCamera falls from 1 to -1 in 50
// steps.
constexpr float kFlyInStep = 0.0628318f;

// The fly-in's target by the town's coast direction, as fractions of the battle extents.
constexpr float kFlyInTargets[8][2] = {{0.5f, 0.3f}, {0.45f, 0.45f}, {0.3f, 0.5f}, {0.45f, 0.55f},
                                       {0.5f, 0.7f}, {0.55f, 0.55f}, {0.7f, 0.5f}, {0.55f, 0.45f}};

CGantrovaExtension& BattleViewFacade()
{
    if (!g_pSceneFacade)
        throw std::runtime_error("The sea battle view needs the sea scene");
    return *g_pSceneFacade;
}

CRenderer3D& BattleViewRenderer()
{
    // The resource manager is tested here although it is not returned, because SetBattleTypePaths
    // uses it without a test of its own. BuildScene therefore calls this first.
    if (!g_pRenderer3D || !g_pRenderer3D->Device() || !g_pResrcManager)
        throw std::runtime_error("The sea battle view needs the 3D renderer, its device and the resources");
    return *g_pRenderer3D;
}

void SetBattleTypePaths(const char* folder)
{
    // The folder stays in force for later loads, so BuildScene sets it afresh before the ships and
    // again before the coast.
    for (unsigned type = 0; type <= kLastResourceType; ++type)
        g_pResrcManager->SetTypePath(type, folder);
}

// Gives back the view's own reference: the layer counts any other holder's, and a reset then shows a leak.
template <class T> void ReleaseOwn(T*& object)
{
    if (object)
        object->Release();
    // Setting the pointer to null lets the release paths overlap: the destructor may follow
    // ReleaseScene without a second Release.
    object = nullptr;
}

// Shared by the reflection's colour and depth surfaces and the environment texture.
// ReflectionScroll wraps with the mask 0x1FF, which fits a size of 512 and no other.
constexpr UINT kReflectionSize = 512;

// The camera's look down at the sea: a turn about the x axis.
CMatrix4x4 TiltRotation()
{
    // The matrix starts as the identity. For row vectors it gives y' = y cos - z sin, so a sea
    // point at depth 100 and height 0 lands at 70.7 across the camera.
    CMatrix4x4 rotation;
    rotation.m[1][1] = std::cos(kTilt);
    rotation.m[1][2] = std::sin(kTilt);
    rotation.m[2][1] = -std::sin(kTilt);
    rotation.m[2][2] = std::cos(kTilt);
    return rotation;
}

IDirect3DTexture8* TextureOf(const CEngineResrcRef& resource, bool ping)
{
    // An empty reference and a resource of another class both end as null. Callers pass the
    // pointer on to the scene and do not release it.
    auto* texture = dynamic_cast<CResrcStaticTexture*>(resource.Get());
    if (!texture)
        return nullptr;
    if (ping)
        texture->Ping();
    return texture->Texture().Get();
}

bool DepthHasStencil(IDirect3DDevice8* device)
{
    IDirect3DSurface8* depth = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&depth)) || !depth)
        return false;
    D3DSURFACE_DESC desc{};
    const bool described = SUCCEEDED(depth->GetDesc(&desc));
    // GetDepthStencilSurface added a reference, which must go back whether or not the description
    // was read.
    depth->Release();
    return described && (desc.Format == D3DFMT_D24S8 || desc.Format == D3DFMT_D15S1 || desc.Format == D3DFMT_D24X4S4);
}

float FixedToFloat(std::int32_t fixed)
{
    // A 16.16 value may need more digits than a float holds, so the division is done in double.
    // 0x18000 gives 1.5.
    return static_cast<float>(static_cast<double>(fixed) / 65536.0);
}

std::array<float, 3> ScenePoint(const BattleShip& ship)
{
    // A battle y of 3600 becomes a scene depth of 5000. The middle value is the height, 0 at sea
    // level.
    return {FixedToFloat(ship.x), 0.0f, FixedToFloat(ship.y) * kSceneDepth};
}

// The world ship whose type a battle ship's tables are read by; null when it is gone or of no known type.
const CSchiff* TypedWorldShip(const BattleShip& ship)
{
    const CSchiff* record = World::GetLiveSchiff(ship.shipIndex & 0xFFFF);
    // The type is checked against the table size here, so callers can use it as an index without
    // another test.
    return record && record->type < SCHIFF_TYPE_COUNT ? record : nullptr;
}

void SetBattleShotParams(CShips& ships)
{
    for (std::int32_t shot = 0; shot < 4; ++shot)
        ships.SetShotParams(shot, NBattleShipLooks::kShotSettings[shot][0], NBattleShipLooks::kShotSettings[shot][1]);
}

float CannonValue(bool present, std::uint32_t tick, std::uint16_t reload, std::uint16_t start, std::int32_t k)
{
    if (!present)
        return 0.0f;
    // All guns run out together, whatever their reload says: tick 70 gives 2.0.
    if (tick < kRunOutTicks)
        return static_cast<float>(tick) / 35.0f;
    if (reload == 0)
        return kCannonOut;
    // The gun's number k staggers the side, so that guns do not move as one. With reload 200 and
    // start 20, gun 1 stands at 4.8 - 0.05 * 20 = 3.8 and gun 5 at 3.6.
    const auto c = static_cast<std::int16_t>(reload - start - k + 1);
    if (c < 0)
        return kCannonOut;
    // The cap of 96 corresponds to 4.8, so the cannon stops at 0, fully drawn in.
    return kCannonOut - 0.05f * static_cast<float>(std::min<std::int32_t>(reload - c, 96));
}

// The fires of a tower's spots; no band gives level 7.
std::int32_t TowerFireLevel(std::int32_t p)
{
    if (p > 85)
        return 0;
    // Every seven percent lost adds a level: 85 gives 1 and 44 gives 1 + 41 / 7 = 6.
    if (p > 43)
        return 1 + (85 - p) / 7;
    return p > 30 ? 8 : 9;
}

// A condition in percent of a 64-bit quotient, 0 to 127.
std::int32_t Percent(std::int64_t value, std::int64_t full)
{
    // The caller must rule out a full value of 0, as UpdateShip does for the hull. A value above
    // full may show more than 100.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value * 100 / full, 0, 127));
}

// An outlined arrow of seven line segments, as one line list.
struct OrderArrow
{
    POINT points[14];
    float target[2];
    float origin[2];

    OrderArrow(float ox, float oy, float tx, float ty) : target{tx, ty}, origin{ox, oy} {}

    POINT At(float phi, float s, float f) const
    {
        // phi points from the target back to the origin, so the minus signs turn u towards the
        // target. f counts along the arrow from its origin and s to the side.
        const float ux = -std::cos(phi);
        const float uy = -std::sin(phi);
        const float vx = -std::sin(phi);
        const float vy = std::cos(phi);
        return {static_cast<LONG>(origin[0] + f * ux + s * vx), static_cast<LONG>(origin[1] + f * uy + s * vy)};
    }
    void SetSegment(int index, float phi, float s2, float f2, float s1, float f1)
    {
        // The end point is given before the start point in the arguments but stored after it; a
        // line list draws the same either way.
        points[2 * index] = At(phi, s1, f1);
        points[2 * index + 1] = At(phi, s2, f2);
    }
    // Shaft half width a, head half width b, head length h, total length l.
    void Build(float a, float b, float h, float l)
    {
        // Segment 0 closes the tail, 1 and 2 are the shaft's sides, 3 and 4 the shoulders, and 5
        // and 6 meet at the tip. The target sets the direction only, and l decides how far the tip
        // reaches.
        const float phi = std::atan2(origin[1] - target[1], origin[0] - target[0]);
        points[0] = At(phi, a, 0.0f);
        points[1] = At(phi, -a, 0.0f);
        SetSegment(1, phi, -a, 0.0f, -a, l - h);
        SetSegment(2, phi, a, 0.0f, a, l - h);
        SetSegment(3, phi, -a, l - h, -b, l - h);
        SetSegment(4, phi, a, l - h, b, l - h);
        SetSegment(5, phi, 0.0f, l, -b, l - h);
        SetSegment(6, phi, 0.0f, l, b, l - h);
    }
    float Distance() const
    {
        const float dx = origin[0] - target[0];
        const float dy = origin[1] - target[1];
        // The small addend keeps the distance at 0.01 or more when the two points coincide.
        return std::sqrt(dx * dx + dy * dy + 0.0001f);
    }
};

// The coast pattern code of the town: one pattern a byte, the most significant first.
std::uint32_t CoastPatterns(std::uint32_t town)
{
    // Each byte lies between 1 and 5. Town 17 gives 2, 3, 5 and 3, so 0x02030503.
    return ((town / 12) % 5 + 1) << 24 | ((town / 8) % 5 + 1) << 16 | ((town / 4) % 5 + 1) << 8 | (town % 5 + 1);
}

// The towers a town of that strength level raises on its coast.
std::uint32_t TowerMask(std::uint32_t level)
{
    static constexpr std::uint32_t kOrder[14] = {1, 0, 6, 5, 4, 3, 2, 7, 8, 9, 10, 11, 12, 13};
    const std::uint32_t n = std::clamp<std::uint32_t>(level, 1, 10);
    const std::uint32_t step = n == 1 ? 0 : 1024;
    // p is a position in kOrder times 1024, and the run of n places is centred on place 6. Level 1
    // takes place 6, which is tower 3; level 3 takes places 5 to 7, towers 2, 3 and 7. Level 10
    // starts at 1536 and ends at place 10, still inside the table.
    std::uint32_t p = 6144 - (step / 2) * (n - 1);
    std::uint32_t mask = 0;
    for (std::uint32_t k = 0; k < n; ++k, p += step)
        mask |= 1u << kOrder[p / 1024];
    return mask;
}
} // namespace

CSeaBattleView::CSeaBattleView(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_clouds(std::make_unique<CSeaBattleClouds>())
{
    // Called only for its exception: without the sea scene the view fails here and not in the
    // middle of a frame.
    BattleViewFacade();
    // An x below -100 means that the slot has no wreck yet; UpdateShip tests for it before adding
    // one.
    for (auto& wreck : m_wrecks)
        wreck = {-1000.0f, -1000.0f, -1000.0f};
}

CSeaBattleView::~CSeaBattleView()
{
    // The battle would otherwise keep a pointer to the scene this view gave it. The scene itself
    // is left alone, as it may already be gone.
    if (m_sceneShown)
        SetShipsScene(nullptr);
    if (m_canonInfo)
        m_canonInfo->Close();
    // A view deleted without its destroy message still gives its device objects back.
    ReleaseOwn(m_reflectionTarget);
    ReleaseOwn(m_reflectionDepth);
    ReleaseOwn(m_bumpEnvironment);
}

const std::string& CSeaBattleView::GetClassName() const
{
    static const std::string name = "CSeaBattleView";
    return name;
}

SeaBattle* CSeaBattleView::Battle() const
{
    // Looked up on each call and not stored, so a battle that has ended comes back as null and not
    // as a stale pointer. 0xFFFF stands for no battle.
    return m_battleIndex == 0xFFFF ? nullptr : dynamic_cast<SeaBattle*>(World::GetSeaBattle(m_battleIndex));
}

bool CSeaBattleView::SetBattle(std::uint16_t battle)
{
    // A scene shown before goes first: loading the new one over it would build the scene's groups twice.
    if (m_sceneShown)
        ReleaseSceneAndInfo();
    m_battleIndex = battle;
    if (const SeaBattle* shown = Battle())
    {
        // The middle of the area serves until UpdateCamera finds a ship of the local trader to
        // follow.
        m_cameraX = shown->GetViewRange() / 2;
        m_cameraY = shown->GetViewRange() / 2;
    }
    // False means either that there is no such battle or that the scene stands without its bump
    // texture.
    return SetupScene();
}

bool CSeaBattleView::SetupScene()
{
    return BuildScene(true);
}

bool CSeaBattleView::RestoreScene()
{
    // ReleaseScene leaves the cannon info screen alive, so a rebuild neither creates it again nor
    // brings up the pause screen.
    return BuildScene(false);
}

bool CSeaBattleView::BuildScene(bool first)
{
    SeaBattle* battle = Battle();
    if (!battle)
        return false;
    // This line and the next throw when the engine is not ready, before anything has been changed.
    CGantrovaExtension& facade = BattleViewFacade();
    CRenderer3D& renderer = BattleViewRenderer();
    CShips& ships = *facade.Ships();
    CWater& water = *facade.Water();
    CCoast& coast = *facade.Coast();
    IDirect3DDevice8* device = renderer.Device();

    renderer.SetRenderFlags(4);
    m_extentX = battle->GetViewRange();
    m_extentY = battle->GetViewRange();
    m_clouds->Init(m_extentX, m_extentY);
    // The resource call takes the parameter as a plain pointer, so it gets the address of a
    // constant that lives as long as the program. Direct3D restores managed textures itself after
    // a reset.
    void* managed = const_cast<int*>(&kManagedPool);
    m_waterTexture.Acquire("Images\\Water\\water.vyr", CResrcStaticTexture::kTypeId, managed);
    m_waterBumpTexture.Acquire("Images\\Water\\waterbump.vyr", CResrcStaticTexture::kTypeId, managed);
    m_sailMapTexture.Acquire("ships\\segelmap.vyr", CResrcStaticTexture::kTypeId, managed);
    m_environment.Acquire("Images\\Water\\env.raw", CResrcUser::kTypeId, nullptr);
    // The water has to be built before the ships, because LoadShipsScene hands it to the ship
    // scene.
    SetupWater(water, device);

    SetBattleTypePaths("Ships\\");
    LoadShipsScene(*battle);
    // The battle gets the scene only after all ships are registered, so that none of its steps can
    // address a slot the scene does not know.
    SetShipsScene(&ships);

    SetBattleTypePaths("towns\\kuesten\\");
    if (battle->IsTownBattle())
    {
        coast.SetDevice(device);
        coast.Build("surf.vyr");
    }
    if (CTransformationNode* root = g_pWorldManager ? g_pWorldManager->WorldRoot() : nullptr)
    {
        root->Active(true);
        root->Transform();
    }
    // The freshly loaded scene holds no wrecks, so the marks are reset and UpdateShip adds them
    // again for ships that are sinking.
    for (auto& wreck : m_wrecks)
        wreck = {-1000.0f, -1000.0f, -1000.0f};
    ships.SetAutoRemove(0);

    // Battle directions are turned round for the scene: direction 64 gives angle 0, direction 0 a
    // quarter turn and 128 a quarter turn the other way.
    const float wind = static_cast<float>(64 - static_cast<int>(battle->windDirection)) * kWindAngleStep;
    ships.SetTimeSource(wind);
    water.SetScrollAngle(wind);

    const std::uint8_t shipDetail = Options::Get().detailSetting2;
    renderer.SetLODScale(shipDetail == 2 ? 0.0f : shipDetail == 1 ? 0.5f : 0.9f);

    if (first && battle->IsTownBattle() && !m_canonInfo)
    {
        m_canonInfo = std::make_unique<CTownBattleCanonInfoScreen>(1);
        m_canonInfo->Init(nullptr);
        m_canonInfo->SetBattle(m_battleIndex);
    }
    SetBattleShotParams(ships);

    // Must come before m_environment is dropped below, since the upload reads from it.
    const bool bumpTexture = MakeWaterObjects(device);

    // Depends on the display's depth format, so it is asked again at each build, also after a
    // reset.
    m_clearStencil = DepthHasStencil(device);
    m_sceneShown = true;
    // Without the bump texture the scene still shows, plainer, and a paused game still says so.
    if (first && !GetNetGame().IsRunning() && g_pInGameController)
        g_pInGameController->ShowPauseScreen();
    // Only the environment texture reads the data, and it keeps what it needs.
    m_environment.Reset();
    return bumpTexture;
}

// ---------------------------------------------------------------------------------------------------------------
// The water

void CSeaBattleView::SetupWater(CWater& water, IDirect3DDevice8* device)
{
    const SeaBattle* battle = Battle();
    // Half the side of the sea square in scene units. The reflection's projection and the part of
    // it that is read are both worked out from this value.
    m_waterHalfExtent = Options::Get().viewSwitch == 1 ? 1700 : 1275;
    m_waterGridSize = Options::Get().detailLevel == 2 ? 64 : 32;
    water.ReleaseDeviceObjects();
    water.SetDevice(device);
    // Kept as a member because ReflectionReadParts needs the height of the waves later. Strength
    // 10 gives 2.0, and without a battle the sea is flat.
    m_waterAmplitude = static_cast<float>(battle ? battle->windStrength : 0) * 0.2f;
    water.SetAmplitude(m_waterAmplitude);
    water.Build(m_waterGridSize, m_waterGridSize, 2 * m_waterHalfExtent, 2 * m_waterHalfExtent);
    water.SetDetail(m_waterGridSize);
}

bool CSeaBattleView::MakeReflectionObjects(IDirect3DDevice8* device)
{
    // Only what is missing is made, so this can run in every frame. Default-pool objects must be
    // gone before a device reset and are made again here afterwards.
    if (!m_reflectionTarget && FAILED(device->CreateTexture(kReflectionSize, kReflectionSize, 1, D3DUSAGE_RENDERTARGET,
                                                            D3DFMT_R5G6B5, D3DPOOL_DEFAULT, &m_reflectionTarget)))
        m_reflectionTarget = nullptr;
    if (!m_reflectionDepth && FAILED(device->CreateDepthStencilSurface(kReflectionSize, kReflectionSize, D3DFMT_D16,
                                                                       D3DMULTISAMPLE_NONE, &m_reflectionDepth)))
        m_reflectionDepth = nullptr;
    return m_reflectionTarget && m_reflectionDepth;
}

bool CSeaBattleView::MakeWaterObjects(IDirect3DDevice8* device)
{
    // The result is not needed here: RenderReflection tries again in each frame and skips its pass
    // on failure.
    MakeReflectionObjects(device);
    if (!m_bumpEnvironment && FAILED(device->CreateTexture(kReflectionSize, kReflectionSize, 1, 0, D3DFMT_V8U8,
                                                           D3DPOOL_MANAGED, &m_bumpEnvironment)))
        m_bumpEnvironment = nullptr;
    // Without this texture SetWaterFrame falls back to plainer water, and BuildScene passes the
    // failure on to its caller.
    if (!m_bumpEnvironment)
        return false;
    UploadEnvironment();
    return true;
}

void CSeaBattleView::UploadEnvironment()
{
    const auto* data = dynamic_cast<const CResrcUser*>(m_environment.Get());
    // A resource that is missing or of another kind becomes null bytes with size 0, which the
    // report below shows as a short file.
    const auto* bytes = data ? static_cast<const std::uint8_t*>(data->Data()) : nullptr;
    const std::uint32_t size = bytes ? data->Size() : 0;
    D3DLOCKED_RECT locked{};
    if (FAILED(m_bumpEnvironment->LockRect(0, &locked, nullptr, 0)))
        return;
    // The pitch goes along because a locked row may be longer in memory than its pixels.
    const bool whole =
        NBattleEnvironment::CopyRows(bytes, size, static_cast<std::uint8_t*>(locked.pBits), locked.Pitch);
    m_bumpEnvironment->UnlockRect(0);
    if (!whole)
    {
        char line[160];
        std::snprintf(line, sizeof line, "CSeaBattleView: Images\\Water\\env.raw holds %u bytes, not %u; %s\n",
                      static_cast<unsigned>(size), static_cast<unsigned>(NBattleEnvironment::kSize),
                      size < NBattleEnvironment::kSize ? "the rest stays flat" : "the rest is ignored");
        OutputDebugStringA(line);
    }
}

void CSeaBattleView::SetWaterFrame(CWater& water, IDirect3DDevice8* device)
{
    const std::uint8_t detail = Options::Get().detailLevel;
    // The reflection's textures only in a frame whose pass drew; else those of the middle detail.
    const bool reflected = detail == 2 && m_bumpEnvironment && m_reflected;
    const bool bumped = detail == 1 || (detail == 2 && m_bumpEnvironment);
    water.SetDevice(device);
    // With a grid of 64 and zoom 1.5 this is 6 + 48 = 54; with a grid of 32 it is 12 + 24 = 36.
    // Zooming out raises it.
    water.SetDetail(384 / m_waterGridSize +
                    static_cast<std::int32_t>(0.5f * m_zoom * static_cast<float>(m_waterGridSize)));
    water.SetBumpMapping(reflected ? 1 : 0);
    water.SetDot3Pass(detail == 1 || detail == 2 ? 1 : 0);
    // The visible bottom is measured across the tilted camera; the factor, 1 / 0.71, turns it into
    // a depth on the sea. The reflection uses the same factor, so the two stay aligned.
    water.SetArea(m_visible[0], m_visible[1] * 1.4084507f);
    if (reflected)
    {
        // The plain water image is not a stage of its own here, since the reflection target
        // already has it as background, but it is still pinged.
        TextureOf(m_waterTexture, true);
        water.SetTextures(m_reflectionTarget, TextureOf(m_waterBumpTexture, true), m_bumpEnvironment);
    }
    else if (bumped)
    {
        IDirect3DTexture8* base = TextureOf(m_waterTexture, true);
        water.SetTextures(base, TextureOf(m_waterBumpTexture, true), nullptr);
    }
    else
        water.SetTextures(TextureOf(m_waterTexture, true), nullptr, nullptr);
}

void CSeaBattleView::ReflectionScroll(float left, float bottom, std::int32_t& u, std::int32_t& v)
{
    // The mask also wraps negative numbers into 0 to 511: a left edge of 100 gives -20 and so 492.
    // A bottom of 400 gives 105.
    u = static_cast<std::int32_t>(left * -0.20618556f) & 0x1FF;
    v = static_cast<std::int32_t>(bottom * 0.2631579f) & 0x1FF;
}

bool CSeaBattleView::RenderReflection(CRenderData* context)
{
    IDirect3DDevice8* device = BattleViewRenderer().Device();
    CShips& ships = *BattleViewFacade().Ships();
    // Worked out here so that the scroll and the matrices below use this frame's camera.
    ComputeVisibleRect();
    std::int32_t u = 0;
    std::int32_t v = 0;
    ReflectionScroll(m_visible[0], m_visible[1], u, v);
    // A lost device gets its default-pool objects back before it can be reset; they are made again once it
    // works, and until then the pass draws nothing.
    if (device->TestCooperativeLevel() != D3D_OK)
    {
        ReleaseOwn(m_reflectionTarget);
        ReleaseOwn(m_reflectionDepth);
        return false;
    }
    if (!MakeReflectionObjects(device))
        return false;

    // The display's target comes back however the pass ends, an engine exception included.
    struct SSavedTarget
    {
        IDirect3DDevice8* device;
        IDirect3DSurface8* target = nullptr;
        IDirect3DSurface8* depth = nullptr;
        IDirect3DSurface8* reflection = nullptr;
        ~SSavedTarget()
        {
            // Selecting the old surfaces comes first, then the references that the Get calls added
            // are given back. The struct is declared after the early returns, so those leave the
            // device's target untouched.
            device->SetRenderTarget(target, depth);
            ReleaseOwn(target);
            ReleaseOwn(depth);
            ReleaseOwn(reflection);
        }
    } saved{device};
    device->GetRenderTarget(&saved.target);
    device->GetDepthStencilSurface(&saved.depth);
    // Both steps must succeed; otherwise nothing is drawn and the water takes its textures without
    // a reflection.
    const bool selected = SUCCEEDED(m_reflectionTarget->GetSurfaceLevel(0, &saved.reflection)) &&
                          SUCCEEDED(device->SetRenderTarget(saved.reflection, m_reflectionDepth));
    if (selected)
    {
        CRenderer2D* renderer2D = context->GetRenderer2D();
        renderer2D->Begin();
        renderer2D->SetTextureFilter(1);
        renderer2D->SetSourceTexture(dynamic_cast<CResrcStaticTexture*>(m_waterTexture.Get()));
        const int size = static_cast<int>(kReflectionSize);
        const int half = static_cast<int>(kReflectionSize / 2);
        // A renderer outside a block takes no clip: it gets the whole target, as a pass without clipping drew.
        const bool clipped = renderer2D->InBlock();
        const SReflectionParts parts = clipped ? ReflectionReadParts() : SReflectionParts{{{{0, 0, size, size}}}, 1};
        const int clipMode = clipped ? renderer2D->SetClipMode(1) : 0;
        // The background is drawn only where the water can look it up in this frame, which saves
        // filling the rest of the target.
        for (int part = 0; part < parts.count; ++part)
        {
            const auto& [left, top, right, bottom] = parts.rects[static_cast<std::size_t>(part)];
            if (clipped)
                renderer2D->SetClipRect(left, top, right, bottom);
            // Four copies shifted by the texture size make the scroll wrap round. With u at 492
            // one copy starts at 492 and its neighbour at -20, so together they cover the full
            // width.
            for (const auto& [x, y] : {std::pair{u, v}, {u - size, v}, {u, v - size}, {u - size, v - size}})
                renderer2D->BlitRect(x, y, size, size, 0, 0, half, half);
        }
        if (clipped)
        {
            // The ships' mirror image must not be cut by the last part's rectangle, so the clip
            // opens to the whole target again.
            renderer2D->SetClipRect(0, 0, size, size);
            renderer2D->SetClipMode(clipMode);
        }
        renderer2D->SetTextureFilter(0);
        renderer2D->End();

        const auto s = static_cast<float>(m_waterHalfExtent);
        CMatrix4x4 identity;
        CMatrix4x4 projection;
        // Maps a square of 2s units onto the target, the size of the water's window.
        projection.m[0][0] = projection.m[1][1] = 1.0f / s;
        projection.m[2][2] = 0.00005f;
        projection.m[3][2] = 0.5f;
        const CMatrix4x4 rotation = TiltRotation();
        CMatrix4x4 stretch;
        // The tilt shortens depths to 0.7071 of their length; this factor, close to the square
        // root of 2, undoes it, so that sea depth counts one to one in the texture.
        stretch.m[1][1] = 1.4144272f;
        CMatrix4x4 translation;
        // Puts the visible left edge at -s, the target's left border. Whole units are used here
        // and for the depth below.
        translation.m[3][0] = -static_cast<float>(static_cast<std::int32_t>(m_visible[0] + s));
        translation.m[3][1] =
            -static_cast<float>(static_cast<std::int32_t>(m_visible[1] * 1.4084507f + s - s * 0.015625f));
        CMatrix4x4 view;
        CMatrix4x4::Multiply(rotation, stretch, view);
        CMatrix4x4::Multiply(view, translation, view);
        device->SetTransform(D3DTS_WORLD, &identity);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetTransform(D3DTS_VIEW, &view);

        ships.SetMatrices(nullptr, &identity);
        // The mirror pass culls the opposite winding from the rest of the frame, which draws with
        // D3DCULL_CCW.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        ships.RenderMirror();
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        // The reflection's depth surface is still selected here, so this clear does not touch the
        // display's depth.
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    return selected;
}

CSeaBattleView::SReflectionParts CSeaBattleView::ReflectionReadParts() const
{
    const auto size = static_cast<float>(kReflectionSize);
    // The water's window is whole cells; below 0 it stays at the origin.
    const auto span = static_cast<float>(2 * m_waterHalfExtent / std::max(m_waterGridSize, 1) * m_waterGridSize);
    const float originX = std::max(m_visible[0], 0.0f);
    const float originZ = std::max(m_visible[1] * 1.4084507f, 0.0f);
    // Sea under the side menu is not drawn, so its lookups need no background either.
    const float strip = m_sideMenuShown && m_displayWidth > kSideMenuWidth ? static_cast<float>(kSideMenuWidth) : 0.0f;
    const float seaWidth = m_displayWidth - strip;
    // The waves' heights stay within 2.5 times their amplitude either way.
    const float crest = 2.5f * std::abs(m_waterAmplitude);
    // A screen row shows the depths (across - height cos) / -sin of the tilt for the heights the waves reach.
    const float cosine = std::cos(kTilt);
    const float sine = -std::sin(kTilt);
    // The near edge is taken at the top of a wave and the far edge in a trough, which are the
    // extremes. With a bottom of 1000 and a crest of 5 the nearest depth is about 1409 instead of
    // 1414.
    const float nearest = (m_visible[1] - crest * cosine) / sine;
    const float furthest = (m_visible[3] + crest * cosine) / sine;
    // The bump moves a lookup by up to 0.015 (|du| + |dv|) of the target, the filter by a texel more.
    const float reach = 0.03f * size + 2.0f;
    const float x0 = (m_visible[0] - originX) / span * size - reach;
    const float x1 = (m_visible[0] + seaWidth * m_zoom - originX) / span * size + reach;
    // Texture rows run downwards while depth runs upwards, so the furthest depth gives the
    // smallest row.
    const float y0 = (1.0f - (furthest - originZ) / span) * size - reach;
    const float y1 = (1.0f - (nearest - originZ) / span) * size + reach;
    // [from, to) around the wrapping target: one run or two.
    struct SRuns
    {
        std::array<std::int32_t, 4> ends{};
        int count = 0;
    };
    auto wrapped = [&](float from, float to)
    {
        const int whole = static_cast<int>(kReflectionSize);
        // A range of the full size or more takes the whole target. Written as a negation, this
        // also catches a range that is not a number.
        if (!(to - from < size))
            return SRuns{{0, whole, 0, 0}, 1};
        const int start = static_cast<int>(std::floor(from));
        const int length = static_cast<int>(std::ceil(to)) - start;
        // The second addition lifts a negative remainder. From -20.5 to 100.2 starts at -21 with
        // length 122, so begin is 491 and the runs are 491 to 512 and 0 to 101.
        const int begin = ((start % whole) + whole) % whole;
        if (begin + length <= whole)
            return SRuns{{begin, begin + length, 0, 0}, 1};
        return SRuns{{begin, whole, 0, begin + length - whole}, 2};
    };
    const SRuns across = wrapped(x0, x1);
    const SRuns down = wrapped(y0, y1);
    SReflectionParts parts;
    // Each run across is paired with each run down, so a view that wraps both ways yields four
    // rectangles.
    for (int i = 0; i < across.count; ++i)
        for (int j = 0; j < down.count; ++j)
            parts.rects[static_cast<std::size_t>(parts.count++)] = {
                across.ends[static_cast<std::size_t>(2 * i)], down.ends[static_cast<std::size_t>(2 * j)],
                across.ends[static_cast<std::size_t>(2 * i + 1)], down.ends[static_cast<std::size_t>(2 * j + 1)]};
    return parts;
}

void CSeaBattleView::LoadShipsScene(SeaBattle& battle)
{
    CShips& ships = *BattleViewFacade().Ships();
    CWater* water = BattleViewFacade().Water();
    if (battle.IsTownBattle())
    {
        const CStadt* town = World::GetStadt(battle.town);
        // The same limits as in TowerMask, so that the keys written below match the towers in
        // number. A missing town counts as level 1.
        const std::uint32_t level = std::clamp<std::uint32_t>(town ? town->strengthLevel : 1, 1, 10);
        // The battle addresses the towers the scene builds by these keys.
        for (std::uint32_t k = 0; k < level; ++k)
            battle.towerKeys[k] = static_cast<std::uint8_t>(k);
        ships.LoadScene(water, nullptr, 0, nullptr, nullptr, CoastPatterns(battle.town), TowerMask(level));
        ships.SetViewDistances(140.0f, 150.0f);
        ships.SetBallOption(0);
    }
    else
    {
        // On the open sea there is a fixed coast pattern and an empty tower mask.
        ships.LoadScene(water, nullptr, 0, nullptr, nullptr, 0x01010101, 0);
        ships.SetBallOption(1);
    }
    ships.SetListener(&ShipSelectionOverlays::Get());
    RegisterShips(battle);
    PlaceCoastObject(battle);
}

void CSeaBattleView::RegisterShips(const SeaBattle& battle)
{
    CShips& ships = *BattleViewFacade().Ships();
    const bool sailors = Options::Get().detailSetting2 == 2;
    for (std::uint32_t i = 0; i < SeaBattleBase::SlotCount; ++i)
    {
        const BattleShip* ship = battle.GetShip(i);
        if (!ship)
            break;
        const CSchiff* record = TypedWorldShip(*ship);
        if (!record)
        {
            // The slot keeps its number and is moved out of sight, so the slots after it still
            // match the battle.
            ships.SetShipPose(i, kParked, 0.0f, 0.0f);
            continue;
        }
        const BattleShipType& type = BattleShipType::Of(record->type);
        const std::uint32_t perSide = type.gunPorts / 2u;
        // The first side's guns take the low bits and the second side's follow. With 20 gun ports
        // and all guns there, the value is 0xFFFFF. AddShip gets the inverse, in which a set bit
        // marks a missing gun, split into two halves of 32 bits.
        const std::uint64_t cannons =
            std::uint64_t{ship->gunMask[0]} | std::uint64_t{ship->gunMask[1]} << perSide;
        // A town battle swaps the two sides for the scene. The side goes into bit 15 of the key,
        // above the slot number.
        const std::uint32_t side = (battle.IsTownBattle() ? 1u - ship->side : ship->side) & 1u;
        const std::array<float, 3> at = ScenePoint(*ship);
        const CKonvoi* konvoi = World::GetLiveKonvoi(record->convoy);
        // Towers and boats are not added as ships, yet the pose and values below are still set for
        // their slots.
        if (record->type <= kLastShipType)
            ships.AddShip(side * 0x8000u + i, record->type, static_cast<std::int32_t>(at[0]),
                          static_cast<std::int32_t>(at[2]), konvoi ? konvoi->GetOwnerFlag() : 255,
                          ~static_cast<std::uint32_t>(cannons), ~static_cast<std::uint32_t>(cannons >> 32));
        // The high byte of the heading is the direction in 256ths of a turn, counted the other way
        // in the scene: 0x4000 is 64 and becomes 192.
        const float heading = 256.0f - static_cast<float>(ship->heading) / 256.0f;
        ships.SetShipPose(i, at, heading * kWindAngleStep, FixedToFloat(ship->speed));
        ships.SetShipAnimValueC(i, konvoi ? konvoi->GetNation() : 4);
        if (sailors)
            ships.SetupSailors(i, type.minCrew, 0);
    }
}

void CSeaBattleView::PlaceCoastObject(const SeaBattle& battle)
{
    CShips& ships = *BattleViewFacade().Ships();
    if (!battle.IsTownBattle())
    {
        // Moves the coast object far outside the area when there is no town.
        ships.SetShipPose(kCoastKey, {-8000.0f, 0.0f, -8000.0f}, 0.0f, 0.0f);
        return;
    }
    const auto x = static_cast<float>(m_extentX);
    const auto y = static_cast<float>(m_extentY);
    // For an area of 8000, q is 2051 and m is 1900, so directions 2 and 6 lie at x 2600 and 5400.
    const float q = x * 0.25641024f;
    const float m = (x - 4200.0f) * 0.5f;
    // The mask keeps the direction within the eight table rows here, and each step turns the coast
    // by 45 degrees.
    const std::uint32_t d = GetNetGame().GetTownSeaSide(battle.town) & 7u;
    const float places[8][2] = {{x * 0.5f, 700.0f},
                                {q, q * kSceneDepth},
                                {m + 700.0f, y * 0.5f},
                                {q, (y - q) * kSceneDepth},
                                {x * 0.5f, y * kSceneDepth - 700.0f},
                                {x - q, (y - q) * kSceneDepth},
                                {m + 3500.0f, y * 0.5f},
                                {x - q, q * kSceneDepth}};
    ships.SetShipPose(kCoastKey, {places[d][0], 0.0f, places[d][1]}, static_cast<float>(d) * 0.7853975f + 3.14159f,
                      0.0f);
}

void CSeaBattleView::ReleaseScene()
{
    CGantrovaExtension& facade = BattleViewFacade();
    // The battle lets go of the scene before its parts are cleared. The own textures follow last,
    // and each is null afterwards, so a repeated release does no harm.
    SetShipsScene(nullptr);
    facade.Coast()->Release();
    facade.Ships()->Clear();
    facade.Water()->ReleaseDeviceObjects();
    ReleaseOwn(m_reflectionTarget);
    ReleaseOwn(m_reflectionDepth);
    ReleaseOwn(m_bumpEnvironment);
    m_sceneShown = false;
}

void CSeaBattleView::ReleaseForDeviceReset()
{
    CInGameController* controller = CInGameController::Get();
    if (controller)
        controller->SetPaused(false, false);
    // Lies between the two pause calls, which are skipped when there is no controller. The cannon
    // info screen survives, ready for RestoreScene.
    ReleaseScene();
    if (controller)
        controller->SetPaused(true, true);
}

void CSeaBattleView::ReleaseSceneAndInfo()
{
    // No battle step may reach the scene once it is cleared.
    SetShipsScene(nullptr);
    // Without the facade the scene went with it, and there is nothing left to release.
    if (g_pSceneFacade)
    {
        CShips& ships = *g_pSceneFacade->Ships();
        // Reverses the setting BuildScene made, before the ships are cleared.
        ships.SetAutoRemove(1);
        ships.Clear();
        ReleaseScene();
    }
    if (m_canonInfo)
    {
        m_canonInfo->Close();
        m_canonInfo.reset();
    }
}

void CSeaBattleView::OnDestroy(CDestroyMessage& message)
{
    CDrawable::OnDestroy(message);
    ReleaseSceneAndInfo();
}

void CSeaBattleView::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    DrawScene(message.GetRenderData());
}

// ---------------------------------------------------------------------------------------------------------------
// The frame

void CSeaBattleView::DrawScene(CRenderData* context)
{
    if (!IsVisible() || !context)
        return;
    SeaBattle* battle = Battle();
    if (!battle)
        return;
    CGantrovaExtension& facade = BattleViewFacade();
    CRenderer3D& renderer = BattleViewRenderer();
    CRenderer2D* renderer2D = context->GetRenderer2D();
    CShips& ships = *facade.Ships();
    CWater& water = *facade.Water();
    CCoast& coast = *facade.Coast();
    IDirect3DDevice8* device = renderer.Device();

    ships.SetAnimatorFloat(0.7f);
    // Comes first because it moves the camera, and everything below is measured from the camera's
    // position.
    UpdateShips();
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    renderer2D->SetRenderMode(8);
    ComputeVisibleRect();
    // Closes the 2D block the caller had open, since the device is driven directly from here on.
    // The Begin near the end opens it again for the drawables that follow.
    renderer2D->End();
    // The order of the tests matters: the pass runs only at the highest detail and with the
    // environment texture there. Its result decides which textures SetWaterFrame picks.
    m_reflected = Options::Get().detailLevel == 2 && m_bumpEnvironment && RenderReflection(context);

    // The battle's listening point follows the middle of what is visible.
    battle->listenerX = static_cast<std::int32_t>((m_visible[0] + m_visible[2]) / 2.0f);
    battle->listenerY = static_cast<std::int32_t>((m_visible[1] + m_visible[3]) / 2.0f);
    CMatrix4x4 identity;
    CMatrix4x4 projection;
    CMatrix4x4 view;
    BuildProjectionMatrix(projection);
    BuildViewMatrix(view);
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    renderer.SetProjectionMatrix(projection);
    SetWaterFrame(water, device);

    const std::uint32_t elapsed = g_pFrameCounter ? g_pFrameCounter->GetTotalTime() : 0;
    // Water and coast run on a quarter of the millisecond clock: 1000 ms give 250 for the water
    // and 1250 for the coast. The clouds take the full time.
    const std::uint32_t time = elapsed >> 2;
    water.SetTime(static_cast<int>(time));
    coast.SetClock(static_cast<int>(5 * time));
    m_clouds->Update(elapsed, battle->windDirection, battle->windStrength);

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    renderer.SetViewMatrix(view);
    {
        // The braces end the narrowed viewport right after the water, so the coast and ships draw
        // with the full one.
        const CViewportBesideStrip beside(device, projection, m_sideMenuShown ? kSideMenuWidth : 0);
        water.Render();
    }
    if (battle->IsTownBattle())
    {
        ships.RenderCoast();
        coast.Render();
    }
    // Drawn after the water and before the ships, so the arrows lie on the sea with the ships over
    // them.
    DrawOrderArrows(context);
    DrawOffscreenMarkers(context);

    std::intptr_t sailMap = 0;
    if (auto* texture = dynamic_cast<CResrcStaticTexture*>(m_sailMapTexture.Get()))
    {
        texture->Ping();
        sailMap = reinterpret_cast<std::intptr_t>(texture->Texture().Get());
    }
    for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
    {
        // Each slot is served under both of its keys, also when it is empty. Without the texture
        // the value is 0.
        ships.SetShipValue(slot, sailMap);
        ships.SetShipValue(slot | kConvoyKey, sailMap);
    }
    ships.SetMatrices(&identity, nullptr);
    renderer.SetViewMatrix(view);
    ships.RenderShips();

    // The stencil flag is added only when the depth format has a stencil, because Direct3D refuses
    // such a clear otherwise. The colour value has no effect without the target flag.
    device->Clear(0, nullptr, m_clearStencil ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : D3DCLEAR_ZBUFFER, 0x00FF0000, 1.0f,
                  0);
    renderer2D->Begin();
    {
        const CClip2DLeftOf beside(*renderer2D, BesideSideMenu());
        // Battle y grows upwards and cloud y downwards, so the camera is measured from the top:
        // 3000 in an area of 8000 becomes 5000.
        m_clouds->Draw(renderer2D, m_cameraX, m_extentY - m_cameraY, static_cast<std::int32_t>(m_displayWidth),
                       static_cast<std::int32_t>(m_displayHeight), m_zoom);
    }
    if (m_canonInfo)
        m_canonInfo->Update(m_zoom, [this](const BattleShip& ship, float& x, float& y) { BattleToScreen(ship, x, y); });
}

// ---------------------------------------------------------------------------------------------------------------
// The ships

void CSeaBattleView::UpdateShips()
{
    SeaBattle* battle = Battle();
    if (!battle)
        return;
    CShips& ships = *BattleViewFacade().Ships();
    // Counts every filled slot, while the loop below stops at the first gap. The full count must
    // be known beforehand, because wreck keys are built from it.
    std::uint32_t occupied = 0;
    for (std::uint32_t i = 0; i < SeaBattleBase::SlotCount; ++i)
        occupied += battle->GetShip(i) ? 1u : 0u;
    std::uint32_t slots = 0;
    for (; slots < SeaBattleBase::SlotCount; ++slots)
    {
        BattleShip* ship = battle->GetShip(slots);
        if (!ship)
            break;
        UpdateShip(ships, *battle, *ship, slots, occupied);
    }
    if (CTransformationNode* root = g_pWorldManager ? g_pWorldManager->WorldRoot() : nullptr)
        root->Transform();
    // The camera follows a ship, so it moves after the poses are set.
    UpdateCamera();
    // The scene reports each ship's screen point from here on, which the overlays take against this camera.
    ComputeVisibleRect();
    for (std::uint32_t i = 0; i < slots; ++i)
        ships.SetShipLag(i, 0.0f);
}

void CSeaBattleView::UpdateShip(CShips& ships, const SeaBattle& battle, BattleShip& ship, std::uint32_t i,
                                std::uint32_t occupied)
{
    const CSchiff* record = TypedWorldShip(ship);
    const bool left = (ship.flags & BATTLESHIP_GONE) != 0 || ship.sinkProgress == kLeftBattle;
    // A captured ship stays visible even when it counts as gone.
    if (!record || (left && (ship.flags & BATTLESHIP_CAPTURED) == 0))
    {
        ships.SetShipPose(i, kParked, 0.0f, 0.0f);
        return;
    }
    const std::array<float, 3> at = ScenePoint(ship);
    // The remainder turns 256, which heading 0 produces, back into 0.
    const float heading = std::fmod(256.0f - static_cast<float>(ship.heading) / 256.0f, 256.0f);
    ships.SetShipPose(i, at, heading * kWindAngleStep, 0.0f);

    // Sails are in percent and stop at 2.0: 150 gives 1.5.
    const float sails = ship.sail > 200 ? 2.0f : static_cast<float>(ship.sail) * 0.01f;
    for (std::int32_t k = 0; k <= 12; ++k)
        ships.SetShipParamA(i, k, sails);
    ships.SetShipAnimValueA(i, static_cast<float>(ship.heel) / 4096.0f);
    // Full effect is reached at 131072, which is a speed of 2 in 16.16 form.
    ships.SetShipAnimValueD(i, std::min(1.0f, static_cast<float>(ship.speed) * (1.0f / 131072.0f)));

    const BattleShipType& type = BattleShipType::Of(record->type);
    const std::int32_t perSide = type.gunPorts / 2;
    const std::uint32_t tick = battle.stepCounter;
    for (std::int32_t k = 1; k <= perSide; ++k)
    {
        // Each mask has 32 bits and a wider shift is undefined, so guns beyond the 32nd count as
        // absent.
        const bool present = k <= 32 && (ship.gunMask[0] >> (k - 1) & 1u) != 0;
        // The first side's guns take the scene's numbers after perSide and the second side's take
        // 1 to perSide. With 10 a side, gun 3 of the first is number 13.
        ships.SetCannonValue(i, perSide + k, CannonValue(present, tick, ship.reload[0], ship.reloadStart[0], k));
    }
    for (std::int32_t k = 1; k <= perSide; ++k)
    {
        const bool present = k <= 32 && (ship.gunMask[1] >> (k - 1) & 1u) != 0;
        ships.SetCannonValue(i, k, CannonValue(present, tick, ship.reload[1], ship.reloadStart[1], k));
    }

    if (ship.sinkProgress > 0)
    {
        auto& wreck = m_wrecks[i];
        // One wreck for each slot, at the highest ship detail and on the open sea only. Storing
        // the position below is what stops the next frame from adding another.
        if (record->type <= kLastShipType && Options::Get().detailSetting2 == 2 && !battle.IsTownBattle() &&
            wreck[0] < -100.0f)
        {
            wreck = at;
            const std::uint32_t key = kWreckKey + occupied + i;
            ships.AddShip(key, 12, static_cast<std::int32_t>(at[0]), static_cast<std::int32_t>(at[2]), 0, 0, 0);
            ships.SetShipPose(key, wreck, static_cast<float>(NWin32::Rand() & 0xFF) * kWindAngleStep, 0.1f);
            SetBattleShotParams(ships);
        }
        const float tilt = static_cast<float>(ship.sinkProgress) * 0.02f;
        // Odd and even slots lean to opposite sides. A progress of 50 gives a tilt of 1.0.
        ships.SetShipAnimValueB(i, (i & 1u) != 0 ? tilt : -tilt);
    }

    // Guards the division in Percent; a ship without a maximum hull also skips the sail level
    // below.
    if (record->maxHull != 0)
    {
        const std::int32_t p = Percent(record->hull, record->maxHull);
        ships.SetHullTexture(i, NBattleShipLooks::HullLook(p));
        if (record->type <= kLastShipType)
        {
            // A level of 0 is not passed on, so this call starts or changes fires but does not put
            // them out.
            if (const std::int32_t fire = NBattleShipLooks::FireLevel(p); fire > 0)
                ships.SetFireCount(i, fire);
        }
        else if (const std::int32_t fire = TowerFireLevel(p); fire > 0)
        {
            // Fires are placed by the tower's key in the scene, not by its battle slot; slots
            // beyond the table use their own number.
            const std::uint32_t tower = i < battle.towerKeys.size() ? battle.towerKeys[i] : i;
            ships.SetFireCount(kTowerFireKey + tower, fire);
        }
        // Full sails are a hundred points for each unit of the rigging factor: 500 points at
        // factor 10 give 50.
        const std::int32_t q = Percent(ship.sailPoints, std::int64_t{type.riggingFactor} * 100);
        ships.SetSailLevel(i, NBattleShipLooks::ShipLevel(q));
        if (q == 0 && ship.sailsGoneShown == 0)
        {
            // The mark is kept in the battle's ship and not in the view, so neither the next frame
            // nor a rebuilt scene repeats the effect and its sound.
            ship.sailsGoneShown = 1;
            ships.SinkShip(i);
            ship.PlaySoundHere(39);
        }
    }
    const float wreckTimer = static_cast<float>(ship.wreckTimer) / 256.0f;
    for (std::int32_t k = 0; k < 3; ++k)
        ships.SetShipParamB(i, k, wreckTimer);
}

// ---------------------------------------------------------------------------------------------------------------
// Mouse input, order arrows and off-screen markers

void CSeaBattleView::DrawOrderArrows(CRenderData* context)
{
    CRenderer2D& renderer = *context->GetRenderer2D();
    renderer.Begin();
    const SeaBattle* battle = Battle();
    for (std::uint32_t i = 0; battle && i < SeaBattleBase::SlotCount; ++i)
    {
        const BattleShip* ship = battle->GetShip(i);
        // Needs a ship selected on this computer, on a side whose party choice is 1.
        if (!ship || !ship->selectedLocal || battle->GetPartyChoice(ship->side) != 1)
            continue;
        renderer.SetRenderMode(3);
        renderer.SetColor(0xFF646464u);
        float ox = 0.0f;
        float oy = 0.0f;
        BattleToScreen(*ship, ox, oy);
        if (!m_rightDrag)
            continue;
        const float iz = 1.0f / m_zoom;
        OrderArrow arrow(ox, oy, static_cast<float>(m_mouse.x), static_cast<float>(m_mouse.y));
        // The sizes shrink as the zoom value grows: at zoom 2 the shaft is 7.5 pixels to each
        // side. The tip stops short of the pointer by 20 divided by the zoom.
        arrow.Build(15.0f * iz, 20.0f * iz, 25.0f * iz, arrow.Distance() - 20.0f * iz);
        renderer.DrawLines(arrow.points, 14);
    }
    renderer.End();
}

void CSeaBattleView::DrawOffscreenMarkers(CRenderData* context)
{
    CRenderer2D& renderer = *context->GetRenderer2D();
    renderer.Begin();
    {
        // The braces matter: the clip can be given back only while the block is open, so its guard
        // must end before renderer.End().
        const CClip2DLeftOf beside(renderer, BesideSideMenu());
        const SeaBattle* battle = Battle();
        if (battle && battle->stepCounter > 1)
            DrawMarkers(renderer, *battle);
    }
    renderer.End();
}

void CSeaBattleView::DrawMarkers(CRenderer2D& renderer, const SeaBattle& battle)
{
    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    const BattleShip* reference = nullptr;
    const BattleShip* last = nullptr;
    for (std::uint32_t i = 0; i < SeaBattleBase::SlotCount; ++i)
    {
        const BattleShip* ship = battle.GetShip(i);
        if (!ship)
            continue;
        last = ship;
        const CSchiff* record = World::GetLiveSchiff(ship->shipIndex & 0xFFFF);
        if (!reference && record && record->owner == local)
            reference = ship;
    }
    // The markers point from the local trader's first ship. A player without one gets the last
    // occupied slot instead.
    if (!reference)
        reference = last;
    if (!reference)
        return;
    const float z = m_zoom;
    const float w = m_displayWidth;
    const float h = m_displayHeight;
    // Half the visible sea in battle units, less the share of the side. At 1024 by 768 and zoom
    // 1.5 both halves are 576, a square.
    const float hx = w * z / 2.0f - 128.0f * z;
    const float hy = h * z / 2.0f;
    // The sea area is the display's height square, at the display's left.
    const float centre = h / 2.0f;
    const float reach = h / 2.0f - 10.0f;
    float ox = 0.0f;
    float oy = 0.0f;
    BattleToScreen(*reference, ox, oy);
    const std::int32_t rx = reference->x >> 16;
    const std::int32_t ry = reference->y >> 16;
    for (std::uint32_t i = 0; i < SeaBattleBase::SlotCount; ++i)
    {
        const BattleShip* ship = battle.GetShip(i);
        if (!ship || (ship->flags & (BATTLESHIP_GONE | BATTLESHIP_SINKING | BATTLESHIP_CAPTURED)) != 0)
            continue;
        const std::int32_t x = ship->x >> 16;
        const std::int32_t y = ship->y >> 16;
        // Ships on or beyond the border of the area get no marker.
        if (x <= 0 || x >= m_extentX || y <= 0 || y >= m_extentY)
            continue;
        const auto dx = static_cast<float>(x - rx);
        const auto dy = static_cast<float>(y - ry);
        if (!(std::abs(dx) > hx || std::abs(dy) > hy))
            continue;
        float ex = centre + dx;
        float ey = centre - dy;
        float kx = 1.0f;
        float ky = 1.0f;
        // Well outside the view the marker sits 10 pixels from the border; between 1 and 1.2 times
        // the half extent it keeps its own offset. kx records how much the distance was shortened.
        if (dx > 1.2f * hx)
        {
            kx = dx / reach;
            ex = h - 10.0f;
        }
        else if (dx < -1.2f * hx)
        {
            kx = -dx / reach;
            ex = 10.0f;
        }
        if (dy > 1.2f * hy)
        {
            ky = dy / reach;
            ey = 10.0f;
        }
        else if (dy < -1.2f * hy)
        {
            ky = -dy / reach;
            ey = h - 10.0f;
        }
        // The axis shortened more stays on the border and the other is scaled to match, which
        // keeps the direction. At height 768, dx 1000 and dy 200 give kx 2.67, ex 758 and ey 384 -
        // 75 = 309.
        if (kx > ky)
            ey = centre + (ey - centre) * ky / kx;
        else
            ex = centre + (ex - centre) * kx / ky;
        renderer.SetRenderMode(3);
        renderer.SetColor(0xFFC41010u);
        // The arrow starts five sixths of the way from the reference ship to the marker point, so
        // it covers the last sixth. Its head does not change with the zoom.
        OrderArrow arrow((5.0f * ex + ox) / 6.0f, (5.0f * ey + oy) / 6.0f, ex, ey);
        arrow.Build(11.25f, 15.0f, 18.75f, arrow.Distance() - 15.0f);
        renderer.DrawLines(arrow.points, 14);
    }
}

void CSeaBattleView::OnMouse(const CScreenPoint& point, std::uint32_t code)
{
    // Stored for every code, because DrawOrderArrows aims at this point while a right drag lasts.
    m_mouse = point;
    switch (code)
    {
    case 0:
        // Only a running network game fires this way, with one command for each selected ship,
        // naming the battle and the slot.
        if (const SeaBattle* battle = Battle(); battle && GetNetGame().IsRunning())
            for (std::uint32_t i = 0; i < SeaBattleBase::SlotCount; ++i)
                if (const BattleShip* ship = battle->GetShip(i); ship && ship->selectedLocal)
                {
                    CommandRecord fire;
                    fire.Reset();
                    fire.type = CmdBattleShipFire;
                    fire.a1 = m_battleIndex;
                    fire.a2 = i;
                    IssueCommand(fire);
                }
        m_leftButtonDown = 1;
        break;
    case 1:
        m_leftButtonDown = 0;
        break;
    case 2:
        // A right press while the left button is held does not start a drag.
        if (!m_leftButtonDown)
            m_rightDrag = 1;
        break;
    case 3:
        if (m_rightDrag)
        {
            m_rightDrag = 0;
            // Ending a drag leaves early, so no last point is sent for the release.
            return;
        }
        break;
    default:
        break;
    }
    // During a drag every other event sends the point, the press that began it included.
    if (m_rightDrag)
        pointSignal.emit(point, 2);
}

// ---------------------------------------------------------------------------------------------------------------
// The camera

void CSeaBattleView::ZoomIn()
{
    // While the view is still moving inwards the level lies above the target and the call is
    // ignored, so a held key queues one level at a time.
    if (m_zoomLevel <= m_targetZoomLevel && m_targetZoomLevel > 0)
        --m_targetZoomLevel;
}

void CSeaBattleView::ZoomOut()
{
    const SeaBattle* battle = Battle();
    // A town battle with this view switch set stops one level earlier.
    const std::int32_t top = battle && battle->IsTownBattle() && Options::Get().viewSwitch == 1 ? 3 : 4;
    if (m_zoomLevel >= m_targetZoomLevel && m_targetZoomLevel < top)
        ++m_targetZoomLevel;
}

bool CSeaBattleView::AnimateZoom()
{
    const SeaBattle* battle = Battle();
    // During the fly-in UpdateCamera sets the zoom itself, so the animation has to wait.
    if (m_zoomLevel == m_targetZoomLevel || !battle || battle->stepCounter < kFlyInTicks)
        return false;
    const float target = kZoomLevels[static_cast<std::size_t>(m_targetZoomLevel)];
    // Moves a fifth of the whole way at each call, measured between the two levels and not from
    // the present zoom. From 1.5 to 2.0 the steps would be 0.1.
    m_zoom += (target - kZoomLevels[static_cast<std::size_t>(m_zoomLevel)]) * 0.2f;
    // Reaching or passing the target ends the movement, and the exact value is set so that
    // rounding does not build up.
    if ((m_zoomLevel < m_targetZoomLevel && !(m_zoom < target)) ||
        (m_zoomLevel > m_targetZoomLevel && !(m_zoom > target)))
    {
        m_zoomLevel = m_targetZoomLevel;
        m_zoom = target;
    }
    return true;
}

// Follows the first ship of the local trader, held inside the area, and in the opening steps
// blends that place with a starting point. If no ship is found, the camera stays where it was.
void CSeaBattleView::UpdateCamera()
{
    const SeaBattle* battle = Battle();
    if (!battle)
        return;
    const std::uint32_t local = GetNetGame().GetLocalTraderIndex();
    for (std::uint32_t slot = 0; slot < SeaBattleBase::SlotCount; ++slot)
    {
        const BattleShip* ship = battle->GetShip(slot);
        const CSchiff* worldShip = ship ? World::GetSchiff(static_cast<std::uint16_t>(ship->shipIndex)) : nullptr;
        if (!worldShip || worldShip->owner != local)
            continue;
        m_cameraX = ship->x >> 16;
        m_cameraY = ship->y >> 16;
        if (g_pApplication)
        {
            m_displayWidth = static_cast<float>(g_pApplication->GetScreenWidth());
            m_displayHeight = static_cast<float>(g_pApplication->GetScreenHeight());
        }
        m_visibleWidth = m_displayWidth * m_zoom;
        m_visibleHeight = m_displayHeight * m_zoom;
        // Half the visible width without the 128 pixels by which the camera is off the middle. At
        // width 1024, zoom 1.5 and area 8000 this is 576, so x is kept between 606 and 7424.
        const float m = m_displayWidth * m_zoom / 2.0f - 128.0f * m_zoom;
        const float h = m_displayHeight * m_zoom / 2.0f;
        const auto cx = static_cast<float>(m_cameraX);
        const auto cy = static_cast<float>(m_cameraY);
        if (cx < m + 30.0f)
            m_cameraX = static_cast<std::int32_t>(m + 30.0f);
        else if (cx > static_cast<float>(m_extentX) - m)
            m_cameraX = static_cast<std::int32_t>(static_cast<float>(m_extentX) - m);
        if (cy < h + 30.0f)
            m_cameraY = static_cast<std::int32_t>(h + 30.0f);
        else if (cy > static_cast<float>(m_extentY) - h)
            m_cameraY = static_cast<std::int32_t>(static_cast<float>(m_extentY) - h);
        break;
    }
    if (battle->stepCounter >= kFlyInTicks)
        return;
    float tx = static_cast<float>(m_extentX / 2);
    float ty = static_cast<float>(m_extentY / 2);
    if (battle->IsTownBattle())
    {
        const std::uint32_t d = GetNetGame().GetTownSeaSide(battle->town) & 7u;
        tx = kFlyInTargets[d][0] * static_cast<float>(m_extentX);
        ty = kFlyInTargets[d][1] * static_cast<float>(m_extentY);
    }
    // At step 0 the cosine is 1, so the camera stands on the target with zoom 2.0. As it falls to
    // -1 the camera arrives at the ship and the zoom at 1.5.
    const float c = std::cos(static_cast<float>(battle->stepCounter) * kFlyInStep);
    const auto cx = static_cast<float>(m_cameraX);
    const auto cy = static_cast<float>(m_cameraY);
    m_cameraX = static_cast<std::int32_t>((tx + cx) / 2.0f + (tx - cx) / 2.0f * c);
    m_cameraY = static_cast<std::int32_t>((ty + cy) / 2.0f + (ty - cy) / 2.0f * c);
    m_zoom = c * 0.25f + 1.75f;
}

void CSeaBattleView::ComputeVisibleRect()
{
    // Without the application the last known size stays in use.
    if (g_pApplication)
    {
        m_displayWidth = static_cast<float>(g_pApplication->GetScreenWidth());
        m_displayHeight = static_cast<float>(g_pApplication->GetScreenHeight());
    }
    m_visibleWidth = m_displayWidth * m_zoom;
    m_visibleHeight = m_displayHeight * m_zoom;
    // Shifts the view so that the camera point appears 128 pixels left of the middle, whatever the
    // zoom. At 1024 by 768, zoom 1.5 and camera 4000, 4000 the rectangle runs from 3424 to 4960
    // across and from 3456 to 4608 upwards.
    const float left = 128.0f * m_zoom + static_cast<float>(m_cameraX) - m_displayWidth * m_zoom / 2.0f;
    const float bottom = 0.99f * static_cast<float>(m_cameraY) + 48.0f * m_zoom - m_displayHeight * m_zoom / 2.0f;
    m_visible = {left, bottom, left + m_displayWidth * m_zoom, bottom + m_displayHeight * m_zoom};
}

void CSeaBattleView::BuildViewMatrix(D3DMATRIX& view) const
{
    const float ox = (m_visible[0] + m_visible[2]) / 2.0f;
    const float oy = (m_visible[1] + m_visible[3]) / 2.0f;
    const CMatrix4x4 rotation = TiltRotation();
    CMatrix4x4 translation;
    translation.m[3][0] = -ox;
    translation.m[3][1] = -oy;
    CMatrix4x4 scale;
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 1.0f / m_zoom;
    // Turn first, then move, then scale: the rectangle's centre is measured after the turn, so
    // moving earlier would miss it. Afterwards one unit is one pixel.
    CMatrix4x4::Multiply(rotation, translation, view);
    CMatrix4x4::Multiply(view, scale, view);
}

void CSeaBattleView::BuildProjectionMatrix(D3DMATRIX& projection) const
{
    CMatrix4x4 p;
    // A parallel projection from pixels to the range -1 to 1. Depths from -10000 to 40000 fall
    // into 0 to 1.
    p.m[0][0] = 2.0f / m_displayWidth;
    p.m[1][1] = 2.0f / m_displayHeight;
    p.m[2][2] = 0.00002f;
    p.m[3][2] = 0.2f;
    projection = p;
}

std::int32_t CSeaBattleView::BesideSideMenu() const
{
    // The result 0 tells CClip2DLeftOf to leave the clip alone.
    return m_sideMenuShown ? static_cast<std::int32_t>(m_displayWidth) - kSideMenuWidth : 0;
}

void CSeaBattleView::SceneToScreen(float x, float height, float depth, float& sx, float& sy) const
{
    // The point's y across the tilted camera, as the view matrix's turn gives it; the visible rectangle is
    // measured in that y.
    const float across = height * std::cos(kTilt) - depth * std::sin(kTilt);
    sx = (x - m_visible[0]) / m_zoom;
    // Screen y runs downwards, so it is measured from the rectangle's upper edge. The result is as
    // current as the last ComputeVisibleRect.
    sy = (m_visible[3] - across) / m_zoom;
}

void CSeaBattleView::BattleToScreen(const BattleShip& ship, float& x, float& y) const
{
    const std::array<float, 3> at = ScenePoint(ship);
    SceneToScreen(at[0], at[1], at[2], x, y);
}

bool QueryShownSeaBattle(std::uint16_t& battleIndex)
{
    // On false the argument keeps its value. True means only that a view exists; its number may
    // still be 0xFFFF.
    if (!g_pSeaBattleView)
        return false;
    battleIndex = g_pSeaBattleView->GetBattleIndex();
    return true;
}
