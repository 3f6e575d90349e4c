/*
 * Lets a test put its own object in front of a Direct3D 8 interface, device or vertex buffer and
 * change single calls by overriding them. Each wrapper takes over one reference to the object it
 * is given and keeps a count of its own, which AddRef and Release work on; when that reaches 0 the
 * wrapper deletes itself and releases the real object once. Other interface calls pass their
 * arguments and results on untouched. Objects made by the real layer therefore come out unwrapped,
 * and a wrapped object passed in stays wrapped, unless a subclass converts them.
 */
#pragma once

// Decorators over the real layer's objects: every call goes through to the real object, and the tests
// override the few they script or count.

#include "d3d8.h"

// Stands in for the object devices are created from. To have a device wrapped as well, a subclass
// overrides CreateDevice, since this class hands the real one out as it is.
class CForwardingDirect3D : public IDirect3D8
{
public:
    // Takes over the caller's reference: there is no AddRef here, yet the destructor releases
    // once. A caller that goes on using its own pointer must AddRef it first. The pointer must not
    // be null, as calls go through it unchecked.
    explicit CForwardingDirect3D(IDirect3D8* real) : m_real(real) {}
    // Virtual, so that the delete in Release also runs a subclass's destructor. The real object
    // lives on if someone else still holds a reference to it.
    virtual ~CForwardingDirect3D() { m_real->Release(); }

    // The real object answers, so a pointer obtained here leads past the wrapper and its
    // overrides, and its reference is counted there and not in m_refs.
    HRESULT QueryInterface(REFIID riid, void** object) override { return m_real->QueryInterface(riid, object); }
    // The real object sees a single reference however many the wrapper has. The increment is not
    // atomic, so references should be taken and dropped on one thread.
    ULONG AddRef() override { return ++m_refs; }
    // The count goes into a local first because m_refs no longer exists after the delete. The
    // wrapper must have been made with new; its creator's single Release takes the count from 1 to
    // 0 and destroys it.
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT RegisterSoftwareDevice(void* initialize) override { return m_real->RegisterSoftwareDevice(initialize); }
    UINT GetAdapterCount() override { return m_real->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) override
    {
        return m_real->GetAdapterIdentifier(adapter, flags, identifier);
    }
    UINT GetAdapterModeCount(UINT adapter) override { return m_real->GetAdapterModeCount(adapter); }
    // Mode numbers run from 0 to one below GetAdapterModeCount, so a test that scripts a list of
    // modes has to override both calls to keep them in step.
    HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override
    {
        return m_real->EnumAdapterModes(adapter, mode, out);
    }
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override
    {
        return m_real->GetAdapterDisplayMode(adapter, out);
    }
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override
    {
        return m_real->CheckDeviceType(adapter, type, displayFormat, backBufferFormat, windowed);
    }
    // The answer describes the real adapter. An override can return a failure for one format to
    // drive the caller into its fallback, and forward the rest.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override
    {
        return m_real->CheckDeviceFormat(adapter, type, adapterFormat, usage, resourceType, checkFormat);
    }
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                       D3DMULTISAMPLE_TYPE multiSample) override
    {
        return m_real->CheckDeviceMultiSampleType(adapter, type, surfaceFormat, windowed, multiSample);
    }
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override
    {
        return m_real->CheckDepthStencilMatch(adapter, type, adapterFormat, renderTargetFormat, depthStencilFormat);
    }
    // The real layer fills the caller's structure. An override can forward first and then change
    // single fields; the device has a GetDeviceCaps of its own, which needs the same change if the
    // two are to agree.
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override
    {
        return m_real->GetDeviceCaps(adapter, type, caps);
    }
    HMONITOR GetAdapterMonitor(UINT adapter) override { return m_real->GetAdapterMonitor(adapter); }
    // On success the caller gets the real device along with its reference. An override that wraps
    // it forwards first, checks the result, passes that reference to the CForwardingDevice
    // constructor and stores the wrapper in *device. The parameters go on as the same pointer, so
    // anything the real layer writes into them reaches the caller.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) override
    {
        return m_real->CreateDevice(adapter, type, focusWindow, behaviorFlags, parameters, device);
    }

protected:
    // The reference taken over in the constructor, valid until the destructor. It is protected so
    // that overrides can reach the real object directly.
    IDirect3D8* m_real;
    // Starts at 1 for whoever creates the wrapper, who therefore needs no AddRef.
    ULONG m_refs = 1;
};

// Owns and counts like CForwardingDirect3D. It keeps no device state: the Get calls ask the real
// device, so if an override swallows a Set call, the matching Get still gives the old value.
class CForwardingDevice : public IDirect3DDevice8
{
public:
    // Takes over one reference, such as the one CreateDevice returns.
    explicit CForwardingDevice(IDirect3DDevice8* real) : m_real(real) {}
    virtual ~CForwardingDevice() { m_real->Release(); }

    HRESULT QueryInterface(REFIID riid, void** object) override { return m_real->QueryInterface(riid, object); }
    ULONG AddRef() override { return ++m_refs; }
    // The result is the wrapper's count and not the real device's. After one AddRef the count is
    // 2; two Releases then return 1 and 0, and the second destroys the wrapper.
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // An override can return D3DERR_DEVICELOST and later D3DERR_DEVICENOTRESET to play a lost
    // device while the real one keeps working; what Reset does should then be scripted to match.
    HRESULT TestCooperativeLevel() override { return m_real->TestCooperativeLevel(); }
    UINT GetAvailableTextureMem() override { return m_real->GetAvailableTextureMem(); }
    HRESULT ResourceManagerDiscardBytes(DWORD bytes) override { return m_real->ResourceManagerDiscardBytes(bytes); }
    // Yields the IDirect3D8 the real device knows, not a CForwardingDirect3D placed in front of
    // it. A test that needs the wrapper back overrides this and adds a reference for the caller.
    HRESULT GetDirect3D(IDirect3D8** d3d) override { return m_real->GetDirect3D(d3d); }
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override { return m_real->GetDeviceCaps(caps); }
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override { return m_real->GetDisplayMode(mode); }
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override
    {
        return m_real->GetCreationParameters(parameters);
    }
    HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* bitmap) override
    {
        return m_real->SetCursorProperties(hotX, hotY, bitmap);
    }
    void SetCursorPosition(int x, int y, DWORD flags) override { m_real->SetCursorPosition(x, y, flags); }
    BOOL ShowCursor(BOOL show) override { return m_real->ShowCursor(show); }
    // The chain is a real one with its own Present, so frames shown through it do not pass the
    // Present below.
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain8** chain) override
    {
        return m_real->CreateAdditionalSwapChain(parameters, chain);
    }
    // The wrapper outlives a Reset, because m_real remains the same object. Direct3D 8 wants
    // default-pool resources released beforehand, and a wrapped vertex buffer counts among them
    // until its wrapper's own count has reached 0.
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override { return m_real->Reset(parameters); }
    // Null rectangles, window and dirty region go on as null and keep their usual meaning. An
    // override here sees each frame that is presented through this wrapper.
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override
    {
        return m_real->Present(source, dest, window, dirty);
    }
    // The surface is the real one and carries a reference that the caller has to release.
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override
    {
        return m_real->GetBackBuffer(index, type, surface);
    }
    HRESULT GetRasterStatus(D3DRASTER_STATUS* status) override { return m_real->GetRasterStatus(status); }
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override { m_real->SetGammaRamp(flags, ramp); }
    void GetGammaRamp(D3DGAMMARAMP* ramp) override { m_real->GetGammaRamp(ramp); }
    // Textures have no wrapper here, so the pointer returned can go straight back into SetTexture.
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override
    {
        return m_real->CreateTexture(width, height, levels, usage, format, pool, texture);
    }
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture8** texture) override
    {
        return m_real->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, texture);
    }
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture) override
    {
        return m_real->CreateCubeTexture(edge, levels, usage, format, pool, texture);
    }
    // Gives out the real buffer. An override that returns a CForwardingVertexBuffer instead must
    // be matched by overrides of SetStreamSource and ProcessVertices that unwrap it with Real(),
    // since the real device expects a buffer of its own making.
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override
    {
        return m_real->CreateVertexBuffer(length, usage, fvf, pool, buffer);
    }
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override
    {
        return m_real->CreateIndexBuffer(length, usage, format, pool, buffer);
    }
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               BOOL lockable, IDirect3DSurface8** surface) override
    {
        return m_real->CreateRenderTarget(width, height, format, multiSample, lockable, surface);
    }
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override
    {
        return m_real->CreateDepthStencilSurface(width, height, format, multiSample, surface);
    }
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override
    {
        return m_real->CreateImageSurface(width, height, format, surface);
    }
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* destination,
                      const POINT* destPoints) override
    {
        return m_real->CopyRects(source, sourceRects, count, destination, destPoints);
    }
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override
    {
        return m_real->UpdateTexture(source, destination);
    }
    HRESULT GetFrontBuffer(IDirect3DSurface8* destination) override { return m_real->GetFrontBuffer(destination); }
    // Both surfaces reach the real device as given, so they have to be surfaces it made itself,
    // for instance from CreateRenderTarget or GetBackBuffer.
    HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) override
    {
        return m_real->SetRenderTarget(renderTarget, depthStencil);
    }
    HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override { return m_real->GetRenderTarget(renderTarget); }
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override
    {
        return m_real->GetDepthStencilSurface(depthStencil);
    }
    // Scenes come in pairs of BeginScene and EndScene. An override that holds back one has to hold
    // back the other, or the real device's scene is left open or closed twice.
    HRESULT BeginScene() override { return m_real->BeginScene(); }
    HRESULT EndScene() override { return m_real->EndScene(); }
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override
    {
        return m_real->Clear(count, rects, flags, color, z, stencil);
    }
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        return m_real->SetTransform(state, matrix);
    }
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override
    {
        return m_real->GetTransform(state, matrix);
    }
    // The product is formed inside the real device, with no call to SetTransform above. A test
    // that records matrices has to override both.
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override
    {
        return m_real->MultiplyTransform(state, matrix);
    }
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override { return m_real->SetViewport(viewport); }
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override { return m_real->GetViewport(viewport); }
    HRESULT SetMaterial(const D3DMATERIAL8* material) override { return m_real->SetMaterial(material); }
    HRESULT GetMaterial(D3DMATERIAL8* material) override { return m_real->GetMaterial(material); }
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override { return m_real->SetLight(index, light); }
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override { return m_real->GetLight(index, light); }
    HRESULT LightEnable(DWORD index, BOOL enable) override { return m_real->LightEnable(index, enable); }
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override { return m_real->GetLightEnable(index, enable); }
    HRESULT SetClipPlane(DWORD index, const float* plane) override { return m_real->SetClipPlane(index, plane); }
    HRESULT GetClipPlane(DWORD index, float* plane) override { return m_real->GetClipPlane(index, plane); }
    // An override that only counts or records should still forward the call, or the drawing and
    // GetRenderState work with the old value.
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override
    {
        return m_real->SetRenderState(state, value);
    }
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override
    {
        return m_real->GetRenderState(state, value);
    }
    // Until EndStateBlock, the Set calls that arrive are recorded into the block instead of taking
    // effect. An override that does not forward one of them in between leaves that state out of
    // the block.
    HRESULT BeginStateBlock() override { return m_real->BeginStateBlock(); }
    HRESULT EndStateBlock(DWORD* token) override { return m_real->EndStateBlock(token); }
    // Changes many states at once inside the real device without calling the wrapper's Set
    // methods, so a test that tracks states through those misses what a block restores.
    HRESULT ApplyStateBlock(DWORD token) override { return m_real->ApplyStateBlock(token); }
    HRESULT CaptureStateBlock(DWORD token) override { return m_real->CaptureStateBlock(token); }
    HRESULT DeleteStateBlock(DWORD token) override { return m_real->DeleteStateBlock(token); }
    HRESULT CreateStateBlock(DWORD type, DWORD* token) override { return m_real->CreateStateBlock(type, token); }
    HRESULT SetClipStatus(const D3DCLIPSTATUS8* status) override { return m_real->SetClipStatus(status); }
    HRESULT GetClipStatus(D3DCLIPSTATUS8* status) override { return m_real->GetClipStatus(status); }
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override
    {
        return m_real->GetTexture(stage, texture);
    }
    // The pointer goes through as it is; null clears the stage.
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override
    {
        return m_real->SetTexture(stage, texture);
    }
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override
    {
        return m_real->GetTextureStageState(stage, type, value);
    }
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override
    {
        return m_real->SetTextureStageState(stage, type, value);
    }
    HRESULT ValidateDevice(DWORD* passes) override { return m_real->ValidateDevice(passes); }
    HRESULT GetInfo(DWORD id, void* info, DWORD size) override { return m_real->GetInfo(id, info, size); }
    HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override
    {
        return m_real->SetPaletteEntries(palette, entries);
    }
    HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override
    {
        return m_real->GetPaletteEntries(palette, entries);
    }
    HRESULT SetCurrentTexturePalette(UINT palette) override { return m_real->SetCurrentTexturePalette(palette); }
    HRESULT GetCurrentTexturePalette(UINT* palette) override { return m_real->GetCurrentTexturePalette(palette); }
    // The four draw calls each go straight to the real device and none runs through another, so
    // counting all draws takes four overrides.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override
    {
        return m_real->DrawPrimitive(type, startVertex, primitiveCount);
    }
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) override
    {
        return m_real->DrawIndexedPrimitive(type, minIndex, vertexCount, startIndex, primitiveCount);
    }
    // The vertices stay in the caller's memory, and how many are read follows from the type and
    // the primitive count: two triangles of a triangle list read 6 × stride bytes. Direct3D 8
    // clears stream 0 after this call, so a test that tracks SetStreamSource has to forget its
    // buffer here.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override
    {
        return m_real->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
    }
    // Besides stream 0, Direct3D 8 also clears the index buffer after this call, so both have to
    // be set again before an indexed draw from buffers.
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override
    {
        return m_real->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, primitiveCount, indices, indexFormat,
                                              vertices, stride);
    }
    // The destination is passed on as it is and must be a real buffer; a wrapped one has to be
    // replaced by its Real() in an override.
    HRESULT ProcessVertices(UINT sourceStart, UINT destIndex, UINT count, IDirect3DVertexBuffer8* dest,
                            DWORD flags) override
    {
        return m_real->ProcessVertices(sourceStart, destIndex, count, dest, flags);
    }
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override
    {
        return m_real->CreateVertexShader(declaration, function, handle, usage);
    }
    // In Direct3D 8 the number is either a vertex format code or a handle from CreateVertexShader.
    // Both are plain values, so nothing needs unwrapping.
    HRESULT SetVertexShader(DWORD handle) override { return m_real->SetVertexShader(handle); }
    HRESULT GetVertexShader(DWORD* handle) override { return m_real->GetVertexShader(handle); }
    HRESULT DeleteVertexShader(DWORD handle) override { return m_real->DeleteVertexShader(handle); }
    // The count is in registers of four floats, not in bytes: a count of 4 reads 64 bytes, one 4 ×
    // 4 matrix. An override that copies the data needs that size.
    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override
    {
        return m_real->SetVertexShaderConstant(reg, data, count);
    }
    HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override
    {
        return m_real->GetVertexShaderConstant(reg, data, count);
    }
    HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size) override
    {
        return m_real->GetVertexShaderDeclaration(handle, data, size);
    }
    HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* size) override
    {
        return m_real->GetVertexShaderFunction(handle, data, size);
    }
    // Where vertex buffers are wrapped, an override replaces the buffer by its Real() before
    // forwarding, and passes null on as null.
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override
    {
        return m_real->SetStreamSource(stream, buffer, stride);
    }
    // Returns the buffer the real device holds. If an override unwrapped it on the way in, this is
    // the real buffer and does not compare equal to the wrapper.
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override
    {
        return m_real->GetStreamSource(stream, buffer, stride);
    }
    // Direct3D 8 takes the base vertex here and not in the draw call: with a base of 100, index 3
    // reads vertex 103. A test that checks indexed draws has to remember this value.
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) override
    {
        return m_real->SetIndices(indices, baseVertexIndex);
    }
    HRESULT GetIndices(IDirect3DIndexBuffer8** indices, UINT* baseVertexIndex) override
    {
        return m_real->GetIndices(indices, baseVertexIndex);
    }
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override
    {
        return m_real->CreatePixelShader(function, handle);
    }
    // A handle of 0 goes back to the fixed texture stages.
    HRESULT SetPixelShader(DWORD handle) override { return m_real->SetPixelShader(handle); }
    HRESULT GetPixelShader(DWORD* handle) override { return m_real->GetPixelShader(handle); }
    HRESULT DeletePixelShader(DWORD handle) override { return m_real->DeletePixelShader(handle); }
    HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override
    {
        return m_real->SetPixelShaderConstant(reg, data, count);
    }
    HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override
    {
        return m_real->GetPixelShaderConstant(reg, data, count);
    }
    HRESULT GetPixelShaderFunction(DWORD handle, void* data, DWORD* size) override
    {
        return m_real->GetPixelShaderFunction(handle, data, size);
    }
    HRESULT DrawRectPatch(UINT handle, const float* segments, const void* info) override
    {
        return m_real->DrawRectPatch(handle, segments, info);
    }
    HRESULT DrawTriPatch(UINT handle, const float* segments, const void* info) override
    {
        return m_real->DrawTriPatch(handle, segments, info);
    }
    HRESULT DeletePatch(UINT handle) override { return m_real->DeletePatch(handle); }

protected:
    // The reference taken over in the constructor; it stays the same object for the wrapper's
    // whole life, across Reset too.
    IDirect3DDevice8* m_real;
    ULONG m_refs = 1;
};

// Lets a test watch or script the locking of a single buffer. The real device cannot use the
// wrapper itself, so the device wrapper's overrides fetch the buffer behind it through Real().
class CForwardingVertexBuffer : public IDirect3DVertexBuffer8
{
public:
    // Takes over the reference that CreateVertexBuffer gave, without adding one.
    explicit CForwardingVertexBuffer(IDirect3DVertexBuffer8* real) : m_real(real) {}
    virtual ~CForwardingVertexBuffer() { m_real->Release(); }

    // Adds no reference: the pointer is borrowed, and whoever needs it beyond the wrapper's life
    // must AddRef it.
    IDirect3DVertexBuffer8* Real() const { return m_real; }

    HRESULT QueryInterface(REFIID riid, void** object) override { return m_real->QueryInterface(riid, object); }
    ULONG AddRef() override { return ++m_refs; }
    // A reference that the real device takes falls on the real buffer and not on m_refs. The
    // wrapper can therefore be destroyed while the buffer behind it is still set as a stream
    // source.
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    // Gives the real device, so calls made through it bypass a CForwardingDevice and are not seen
    // by its overrides.
    HRESULT GetDevice(IDirect3DDevice8** device) override { return m_real->GetDevice(device); }
    HRESULT SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) override
    {
        return m_real->SetPrivateData(guid, data, size, flags);
    }
    HRESULT GetPrivateData(REFGUID guid, void* data, DWORD* size) override
    {
        return m_real->GetPrivateData(guid, data, size);
    }
    HRESULT FreePrivateData(REFGUID guid) override { return m_real->FreePrivateData(guid); }
    DWORD SetPriority(DWORD priority) override { return m_real->SetPriority(priority); }
    DWORD GetPriority() override { return m_real->GetPriority(); }
    void PreLoad() override { m_real->PreLoad(); }
    D3DRESOURCETYPE GetType() override { return m_real->GetType(); }
    // The pointer returned leads into the real buffer's memory, so the caller's writes do not pass
    // through the wrapper. An override that wants to see them keeps the pointer and the range,
    // where an offset and size of 0 mean the whole buffer.
    HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override
    {
        return m_real->Lock(offset, size, data, flags);
    }
    // The locked pointer is no longer valid after this call, so an override that inspects the
    // written vertices must do so before forwarding.
    HRESULT Unlock() override { return m_real->Unlock(); }
    HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override { return m_real->GetDesc(desc); }

protected:
    IDirect3DVertexBuffer8* m_real;
    // Counts references to the wrapper alone, starting with the creator's.
    ULONG m_refs = 1;
};
