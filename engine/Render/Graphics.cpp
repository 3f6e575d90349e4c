/*
 * Drives the Direct3D 8 device: creates it, fits the presentation parameters to the adapter,
 * selects render targets, brackets scenes and resets the device. Initialize has to come first and
 * succeeds once; after that a frame runs BeginScene, optionally _Begin2D and _End2D, then EndScene
 * and Present. The scene flags record which brackets are open, and Reset refuses to run inside
 * one. Back buffer surfaces, shaders and off-screen depth buffers are given up before a reset and
 * fetched or made again afterwards. Helper services such as the screen grabber are created on
 * first request and deleted with this object.
 */
#include "Graphics.h"

#include "BaseResrc.h"
#include "BumpedMesh.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "GenericException.h"
#include "HRException.h"
#include "MTextureRenderer.h"
#include "ModeEnumerator.h"
#include "Modules.h"
#include "OcclusionCuller.h"
#include "PaletteTable.h"
#include "RadMesh.h"
#include "RenderDevice.h"
#include "Renderer3D.h"
#include "ResrcEffect.h"
#include "ResrcManager.h"
#include "ResrcRenderTarget.h"
#include "ScreenGrabber.h"
#include "SkinnedMesh.h"

#include <algorithm>

namespace
{
const char* const kGraphicsSource = "Render\\Graphics";

// Throws a heap object by pointer. Handlers here either add their own position and rethrow the
// same object, or call Delete on it.
[[noreturn]] void FailGraphics(unsigned id, unsigned line, const char* text = nullptr)
{
    auto* e = new CGenericException(id, kGraphicsSource, line);
    if (text)
        e->InfoStream() << text << "\n";
    throw e;
}

// The resource types of dynamic images and dynamic textures, which are render targets of the 2D renderer.
constexpr unsigned kDynamicImageType = 2;
constexpr unsigned kDynamicTextureType = 3;

// Of the depth formats PresentParams tries, these are the ones with stencil bits; the result
// decides whether Clear may touch a stencil.
bool HasStencil(D3DFORMAT format)
{
    return format == D3DFMT_D24X4S4 || format == D3DFMT_D24S8;
}
} // namespace

// Makes the Direct3D object but no device; that is left to Initialize.
CGraphics::CGraphics()
{
    try
    {
        CreateRenderDirect3D();
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kGraphicsSource, __LINE__);
        throw;
    }
}

CGraphics::CGraphics(const CGraphics& other)
{
    CopyFrom(other);
}

CGraphics& CGraphics::operator=(const CGraphics& other)
{
    // Without this check a self-assignment could release the last reference to the very targets it
    // is about to copy.
    if (this == &other)
        return *this;
    if (CResrcManager* manager = CResrcManager::EngineManager())
    {
        manager->Release(m_rt32A);
        manager->Release(m_rt32B);
    }
    CopyFrom(other);
    return *this;
}

// The surface holders and the cursor count their own references. The service objects stay with the
// original, which owns them; a copy makes its own on first use.
void CGraphics::CopyFrom(const CGraphics& other)
{
    m_caps = other.m_caps;
    m_backBuffer = other.m_backBuffer;
    m_depthStencil = other.m_depthStencil;
    m_db16 = other.m_db16;
    m_db24 = other.m_db24;
    m_cursor = other.m_cursor;
    m_rt32A = other.m_rt32A;
    m_rt32B = other.m_rt32B;
    // The two targets are plain pointers and each destructor releases them, so the copy needs
    // references of its own.
    if (CResrcManager* manager = CResrcManager::EngineManager())
    {
        manager->AddRef(m_rt32A);
        manager->AddRef(m_rt32B);
    }
    m_renderTarget = other.m_renderTarget;
    m_adapter = other.m_adapter;
    m_dynTexRes = other.m_dynTexRes;
    m_desktopMode = other.m_desktopMode;
    m_sceneFlags = other.m_sceneFlags;
    m_desktopSizeMode = other.m_desktopSizeMode;
    m_hardwareTarget = other.m_hardwareTarget;
    m_hardwareVertexProcessing = other.m_hardwareVertexProcessing;
    m_initialized = other.m_initialized;
    m_stencilClearBit = other.m_stencilClearBit;
    // Listeners and callbacks are copied as pointers; the objects behind them are then known to
    // both.
    m_resetListeners = other.m_resetListeners;
    for (int i = 0; i < 3; ++i)
        m_callBacks[i] = other.m_callBacks[i];
}

CGraphics::~CGraphics()
{
    m_initialized = false;
    delete m_mTextureRenderer;
    m_mTextureRenderer = nullptr;
    delete m_screenGrabber;
    m_screenGrabber = nullptr;
    delete m_modeEnumerator;
    m_modeEnumerator = nullptr;
    std::free(m_reserved);
    m_reserved = nullptr;
    // Must come before the listener list is cleared, because it tells those listeners to drop
    // their shaders.
    KillVertexShader();
    KillNVLinker();
    FreeBackBufferSurfaces();
    m_resetListeners.clear();
    for (auto& list : m_callBacks)
        list.clear();
    m_cursor.ReleaseCursor();
    if (CResrcManager* manager = CResrcManager::EngineManager())
    {
        manager->Release(m_rt32B);
        manager->Release(m_rt32A);
    }
    m_rt32B = m_rt32A = nullptr;
    m_db24.Release();
    m_db16.Release();
}

void CGraphics::BeginScene() const
{
    CheckHResult(RenderDevice()->BeginScene(), kGraphicsSource, __LINE__);
    // Set once the device has accepted the scene and before the callbacks run, so that a callback
    // may already open a 2D block.
    m_sceneFlags |= 1;
    // Runs in order of registration. A callback must not register or unregister one of this type
    // from within Execute, as that would change the list being walked.
    for (ICallBack* callBack : m_callBacks[CALLBACK_SCENEBEGIN])
    {
        try
        {
            callBack->Execute();
        }
        catch (CBaseException* e)
        {
            e->AddCaller(kGraphicsSource, __LINE__);
            e->InfoStream() << "Registered Callback function may be invalid"
                            << "\n";
            throw;
        }
    }
}

// With a D24S8 depth buffer, a request for target and depth (flags 3) goes out as 7; with D16 a
// request of 7 goes out as 3, since Direct3D rejects a stencil clear when there is no stencil.
void CGraphics::Clear(unsigned long flags, unsigned long count, const D3DRECT* rects, unsigned long color,
                      const CFloat& z, unsigned long stencil) const
{
    // The stencil is cleared exactly when the depth format has one, whatever the caller asked.
    const DWORD clearFlags = m_stencilClearBit | (static_cast<DWORD>(flags) & ~D3DCLEAR_STENCIL);
    RenderDevice()->Clear(static_cast<DWORD>(count), rects, clearFlags, static_cast<D3DCOLOR>(color), z,
                          static_cast<DWORD>(stencil));
}

void CGraphics::EndScene() const
{
    CheckHResult(RenderDevice()->EndScene(), kGraphicsSource, __LINE__);
    // Reached after a successful call; the 2D bit is left alone.
    m_sceneFlags &= ~1u;
}

void CGraphics::Initialize(D3DDEVTYPE type, HWND focusWindow, const D3DPRESENT_PARAMETERS& params,
                           unsigned long behaviorFlags, unsigned adapter, unsigned desktopSizeMode)
{
    if (m_initialized)
        FailGraphics(NGantrova::ALREADY_INITIALIZED, __LINE__);
    // Stored before PresentParams runs, which reads both to find the desktop mode and the back
    // buffer size.
    m_adapter = adapter;
    m_desktopSizeMode = desktopSizeMode;
    if (!RenderDirect3D())
        CreateRenderDirect3D();
    const D3DPRESENT_PARAMETERS adjustedOnce = PresentParams(params);
    m_stencilClearBit = HasStencil(adjustedOnce.AutoDepthStencilFormat) ? D3DCLEAR_STENCIL : 0;
    // A working copy, because creating a device may write into the parameters; the second attempt
    // starts again from the untouched ones.
    D3DPRESENT_PARAMETERS adjusted = adjustedOnce;
    try
    {
        CreateRenderDevice(type, focusWindow, adjusted, static_cast<DWORD>(behaviorFlags), adapter);
        // Judged by the requested flags; mixed processing counts as hardware.
        m_hardwareVertexProcessing =
            (behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) != 0;
    }
    catch (CBaseException* first)
    {
        // The first failure is dropped here, so its exception object has to be deleted before the
        // attempt with software vertex processing.
        first->Delete();
        try
        {
            adjusted = adjustedOnce;
            CreateRenderDevice(type, focusWindow, adjusted, D3DCREATE_SOFTWARE_VERTEXPROCESSING, adapter);
            m_hardwareVertexProcessing = FALSE;
        }
        catch (CBaseException* second)
        {
            second->InfoStream() << "Could not create Device !!!";
            second->AddCaller(kGraphicsSource, __LINE__);
            throw;
        }
    }
    IDirect3DDevice8* device = RenderDevice();
    device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
    // Keeps the device's own surfaces, which RenderTarget needs later to return from a texture to
    // the back buffer.
    BackBufferSurfaces();
    D3DVIEWPORT8 vp{};
    device->GetViewport(&vp);
    NotifyRenderer3D(vp);
    InitVertexShader();
    // Set this late so that an Initialize that threw earlier can be called again.
    m_initialized = true;
    SetInitialRenderStates();
}

// Returns an adjusted copy. Formats with alpha become ones of the same size without it: 32 bits
// stay 32, and the two 16 bit formats become R5G6B5. Both Initialize and Reset go through here, so
// the desktop mode is read anew each time.
D3DPRESENT_PARAMETERS CGraphics::PresentParams(const D3DPRESENT_PARAMETERS& in)
{
    D3DPRESENT_PARAMETERS out = in;
    if (out.BackBufferFormat == D3DFMT_A8R8G8B8)
        out.BackBufferFormat = D3DFMT_X8R8G8B8;
    else if (out.BackBufferFormat == D3DFMT_A1R5G5B5 || out.BackBufferFormat == D3DFMT_A4R4G4B4)
        out.BackBufferFormat = D3DFMT_R5G6B5;
    IDirect3D8* d3d = RenderDirect3D();
    CheckHResult(d3d->GetAdapterDisplayMode(m_adapter, &m_desktopMode), kGraphicsSource, __LINE__);
    if (m_desktopSizeMode == 1)
    {
        out.BackBufferWidth = m_desktopMode.Width;
        out.BackBufferHeight = m_desktopMode.Height;
    }
    // In Direct3D 8 a windowed back buffer has to share the desktop's format; an unknown format
    // falls back to it as well.
    if (out.Windowed == 1 || out.BackBufferFormat == D3DFMT_UNKNOWN)
        out.BackBufferFormat = m_desktopMode.Format;
    const D3DFORMAT adapterFormat = out.Windowed ? m_desktopMode.Format : out.BackBufferFormat;
    // In order of preference, with the stencil formats first; the first match wins. An adapter
    // that offers just D24X8 and D16 gets D24X8 and so no stencil. If none matches, the caller's
    // depth format stays.
    static const D3DFORMAT kDepthOrder[] = {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D24X8, D3DFMT_D32, D3DFMT_D16};
    for (D3DFORMAT candidate : kDepthOrder)
    {
        // Two questions: whether the adapter has the format as a depth surface at all, and whether
        // it works together with a target of the adapter format.
        if (d3d->CheckDeviceFormat(m_adapter, D3DDEVTYPE_HAL, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                   candidate) == D3D_OK &&
            d3d->CheckDepthStencilMatch(m_adapter, D3DDEVTYPE_HAL, adapterFormat, adapterFormat, candidate) == D3D_OK)
        {
            out.AutoDepthStencilFormat = candidate;
            break;
        }
    }
    return out;
}

void CGraphics::EnumAdapterModes(unsigned adapter, unsigned mode, D3DDISPLAYMODE* out) const
{
    CheckHResult(RenderDirect3D()->EnumAdapterModes(adapter, mode, out), kGraphicsSource, __LINE__);
}

// The counts come back directly, without a result code to check, unlike the other adapter queries.
unsigned CGraphics::AdapterCount() const
{
    return RenderDirect3D()->GetAdapterCount();
}

void CGraphics::AdapterDisplayMode(unsigned adapter, D3DDISPLAYMODE* out) const
{
    CheckHResult(RenderDirect3D()->GetAdapterDisplayMode(adapter, out), kGraphicsSource, __LINE__);
}

void CGraphics::AdapterIdentifier(unsigned adapter, unsigned long flags, D3DADAPTER_IDENTIFIER8* out) const
{
    CheckHResult(RenderDirect3D()->GetAdapterIdentifier(adapter, static_cast<DWORD>(flags), out), kGraphicsSource,
                 __LINE__);
}

unsigned CGraphics::AdapterModeCount(unsigned adapter) const
{
    return RenderDirect3D()->GetAdapterModeCount(adapter);
}

void CGraphics::DeviceCaps(unsigned adapter, D3DDEVTYPE type, D3DCAPS8* out) const
{
    CheckHResult(RenderDirect3D()->GetDeviceCaps(adapter, type, out), kGraphicsSource, __LINE__);
}

// Null selects the back buffer. Choosing the current target again returns at once without touching
// the device. The hardware flag starts as FALSE and turns TRUE just when the device accepts the
// target.
void CGraphics::RenderTarget(CBaseResrc* target)
{
    if (target == m_renderTarget)
        return;
    m_hardwareTarget = FALSE;
    IDirect3DDevice8* device = RenderDevice();
    if (!target)
        m_hardwareTarget = device->SetRenderTarget(m_backBuffer, m_depthStencil) == D3D_OK;
    else if (auto* texture = dynamic_cast<CResrcRenderTarget*>(target))
    {
        // An empty texture is pinged so that it can build its device object. If it stays empty the
        // device keeps its former target, while this one is still recorded with the hardware flag
        // FALSE.
        if (texture->Texture().IsEmpty())
            texture->Ping();
        // Released at the end of the block; the device holds its own reference to a bound target.
        CDXAutoPtrDirect3DSurface8 surface;
        if (!texture->Texture().IsEmpty())
            texture->Texture()->GetSurfaceLevel(0, surface.Out());
        if (!surface.IsEmpty())
        {
            HRESULT result = device->SetRenderTarget(surface, m_depthStencil);
            // A depth buffer of another size does not fit: the texture is drawn into without one.
            if (result != D3D_OK)
                result = device->SetRenderTarget(surface, nullptr);
            m_hardwareTarget = result == D3D_OK;
        }
    }
    else if (target->TypeId() == kDynamicImageType || target->TypeId() == kDynamicTextureType)
    {
        // Dynamic images and textures are drawn by the 2D renderer's own means: the device is not touched
        // and the target is no hardware one.
    }
    else
    {
        // Any other kind is recorded as a target that no device can draw into, and reported.
        m_renderTarget = target;
        auto* e = new CGenericException(NGantrova::WRONG_TYPE, kGraphicsSource, __LINE__);
        e->InfoStream() << "Target: " << (target->ResrcName() ? target->ResrcName() : "") << "\n";
        throw e;
    }
    m_renderTarget = target;
    D3DVIEWPORT8 vp{};
    // Direct3D sets the viewport to the whole surface when the target changes, so it is read back
    // and passed on to the 3D renderer.
    device->GetViewport(&vp);
    NotifyRenderer3D(vp);
}

CBaseResrc* CGraphics::RenderTarget() const
{
    return m_renderTarget;
}

void CGraphics::Present(const RECT* source, const RECT* dest, HWND override) const
{
    CheckHResult(RenderDevice()->Present(source, dest, override, nullptr), kGraphicsSource, __LINE__);
}

// Direct3D refuses a reset while resources in the default pool are still held, so everything down
// to the Reset call gives such things up; afterwards they are rebuilt in the order Initialize
// uses, surfaces first, then caps and shaders.
void CGraphics::Reset(const D3DPRESENT_PARAMETERS& params)
{
    _CheckNotInScene();
    try
    {
        // Comes first, while the device still works, so that the meshes and listeners can free
        // their shaders on it.
        KillVertexShader();
        FreeBackBufferSurfaces();
        m_cursor.ReleaseCursor();
        // Managed resources give up their device objects, last registered first, and make them again on
        // their next use.
        // What the renderers left bound holds device memory too; a reset needs it all given back.
        IDirect3DDevice8* device = RenderDevice();
        device->SetStreamSource(0, nullptr, 0);
        device->SetIndices(nullptr, 0);
        // Eight is the number of texture stages in Direct3D 8.
        for (DWORD stage = 0; stage < 8; ++stage)
            device->SetTexture(stage, nullptr);
        if (CResrcManager* manager = CResrcManager::EngineManager())
        {
            manager->SuspendMemType(0);
            manager->SuspendMemType(1);
            // Effects hold device state of their own; each builds it again at its next ping.
            manager->VisitResources(
                [](CBaseResrc& resource)
                {
                    if (auto* effect = dynamic_cast<CResrcEffect*>(&resource))
                        effect->FreeAnimators();
                });
        }
        // The device forgets its texture palettes; the next selection uploads them all again.
        CPaletteTable::Invalidate();
        // The off-screen depth buffers live in the default pool; they are made again on their next use.
        m_db16.Release();
        m_db24.Release();
        // Worked out again because the desktop mode or the windowed setting may have changed, and
        // with them the depth format; hence the stencil bit is set anew below.
        D3DPRESENT_PARAMETERS adjusted = PresentParams(params);
        CheckHResult(RenderDevice()->Reset(&adjusted), kGraphicsSource, __LINE__);
        m_stencilClearBit = HasStencil(adjusted.AutoDepthStencilFormat) ? D3DCLEAR_STENCIL : 0;
        BackBufferSurfaces();
        InitVertexShader();
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kGraphicsSource, __LINE__);
        throw;
    }
}

// The renderer is told after the device has accepted the viewport; a rejected one throws before
// that.
void CGraphics::Viewport(const D3DVIEWPORT8& vp)
{
    CheckHResult(RenderDevice()->SetViewport(&vp), kGraphicsSource, __LINE__);
    NotifyRenderer3D(vp);
}

SUserSelection CGraphics::UserSelection()
{
    return SUserSelection{};
}

COcclusionCuller* CGraphics::CreateOcclusionCuller(unsigned width, unsigned height, int depth, int flag) const
{
    // Sizes beyond an int are refused by the culler like any other size out of range.
    const int w = width > 0x7FFFFFFFu ? -1 : static_cast<int>(width);
    // 0x7FFFFFFF still passes as it is, while 0x80000000 becomes -1.
    const int h = height > 0x7FFFFFFFu ? -1 : static_cast<int>(height);
    // The caller owns the culler; no member keeps it.
    return new COcclusionCuller(w, h, depth, flag);
}

CCursor* CGraphics::CursorInterface() const
{
    // The cursor is part of this object, so the pointer is valid just as long as the object is.
    return const_cast<CCursor*>(&m_cursor);
}

IVyrClient* CGraphics::VyrInterface() const
{
    return EngineState().vyrClient;
}

// Made on the first call and kept for later ones. If memory runs out the result is null, and the
// next call tries again. ScreenGrabber and ModeEnumerator work the same way.
NGantrova::IMultiTextureRenderer* CGraphics::MultiTextureRenderer() const
{
    if (!m_mTextureRenderer)
        m_mTextureRenderer = new (std::nothrow) CMTextureRenderer(const_cast<CGraphics&>(*this));
    return m_mTextureRenderer;
}

NGantrova::IScreenGrabber* CGraphics::ScreenGrabber() const
{
    if (!m_screenGrabber)
        m_screenGrabber = new (std::nothrow) CScreenGrabber();
    return m_screenGrabber;
}

void CGraphics::GetViewport(D3DVIEWPORT8& vp) const
{
    CheckHResult(RenderDevice()->GetViewport(&vp), kGraphicsSource, __LINE__);
}

// Takes projected coordinates to pixels. For 800 by 600 at the origin, x from -1 to 1 becomes 0 to
// 800, and y 1 becomes 0 because the scale is negative: screen rows count downwards. Depth 0 to 1
// becomes MinZ to MaxZ.
void CGraphics::GetViewportMatrix(CMatrix4x4& m) const
{
    D3DVIEWPORT8 vp{};
    RenderDevice()->GetViewport(&vp);
    m.SetIdentity();
    // The halves are whole pixels: a width of 801 scales by 400.
    m._11 = static_cast<float>(vp.Width / 2);
    m._22 = -static_cast<float>(vp.Height / 2);
    m._33 = vp.MaxZ - vp.MinZ;
    m._41 = static_cast<float>(vp.X + vp.Width / 2);
    m._42 = static_cast<float>(vp.Y + vp.Height / 2);
    m._43 = vp.MinZ;
}

// Leaves both at 0 when there is no back buffer or its description cannot be read.
void CGraphics::BackBufferDimensions(int& width, int& height) const
{
    width = 0;
    height = 0;
    D3DSURFACE_DESC desc{};
    if (!m_backBuffer.IsEmpty() && m_backBuffer->GetDesc(&desc) == D3D_OK)
    {
        width = static_cast<int>(desc.Width);
        height = static_cast<int>(desc.Height);
    }
}

// Keeps the separator in the cut: "bin\engine.dll" gives "bin\nvlinker.dll". A module path without
// a separator gives the bare file name.
std::string CGraphics::NVLinkerPath()
{
    const std::string& engine = EngineState().modulePath;
    const std::size_t cut = engine.find_last_of("\\/");
    return (cut == std::string::npos ? std::string() : engine.substr(0, cut + 1)) + "nvlinker.dll";
}

// Loads the library on the first call and keeps it, but makes a new linker each time. The caller
// hands the linker back through FreeShaderCache, and has to do so before KillNVLinker unloads the
// code it runs on.
INVLink* CGraphics::InitNVLinker(unsigned arg)
{
    if (!m_linkerModule)
    {
        m_linkerModule = LoadLibraryA(NVLinkerPath().c_str());
        if (!m_linkerModule)
            FailGraphics(NGantrova::INVALID_FILE, __LINE__, "Unable to open nvlinker.dll\n");
    }
    auto create = reinterpret_cast<CreateLinkerFunction>(GetProcAddress(m_linkerModule, "CreateLinker"));
    if (!create)
        FailGraphics(NGantrova::INVALID_FILE, __LINE__, "CreateLinker entrypoint in nvlinker.dll is missing\n");
    INVLink* linker = create(arg, 1);
    if (!linker)
        FailGraphics(NGantrova::INVALID_FILE, __LINE__, "Error calling CreateLinker in nvlinker.dll\n");
    return linker;
}

void CGraphics::KillNVLinker()
{
    if (m_linkerModule)
        FreeLibrary(m_linkerModule);
    // Cleared so that a second call does nothing and a later InitNVLinker loads the library again.
    m_linkerModule = nullptr;
}

void CGraphics::FreeShaderCache(INVLink* linker)
{
    if (linker)
        linker->Release();
}

// Listeners are told apart by address and are not owned, so one must unregister before it is
// destroyed. Registering does not call it; it first hears of the next shader setup or teardown.
void CGraphics::RegisterDeviceResetListener(NGantrova::IDeviceResetListener& listener)
{
    if (std::find(m_resetListeners.begin(), m_resetListeners.end(), &listener) != m_resetListeners.end())
        FailGraphics(NGantrova::INVALIDPARAM, __LINE__, "Listener already registered");
    m_resetListeners.push_back(&listener);
}

void CGraphics::UnregisterDeviceResetListener(NGantrova::IDeviceResetListener& listener)
{
    auto it = std::find(m_resetListeners.begin(), m_resetListeners.end(), &listener);
    if (it == m_resetListeners.end())
        FailGraphics(NGantrova::INVALIDPARAM, __LINE__, "Unknown listener");
    m_resetListeners.erase(it);
}

NGantrova::IModeEnumerator* CGraphics::ModeEnumerator() const
{
    if (!m_modeEnumerator)
        m_modeEnumerator = new (std::nothrow) CModeEnumerator();
    return m_modeEnumerator;
}

void CGraphics::RegisterCallBack(ICallBack& callBack, CALLBACKTYPE type)
{
    // The cast to unsigned turns a negative value into a huge one, so one comparison covers both
    // ends of the three lists.
    if (static_cast<unsigned>(type) > 2)
        FailGraphics(NGantrova::INDEX_OUT_OF_RANGE, __LINE__);
    std::vector<ICallBack*>& list = m_callBacks[type];
    if (std::find(list.begin(), list.end(), &callBack) != list.end())
        FailGraphics(NGantrova::INVALIDPARAM, __LINE__, "Funcion is already registered!");
    list.push_back(&callBack);
}

void CGraphics::UnregisterCallBack(ICallBack& callBack, CALLBACKTYPE type)
{
    if (static_cast<unsigned>(type) > 2)
        FailGraphics(NGantrova::INDEX_OUT_OF_RANGE, __LINE__);
    std::vector<ICallBack*>& list = m_callBacks[type];
    auto it = std::find(list.begin(), list.end(), &callBack);
    if (it == list.end())
        FailGraphics(NGantrova::INVALIDPARAM, __LINE__, "Funcion is not registered!");
    list.erase(it);
}

// Bit 1 of the scene flags means an open device scene, bit 2 an open 2D block.
void CGraphics::_CheckInD3DSceneBlock() const
{
    if (!(m_sceneFlags & 1))
        FailGraphics(NGantrova::MISSINBG_BEGINSCENE, __LINE__);
}

void CGraphics::_CheckIn2DRendererBlock() const
{
    if (!(m_sceneFlags & 2))
        FailGraphics(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, __LINE__);
}

void CGraphics::_CheckNotInScene() const
{
    // The mask 3 tests both bits, so either open bracket is enough to refuse.
    if (m_sceneFlags & 3)
        FailGraphics(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, __LINE__);
}

// A 2D block has to lie inside a scene and cannot be nested. Over a frame the flags go 0, 1, 3, 1,
// 0.
void CGraphics::_Begin2D()
{
    _CheckInD3DSceneBlock();
    if (m_sceneFlags & 2)
        FailGraphics(NGantrova::BEGIN_END_ERROR_IN_RENDERER2D, __LINE__);
    m_sceneFlags |= 2;
}

void CGraphics::_End2D()
{
    _CheckIn2DRendererBlock();
    m_sceneFlags &= ~2u;
}

D3DFORMAT CGraphics::_BackbufferFormat()
{
    // Zeroed, so without a back buffer the format comes out as D3DFMT_UNKNOWN.
    D3DSURFACE_DESC desc{};
    if (!m_backBuffer.IsEmpty())
        m_backBuffer->GetDesc(&desc);
    return desc.Format;
}

// Gets the named target from the resource manager once and keeps the pointer in the caller's
// member, which the destructor releases. The texture is square, with the dynamic texture
// resolution as its side.
const CDXAutoPtrDirect3DTexture8& CGraphics::RenderTexture(CResrcRenderTarget*& held, const char* name) const
{
    if (!held)
    {
        CResrcManager* manager = CResrcManager::EngineManager();
        if (!manager)
            FailGraphics(NGantrova::NULL_POINTER_USAGE, __LINE__, "No resource manager for the render textures");
        SRenderTargetParams params{m_dynTexRes, m_dynTexRes, D3DFMT_A8R8G8B8, 0};
        held =
            static_cast<CResrcRenderTarget*>(manager->GetResource(name, CResrcRenderTarget::kTypeId, &params, false));
    }
    // Pinged at each use, since a reset may have taken the texture away; a second ping follows if
    // it is still empty. The result can be empty even then.
    held->Ping();
    if (held->Texture().IsEmpty())
        held->Ping();
    return held->Texture();
}

const CDXAutoPtrDirect3DTexture8& CGraphics::_RT32A() const
{
    return RenderTexture(m_rt32A, "RenderTargetA.32");
}

const CDXAutoPtrDirect3DTexture8& CGraphics::_RT32B() const
{
    return RenderTexture(m_rt32B, "RenderTargetB.32");
}

// Made on first use and again after Reset has released it. It has the same side as the render
// textures, so it fits them as a depth buffer.
const CDXAutoPtrDirect3DSurface8& CGraphics::_DB16() const
{
    if (m_db16.IsEmpty())
        m_db16 = CDXAutoPtrDirect3DSurface8(m_dynTexRes, m_dynTexRes, D3DFMT_D16, true);
    return m_db16;
}

const CDXAutoPtrDirect3DSurface8& CGraphics::_DB24() const
{
    if (m_db24.IsEmpty())
        m_db24 = CDXAutoPtrDirect3DSurface8(m_dynTexRes, m_dynTexRes, D3DFMT_D24S8, true);
    return m_db24;
}

void CGraphics::BackBufferSurfaces()
{
    // The surfaces held so far go first, since the calls below fill the holders with new
    // references.
    FreeBackBufferSurfaces();
    IDirect3DDevice8* device = RenderDevice();
    if (!device)
        return;
    device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, m_backBuffer.Out());
    device->GetDepthStencilSurface(m_depthStencil.Out());
}

// Needed before a device reset, which fails while references to these surfaces remain.
void CGraphics::FreeBackBufferSurfaces()
{
    m_backBuffer.Release();
    m_depthStencil.Release();
}

void CGraphics::InitVertexShader()
{
    // Read before the shader setup, which depends on the caps of the device as it is now.
    RenderDevice()->GetDeviceCaps(&m_caps);
    // The meshes' shared shaders follow the caps just read.
    CSkinnedMesh::InitVertexShader();
    CRadMesh::InitVertexShader();
    CBumpedMesh::InitVertexShaders();
    for (NGantrova::IDeviceResetListener* listener : m_resetListeners)
        listener->InitVertexShader();
}

void CGraphics::KillVertexShader()
{
    // Without a device there is nothing to free, as when this object is destroyed before
    // Initialize.
    if (!RenderDevice())
        return;
    CRadMesh::KillVertexShader();
    CSkinnedMesh::KillVertexShader();
    CBumpedMesh::KillVertexShaders();
    for (NGantrova::IDeviceResetListener* listener : m_resetListeners)
        listener->KillVertexShader();
}

void CGraphics::SetInitialRenderStates()
{
    // Makes the device bring normals back to unit length after the world transform, so that scaled
    // objects are lit correctly.
    RenderDevice()->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
}

void CGraphics::NotifyRenderer3D(const D3DVIEWPORT8& viewport) const
{
    // Without a current 3D renderer the change goes unreported.
    if (CRenderer3D* renderer = CRenderer3D::Current())
        renderer->ViewportChanged(viewport);
}
