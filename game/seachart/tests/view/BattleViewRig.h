#pragma once

// What the sea-battle view needs of the sea scene and the engine, for tests: recording stand-ins of the sea
// scene's ships, water and coast behind the facade, of the 3D and 2D renderers and of the resources, each writing
// its calls into one log, and a rig that puts them in place over a hidden window's Direct3D device.

#include "BattleServices.h"
#include "D3D8Testing.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "GantrovaExtension.h"
#include "LibraryGlobals.h"
#include "Renderer2D.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "SceneFacade.h"
#include "SeaBattleView.h"
#include "ShipSelectionOverlays.h"

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace NBattleViewRig
{
// The calls in order; a quiet log keeps none and makes nothing, for the frames that are measured.
class Log : public std::vector<std::string>
{
public:
    using std::vector<std::string>::vector;
    template <class... Arguments> void emplace_back(Arguments&&... arguments)
    {
        if (!quiet)
            std::vector<std::string>::emplace_back(std::forward<Arguments>(arguments)...);
    }
    void push_back(std::string line)
    {
        if (!quiet)
            std::vector<std::string>::push_back(std::move(line));
    }
    bool quiet = false;
};

inline std::string Call(const char* name, double a)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %.4f", name, a);
    return text;
}

inline std::string Call(const char* name, double a, double b)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %.4f %.4f", name, a, b);
    return text;
}

inline void Note(Log& log, const char* name, double a)
{
    if (!log.quiet)
        log.push_back(Call(name, a));
}

inline void Note(Log& log, const char* name, double a, double b)
{
    if (!log.quiet)
        log.push_back(Call(name, a, b));
}

class CRecShips : public CShips
{
public:
    explicit CRecShips(Log& log) : m_log(log) {}
    void LoadScene(CWater*, const std::int32_t*, std::int32_t, const D3DMATRIX*, const D3DMATRIX*, std::uint32_t coast,
                   std::uint32_t towers) override
    {
        char text[64];
        std::snprintf(text, sizeof text, "ships.LoadScene %08X %X", coast, towers);
        m_log.emplace_back(text);
    }
    void SetListener(IShipsListener* listener) override
    {
        m_log.emplace_back(listener == &ShipSelectionOverlays::Get() ? "ships.SetListener overlays"
                                                                     : "ships.SetListener other");
    }
    void SetViewDistances(float a, float b) override { Note(m_log, "ships.SetViewDistances", a, b); }
    std::uint8_t SetBallOption(std::uint8_t flag) override
    {
        Note(m_log, "ships.SetBallOption", flag);
        return 0;
    }
    void SetAutoRemove(std::uint8_t flag) override { Note(m_log, "ships.SetAutoRemove", flag); }
    void SetTimeSource(float angle) override { Note(m_log, "ships.SetTimeSource", angle); }
    void SetShotParams(std::int32_t shot, float gravity, float speed) override
    {
        Note(m_log, ("ships.SetShotParams " + std::to_string(shot)).c_str(), gravity, speed);
    }
    void Clear() override
    {
        m_log.emplace_back(GetShipsScene() == this ? "ships.Clear while installed" : "ships.Clear");
    }
    void SetAnimatorFloat(float value) override { Note(m_log, "ships.SetAnimatorFloat", value); }
    void SetShipValue(std::uint32_t key, std::intptr_t) override
    {
        if (!m_log.quiet)
            keys.push_back(key);
    }
    void SetMatrices(const D3DMATRIX* normal, const D3DMATRIX* mirror) override
    {
        if (m_log.quiet)
            return;
        const bool identity = normal && normal->m[0][0] == 1.0f && normal->m[1][1] == 1.0f && normal->m[3][0] == 0.0f;
        m_log.emplace_back(std::string("ships.SetMatrices ") + (identity ? "identity" : "other") +
                           (mirror ? " mirror" : " none"));
    }
    void RenderCoast() override { m_log.emplace_back("ships.RenderCoast"); }
    void RenderShips() override
    {
        m_log.emplace_back("ships.RenderShips");
        if (onRender)
            onRender();
    }
    // What the battle itself tells the scene: kept out of the engine, and only the ships are counted.
    void AddShip(std::uint32_t key, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t,
                 std::uint32_t) override
    {
        added.push_back(key);
    }
    void RemoveShip(std::uint32_t) override {}
    void SetShipPose(std::uint32_t, const std::array<float, 3>&, float, float) override {}
    void SetCannonCount(std::uint32_t, std::int32_t, std::int32_t) override {}
    void SetBarrelTurn(std::uint32_t, float) override {}
    void SetBarrelTilt(std::uint32_t, float) override {}
    void FireCannons(std::uint32_t, std::int32_t, std::int32_t) override {}
    void Update() override {}
    void SinkShip(std::uint32_t) override {}
    std::array<float, 4> ShipPosition(std::uint32_t) override { return {}; }
    void SetupSailors(std::uint32_t, std::int32_t, std::int32_t) override {}
    void SetShipParamA(std::uint32_t, std::int32_t, float) override {}
    void SetShipParamB(std::uint32_t, std::int32_t, float) override {}
    void SetShipAnimValueC(std::uint32_t, std::int32_t) override {}
    void SetShipAnimValueD(std::uint32_t, float) override {}
    void SetSailLevel(std::uint32_t, std::int32_t) override {}
    void SetHullTexture(std::uint32_t, std::int32_t) override {}
    void SetFireCount(std::uint32_t, std::int32_t) override {}
    void ExplodeAtSail(std::uint32_t, std::int32_t) override {}
    void ExplodeAtFireSpot(std::uint32_t, std::int32_t) override {}
    void CollideBalls(std::uint32_t, std::array<std::int32_t, 4>&, std::array<std::int32_t, 4>&) override {}
    const CCanon* CannonRecord(std::uint32_t, std::int32_t) override { return nullptr; }

    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> added;
    std::function<void()> onRender;

private:
    Log& m_log;
};

class CRecWater : public CWater
{
public:
    explicit CRecWater(Log& log) : m_log(log) {}
    void SetScrollAngle(float angle) override { Note(m_log, "water.SetScrollAngle", angle); }
    void SetTime(int time) override { Note(m_log, "water.SetTime", time); }
    void Render() override { m_log.emplace_back("water.Render"); }
    void ReleaseDeviceObjects() override { m_log.emplace_back("water.ReleaseDeviceObjects"); }

private:
    Log& m_log;
};

class CRecCoast : public CCoast
{
public:
    explicit CRecCoast(Log& log) : m_log(log) {}
    void SetDevice(IDirect3DDevice8* device) override
    {
        m_log.emplace_back(device ? "coast.SetDevice device" : "coast.SetDevice null");
    }
    void Build(const char* name) override { m_log.emplace_back(std::string("coast.Build ") + name); }
    void Release() override { m_log.emplace_back("coast.Release"); }
    void SetClock(int clock) override { Note(m_log, "coast.SetClock", clock); }
    void Render() override { m_log.emplace_back("coast.Render"); }

private:
    Log& m_log;
};

class CRecFacade : public CGantrovaExtension
{
public:
    explicit CRecFacade(Log& log) : ships(log), water(log), coast(log) {}
    CShips* Ships() override { return &ships; }
    CWater* Water() override { return &water; }
    CCoast* Coast() override { return &coast; }
    // The engine is not bound: the sea chart goes without its map view.
    CKView* KView() override { return nullptr; }
    CRecShips ships;
    CRecWater water;
    CRecCoast coast;
};

class CRecRenderer3D : public CRenderer3D
{
public:
    explicit CRecRenderer3D(Log& log, IDirect3DDevice8* device = nullptr) : m_log(log), m_device(device) {}
    IDirect3DDevice8* Device() const override { return m_device ? m_device : CRenderer3D::Device(); }
    void SetRenderFlags(std::uint32_t flags) override
    {
        Note(m_log, "r3d.SetRenderFlags", flags);
        CRenderer3D::SetRenderFlags(flags);
    }
    void SetLODScale(float scale) override { Note(m_log, "r3d.SetLODScale", scale); }
    void SetProjectionMatrix(const CMatrix4x4& matrix) override
    {
        Note(m_log, "r3d.SetProjectionMatrix", matrix.m[0][0], matrix.m[1][1]);
        CRenderer3D::SetProjectionMatrix(matrix);
    }
    void SetViewMatrix(const CMatrix4x4& matrix) override
    {
        m_log.emplace_back("r3d.SetViewMatrix");
        view = matrix;
        CRenderer3D::SetViewMatrix(matrix);
    }
    CMatrix4x4 view;

private:
    Log& m_log;
    IDirect3DDevice8* m_device;
};

class CRecRenderer2D : public CRenderer2D
{
public:
    explicit CRecRenderer2D(Log& log) : m_log(log) {}
    void Begin() override { m_log.emplace_back("r2d.Begin"); }
    void End() override { m_log.emplace_back("r2d.End"); }
    int SetRenderMode(int mode) override
    {
        Note(m_log, "r2d.SetRenderMode", mode);
        return 0;
    }

private:
    Log& m_log;
};

class CRecResources : public CResrcManager
{
public:
    explicit CRecResources(Log& log) : CResrcManager(2, 0x0A000000), m_log(log) {}
    CBaseResrc* GetResource(const char* name, unsigned type, void* parameters, bool) override
    {
        const int parameter = parameters ? *static_cast<const int*>(parameters) : -1;
        m_log.push_back(std::string("res.Get ") + name + " " + std::to_string(type) + " " + std::to_string(parameter));
        return nullptr;
    }
    void SetTypePath(unsigned type, const char* folder) override
    {
        if (type == 0)
            m_log.push_back(std::string("res.SetTypePath ") + folder);
        lastType = type;
    }
    unsigned lastType = 0;

private:
    Log& m_log;
};

// The stand-ins in place of the engine's and the sea scene's objects, over a device of a hidden window, with the
// view's class in the drawable factory when there is one; everything goes back as it was.
class CBattleViewRig
{
public:
    explicit CBattleViewRig(int width = 1024, int height = 768) : facade(log), resources(log), renderer2D(log)
    {
        m_window = ND3D8Test::CreateWindow(width, height);
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (!m_window || !m_d3d)
            throw std::runtime_error("The battle view's rig has no window or no Direct3D");
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = static_cast<UINT>(width);
        params.BackBufferHeight = static_cast<UINT>(height);
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (FAILED(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, ND3D8Test::HandleOf(m_window),
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &m_device)))
            throw std::runtime_error("The battle view's rig has no device");
        renderer3D = std::make_unique<CRecRenderer3D>(log, m_device);
        m_renderer3D = std::exchange(NK2dLib::g_pRenderer3D, renderer3D.get());
        m_resources = std::exchange(NK2dLib::g_pResrcManager, &resources);
        m_facade = std::exchange(g_pSceneFacade, &facade);
        if (NK2dLib::g_pDrawableFactory)
            NK2dLib::g_pDrawableFactory->RegisterDrawableClass("CSeaBattleView", 114,
                                                               &NK2dLib::LoadDrawableInstance<CSeaBattleView>,
                                                               &NK2dLib::CreateDrawableInstance<CSeaBattleView>);
    }
    ~CBattleViewRig()
    {
        g_pSceneFacade = m_facade;
        NK2dLib::g_pResrcManager = m_resources;
        NK2dLib::g_pRenderer3D = m_renderer3D;
        renderer3D.reset();
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
        if (m_window)
            ND3D8Test::DestroyWindow(m_window);
    }
    CBattleViewRig(const CBattleViewRig&) = delete;
    CBattleViewRig& operator=(const CBattleViewRig&) = delete;

    IDirect3DDevice8* Device() const { return m_device; }

    Log log;
    CRecFacade facade;
    CRecResources resources;
    CRecRenderer2D renderer2D;
    std::unique_ptr<CRecRenderer3D> renderer3D;

private:
    SDL_Window* m_window = nullptr;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    CRenderer3D* m_renderer3D = nullptr;
    CResrcManager* m_resources = nullptr;
    CGantrovaExtension* m_facade = nullptr;
};
} // namespace NBattleViewRig
