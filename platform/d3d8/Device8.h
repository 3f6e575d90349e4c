#pragma once

// The device: frame, resources, state and drawing, over one OpenGL context. State is kept as Direct3D
// values; OpenGL state follows lazily at the next draw, only for what changed. Internal to the layer.

#include "FixedFunction.h"
#include "PictureFit.h"
#include "Resource8.h"
#include "VertexShader8.h"

#include <SDL_opengl.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

struct SDL_Window;
class CDirect3D8;
class CDirect3DSurface8;
class CTextureCore;

class CDirect3DDevice8 final : public IDirect3DDevice8
{
public:
    static HRESULT Create(CDirect3D8* d3d, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                          D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice8** device);
    ~CDirect3DDevice8();

    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT ResourceManagerDiscardBytes(DWORD bytes) override;
    HRESULT GetDirect3D(IDirect3D8** d3d) override;
    HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* parameters) override;
    HRESULT SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface8* bitmap) override;
    void SetCursorPosition(int x, int y, DWORD flags) override;
    BOOL ShowCursor(BOOL show) override;
    HRESULT CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters, IDirect3DSwapChain8** chain) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) override;
    HRESULT Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) override;
    HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
    HRESULT GetRasterStatus(D3DRASTER_STATUS* status) override;
    void SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) override;
    void GetGammaRamp(D3DGAMMARAMP* ramp) override;
    HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture8** texture) override;
    HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool, IDirect3DVolumeTexture8** texture) override;
    HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture8** texture) override;
    HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                               IDirect3DVertexBuffer8** buffer) override;
    HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer8** buffer) override;
    HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                               BOOL lockable, IDirect3DSurface8** surface) override;
    HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      IDirect3DSurface8** surface) override;
    HRESULT CreateImageSurface(UINT width, UINT height, D3DFORMAT format, IDirect3DSurface8** surface) override;
    HRESULT CopyRects(IDirect3DSurface8* source, const RECT* sourceRects, UINT count, IDirect3DSurface8* destination,
                      const POINT* destPoints) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* source, IDirect3DBaseTexture8* destination) override;
    HRESULT GetFrontBuffer(IDirect3DSurface8* destination) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* renderTarget, IDirect3DSurface8* depthStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** renderTarget) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* material) override;
    HRESULT GetMaterial(D3DMATERIAL8* material) override;
    HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
    HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
    HRESULT LightEnable(DWORD index, BOOL enable) override;
    HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
    HRESULT SetClipPlane(DWORD index, const float* plane) override;
    HRESULT GetClipPlane(DWORD index, float* plane) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
    HRESULT BeginStateBlock() override;
    HRESULT EndStateBlock(DWORD* token) override;
    HRESULT ApplyStateBlock(DWORD token) override;
    HRESULT CaptureStateBlock(DWORD token) override;
    HRESULT DeleteStateBlock(DWORD token) override;
    HRESULT CreateStateBlock(DWORD type, DWORD* token) override;
    HRESULT SetClipStatus(const D3DCLIPSTATUS8* status) override;
    HRESULT GetClipStatus(D3DCLIPSTATUS8* status) override;
    HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
    HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
    HRESULT ValidateDevice(DWORD* passes) override;
    HRESULT GetInfo(DWORD id, void* info, DWORD size) override;
    HRESULT SetPaletteEntries(UINT palette, const PALETTEENTRY* entries) override;
    HRESULT GetPaletteEntries(UINT palette, PALETTEENTRY* entries) override;
    HRESULT SetCurrentTexturePalette(UINT palette) override;
    HRESULT GetCurrentTexturePalette(UINT* palette) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT startIndex,
                                 UINT primitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                   const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                   UINT stride) override;
    HRESULT ProcessVertices(UINT sourceStart, UINT destIndex, UINT count, IDirect3DVertexBuffer8* dest,
                            DWORD flags) override;
    HRESULT CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle, DWORD usage) override;
    HRESULT SetVertexShader(DWORD handle) override;
    HRESULT GetVertexShader(DWORD* handle) override;
    HRESULT DeleteVertexShader(DWORD handle) override;
    HRESULT SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) override;
    HRESULT GetVertexShaderConstant(DWORD reg, void* data, DWORD count) override;
    HRESULT GetVertexShaderDeclaration(DWORD handle, void* data, DWORD* size) override;
    HRESULT GetVertexShaderFunction(DWORD handle, void* data, DWORD* size) override;
    HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
    HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* indices, UINT baseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** indices, UINT* baseVertexIndex) override;
    HRESULT CreatePixelShader(const DWORD* function, DWORD* handle) override;
    HRESULT SetPixelShader(DWORD handle) override;
    HRESULT GetPixelShader(DWORD* handle) override;
    HRESULT DeletePixelShader(DWORD handle) override;
    HRESULT SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) override;
    HRESULT GetPixelShaderConstant(DWORD reg, void* data, DWORD count) override;
    HRESULT GetPixelShaderFunction(DWORD handle, void* data, DWORD* size) override;
    HRESULT DrawRectPatch(UINT handle, const float* segments, const void* info) override;
    HRESULT DrawTriPatch(UINT handle, const float* segments, const void* info) override;
    HRESULT DeletePatch(UINT handle) override;

    // The bytes of one vertex of an FVF code and which of its 32-bit words hold colours; false for a code
    // the layer does not draw.
    static bool DescribeFvf(DWORD fvf, UINT& stride, std::vector<bool>& colourWords);

    // Resource bookkeeping.
    void Register(CResourceLink* resource);
    void Unregister(CResourceLink* resource);

    // Test hooks (see D3D8Testing.h).
    void InjectLost();
    void EndLoss();
    size_t ProgramCount() const { return m_fixedFunction.ProgramCount(); }
    void KeepPresentedImage(bool keep);
    D3DCOLOR PresentedPixel(int x, int y) const;

private:
    // The registered overlays of the window, after the back buffer's blit.
    void DrawOverlays(const RECT& source, const RECT& dest, int windowWidth, int windowHeight);
    enum class ECooperation
    {
        Ok,
        Lost,
        NotReset,
    };

    // Groups of OpenGL state brought up to date at the next draw.
    enum EDirty : std::uint32_t
    {
        DirtyTarget = 1u << 0,
        DirtyViewport = 1u << 1,
        DirtyDepth = 1u << 2,
        DirtyBlend = 1u << 3,
        DirtyAlphaTest = 1u << 4,
        DirtyStencil = 1u << 5,
        DirtyRaster = 1u << 6, // cull, fill, shade, z-bias, colour mask, line pattern, dither
        DirtyFog = 1u << 7,
        DirtyVertexKey = 1u << 8,
        DirtyFragmentKey = 1u << 9,
        DirtyMatrices = 1u << 10,
        DirtyLights = 1u << 11,
        DirtyMaterial = 1u << 12,
        DirtyTextureFactor = 1u << 13,
        DirtyTextures = 1u << 14,
        DirtyTextureMatrices = 1u << 15,
        DirtyPoints = 1u << 16, // sizes, scale factors and sprite coordinates
        DirtyBump = 1u << 17,
        DirtyShaderConstants = 1u << 18,
        DirtyAll = 0xFFFFFFFFu,
    };

    struct SLightSlot
    {
        D3DLIGHT8 light;
        bool enabled = false;
    };

    // One vertex input: the OpenGL attribute it feeds (its index in the layout), the stream it comes from,
    // where it lies in the vertex and its D3DVSDT type.
    struct SVertexAttribute
    {
        bool present = false;
        BYTE stream = 0;
        BYTE type = 0;
        UINT offset = 0;
    };

    // What a draw reads, from the FVF code or vertex shader set last. The fixed-function program reads
    // position 0, normal 2, diffuse 3, specular 4, point size 5 and texture coordinates 8 to 15; a shader's
    // function reads input register n from attribute n.
    struct SVertexLayout
    {
        DWORD shader = 0;                  // the FVF code or shader handle it was made from; 0 while none is set
        CVertexShader8* program = nullptr; // the shader whose function draws; null for the fixed function
        bool rhw = false;
        int texCount = 0;
        int texSize[8] = {};           // 0 for a set the vertex lacks
        UINT stride[kMaxStreams] = {}; // bytes of one vertex in each stream; 0 for a stream not read
        SVertexAttribute attribute[16];
        // Flat shading: each vertex is followed by a copy of its primitive's first vertex (DrawFlat).
        bool flat = false;
    };

    struct SStreamSource
    {
        IDirect3DVertexBuffer8* buffer = nullptr; // holds a reference
        UINT stride = 0;
    };

    // A stream as OpenGL reads it in one draw.
    struct SStreamBinding
    {
        GLuint buffer = ~0u;
        const BYTE* base = nullptr;
        UINT stride = 0;
        bool operator==(const SStreamBinding&) const = default;
    };

    struct SSamplerState
    {
        DWORD addressU = 0;
        DWORD addressV = 0;
        DWORD addressW = 0;
        DWORD magFilter = 0;
        DWORD minFilter = 0;
        DWORD mipFilter = 0;
        DWORD lodBias = 0;
        DWORD borderColor = 0;
        bool operator==(const SSamplerState&) const = default;
    };

    CDirect3DDevice8(CDirect3D8* d3d);
    HRESULT Open(D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters);
    HRESULT MakeSwapSurfaces(const D3DPRESENT_PARAMETERS& parameters);
    void ReleaseSwapSurfaces();
    void SetDefaultState();
    bool AdjustPresentParameters(D3DPRESENT_PARAMETERS& parameters, const char* call);

    static bool DecodeFvf(DWORD fvf, SVertexLayout& layout);
    static bool DecodeDeclaration(CVertexShader8& shader, SVertexLayout& layout, std::string& why);
    // Checks that every stream the layout reads has a buffer holding the vertices from `first` on.
    HRESULT BindStreams(const char* call, UINT first, UINT count, UINT baseVertex, SStreamBinding* bindings) const;
    bool ReadsSystemMemory(const SStreamBinding* streams) const;
    HRESULT PrepareDraw(const char* call, const SVertexLayout& layout, const SStreamBinding* streams);
    // Whether the primitives are drawn flat: lines and triangles of the fixed function from one stream while
    // the shade mode is flat.
    bool DrawsFlat(D3DPRIMITIVETYPE type) const;
    // Draws the primitives flat: `vertices` holds `bytes`, one vertex every `stride` bytes; `indices` (null
    // for none) hold 16- or 32-bit numbers of those vertices.
    HRESULT DrawFlat(const char* call, D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices, size_t bytes,
                     UINT stride, const BYTE* indices, UINT indexSize);
    void ApplyTarget();
    void ApplyFixedState(std::uint32_t dirty);
    void ApplyPoints();
    void UploadShaderConstants();
    void BuildVertexKey(const SVertexLayout& layout, SVertexKey& key) const;
    HRESULT BuildFragmentKey(SFragmentKey& key) const;
    void UploadMatrices();
    void UploadLights();
    void UploadMaterial();
    void ApplyTextures();
    void ApplySampler(int stage, CTextureCore& core);
    void UploadTextureMatrices();
    void SetVertexPointers(const SVertexLayout& layout, const SStreamBinding* streams);
    void ReleaseStreams();
    CVertexShader8* FindShader(DWORD handle) const;
    // False for a type not known (GL_POINTS is 0, so the mode alone cannot tell).
    static bool PrimitiveMode(D3DPRIMITIVETYPE type, UINT count, GLenum& mode, GLsizei& vertices);
    CTextureCore* CoreOf(IDirect3DBaseTexture8* texture, bool* cube) const;
    UINT TargetWidth() const;
    UINT TargetHeight() const;
    void BlitToFront();
    RECT FitIntoWindow(const RECT& source, int windowWidth, int windowHeight);

    ULONG m_references = 1;
    CDirect3D8* m_d3d;
    SDL_Window* m_window = nullptr;
    NWin32::SPictureSize m_pictureSize;
    void* m_context = nullptr;
    D3DPRESENT_PARAMETERS m_parameters = {};
    D3DDEVICE_CREATION_PARAMETERS m_creation = {};
    ECooperation m_cooperation = ECooperation::Ok;
    bool m_inScene = false;

    std::set<CResourceLink*> m_resources;
    CDirect3DSurface8* m_backBuffer = nullptr;
    CDirect3DSurface8* m_autoDepth = nullptr;
    CDirect3DSurface8* m_renderTarget = nullptr; // holds a reference
    CDirect3DSurface8* m_depthStencil = nullptr; // holds a reference, may be null
    GLuint m_frontBuffer = 0;
    GLuint m_drawFbo = 0;
    GLuint m_readFbo = 0;
    GLuint m_writeFbo = 0;
    GLuint m_overlayTexture = 0; // the pictures drawn over the window, one after the other
    GLuint m_overlayFbo = 0;
    bool m_keepPresented = false;
    int m_presentedWidth = 0;
    int m_presentedHeight = 0;
    std::vector<std::uint32_t> m_presented; // bottom row first

    std::array<DWORD, 256> m_renderStates = {};
    std::array<std::array<DWORD, 32>, kMaxStages> m_stageStates = {};
    D3DMATRIX m_world;
    D3DMATRIX m_view;
    D3DMATRIX m_projection;
    std::array<D3DMATRIX, kMaxStages> m_textureMatrices;
    D3DVIEWPORT8 m_viewport = {};
    D3DMATERIAL8 m_material = {};
    std::map<DWORD, SLightSlot> m_lights;
    std::map<UINT, std::array<PALETTEENTRY, 256>> m_palettes;
    UINT m_currentPalette = 0xFFFF;
    std::uint64_t m_paletteGeneration = 1;
    D3DGAMMARAMP m_gamma = {};
    std::array<IDirect3DBaseTexture8*, kMaxStages> m_textures = {};
    std::array<SStreamSource, kMaxStreams> m_streams;
    IDirect3DIndexBuffer8* m_indices = nullptr;
    UINT m_baseVertexIndex = 0;
    SVertexLayout m_layout; // of the vertex format or shader set last
    std::map<DWORD, std::unique_ptr<CVertexShader8>> m_shaders;
    DWORD m_nextShader = 1;
    std::array<float, NShaderTranslator::kConstants* 4> m_constants = {};
    int m_constantsLow = 0; // registers from low to high (excluded) changed since the last upload
    int m_constantsHigh = 0;

    // What OpenGL has been given.
    std::uint32_t m_dirty = DirtyAll;
    CFixedFunction m_fixedFunction;
    SVertexKey m_vertexKey;
    SFragmentKey m_fragmentKey;
    SVertexLayout m_appliedLayout;
    std::array<SStreamBinding, kMaxStreams> m_appliedStreams;
    HRESULT m_fragmentSupport = D3D_OK;
    GLuint m_vertexProgram = 0;
    GLuint m_fragmentProgram = 0;
    std::array<GLuint, kMaxStages> m_boundTexture = {};
    std::array<GLenum, kMaxStages> m_boundTarget = {};
    std::array<GLuint, kMaxStages> m_samplers = {};
    std::array<SSamplerState, kMaxStages> m_appliedSamplers = {};
    int m_activeLights = 0;
    GLuint m_streamVbo = 0;
    GLuint m_streamIbo = 0;
    UINT m_streamVboSize = 0;
    std::vector<BYTE> m_flatVertices;
    UINT m_streamIboSize = 0;

    // Cursor.
    void* m_cursor = nullptr;
    bool m_cursorShown = false;
};
