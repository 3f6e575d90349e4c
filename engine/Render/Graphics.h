/*
 * Puts one object in front of a Direct3D 8 device: creating and resetting it, opening and closing
 * scenes, describing adapters, and handing out render targets, viewports and helper objects.
 * Initialize takes the adapter and presentation parameters, and Reset takes new parameters for the
 * same device. Other classes join in through two kinds of registration, reset listeners and
 * callbacks sorted by type. The 2D texture renderer reaches it through _Begin2D and _End2D, which
 * bracket its whole block.
 */
#pragma once

#include "CallBack.h"
#include "Cursor.h"
#include "DXAPDirect3D.h"
#include "DeviceResetListener.h"
#include "Float.h"
#include "Matrix4x4.h"
#include "NVLink.h"
#include "d3d8.h"

#include <cstdint>
#include <string>
#include <vector>

class CBaseResrc;
class CResrcRenderTarget;
class CModeEnumerator;
class COcclusionCuller;
class CMTextureRenderer;
class CScreenGrabber;
class IVyrClient;

namespace NGantrova
{
class IModeEnumerator;
class IScreenGrabber;
class IMultiTextureRenderer;
} // namespace NGantrova

struct SUserSelection
{
    std::uint32_t words[16];
};

// The engine's one Direct3D device and what hangs directly off it. The device itself lives in the
// engine-wide holder, where every rendering class reaches it.
class CGraphics
{
public:
    // The values run from 0 to 2 and m_callBacks holds three lists, so a new type needs a larger
    // array as well.
    enum CALLBACKTYPE
    {
        CALLBACK_SCENEBEGIN = 0,
        CALLBACK_1 = 1,
        CALLBACK_2 = 2,
    };

    CGraphics();
    // Copying is written out by hand because a memberwise copy would leave two objects holding the
    // same raw pointers, such as m_rt32A and m_modeEnumerator.
    CGraphics(const CGraphics& other);
    CGraphics& operator=(const CGraphics& other);
    virtual ~CGraphics();

    // Const methods can still record scene progress, because m_sceneFlags is mutable.
    virtual void BeginScene() const;
    virtual void Clear(unsigned long flags, unsigned long count, const D3DRECT* rects, unsigned long color,
                       const CFloat& z, unsigned long stencil) const;
    virtual void EndScene() const;
    virtual void Initialize(D3DDEVTYPE type, HWND focusWindow, const D3DPRESENT_PARAMETERS& params,
                            unsigned long behaviorFlags, unsigned adapter, unsigned desktopSizeMode);
    virtual void EnumAdapterModes(unsigned adapter, unsigned mode, D3DDISPLAYMODE* out) const;
    virtual unsigned AdapterCount() const;
    virtual void AdapterDisplayMode(unsigned adapter, D3DDISPLAYMODE* out) const;
    virtual void AdapterIdentifier(unsigned adapter, unsigned long flags, D3DADAPTER_IDENTIFIER8* out) const;
    virtual unsigned AdapterModeCount(unsigned adapter) const;
    virtual void DeviceCaps(unsigned adapter, D3DDEVTYPE type, D3DCAPS8* out) const;
    virtual void RenderTarget(CBaseResrc* target);
    virtual CBaseResrc* RenderTarget() const;
    virtual void Present(const RECT* source, const RECT* dest, HWND override) const;
    virtual void Reset(const D3DPRESENT_PARAMETERS& params);
    virtual void Viewport(const D3DVIEWPORT8& vp);
    virtual SUserSelection UserSelection();
    virtual COcclusionCuller* CreateOcclusionCuller(unsigned width, unsigned height, int depth, int flag) const;
    virtual CCursor* CursorInterface() const;
    virtual IVyrClient* VyrInterface() const;
    virtual NGantrova::IMultiTextureRenderer* MultiTextureRenderer() const;
    virtual NGantrova::IScreenGrabber* ScreenGrabber() const;
    virtual void GetViewport(D3DVIEWPORT8& vp) const;
    virtual void GetViewportMatrix(CMatrix4x4& m) const;
    virtual void BackBufferDimensions(int& width, int& height) const;
    virtual INVLink* InitNVLinker(unsigned arg);
    virtual void RegisterDeviceResetListener(NGantrova::IDeviceResetListener& listener);
    virtual void UnregisterDeviceResetListener(NGantrova::IDeviceResetListener& listener);
    virtual NGantrova::IModeEnumerator* ModeEnumerator() const;
    virtual void RegisterCallBack(ICallBack& callBack, CALLBACKTYPE type);
    virtual void UnregisterCallBack(ICallBack& callBack, CALLBACKTYPE type);

    // Returns the stored pointer directly, without the virtual call of RenderTarget(). It is null
    // until a target has been stored.
    CBaseResrc* _RenderTarget() const { return m_renderTarget; }
    void _CheckInD3DSceneBlock() const;
    void _CheckIn2DRendererBlock() const;
    void _CheckNotInScene() const;
    // CMTextureRenderer::Begin calls this before it reads or changes any device state, and its
    // Close calls _End2D as the last step. If this call throws, the renderer does not call _End2D,
    // so nothing may be left half open here.
    void _Begin2D();
    void _End2D();
    BOOL _IsHardwareTarget() const { return m_hardwareTarget; }
    // Whether the device that was made processes vertices in hardware (fully or mixed); false after the
    // software retry.
    BOOL _HardwareVertexProcessing() const { return m_hardwareVertexProcessing; }
    D3DFORMAT _BackbufferFormat();
    const D3DCAPS8& _CurrentCaps() const { return m_caps; }
    unsigned _DynTexRes() const { return m_dynTexRes; }
    // This accessor and the three below return a reference to a smart pointer, so a caller that
    // needs the surface or texture for longer must copy the pointer.
    const CDXAutoPtrDirect3DSurface8& _DB16() const;
    const CDXAutoPtrDirect3DSurface8& _DB24() const;
    const CDXAutoPtrDirect3DTexture8& _RT32A() const;
    const CDXAutoPtrDirect3DTexture8& _RT32B() const;
    // Forwards to the virtual InitNVLinker, so an override in a derived class takes effect here
    // too.
    INVLink* CreateShaderCache(unsigned arg) { return InitNVLinker(arg); }
    void FreeShaderCache(INVLink* linker);
    void BackBufferSurfaces();
    void FreeBackBufferSurfaces();

    bool Initialized() const { return m_initialized; }
    unsigned SceneFlags() const { return m_sceneFlags; }
    unsigned StencilClearBit() const { return m_stencilClearBit; }
    // Where InitNVLinker looks for the shader linker: beside the engine.
    static std::string NVLinkerPath();

protected:
    D3DPRESENT_PARAMETERS PresentParams(const D3DPRESENT_PARAMETERS& in);
    void InitVertexShader();
    void KillVertexShader();
    void KillNVLinker();
    void SetInitialRenderStates();

private:
    void NotifyRenderer3D(const D3DVIEWPORT8& vp) const;
    // The slot comes in as a reference to a pointer, so this const method can fill in m_rt32A or
    // m_rt32B for its caller.
    const CDXAutoPtrDirect3DTexture8& RenderTexture(CResrcRenderTarget*& held, const char* name) const;
    void DropAll();
    void CopyFrom(const CGraphics& other);

    D3DCAPS8 m_caps{};
    CDXAutoPtrDirect3DSurface8 m_backBuffer;
    CDXAutoPtrDirect3DSurface8 m_depthStencil;
    // Mutable, like the other slots marked so below, so that const accessors can fill it on
    // demand.
    mutable CDXAutoPtrDirect3DSurface8 m_db16;
    mutable CDXAutoPtrDirect3DSurface8 m_db24;
    mutable CResrcRenderTarget* m_rt32A = nullptr;
    mutable CResrcRenderTarget* m_rt32B = nullptr;
    CBaseResrc* m_renderTarget = nullptr;
    unsigned m_adapter = 0;
    unsigned m_dynTexRes = 128;
    D3DDISPLAYMODE m_desktopMode{};
    mutable unsigned m_sceneFlags = 0;
    unsigned m_desktopSizeMode = 0;
    BOOL m_hardwareTarget = FALSE;
    BOOL m_hardwareVertexProcessing = FALSE;
    bool m_initialized = false;
    unsigned m_stencilClearBit = 0;
    CCursor m_cursor;
    void* m_reserved = nullptr;
    // Raw pointers: a listener has to be unregistered before it is destroyed, or the list keeps a
    // dangling entry.
    std::vector<NGantrova::IDeviceResetListener*> m_resetListeners;
    HMODULE m_linkerModule = nullptr;
    // Raw pointers too, one list for each CALLBACKTYPE value, with the same rule on lifetime.
    std::vector<ICallBack*> m_callBacks[3];
    mutable CModeEnumerator* m_modeEnumerator = nullptr;
    mutable CMTextureRenderer* m_mTextureRenderer = nullptr;
    mutable CScreenGrabber* m_screenGrabber = nullptr;
};
