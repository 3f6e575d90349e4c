#pragma once

#include "d3d8.h"

#include <cstdint>
#include <string>

class CBaseResrc;
class CResrcRenderTarget;
class CRotationAnimator;

// The large sea and island map drawn from square image tiles through the engine's 2D renderer, with its
// lit modes, the treasure-map picture and the arrow marker of the 3D scene.
class CKView
{
public:
    static constexpr int kMaxSlots = 150;
    static constexpr int kMapTiles = 64;
    static constexpr int kTileSize = 256;
    static constexpr int kGridCells = 15;
    static constexpr int kGridVertices = kGridCells * kGridCells * 6;
    static constexpr UINT kGridVertexSize = 36;
    static constexpr DWORD kGridFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
    static constexpr int kTreasureSize = 330;

    struct STileSlot
    {
        CBaseResrc* texture = nullptr;
        int column = -1;
        int row = -1;
    };

    CKView() = default;
    CKView(const CKView&) = delete;
    CKView& operator=(const CKView&) = delete;
    virtual ~CKView();

    virtual void Load(const char* basePath, int viewWidth, int viewHeight, int cacheSize);
    virtual void Render(int x, int y);
    virtual void RenderTreasureMap(int x, int y);
    virtual void SetPosition(int x, int y);
    virtual void SetMode(int mode);
    // The four arguments are not used. The rotation animator "pfeilrotation", found or made.
    virtual CRotationAnimator* CreateArrow(int, int, int, int);

    // Makes the island tile the 2D renderer's source, from the cache or loaded into the next slot round robin;
    // a tile that cannot be loaded ends the process through the engine's crash report.
    bool GetTile(int column, int row);
    void DrawFlatMap(int x, int y);
    // The islands, patterns and shading multiplied over what is drawn, from one picture of the three that is made
    // again only when the view leaves the part it holds (or layer by layer where no such picture can be made).
    void DrawLitMap(int x, int y);
    // The three layers multiplied one after another.
    void DrawLitLayers(int x, int y);
    void DrawLightLayer(int x, int y);
    // The light layer with the composed layers multiplied in the same draw; false where the layers have no
    // picture.
    bool DrawLightTimesLayers(int x, int y);
    // The clock the light's wobble is drawn at: the tick count held for as long as the wobble moves the light less
    // than a pixel.
    std::uint32_t LightClock() const;
    // How many times the lit map's picture was drawn again since the map was loaded.
    unsigned LitPicturesDrawn() const { return m_litDrawn; }
    // The light vector as the colour a dot-product-3 stage reads: 128 - 127 times each normalised component.
    static D3DCOLOR LightColour(const float vector[4]);

    int CacheSize() const { return m_cacheSize; }
    std::uint32_t Flag(int column, int row) const { return m_flags[row][column]; }
    D3DCOLOR TextureFactor() const { return m_textureFactor; }
    int LightHeight() const { return m_lightHeight; }
    const float* LightPosition() const { return m_light; }
    IDirect3DTexture8* EnvironmentMap() const { return m_environment; }

private:
    template <typename Draw> void WalkTiles(int x, int y, Draw draw) const;
    void DrawPatterns(int x, int y, int shiftX = 0, int shiftY = 0);
    void DrawIslands(int x, int y, int shiftX = 0, int shiftY = 0);
    void SetLitFactors();
    CResrcRenderTarget* HeldTarget(CResrcRenderTarget*& held, bool& drawn, const char* name, unsigned extra);
    CResrcRenderTarget* ComposedLayers(int x, int y, int gx, int gy);
    bool DrawHeldLitMap(int x, int y);
    void DrawLitPicture(IDirect3DDevice8* device, int x, int y);
    void ComposeLayers(IDirect3DDevice8* device, int x, int y, int gx, int gy);
    void SetupDot3(IDirect3DDevice8* device);
    void DrawLightGrid(int x, int y, IDirect3DTexture8* layers, const float layersMap[4]);
    void FillLightGrid(const float screen[4], const float map[4], const float layersMap[4]);
    void ReplaceTexture(CBaseResrc*& held, const char* name, unsigned width, unsigned height, D3DFORMAT format);
    void EmptySlots();
    void ReleaseDeviceObjects();
    std::string FileName(const char* suffix) const;

    int m_cacheSize = 0;
    int m_nextSlot = 0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    // Kept whole: a longer path would otherwise name other files.
    std::string m_basePath;
    bool m_loaded = false;
    STileSlot m_slots[kMaxSlots];
    std::uint32_t m_flags[kMapTiles][kMapTiles] = {};
    CBaseResrc* m_seaPattern = nullptr;
    CBaseResrc* m_bushPattern = nullptr;
    CBaseResrc* m_map = nullptr;
    CBaseResrc* m_shading = nullptr;
    CBaseResrc* m_normalMap = nullptr;
    IDirect3DTexture8* m_environment = nullptr;
    float m_light[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_corners[4][4] = {};
    D3DCOLOR m_textureFactor = 0x00ADAD90;
    int m_lightHeight = 0;
    int m_wobbleAmplitude = 0;
    int m_wobbleSpeed = 0;
    int m_mode = 0;
    IDirect3DVertexBuffer8* m_grid = nullptr;
    IDirect3DDevice8* m_gridDevice = nullptr;
    // The lit map's three multiply layers composed, and what they were composed for: the shading's cell, the
    // first tile's column and row, and the target's making.
    CResrcRenderTarget* m_layers = nullptr;
    bool m_layersHeld = false;
    int m_layersFor[5] = {};
    // The light and the layers multiplied, as the screen shows them while the view stands still, and what they were
    // drawn for: the view, the light's position, its clock and the target's making.
    CResrcRenderTarget* m_lit = nullptr;
    bool m_litHeld = false;
    int m_litFor[7] = {};
    unsigned m_litDrawn = 0;
    bool m_flatNormals = false;
    // Where the last lit frame showed the view: a view that moves draws straight to the screen.
    bool m_litSeen = false;
    int m_litSeenAt[2] = {};
};
