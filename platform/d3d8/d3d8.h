/*
 * Declares the abstract interfaces through which a program draws, together with the function that
 * hands out the first of them. Control starts at Direct3DCreate8, whose object describes the
 * adapters and creates a device; the device then creates textures, buffers and surfaces and takes
 * them back as arguments when they are bound. Most calls return an HRESULT, negative for failure,
 * and deliver new objects through a pointer argument. Lifetime follows COM: a caller lets go of an
 * interface with Release. Device state stays set until it is changed, so a draw depends on the
 * calls made before it.
 */
#pragma once

// The Direct3D 8 interfaces, drawn with OpenGL underneath. Names and argument meanings are the SDK's;
// every call the layer does not carry out fails with a logged result instead of pretending success.

#include "D3D8Types.h"

// Named ahead because the interfaces refer to one another: a resource hands back its device, and
// the device creates the resources.
class IDirect3D8;
class IDirect3DDevice8;
class IDirect3DSurface8;
class IDirect3DVolume8;
class IDirect3DSwapChain8;

// What textures and vertex and index buffers have in common. Surfaces and volumes derive from
// IUnknown directly, so they cannot be passed where a resource is expected and have no priority or
// GetType.
class IDirect3DResource8 : public IUnknown
{
public:
    // As with other COM getters, the returned interface carries a reference that the caller has to
    // release.
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) = 0;
    // size works both ways: the room at data in bytes on entry, the size of the stored data on
    // return.
    virtual HRESULT GetPrivateData(REFGUID guid, void* data, DWORD* size) = 0;
    virtual HRESULT FreePrivateData(REFGUID guid) = 0;
    virtual DWORD SetPriority(DWORD priority) = 0;
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;
    // Tells a holder of the base pointer which kind of resource it has before casting down.
    virtual D3DRESOURCETYPE GetType() = 0;
};

// The type SetTexture and UpdateTexture accept, so one stage can hold a flat or a cube texture.
// Locking is left to the derived interfaces, because each addresses its texels differently.
class IDirect3DBaseTexture8 : public IDirect3DResource8
{
public:
    virtual DWORD SetLOD(DWORD lod) = 0;
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;
};

class IDirect3DTexture8 : public IDirect3DBaseTexture8
{
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) = 0;
    // The memory in locked may be used until UnlockRect is called for the same level. A null rect
    // takes the whole level, as the benchmark does to fill its 64x64 textures. Rows are found
    // through the pitch in locked, which need not equal the width in bytes.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    virtual HRESULT AddDirtyRect(const RECT* rect) = 0;
};

// Each of the six faces has its own chain of levels, so a face and a level together name one
// image, and an unlock has to name the same pair as its lock.
class IDirect3DCubeTexture8 : public IDirect3DBaseTexture8
{
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface8** surface) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
    virtual HRESULT AddDirtyRect(D3DCUBEMAP_FACES face, const RECT* rect) = 0;
};

// Volume textures are never created by this layer; the interface exists so that holders can name it.
class IDirect3DVolumeTexture8 : public IDirect3DBaseTexture8
{
public:
    virtual HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) = 0;
    virtual HRESULT GetVolumeLevel(UINT level, IDirect3DVolume8** volume) = 0;
    // A box adds depth to a rectangle, so the locked result needs a distance between slices as
    // well as between rows.
    virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) = 0;
    virtual HRESULT UnlockBox(UINT level) = 0;
    virtual HRESULT AddDirtyBox(const D3DBOX* box) = 0;
};

class IDirect3DVolume8 : public IUnknown
{
public:
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT GetDesc(D3DVOLUME_DESC* desc) = 0;
    virtual HRESULT LockBox(D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) = 0;
    virtual HRESULT UnlockBox() = 0;
};

// A single image, which is why its calls take no level: a texture level, a cube face, a back
// buffer, a render target or a plain image in memory. The private data calls are repeated here
// because it is not a resource.
class IDirect3DSurface8 : public IUnknown
{
public:
    virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
    virtual HRESULT SetPrivateData(REFGUID guid, const void* data, DWORD size, DWORD flags) = 0;
    virtual HRESULT GetPrivateData(REFGUID guid, void* data, DWORD* size) = 0;
    virtual HRESULT FreePrivateData(REFGUID guid) = 0;
    // The caller names the interface it wants, since the container can be a texture or the device;
    // object and id have to match when the void pointer is cast.
    virtual HRESULT GetContainer(REFIID riid, void** container) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* desc) = 0;
    virtual HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

class IDirect3DVertexBuffer8 : public IDirect3DResource8
{
public:
    // offset and size count bytes, and zero for both takes the whole buffer, as in the benchmark.
    // The pointer is good until Unlock.
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) = 0;
};

// Differs from a vertex buffer in what describes its contents: an index format chosen at creation,
// 16 or 32 bits per index, instead of an FVF code.
class IDirect3DIndexBuffer8 : public IDirect3DResource8
{
public:
    virtual HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
    virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) = 0;
};

// Holds back buffers and a Present of its own, for showing pictures in a further window beside the
// device's.
class IDirect3DSwapChain8 : public IUnknown
{
public:
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;
};

// The order of use within a frame is Clear and BeginScene, then state and draw calls, then
// EndScene and Present. Shaders and state blocks are known by DWORD handles instead of interfaces,
// so they are not reference counted and need their own delete calls.
class IDirect3DDevice8 : public IUnknown
{
public:
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT ResourceManagerDiscardBytes(DWORD bytes) = 0;
    virtual HRESULT GetDirect3D(IDirect3D8** d3d) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS8* caps) = 0;
    virtual HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) = 0;
    virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) = 0;
    virtual HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* bitmap) = 0;
    virtual void SetCursorPosition(int x, int y, DWORD flags) = 0;
    virtual BOOL ShowCursor(BOOL show) = 0;
    virtual HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain8** chain) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    // Four nulls show the whole back buffer in the device's own window, which is how the benchmark
    // ends a frame.
    virtual HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) = 0;
    virtual HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) = 0;
    virtual HRESULT GetRasterStatus(D3DRASTER_STATUS* status) = 0;
    virtual void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) = 0;
    virtual void GetGammaRamp(D3DGAMMARAMP* ramp) = 0;
    // levels counts mipmaps: 1 makes the top level alone, 0 asks for the full chain, which for a
    // 64x64 texture is 7 levels, from 64 down to 1.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture8** texture) = 0;
    virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DVolumeTexture8** texture) = 0;
    virtual HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture8** texture) = 0;
    // length is in bytes, not vertices: the benchmark's 8000 vertices of 28 bytes need 224000. fvf
    // describes the vertices for the fixed-function path.
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer8** buffer) = 0;
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer8** buffer) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       BOOL lockable, IDirect3DSurface8** surface) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, IDirect3DSurface8** surface) = 0;
    virtual HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) = 0;
    // Rectangle i of sourceRects goes to point i of destPoints, so both arrays need count entries
    // when they are given. Sizes come from the rectangles alone; nothing is stretched.
    virtual HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count,
                              IDirect3DSurface8* destination, const POINT* destPoints) = 0;
    virtual HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) = 0;
    virtual HRESULT GetFrontBuffer(IDirect3DSurface8* destination) = 0;
    // Colour and depth stencil targets change together in one call, though they are read back by
    // two.
    virtual HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) = 0;
    virtual HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // flags chooses which of color, z and stencil are used. With D3DCLEAR_TARGET alone, as in the
    // benchmark, the last two are ignored. A count of 0 with null rects clears the whole viewport.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
    // Combines the matrix with the one already set for that state, so the result depends on
    // earlier calls, unlike SetTransform, which replaces it.
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT8* viewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL8* material) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL8* material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT8* light) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT8* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* enable) = 0;
    virtual HRESULT SetClipPlane(DWORD index, const float* plane) = 0;
    virtual HRESULT GetClipPlane(DWORD index, float* plane) = 0;
    // Every state travels as a DWORD. One that is a float by nature is passed as its bit pattern,
    // not converted: 1.0f goes in as 0x3F800000.
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    // From here to EndStateBlock, state calls are recorded instead of taking effect, and
    // EndStateBlock returns the token that ApplyStateBlock later replays.
    virtual HRESULT BeginStateBlock() = 0;
    virtual HRESULT EndStateBlock(DWORD* token) = 0;
    virtual HRESULT ApplyStateBlock(DWORD token) = 0;
    // Refreshes the values of the states the block already holds from the device's present ones;
    // it does not add states to the block.
    virtual HRESULT CaptureStateBlock(DWORD token) = 0;
    virtual HRESULT DeleteStateBlock(DWORD token) = 0;
    // Makes a block for a whole predefined group of states without any recording. Its token is
    // used and deleted like one from EndStateBlock.
    virtual HRESULT CreateStateBlock(DWORD type, DWORD* token) = 0;
    virtual HRESULT SetClipStatus(const D3DCLIPSTATUS8* status) = 0;
    virtual HRESULT GetClipStatus(D3DCLIPSTATUS8* status) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) = 0;
    // Null empties the stage. The benchmark does that before it releases its textures.
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT ValidateDevice(DWORD* passes) = 0;
    virtual HRESULT GetInfo(DWORD id, void* info, DWORD size) = 0;
    // No count is passed: a palette has 256 entries, so the array has to be that long.
    virtual HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) = 0;
    virtual HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) = 0;
    virtual HRESULT SetCurrentTexturePalette(UINT palette) = 0;
    virtual HRESULT GetCurrentTexturePalette(UINT* palette) = 0;
    // startVertex counts vertices, while primitiveCount counts triangles, lines or points. Two
    // triangles read 4 vertices as a strip but 6 as a list.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // startIndex counts indices, not bytes. Each index read has the base vertex from SetIndices
    // added: index 5 with a base of 100 fetches vertex 105. minIndex and vertexCount state the
    // range of vertices the indices touch, before that base is added.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                         UINT primitiveCount) = 0;
    // Reads vertices straight from the caller's memory, stride bytes apart, instead of from the
    // buffer set by SetStreamSource.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                           const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                           UINT stride) = 0;
    virtual HRESULT ProcessVertices(UINT sourceStart, UINT destIndex, UINT count, IDirect3DVertexBuffer8* dest,
                                    DWORD flags) = 0;
    // function may be null, which leaves a declaration alone: the vertex layout is then custom
    // while the fixed-function path does the work.
    virtual HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) = 0;
    // Takes either an FVF code or a handle from CreateVertexShader in the same DWORD.
    virtual HRESULT SetVertexShader(DWORD handle) = 0;
    virtual HRESULT GetVertexShader(DWORD* handle) = 0;
    virtual HRESULT DeleteVertexShader(DWORD handle) = 0;
    // count is in registers of four floats, so data holds count * 16 bytes; a 4x4 matrix takes 4
    // registers and 64 bytes.
    virtual HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
    virtual HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) = 0;
    virtual HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size) = 0;
    virtual HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* size) = 0;
    // stride is the distance in bytes from one vertex to the next, 28 in the benchmark. A null
    // buffer with stride 0 unbinds the stream.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) = 0;
    virtual HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) = 0;
    // The base is kept with the index buffer and not given per draw, so several meshes in one
    // vertex buffer can share indices that start at 0.
    virtual HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) = 0;
    virtual HRESULT GetIndices(IDirect3DIndexBuffer8** indices, UINT* baseVertexIndex) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) = 0;
    virtual HRESULT SetPixelShader(DWORD handle) = 0;
    virtual HRESULT GetPixelShader(DWORD* handle) = 0;
    virtual HRESULT DeletePixelShader(DWORD handle) = 0;
    virtual HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) = 0;
    virtual HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) = 0;
    virtual HRESULT GetPixelShaderFunction(DWORD handle, void* data, DWORD* size) = 0;
    virtual HRESULT DrawRectPatch(UINT handle, const float* segments, const void* info) = 0;
    virtual HRESULT DrawTriPatch(UINT handle, const float* segments, const void* info) = 0;
    virtual HRESULT DeletePatch(UINT handle) = 0;
};

// Answers questions about adapters, modes and formats before any device exists, so a program can
// settle its parameters before CreateDevice.
class IDirect3D8 : public IUnknown
{
public:
    virtual HRESULT RegisterSoftwareDevice(void* initialize) = 0;
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* identifier) = 0;
    virtual UINT GetAdapterModeCount(UINT adapter) = 0;
    // mode runs from 0 to one less than GetAdapterModeCount returns for the same adapter.
    virtual HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                    BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE multiSample) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) = 0;
    virtual HMONITOR GetAdapterMonitor(UINT adapter) = 0;
    // device is worth using only when the result is a success. parameters is not const, because
    // values left open by the caller, such as a zero back buffer size, can be filled in on return.
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device) = 0;
};

// Interface ids the layer answers in QueryInterface.
extern const IID IID_IDirect3D8;
// The list has no id for the volume interfaces or the swap chain. The id of IUnknown is declared
// with IUnknown itself.
extern const IID IID_IDirect3DDevice8;
extern const IID IID_IDirect3DResource8;
extern const IID IID_IDirect3DBaseTexture8;
extern const IID IID_IDirect3DTexture8;
extern const IID IID_IDirect3DCubeTexture8;
extern const IID IID_IDirect3DSurface8;
extern const IID IID_IDirect3DVertexBuffer8;
extern const IID IID_IDirect3DIndexBuffer8;

// Returns the object itself and no HRESULT, so callers test for null, as the benchmark does. They
// pass D3D_SDK_VERSION and own the returned reference.
IDirect3D8* Direct3DCreate8(UINT sdkVersion);
