#include "SeaBattleView.h"

#include "Application.h"
#include "BattleServices.h"
#include "BattleShip.h"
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

CSeaBattleView* g_pSeaBattleView = nullptr;

namespace
{
// The static textures' creation parameter: the managed pool.
const int kManagedPool = 1;
// The resource type ids whose base folders the scene sets.
constexpr unsigned kLastResourceType = 24;
constexpr std::uint32_t kConvoyKey = 0x0FFF0000;
constexpr float kWindAngleStep = 0.02454375f;
constexpr float kTilt = -0.785398f;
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
    if (!g_pRenderer3D || !g_pRenderer3D->Device() || !g_pResrcManager)
        throw std::runtime_error("The sea battle view needs the 3D renderer, its device and the resources");
    return *g_pRenderer3D;
}

void SetBattleTypePaths(const char* folder)
{
    for (unsigned type = 0; type <= kLastResourceType; ++type)
        g_pResrcManager->SetTypePath(type, folder);
}

// Gives back the view's own reference: the layer counts any other holder's, and a reset then shows a leak.
template <class T> void ReleaseOwn(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

constexpr UINT kReflectionSize = 512;
constexpr std::uint32_t kEnvironmentRow = 2 * kReflectionSize;
constexpr std::uint32_t kEnvironmentSize = kEnvironmentRow * kReflectionSize;

// The camera's look down at the sea: a turn about the x axis.
CMatrix4x4 TiltRotation()
{
    CMatrix4x4 rotation;
    rotation.m[1][1] = std::cos(kTilt);
    rotation.m[1][2] = std::sin(kTilt);
    rotation.m[2][1] = -std::sin(kTilt);
    rotation.m[2][2] = std::cos(kTilt);
    return rotation;
}

IDirect3DTexture8* TextureOf(const CEngineResrcRef& resource, bool ping)
{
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
    depth->Release();
    return described && (desc.Format == D3DFMT_D24S8 || desc.Format == D3DFMT_D15S1 || desc.Format == D3DFMT_D24X4S4);
}

// The coast pattern code of the town: one pattern a byte, the most significant first.
std::uint32_t CoastPatterns(std::uint32_t town)
{
    return ((town / 12) % 5 + 1) << 24 | ((town / 8) % 5 + 1) << 16 | ((town / 4) % 5 + 1) << 8 | (town % 5 + 1);
}

// The towers a town of that strength level raises on its coast.
std::uint32_t TowerMask(std::uint32_t level)
{
    static constexpr std::uint32_t kOrder[14] = {1, 0, 6, 5, 4, 3, 2, 7, 8, 9, 10, 11, 12, 13};
    const std::uint32_t n = level == 0 ? 1 : level;
    const std::uint32_t step = n == 1 ? 0 : 1024;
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
    BattleViewFacade();
    for (auto& wreck : m_wrecks)
        wreck = {-1000.0f, -1000.0f, -1000.0f};
}

CSeaBattleView::~CSeaBattleView()
{
    if (m_sceneShown)
        SetShipsScene(nullptr);
    if (m_canonInfo)
        m_canonInfo->Close();
}

const std::string& CSeaBattleView::GetClassName() const
{
    static const std::string name = "CSeaBattleView";
    return name;
}

SeaBattle* CSeaBattleView::Battle() const
{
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
        m_cameraX = shown->GetViewRange() / 2;
        m_cameraY = shown->GetViewRange() / 2;
    }
    return SetupScene();
}

bool CSeaBattleView::SetupScene()
{
    return BuildScene(true);
}

bool CSeaBattleView::RestoreScene()
{
    return BuildScene(false);
}

bool CSeaBattleView::BuildScene(bool first)
{
    SeaBattle* battle = Battle();
    if (!battle)
        return false;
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
    void* managed = const_cast<int*>(&kManagedPool);
    m_waterTexture.Acquire("Images\\Water\\water.vyr", CResrcStaticTexture::kTypeId, managed);
    m_waterBumpTexture.Acquire("Images\\Water\\waterbump.vyr", CResrcStaticTexture::kTypeId, managed);
    m_sailMapTexture.Acquire("ships\\segelmap.vyr", CResrcStaticTexture::kTypeId, managed);
    m_environment.Acquire("Images\\Water\\env.raw", CResrcUser::kTypeId, nullptr);
    SetupWater(water, device);

    SetBattleTypePaths("Ships\\");
    LoadShipsScene(*battle);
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
    for (auto& wreck : m_wrecks)
        wreck = {-1000.0f, -1000.0f, -1000.0f};
    ships.SetAutoRemove(0);

    const float wind = static_cast<float>(64 - static_cast<int>(battle->windDirection)) * kWindAngleStep;
    ships.SetTimeSource(wind);
    water.SetScrollAngle(wind);

    const std::uint8_t shipDetail = Options::Get().detailSetting2;
    renderer.SetLODScale(shipDetail == 2 ? 0.0f : shipDetail == 1 ? 0.5f : 0.9f);

    if (first && battle->IsTownBattle() && !m_canonInfo)
    {
        m_canonInfo = std::make_unique<CTownBattleCanonInfoScreen>(1);
        m_canonInfo->Init(nullptr);
        m_canonInfo->SetBattleNumber(m_battleIndex);
    }
    ships.SetShotParams(0, 24.0f, 7.0f);
    ships.SetShotParams(1, 24.0f, 19.0f / 3.0f);
    ships.SetShotParams(2, 24.0f, 17.0f / 3.0f);
    ships.SetShotParams(3, 24.0f, 7.5f);

    const bool bumpTexture = MakeWaterObjects(device);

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
    m_waterHalfExtent = Options::Get().viewSwitch == 1 ? 1700 : 1275;
    m_waterGridSize = Options::Get().detailLevel == 2 ? 64 : 32;
    water.ReleaseDeviceObjects();
    water.SetDevice(device);
    water.SetAmplitude(static_cast<float>(battle ? battle->windStrength : 0) * 0.2f);
    water.Build(m_waterGridSize, m_waterGridSize, 2 * m_waterHalfExtent, 2 * m_waterHalfExtent);
    water.SetDetail(m_waterGridSize);
}

bool CSeaBattleView::MakeReflectionObjects(IDirect3DDevice8* device)
{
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
    MakeReflectionObjects(device);
    if (!m_bumpEnvironment && FAILED(device->CreateTexture(kReflectionSize, kReflectionSize, 1, 0, D3DFMT_V8U8,
                                                           D3DPOOL_MANAGED, &m_bumpEnvironment)))
        m_bumpEnvironment = nullptr;
    if (!m_bumpEnvironment)
        return false;
    UploadEnvironment();
    return true;
}

void CSeaBattleView::UploadEnvironment()
{
    const auto* data = dynamic_cast<const CResrcUser*>(m_environment.Get());
    const auto* bytes = data ? static_cast<const std::uint8_t*>(data->Data()) : nullptr;
    const std::uint32_t size = bytes ? data->Size() : 0;
    D3DLOCKED_RECT locked{};
    if (FAILED(m_bumpEnvironment->LockRect(0, &locked, nullptr, 0)))
        return;
    // Row by row at the pitch of the lock; what the file lacks stays flat.
    for (std::uint32_t row = 0; row < kReflectionSize; ++row)
    {
        auto* line = static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::ptrdiff_t>(row) * locked.Pitch;
        const std::uint32_t start = row * kEnvironmentRow;
        const std::uint32_t present = size > start ? std::min(kEnvironmentRow, size - start) : 0;
        if (present)
            std::memcpy(line, bytes + start, present);
        std::memset(line + present, 0, kEnvironmentRow - present);
    }
    m_bumpEnvironment->UnlockRect(0);
    if (size != kEnvironmentSize)
    {
        char line[160];
        std::snprintf(line, sizeof line, "CSeaBattleView: Images\\Water\\env.raw holds %u bytes, not %u; %s\n",
                      static_cast<unsigned>(size), static_cast<unsigned>(kEnvironmentSize),
                      size < kEnvironmentSize ? "the rest stays flat" : "the rest is ignored");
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
    water.SetDetail(384 / m_waterGridSize +
                    static_cast<std::int32_t>(0.5f * m_zoom * static_cast<float>(m_waterGridSize)));
    water.SetBumpMapping(reflected ? 1 : 0);
    water.SetDot3Pass(detail == 1 || detail == 2 ? 1 : 0);
    water.SetArea(m_visible[0], m_visible[1] * 1.4084507f);
    if (reflected)
    {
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
    u = static_cast<std::int32_t>(left * -0.20618556f) & 0x1FF;
    v = static_cast<std::int32_t>(bottom * 0.2631579f) & 0x1FF;
}

bool CSeaBattleView::RenderReflection(CRenderData* context)
{
    IDirect3DDevice8* device = BattleViewRenderer().Device();
    CShips& ships = *BattleViewFacade().Ships();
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

    IDirect3DSurface8* savedTarget = nullptr;
    IDirect3DSurface8* savedDepth = nullptr;
    IDirect3DSurface8* target = nullptr;
    device->GetRenderTarget(&savedTarget);
    device->GetDepthStencilSurface(&savedDepth);
    const bool selected = SUCCEEDED(m_reflectionTarget->GetSurfaceLevel(0, &target)) &&
                          SUCCEEDED(device->SetRenderTarget(target, m_reflectionDepth));
    if (selected)
    {
        CRenderer2D* renderer2D = context->GetRenderer2D();
        renderer2D->Begin();
        renderer2D->SetTextureFilter(1);
        renderer2D->SetSourceTexture(dynamic_cast<CResrcStaticTexture*>(m_waterTexture.Get()));
        const int size = static_cast<int>(kReflectionSize);
        const int half = static_cast<int>(kReflectionSize / 2);
        for (const auto& [x, y] : {std::pair{u, v}, {u - size, v}, {u, v - size}, {u - size, v - size}})
            renderer2D->BlitRect(x, y, size, size, 0, 0, half, half);
        renderer2D->SetTextureFilter(0);
        renderer2D->End();

        const auto s = static_cast<float>(m_waterHalfExtent);
        CMatrix4x4 identity;
        CMatrix4x4 projection;
        projection.m[0][0] = projection.m[1][1] = 1.0f / s;
        projection.m[2][2] = 0.00005f;
        projection.m[3][2] = 0.5f;
        const CMatrix4x4 rotation = TiltRotation();
        CMatrix4x4 stretch;
        stretch.m[1][1] = 1.4144272f;
        CMatrix4x4 translation;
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
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        ships.RenderMirror();
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
        device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    }
    device->SetRenderTarget(savedTarget, savedDepth);
    ReleaseOwn(savedTarget);
    ReleaseOwn(savedDepth);
    ReleaseOwn(target);
    return selected;
}

void CSeaBattleView::LoadShipsScene(SeaBattle& battle)
{
    CShips& ships = *BattleViewFacade().Ships();
    CWater* water = BattleViewFacade().Water();
    if (battle.IsTownBattle())
    {
        const CStadt* town = World::GetStadt(battle.town);
        ships.LoadScene(water, nullptr, 0, nullptr, nullptr, CoastPatterns(battle.town),
                        TowerMask(town ? town->strengthLevel : 1));
        ships.SetViewDistances(140.0f, 150.0f);
        ships.SetBallOption(0);
    }
    else
    {
        ships.LoadScene(water, nullptr, 0, nullptr, nullptr, 0x01010101, 0);
        ships.SetBallOption(1);
    }
    ships.SetListener(&ShipSelectionOverlays::Get());
}

void CSeaBattleView::ReleaseScene()
{
    CGantrovaExtension& facade = BattleViewFacade();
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
    UpdateCamera();
    device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    renderer2D->SetRenderMode(8);
    ComputeVisibleRect();
    ShipSelectionOverlays& overlays = ShipSelectionOverlays::Get();
    overlays.SetViewOffset(m_visible[0], static_cast<float>(m_extentY - m_cameraY) - m_visibleHeight / 2.0f);
    overlays.SetZoom(m_zoom);
    renderer2D->End();
    m_reflected = Options::Get().detailLevel == 2 && m_bumpEnvironment && RenderReflection(context);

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
    const std::uint32_t time = elapsed >> 2;
    water.SetTime(static_cast<int>(time));
    coast.SetClock(static_cast<int>(5 * time));
    m_clouds->Update(elapsed, battle->windDirection, battle->windStrength);

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    renderer.SetViewMatrix(view);
    water.Render();
    if (battle->IsTownBattle())
    {
        ships.RenderCoast();
        coast.Render();
    }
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
        ships.SetShipValue(slot, sailMap);
        ships.SetShipValue(slot | kConvoyKey, sailMap);
    }
    ships.SetMatrices(&identity, nullptr);
    renderer.SetViewMatrix(view);
    ships.RenderShips();

    device->Clear(0, nullptr, m_clearStencil ? D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL : D3DCLEAR_ZBUFFER, 0x00FF0000, 1.0f,
                  0);
    renderer2D->Begin();
    m_clouds->Draw(renderer2D, m_cameraX, m_extentY - m_cameraY, static_cast<std::int32_t>(m_displayWidth),
                   static_cast<std::int32_t>(m_displayHeight), m_zoom);
    if (m_canonInfo)
        m_canonInfo->Update();
}

// The arrows and markers come with the battle's mouse input; each keeps its own 2D block.
void CSeaBattleView::DrawOrderArrows(CRenderData* context)
{
    context->GetRenderer2D()->Begin();
    context->GetRenderer2D()->End();
}

void CSeaBattleView::DrawOffscreenMarkers(CRenderData* context)
{
    context->GetRenderer2D()->Begin();
    context->GetRenderer2D()->End();
}

void CSeaBattleView::OnMouse(const CScreenPoint& point, std::uint32_t)
{
    m_mouse = point;
}

// ---------------------------------------------------------------------------------------------------------------
// The camera

void CSeaBattleView::ZoomIn()
{
    if (m_zoomLevel <= m_targetZoomLevel && m_targetZoomLevel > 0)
        --m_targetZoomLevel;
}

void CSeaBattleView::ZoomOut()
{
    const SeaBattle* battle = Battle();
    const std::int32_t top = battle && battle->IsTownBattle() && Options::Get().viewSwitch == 1 ? 3 : 4;
    if (m_zoomLevel >= m_targetZoomLevel && m_targetZoomLevel < top)
        ++m_targetZoomLevel;
}

bool CSeaBattleView::AnimateZoom()
{
    const SeaBattle* battle = Battle();
    if (m_zoomLevel == m_targetZoomLevel || !battle || battle->stepCounter < kFlyInTicks)
        return false;
    const float target = kZoomLevels[static_cast<std::size_t>(m_targetZoomLevel)];
    m_zoom += (target - kZoomLevels[static_cast<std::size_t>(m_zoomLevel)]) * 0.2f;
    if ((m_zoomLevel < m_targetZoomLevel && !(m_zoom < target)) ||
        (m_zoomLevel > m_targetZoomLevel && !(m_zoom > target)))
    {
        m_zoomLevel = m_targetZoomLevel;
        m_zoom = target;
    }
    return true;
}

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
    const float c = std::cos(static_cast<float>(battle->stepCounter) * kFlyInStep);
    const auto cx = static_cast<float>(m_cameraX);
    const auto cy = static_cast<float>(m_cameraY);
    m_cameraX = static_cast<std::int32_t>((tx + cx) / 2.0f + (tx - cx) / 2.0f * c);
    m_cameraY = static_cast<std::int32_t>((ty + cy) / 2.0f + (ty - cy) / 2.0f * c);
    m_zoom = c * 0.25f + 1.75f;
}

void CSeaBattleView::ComputeVisibleRect()
{
    if (g_pApplication)
    {
        m_displayWidth = static_cast<float>(g_pApplication->GetScreenWidth());
        m_displayHeight = static_cast<float>(g_pApplication->GetScreenHeight());
    }
    m_visibleWidth = m_displayWidth * m_zoom;
    m_visibleHeight = m_displayHeight * m_zoom;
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
    CMatrix4x4::Multiply(rotation, translation, view);
    CMatrix4x4::Multiply(view, scale, view);
}

void CSeaBattleView::BuildProjectionMatrix(D3DMATRIX& projection) const
{
    CMatrix4x4 p;
    p.m[0][0] = 2.0f / m_displayWidth;
    p.m[1][1] = 2.0f / m_displayHeight;
    p.m[2][2] = 0.00002f;
    p.m[3][2] = 0.2f;
    projection = p;
}

void CSeaBattleView::BattleToScreen(const BattleShip& ship, float& x, float& y) const
{
    const float bx = static_cast<float>(ship.x) / 65536.0f;
    const float by = static_cast<float>(ship.y) / 65536.0f;
    x = (bx - m_visible[0]) / m_zoom;
    y = (m_visible[3] - 0.98f * by) / m_zoom;
}

bool QueryShownSeaBattle(std::uint16_t& battleIndex)
{
    if (!g_pSeaBattleView)
        return false;
    battleIndex = g_pSeaBattleView->GetBattleIndex();
    return true;
}
