#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "EngineResrcRef.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"
#include "SeaBattleClouds.h"
#include "SigC.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class BattleShip;
class CShips;
class CRenderer2D;
class CTownBattleCanonInfoScreen;
class CWater;
class IDirect3DDevice8;
class SeaBattle;
class IDirect3DSurface8;
class IDirect3DTexture8;
struct D3DMATRIX;

// The 3D sea battle over the whole display: it builds the battle's scene in the sea scene and the engine,
// releases and rebuilds it around a device reset, and draws water, coast and ships every frame with its own
// orthographic camera, which follows the player's ship. The battle itself is only read, except for the view
// centre its sounds measure from.
class CSeaBattleView : public NK2dLib::CDrawable
{
public:
    // Zoom values of the five levels, battle units per pixel.
    static constexpr std::array<float, 5> kZoomLevels = {0.5f, 0.75f, 1.0f, 1.5f, 2.0f};
    // Ticks of the opening fly-in.
    static constexpr std::uint32_t kFlyInTicks = 50;

    // Raises std::runtime_error without the sea scene's facade.
    CSeaBattleView(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CSeaBattleView() override;

    const std::string& GetClassName() const override;
    void OnDraw(NK2dLib::CDrawMessage& message) override;
    void OnDestroy(NK2dLib::CDestroyMessage& message) override;

    // Shows the battle; false when the scene's bump environment texture could not be made.
    bool SetBattle(std::uint16_t battle);
    bool SetupScene();
    // Rebuilds the scene after a device reset; false as SetupScene.
    virtual bool RestoreScene();
    void ReleaseScene();
    // Frees the scene's device objects before the graphics device is reset; the game stays paused.
    virtual void ReleaseForDeviceReset();
    void DrawScene(NK2dLib::CRenderData* context);

    // 0xFFFF while the view shows no battle.
    std::uint16_t GetBattleIndex() const { return m_battleIndex; }

    // The camera.
    void GetCameraCentre(NK2dLib::CScreenPoint& centre) const { centre = NK2dLib::CScreenPoint(m_cameraX, m_cameraY); }
    void ZoomIn();
    void ZoomOut();
    // One eased zoom step; true when it changed the zoom.
    bool AnimateZoom();
    float GetZoom() const { return m_zoom; }
    std::int32_t GetZoomLevel() const { return m_zoomLevel; }
    std::int32_t GetTargetZoomLevel() const { return m_targetZoomLevel; }
    // The side menu's strip at the display's right edge, beside which the camera centres its view.
    static constexpr std::int32_t kSideMenuWidth = 256;
    // The side menu is opaque over its strip: while it is shown the sea is not drawn under it.
    void SetSideMenuShown(bool shown) { m_sideMenuShown = shown; }
    bool SideMenuShown() const { return m_sideMenuShown; }
    // The battle coordinates of the display's left and bottom edges.
    float GetLeft() const { return m_visible[0]; }
    float GetBottom() const { return m_visible[1]; }
    // Left, bottom, right, top.
    const std::array<float, 4>& GetVisibleRect() const { return m_visible; }
    // Where the scene draws its point (x, height above the sea, depth), in display pixels from the top-left corner:
    // the view's tilt, camera and zoom. Every battle point the view, its arrows and markers and the ships' overlays
    // put on the display comes from here, so that each sits on what the scene draws.
    void SceneToScreen(float x, float height, float depth, float& sx, float& sy) const;
    // The ship's place on the sea in display pixels from the top-left corner.
    void BattleToScreen(const BattleShip& ship, float& x, float& y) const;
    // The follow of the player's ship and the opening fly-in, which end the ships' update.
    void UpdateCamera();
    // The visible rectangle for the display size and the camera.
    void ComputeVisibleRect();
    // The view matrix V = R · T · S and the orthographic projection of the visible rectangle.
    void BuildViewMatrix(D3DMATRIX& view) const;
    void BuildProjectionMatrix(D3DMATRIX& projection) const;

    // The battle's ships into the scene, then the camera; every drawn frame.
    void UpdateShips();

    // Codes 0 and 1 the left button down and up, 2 and 3 the right one, anything else a move.
    void OnMouse(const NK2dLib::CScreenPoint& point, std::uint32_t code);
    const NK2dLib::CScreenPoint& GetMousePosition() const { return m_mouse; }
    bool IsLeftButtonDown() const { return m_leftButtonDown != 0; }
    bool IsRightDragging() const { return m_rightDrag != 0; }
    CTownBattleCanonInfoScreen* GetCanonInfoScreen() const { return m_canonInfo.get(); }
    const CSeaBattleClouds& GetClouds() const { return *m_clouds; }
    CSeaBattleClouds& GetClouds() { return *m_clouds; }
    // Whether the last set-up found stencil bits on the device's depth buffer.
    bool ClearsStencil() const { return m_clearStencil; }

    // The water grid sized by the display mode and the water detail, over the battle's wind.
    void SetupWater(CWater& water, IDirect3DDevice8* device);
    // The water's detail, flags, origin and textures for the frame; after the frame's reflection pass.
    void SetWaterFrame(CWater& water, IDirect3DDevice8* device);
    // The scrolled water and the mirrored ships into the reflection target; false when it drew nothing.
    bool RenderReflection(NK2dLib::CRenderData* context);
    // The reflection's scroll offsets in target pixels, 0 to 511, for the visible rectangle's left and bottom.
    static void ReflectionScroll(float left, float bottom, std::int32_t& u, std::int32_t& v);
    // The parts of the reflection target the sea can read in this frame, as left, top, right, bottom in target
    // pixels: where the visible sea's base coordinates fall, wider by the most the bump and the filter move a
    // lookup, wrapped as the sea's lookups wrap. The rest of the target is not drawn.
    struct SReflectionParts
    {
        std::array<std::array<std::int32_t, 4>, 4> rects{};
        int count = 0;
    };
    SReflectionParts ReflectionReadParts() const;
    std::int32_t GetWaterGridSize() const { return m_waterGridSize; }
    std::int32_t GetWaterHalfExtent() const { return m_waterHalfExtent; }
    IDirect3DTexture8* GetReflectionTarget() const { return m_reflectionTarget; }
    IDirect3DSurface8* GetReflectionDepth() const { return m_reflectionDepth; }
    IDirect3DTexture8* GetBumpEnvironment() const { return m_bumpEnvironment; }

    SigC::Signal2<std::int32_t, NK2dLib::CScreenPoint, std::uint32_t> pointSignal;
    SigC::Signal2<std::int32_t, NK2dLib::CScreenRect, std::uint32_t> rectSignal;

protected:
    // The battle shown while it is in the world, else null.
    SeaBattle* Battle() const;
    bool BuildScene(bool first);
    void LoadShipsScene(SeaBattle& battle);
    void RegisterShips(const SeaBattle& battle);
    void PlaceCoastObject(const SeaBattle& battle);
    void ReleaseSceneAndInfo();
    // The device objects of the water made where missing and the environment data put into the bump texture;
    // false without a bump environment texture.
    bool MakeWaterObjects(IDirect3DDevice8* device);
    void UploadEnvironment();
    bool MakeReflectionObjects(IDirect3DDevice8* device);
    void DrawOrderArrows(NK2dLib::CRenderData* context);
    // The display's x where the side menu's strip begins while it is shown, else 0.
    std::int32_t BesideSideMenu() const;
    void DrawOffscreenMarkers(NK2dLib::CRenderData* context);
    void DrawMarkers(CRenderer2D& renderer, const SeaBattle& battle);
    void UpdateShip(CShips& ships, const SeaBattle& battle, BattleShip& ship, std::uint32_t slot,
                    std::uint32_t occupied);

    NK2dLib::CEngineResrcRef m_environment;
    IDirect3DTexture8* m_bumpEnvironment = nullptr;
    IDirect3DTexture8* m_reflectionTarget = nullptr;
    IDirect3DSurface8* m_reflectionDepth = nullptr;
    NK2dLib::CEngineResrcRef m_waterTexture;
    NK2dLib::CEngineResrcRef m_waterBumpTexture;
    NK2dLib::CEngineResrcRef m_sailMapTexture;
    bool m_sideMenuShown = false;
    std::int32_t m_waterGridSize = 32;
    std::int32_t m_waterHalfExtent = 1275;
    float m_waterAmplitude = 0.0f;
    std::uint16_t m_battleIndex = 0xFFFF;
    std::int32_t m_cameraX = 0;
    std::int32_t m_cameraY = 0;
    std::int32_t m_extentX = 8000;
    std::int32_t m_extentY = 8000;
    std::int32_t m_zoomLevel = 3;
    std::int32_t m_targetZoomLevel = 3;
    float m_zoom = 1.5f;
    std::array<float, 4> m_visible{};
    float m_displayWidth = 0.0f;
    float m_displayHeight = 0.0f;
    float m_visibleWidth = 0.0f;
    float m_visibleHeight = 0.0f;
    std::array<std::array<float, 3>, 20> m_wrecks{};
    std::uint8_t m_leftButtonDown = 0;
    std::uint8_t m_rightDrag = 0;
    NK2dLib::CScreenPoint m_mouse;
    std::unique_ptr<CSeaBattleClouds> m_clouds;
    std::unique_ptr<CTownBattleCanonInfoScreen> m_canonInfo;
    bool m_sceneShown = false;
    bool m_clearStencil = false;
    // Whether this frame's reflection pass drew into the target.
    bool m_reflected = false;
};

// The view while the sea battle is shown, else null.
extern CSeaBattleView* g_pSeaBattleView;

// The battle-view query of the engine world's step: true while a view exists, with its battle index.
bool QueryShownSeaBattle(std::uint16_t& battleIndex);
