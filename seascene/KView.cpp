/*
 * Draws the scrolling map from a grid of flag words and 256-pixel tiles, either flat or under a
 * wobbling point light, and also makes the treasure map picture and the arrow's animator. Load
 * must succeed before Render draws anything, since it fills the flags, the tile slots and the
 * device objects. A lit frame tries the held picture of a view that stands still, then light and
 * layers in one pass, then the two passes one after the other. Both held pictures carry a key of
 * what they were drawn from and are drawn again when it changes. Tiles go through a small
 * round-robin cache shared by the flat and the lit drawing.
 */
#include "KView.h"

#include "Bgra32Image.h"
#include "CountedRef.h"
#include "EngineLinks.h"
#include "Graphics.h"
#include "IBaseException.h"
#include "IVyrClient.h"
#include "ImageTiler.h"
#include "NumberedName.h"
#include "Renderer2D.h"
#include "Renderer3D.h"
#include "ResrcDynamicTexture.h"
#include "ResrcManager.h"
#include "ResrcRenderTarget.h"
#include "ResrcUser.h"
#include "ShipsParts.h"
#include "TiledImage.h"
#include "Timer.h"
#include "VyrResource.h"
#include "WriteFolder.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace
{
// A V8U8 texel takes two bytes, so 512 texels make a row of 1,024 bytes and 512 rows make 0x80000
// = 524,288 bytes. The three values change together: Load copies whole rows out of a buffer of
// that size.
constexpr int kKViewEnvironmentSize = 512;
constexpr unsigned kKViewEnvironmentRow = 1024;
constexpr std::size_t kKViewEnvironmentBytes = 0x80000;
constexpr int kKViewSeaFlag = 0;
constexpr int kKViewBushFlag = 126;
// Leaves out bit 0, which marks an island tile. A flag of 127 therefore gives the bush pattern
// (126) with an island over it, and a flag of 1 gives the sea pattern with an island.
constexpr int kKViewPatternMask = 254;
constexpr D3DCOLOR kKViewFullFactor = 0xFFFFFFFF;
// The shading's grid: its rectangle is placed by whole cells of the view's position.
constexpr int kKViewShadingCell = 38;
// Map pixels to one unit of the normal map's first coordinate: the light layer's widest stretch.
constexpr double kKViewLightPixelsPerUnit = 10208.0;

// Direct3D reads these 36 bytes by position: place with rhw, colour, then two pairs of texture
// coordinates. The size check after the struct catches an added field but not two swapped ones.
struct SKViewGridVertex
{
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
    // Where the composed layers' picture lies under the vertex.
    float u1, v1;
};
static_assert(sizeof(SKViewGridVertex) == CKView::kGridVertexSize);

// Throws where the manager is missing, so callers use the result unchecked. Release paths ask
// EngineLinks themselves, because they must not throw.
CResrcManager* KViewResources()
{
    CResrcManager* manager = NGantrovaExtension::EngineLinks().resrcManager;
    if (!manager)
        throw std::logic_error("the map view is used before the engine is bound");
    return manager;
}

CRenderer2D* KViewRenderer2D()
{
    CRenderer2D* renderer = NGantrovaExtension::EngineLinks().renderer2D;
    if (!renderer)
        throw std::logic_error("the map view draws before the engine is bound");
    return renderer;
}

// Null instead of an exception when there is no renderer: the callers skip the lit drawing or the
// device objects then.
IDirect3DDevice8* KViewDevice()
{
    CRenderer3D* renderer = NGantrovaExtension::EngineLinks().renderer3D;
    return renderer ? renderer->Device() : nullptr;
}

// An unchecked cast, right only for resources requested with CResrcDynamicTexture::kTypeId. The
// render targets have a class of their own and must not come through here.
CResrcDynamicTexture* KViewTexture(CBaseResrc* resource)
{
    return static_cast<CResrcDynamicTexture*>(resource);
}

// Clears the pointer even when the manager is already gone, so it can run twice on one pointer and
// from a destructor that runs after the engine's end.
void ReleaseKViewResource(CBaseResrc*& resource)
{
    if (resource && NGantrovaExtension::EngineLinks().resrcManager)
        NGantrovaExtension::EngineLinks().resrcManager->Release(resource);
    resource = nullptr;
}

// Where row y of the picture starts, whichever way the image keeps its rows.
std::size_t KViewPictureRow(const CPixelImage& image, std::uint32_t y)
{
    // In a bottom-up image of 100 rows, picture row 0 is stored row 99 and picture row 99 is
    // stored row 0.
    const std::uint32_t stored = image.BottomUp() ? image.Height() - 1 - y : y;
    return std::size_t(stored) * image.Pitch();
}

void NoteKViewBorder(int left, int top)
{
    char line[64];
    std::snprintf(line, sizeof line, "Boarder %d %d\n", left, top);
    OutputDebugStringA(line);
}

int KViewByte(int value)
{
    return std::clamp(value, 0, 255);
}

// The bump environment lies in the game's archives beside the map's pictures, read through the resource manager as
// they are (a name that no archive holds comes from the disk); a file that is not there leaves the bytes as they
// are.
void ReadKViewEnvironment(const std::string& name, std::vector<std::uint8_t>& bytes)
{
    CBaseResrc* file = nullptr;
    try
    {
        file = KViewResources()->GetResource(name.c_str(), CResrcUser::kTypeId, nullptr, false);
    }
    catch (NGantrova::IBaseException* e)
    {
        // Engine exceptions are thrown as pointers, so a handler that ends one here has to delete
        // it.
        e->Delete();
        return;
    }
    const auto* data = static_cast<CResrcUser*>(file);
    // A longer file is cut at the buffer's end; a shorter one leaves the tail as the caller filled
    // it, which is zero in Load.
    std::memcpy(bytes.data(), data->Data(), std::min<std::size_t>(bytes.size(), data->Size()));
    ReleaseKViewResource(file);
}

// Whether every texel of the texture's first level has one colour; a level that cannot be read counts as not.
bool KViewOneColour(CResrcDynamicTexture* texture)
{
    const unsigned width = texture->Width(), height = texture->Height();
    if (width == 0 || height == 0)
        return false;
    std::vector<std::uint32_t> texels(std::size_t(width) * height);
    try
    {
        // Four bytes a texel fit a 32-bit format such as the normal map's X8R8G8B8. A compressed
        // texture would need another row size.
        texture->ReadLevel(0, texels.data(), width * 4);
    }
    catch (NGantrova::IBaseException* e)
    {
        e->Delete();
        return false;
    }
    // The top byte is masked out of the comparison, since X8R8G8B8 gives it no meaning and the
    // light's dot product takes colour alone. The size check above guarantees that there is a
    // first texel.
    const std::uint32_t first = texels[0] & 0x00FFFFFF;
    return std::all_of(texels.begin(), texels.end(), [&](std::uint32_t t) { return (t & 0x00FFFFFF) == first; });
}

template <typename T> void ReleaseKViewInterface(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}
} // namespace

CKView::~CKView()
{
    EmptySlots();
    for (CBaseResrc** texture : {&m_seaPattern, &m_bushPattern, &m_map, &m_shading, &m_normalMap})
        ReleaseKViewResource(*texture);
    for (CResrcRenderTarget** target : {&m_layers, &m_lit})
    {
        // ReleaseKViewResource takes a reference to a base pointer, which a derived pointer cannot
        // bind to. The copy is released and the member has to be cleared by hand.
        CBaseResrc* held = *target;
        ReleaseKViewResource(held);
        *target = nullptr;
    }
    ReleaseDeviceObjects();
}

void CKView::ReleaseDeviceObjects()
{
    ReleaseKViewInterface(m_environment);
    ReleaseKViewInterface(m_grid);
}

// Goes over the whole array and not just the first m_cacheSize slots, so a later Load with a
// smaller cache leaves no texture behind. A column and row of -1 match no tile, as WalkTiles hands
// out none below 0.
void CKView::EmptySlots()
{
    for (STileSlot& slot : m_slots)
    {
        ReleaseKViewResource(slot.texture);
        slot.column = -1;
        slot.row = -1;
    }
}

std::string CKView::FileName(const char* suffix) const
{
    return m_basePath + suffix;
}

void CKView::ReplaceTexture(CBaseResrc*& held, const char* name, unsigned width, unsigned height, D3DFORMAT format)
{
    SDynamicTextureParams params{width, height, format, 1};
    // The new texture is fetched before the old one is released: if GetResource throws, the held
    // texture stays as it was.
    CBaseResrc* made = KViewResources()->GetResource(name, CResrcDynamicTexture::kTypeId, &params, false);
    ReleaseKViewResource(held);
    held = made;
}

// A null path changes nothing. The path and m_loaded are set after the files are read, so a first
// load that throws leaves Render drawing nothing. The device objects come last because the flat
// map does without them: with no device, the map still counts as loaded.
void CKView::Load(const char* basePath, int viewWidth, int viewHeight, int cacheSize)
{
    if (!basePath)
        return;
    const std::string base = basePath;
    ReplaceTexture(m_shading, "shading", 256, 256, D3DFMT_DXT1);
    ReplaceTexture(m_seaPattern, "wasser", 256, 256, D3DFMT_DXT1);
    ReplaceTexture(m_normalMap, "normal", 1024, 1024, D3DFMT_X8R8G8B8);
    ReplaceTexture(m_bushPattern, "busch", 256, 256, D3DFMT_DXT1);
    ReplaceTexture(m_map, "map", kMapTiles, kMapTiles, D3DFMT_X8R8G8B8);
    KViewTexture(m_shading)->LoadFile((base + "shading.vyr").c_str());
    KViewTexture(m_seaPattern)->LoadFile((base + "wasserpattern.vyr").c_str());
    KViewTexture(m_bushPattern)->LoadFile((base + "buschpattern.vyr").c_str());
    KViewTexture(m_normalMap)->LoadFile((base + "Normal.vyr").c_str());
    // Normals of one direction show the same light wherever the wobble moves its coordinates.
    m_flatNormals = KViewOneColour(KViewTexture(m_normalMap));

    EmptySlots();
    // The pictures' keys hold positions but neither the map's name nor the view's size. Without
    // this reset, a new map seen from the same place would show the old map's picture.
    m_layersHeld = false;
    m_litHeld = false;
    m_litSeen = false;
    m_litDrawn = 0;
    // A cache of no slot would make the round robin divide by zero.
    m_cacheSize = std::clamp(cacheSize, 1, kMaxSlots);
    m_nextSlot = 0;
    // These are names in the resource manager, not files: GetTile later loads tile files into the
    // same few textures. Slots from m_cacheSize on stay null, and the search in GetTile passes
    // over them.
    for (int i = 0; i < m_cacheSize; ++i)
        ReplaceTexture(m_slots[i].texture, NumberedName("map%d.vyr", i).c_str(), kTileSize, kTileSize, D3DFMT_DXT1);

    KViewTexture(m_map)->LoadFile((base + "map.vyr").c_str());
    // Each texel of map.vyr is the flag word of one tile, read once into memory so that drawing
    // never reads the texture back. The byte the masks test is the lowest, which X8R8G8B8 uses for
    // blue.
    KViewTexture(m_map)->ReadLevel(0, m_flags, kMapTiles * sizeof(std::uint32_t));

    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
    m_basePath = base;
    m_loaded = true;

    ReleaseDeviceObjects();
    IDirect3DDevice8* device = KViewDevice();
    if (!device)
        return;
    // Managed objects are restored by Direct3D after a device reset, so the grid needs no remaking
    // there. A buffer that cannot be made stays null, and DrawLightTimesLayers then answers false.
    if (device->CreateVertexBuffer(kGridVertices * kGridVertexSize, D3DUSAGE_WRITEONLY, kGridFormat, D3DPOOL_MANAGED,
                                   &m_grid) != D3D_OK)
        m_grid = nullptr;
    if (device->CreateTexture(kKViewEnvironmentSize, kKViewEnvironmentSize, 1, 0, D3DFMT_V8U8, D3DPOOL_MANAGED,
                              &m_environment) != D3D_OK)
    {
        m_environment = nullptr;
        return;
    }
    // The file's rows are 1,024 bytes whatever the texture's pitch; what a short or missing file does not hold
    // stays zero.
    std::vector<std::uint8_t> bytes(kKViewEnvironmentBytes, 0);
    ReadKViewEnvironment(base + "Env.raw", bytes);
    D3DLOCKED_RECT locked{};
    if (m_environment->LockRect(0, &locked, nullptr, 0) != D3D_OK)
        return;
    for (int row = 0; row < kKViewEnvironmentSize; ++row)
    {
        auto* to = static_cast<std::uint8_t*>(locked.pBits) + std::size_t(row) * std::size_t(locked.Pitch);
        std::memcpy(to, bytes.data() + std::size_t(row) * kKViewEnvironmentRow, kKViewEnvironmentRow);
    }
    m_environment->UnlockRect(0);
}

void CKView::Render(int x, int y)
{
    // Before a map is loaded there is nothing to draw from.
    if (!m_loaded)
        return;
    if (m_mode == 1 || m_mode == 2)
    {
        // DrawLitLayers relies on the depth test to keep the patterns off the islands, so depths
        // left from the last frame have to go first.
        if (IDirect3DDevice8* device = KViewDevice())
            device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        // A view that moves shows a new light every frame; one that stands still shows the picture of the light
        // and the layers again until the light's clock moves on.
        const bool still = m_litSeen && m_litSeenAt[0] == x && m_litSeenAt[1] == y;
        m_litSeen = true;
        m_litSeenAt[0] = x;
        m_litSeenAt[1] = y;
        // A moving view skips the held picture, as its key holds x and y and would differ on every
        // frame: the picture would be drawn and then copied for a single use.
        if (still && DrawHeldLitMap(x, y))
            return;
        if (DrawLightTimesLayers(x, y))
            return;
        // The last way, taken when the light and the layers cannot be drawn in one pass. The light
        // goes down first and the layers over it. The shift of 192 must be the same here, in
        // DrawLightTimesLayers and in DrawLitPicture, or the light would jump when the view
        // changes from one way to another.
        DrawLightLayer(x + 192, y);
        DrawLitMap(x, y);
        return;
    }
    // A flat frame breaks the run of equal positions, so the first lit frame after it counts as
    // moving even at the same place.
    m_litSeen = false;
    DrawFlatMap(x, y);
}

// Places the light, in map pixels, and not the view. The height is copied at the call, so a height
// that SetMode sets later reaches the light with the next SetPosition.
void CKView::SetPosition(int x, int y)
{
    m_light[0] = static_cast<float>(x);
    m_light[1] = static_cast<float>(y);
    m_light[2] = static_cast<float>(m_lightHeight);
    m_light[3] = 0.0f;
}

void CKView::SetMode(int mode)
{
    m_mode = mode;
    // The lit map's light and factor hold from its first frame on: that frame's light layer and the position set
    // before it use them, and with the factor of before the whole sea came out black.
    if (mode == 1 || mode == 2)
        SetLitFactors();
}

// Makes the tile's texture the renderer's source, from the cache or from its file. The answer is
// true even when the file could not be loaded. The caller must have a loaded map, as the slots
// hold no textures before that.
bool CKView::GetTile(int column, int row)
{
    CRenderer2D* renderer = KViewRenderer2D();
    for (const STileSlot& slot : m_slots)
        if (slot.texture && slot.column == column && slot.row == row)
        {
            renderer->SetSourceTexture(KViewTexture(slot.texture));
            return true;
        }
    // Blits already queued may use the slot's texture. They have to be drawn before LoadFile puts
    // another tile's picture into it.
    renderer->Flush();
    // Slots are replaced in turn, whatever was used last: with four slots the order is 0, 1, 2, 3,
    // 0. A view that shows more island tiles than there are slots loads files on every pass.
    STileSlot& slot = m_slots[m_nextSlot];
    char name[300];
    std::snprintf(name, sizeof name, "%smap%d_%d.vyr", m_basePath.c_str(), column, row);
    try
    {
        KViewTexture(slot.texture)->LoadFile(name);
    }
    catch (NGantrova::IBaseException* e)
    {
        e->AddCaller("KView", 170);
        e->ReportError();
    }
    // The slot is booked for the tile even after a failed load, so a bad file is reported once and
    // not on every frame while the slot keeps the tile.
    slot.column = column;
    slot.row = row;
    renderer->SetSourceTexture(KViewTexture(slot.texture));
    m_nextSlot = (m_nextSlot + 1) % m_cacheSize;
    return true;
}

template <typename Draw> void CKView::WalkTiles(int x, int y, Draw draw) const
{
    // At x = 300 the first column is 1 and its left edge lies at 256 - 300 = -44. A view 1,024
    // wide then walks five columns, from -44 to 1236. Shift and mask both round down for negative
    // positions too: x = -10 gives column -1, which is skipped, at -246.
    const int firstColumn = x >> 8;
    const int firstRow = y >> 8;
    const int left = (x & ~255) - x;
    const int top = (y & ~255) - y;
    for (int j = 0; j <= (m_viewHeight >> 8); ++j)
        for (int k = 0; k <= (m_viewWidth >> 8); ++k)
        {
            const int column = firstColumn + k;
            const int row = firstRow + j;
            // The flag map holds 64 by 64 tiles; a view beyond its edge shows nothing there.
            if (column < 0 || row < 0 || column >= kMapTiles || row >= kMapTiles)
                continue;
            draw(column, row, left + kTileSize * k, top + kTileSize * j);
        }
}

void CKView::DrawPatterns(int x, int y, int shiftX, int shiftY)
{
    CRenderer2D* renderer = KViewRenderer2D();
    WalkTiles(x, y,
              [&](int column, int row, int screenX, int screenY)
              {
                  // Any other pattern value draws nothing, so what was under the tile stays
                  // visible. In the composed picture that is the white it was cleared to.
                  const int pattern = static_cast<int>(m_flags[row][column] & kKViewPatternMask);
                  CBaseResrc* texture = pattern == kKViewSeaFlag    ? m_seaPattern
                                        : pattern == kKViewBushFlag ? m_bushPattern
                                                                    : nullptr;
                  if (!texture)
                      return;
                  renderer->SetSourceTexture(KViewTexture(texture));
                  renderer->BlitAll(screenX + shiftX, screenY + shiftY);
              });
}

void CKView::DrawIslands(int x, int y, int shiftX, int shiftY)
{
    CRenderer2D* renderer = KViewRenderer2D();
    WalkTiles(x, y,
              [&](int column, int row, int screenX, int screenY)
              {
                  // The flag is tested before GetTile is called, so a tile without an island
                  // neither takes a slot nor has a file looked for.
                  if ((m_flags[row][column] & 1) && GetTile(column, row))
                      renderer->BlitAll(screenX + shiftX, screenY + shiftY);
              });
}

// Drawn from back to front: patterns, then the shading over them, then the islands, which cover
// both where their alpha passes. The renderer's alpha function is put back at the end for whoever
// draws next.
void CKView::DrawFlatMap(int x, int y)
{
    CRenderer2D* renderer = KViewRenderer2D();
    renderer->SetDepthMode(15);
    DrawPatterns(x, y);
    renderer->SetTextureFilter(1);
    renderer->SetRenderMode(4);
    renderer->SetSourceTexture(KViewTexture(m_shading));
    // One shading texel covers 9728 / 256 = 38 map pixels. For x = 1000, e is 744 * 256 / 9728 =
    // 19, and the rectangle starts at 19 * 38 - 1000 + 256 = -22. Starting on a whole texel keeps
    // the shading fixed to the map while the view scrolls by single pixels.
    const int e = ((x - 256) * 256) / 9728;
    const int f = ((y - 320) * 256) / 9728;
    renderer->BlitRect(e * 9728 / 256 - x + 256, f * 9728 / 256 - y + 256, 1280, 1280, e, f, 33, 33);
    renderer->SetRenderMode(0);
    renderer->SetRenderMode(8);
    const int savedAlpha = renderer->AlphaFunc();
    renderer->SetAlphaFunc(4);
    renderer->SetAlphaRef(0);
    DrawIslands(x, y);
    renderer->SetRenderMode(4);
    renderer->SetAlphaFunc(savedAlpha);
}

// Every lit drawing sets these again before it reads them, so values set elsewhere do not last.
// The amplitude counts millionths of a normal map unit (4000 is 0.004) and the speed
// ten-millionths of a radian a millisecond (2500 is 0.00025, about 25 seconds a turn).
void CKView::SetLitFactors()
{
    m_textureFactor = kKViewFullFactor;
    m_lightHeight = 470;
    m_wobbleAmplitude = 4000;
    m_wobbleSpeed = 2500;
}

void CKView::DrawLitMap(int x, int y)
{
    SetLitFactors();
    // The cell's corner: x = 1000 gives 26 * 38 = 988, and the view starts 12 pixels inside the
    // composed picture.
    const int gx = x / kKViewShadingCell * kKViewShadingCell;
    const int gy = y / kKViewShadingCell * kKViewShadingCell;
    CRenderer2D* renderer = KViewRenderer2D();
    CResrcRenderTarget* layers = ComposedLayers(x, y, gx, gy);
    if (!layers)
    {
        DrawLitLayers(x, y);
        return;
    }
    const int savedDepth = renderer->SetDepthMode(15);
    renderer->SetTextureFilter(0);
    renderer->SetRenderMode(4);
    renderer->SetSourceTexture(layers);
    // The picture is 38 pixels larger than the target each way, so the blit has the target's size,
    // and an offset of up to 37 still stays inside the picture.
    renderer->Blit(0, 0, x - gx, y - gy, static_cast<int>(layers->Width()) - kKViewShadingCell,
                   static_cast<int>(layers->Height()) - kKViewShadingCell);
    renderer->SetTextureFilter(1);
    NoteKViewBorder(gx - x, gy - y);
    renderer->SetDepthMode(savedDepth);
}

void CKView::DrawLitLayers(int x, int y)
{
    SetLitFactors();
    CRenderer2D* renderer = KViewRenderer2D();
    renderer->SetTextureFilter(0);
    renderer->SetRenderMode(13);
    const int savedAlpha = renderer->AlphaFunc();
    renderer->SetAlphaFunc(4);
    renderer->SetAlphaRef(0);
    const int savedDepth = renderer->SetDepthMode(7);
    renderer->SetZValue(0.5f);
    // The islands go first and leave their depth behind; the patterns and the shading follow at
    // the same z, and the depth test keeps them off the islands. Swapping the two steps would lose
    // that.
    DrawIslands(x, y);

    renderer->SetAlphaFunc(savedAlpha);
    renderer->SetRenderMode(4);
    renderer->SetDepthMode(13);
    renderer->SetZValue(0.5f);
    DrawPatterns(x, y);

    renderer->SetTextureFilter(1);
    renderer->SetRenderMode(4);
    const int gx = x / kKViewShadingCell * kKViewShadingCell;
    const int gy = y / kKViewShadingCell * kKViewShadingCell;
    renderer->SetSourceTexture(KViewTexture(m_shading));
    renderer->BlitRect(gx - x - 38, gy - y - 38, 1536, 1280, gx / 38 - 1, gy / 38 - 1, 40, 33);
    NoteKViewBorder(gx - x, gy - y);
    renderer->SetDepthMode(savedDepth);
}

// A picture the size of the screen's target and `extra` pixels more each way, made again when that size changes;
// none where no device texture can be had.
CResrcRenderTarget* CKView::HeldTarget(CResrcRenderTarget*& held, bool& drawn, const char* name, unsigned extra)
{
    IDirect3DDevice8* device = KViewDevice();
    CResrcManager* manager = NGantrovaExtension::EngineLinks().resrcManager;
    if (!device || !manager)
        return nullptr;
    IDirect3DSurface8* target = nullptr;
    if (device->GetRenderTarget(&target) != D3D_OK || !target)
        return nullptr;
    D3DSURFACE_DESC desc{};
    const bool described = target->GetDesc(&desc) == D3D_OK;
    // GetRenderTarget adds a reference, which has to be given back whether or not the description
    // could be read.
    target->Release();
    if (!described)
        return nullptr;
    // The size comes from whatever target is bound at the call. While DrawLitPicture draws, that
    // is the lit picture itself, which has the screen's size, so the layers' picture is found with
    // the right size there too.
    const unsigned width = desc.Width + extra;
    const unsigned height = desc.Height + extra;
    if (held && (held->Width() != width || held->Height() != height))
    {
        CBaseResrc* old = held;
        ReleaseKViewResource(old);
        held = nullptr;
        drawn = false;
    }
    if (!held)
    {
        SRenderTargetParams params{width, height, D3DFMT_A8R8G8B8, 0};
        char full[64];
        // The size is part of the name, so a new size asks the manager for a new resource: a 1024
        // x 768 target with 38 extra gives "kviewlayers1062x806".
        std::snprintf(full, sizeof full, "%s%ux%u", name, width, height);
        held = static_cast<CResrcRenderTarget*>(
            manager->GetResource(full, CResrcRenderTarget::kTypeId, &params, false));
    }
    // A texture still empty after the second Ping counts as not to be had for this frame. The
    // resource stays held, so the next frame tries again.
    held->Ping();
    if (held->Texture().IsEmpty())
        held->Ping();
    if (held->Texture().IsEmpty())
        return nullptr;
    return held;
}

// The picture covers the target and a shading cell more to the right and below, in map space from the cell's
// corner: any view inside that cell is a part of it. The tiles are those the view's first tile starts, as the
// layers drawn one by one take them.
CResrcRenderTarget* CKView::ComposedLayers(int x, int y, int gx, int gy)
{
    IDirect3DDevice8* device = KViewDevice();
    // Negative positions are refused because the division that gives gx rounds toward zero: x =
    // -10 gives gx = 0, and the view would start 10 pixels left of the picture.
    if (x < 0 || y < 0 || !HeldTarget(m_layers, m_layersHeld, "kviewlayers", kKViewShadingCell))
        return nullptr;
    // The cell alone is not enough, as a cell can span two first tiles: the one from 228 to 265
    // holds both x = 255 (tile 0) and x = 256 (tile 1), and WalkTiles would take different columns
    // for them. Made() is compared too, so a change in it composes the layers again.
    const int key[5] = {gx, gy, x >> 8, y >> 8, static_cast<int>(m_layers->Made())};
    if (!m_layersHeld || !std::equal(std::begin(key), std::end(key), m_layersFor))
    {
        // Cleared before the drawing and set after it, so an exception halfway leaves a picture
        // that the next call draws again.
        m_layersHeld = false;
        ComposeLayers(device, x, y, gx, gy);
        std::copy(std::begin(key), std::end(key), m_layersFor);
        m_layersHeld = true;
    }
    return m_layers;
}

// The lit map as the screen shows it, from its picture, drawn again when the view, the light or the light's clock
// (where the normal map has more than one colour) moved; false where no picture can be made and the layers are drawn one by one.
bool CKView::DrawHeldLitMap(int x, int y)
{
    IDirect3DDevice8* device = KViewDevice();
    if (!device || m_viewWidth <= 0 || m_viewHeight <= 0)
        return false;
    SetLitFactors();
    const int gx = x / kKViewShadingCell * kKViewShadingCell;
    const int gy = y / kKViewShadingCell * kKViewShadingCell;
    // The layers are composed for the screen's target before the picture is drawn from them.
    if (!ComposedLayers(x, y, gx, gy) || !HeldTarget(m_lit, m_litHeld, "kviewlit", 0))
        return false;
    // The light's floats are compared bit for bit as integers. With flat normals the clock counts
    // as 0, so a view that stands still keeps one picture for as long as the light stays where it
    // is.
    const int key[7] = {x,
                        y,
                        std::bit_cast<int>(m_light[0]),
                        std::bit_cast<int>(m_light[1]),
                        std::bit_cast<int>(m_light[2]),
                        static_cast<int>(m_flatNormals ? 0u : LightClock()),
                        static_cast<int>(m_lit->Made())};
    CRenderer2D* renderer = KViewRenderer2D();
    if (!m_litHeld || !std::equal(std::begin(key), std::end(key), m_litFor))
    {
        // Drawing the picture notes the border on its own way down, which is why the other branch
        // notes it: each frame writes one line.
        m_litHeld = false;
        DrawLitPicture(device, x, y);
        std::copy(std::begin(key), std::end(key), m_litFor);
        m_litHeld = true;
        ++m_litDrawn;
    }
    else
        NoteKViewBorder(gx - x, gy - y);
    const int savedDepth = renderer->SetDepthMode(15);
    renderer->SetTextureFilter(0);
    renderer->SetRenderMode(0);
    renderer->SetSourceTexture(m_lit);
    renderer->Blit(0, 0, 0, 0, m_viewWidth, m_viewHeight);
    renderer->SetTextureFilter(1);
    renderer->SetRenderMode(4);
    renderer->SetDepthMode(savedDepth);
    return true;
}

namespace
{
// Draws into a picture that outlives the frame, cleared first, and gives the device and the 2D renderer back their
// target and every state the drawing may change, also when it throws.
template <class Draw>
void DrawIntoPicture(IDirect3DDevice8* device, CResrcRenderTarget* picture, D3DCOLOR clear, const char* failure,
                     Draw&& draw)
{
    CRenderer2D* renderer = KViewRenderer2D();
    const int savedAlpha = renderer->AlphaFunc();
    const int savedAlphaRef = renderer->AlphaRef();
    const int savedDepth = renderer->DepthMode();
    const int savedClipMode = renderer->ClipMode();
    const RECT savedClip = renderer->ClipRect();
    const CFloat savedZ = renderer->ZValue();
    // What covers the screen does not cover the picture.
    const std::vector<RECT> savedCovered = renderer->CoveredRects();
    // Both getters add a reference to the surface they return; restore gives these back along with
    // the picture's own. A device without a depth buffer is allowed and gets null back.
    IDirect3DSurface8* savedTarget = nullptr;
    IDirect3DSurface8* savedDepthStencil = nullptr;
    device->GetRenderTarget(&savedTarget);
    if (device->GetDepthStencilSurface(&savedDepthStencil) != D3D_OK)
        savedDepthStencil = nullptr;
    IDirect3DSurface8* surface = nullptr;
    static_cast<IDirect3DTexture8*>(picture->Texture())->GetSurfaceLevel(0, &surface);
    // The renderer's open block is closed before the target changes, so that nothing begun for the
    // screen ends up in the picture.
    renderer->End();
    renderer->SetCoveredRects({});
    // Runs exactly once, on the normal way or on the failing one; a second run would release the
    // surfaces twice. The target goes back before Begin, so the reopened block belongs to the
    // screen again, and the saved states are set inside that block.
    const auto restore = [&]
    {
        renderer->SetCoveredRects(savedCovered);
        device->SetRenderTarget(savedTarget, savedDepthStencil);
        for (IDirect3DSurface8* held : {savedTarget, savedDepthStencil, surface})
            if (held)
                held->Release();
        renderer->Begin();
        renderer->SetClipMode(savedClipMode);
        renderer->SetClipRect(savedClip);
        renderer->SetZValue(savedZ);
        renderer->SetAlphaFunc(savedAlpha);
        renderer->SetAlphaRef(savedAlphaRef);
        renderer->SetDepthMode(savedDepth);
    };
    try
    {
        // The picture gets no depth buffer, so what is drawn into it has to rely on the order of
        // drawing.
        if (!surface || device->SetRenderTarget(surface, nullptr) != D3D_OK)
            throw std::runtime_error(failure);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, clear, 1.0f, 0);
        renderer->Begin();
        // Closes the block that Begin opened before the exception goes on, because restore opens a
        // new one.
        try
        {
            draw(*renderer);
        }
        catch (...)
        {
            renderer->End();
            throw;
        }
        renderer->End();
    }
    catch (...)
    {
        restore();
        throw;
    }
    restore();
}
} // namespace

// The light layer and the composed layers over it into the picture, in the view's part of it alone. What the light
// leaves, its last column and row, is black as on the cleared screen.
void CKView::DrawLitPicture(IDirect3DDevice8* device, int x, int y)
{
    DrawIntoPicture(device, m_lit, 0xFF000000, "the map view cannot draw into its lit picture",
                    [&](CRenderer2D& renderer)
                    {
                        renderer.SetClipMode(1);
                        // The picture has the target's size, which may be more than the view's.
                        // Tiles reach past the view's edge, and the clip cuts them there.
                        renderer.SetClipRect(RECT{0, 0, m_viewWidth, m_viewHeight});
                        if (!DrawLightTimesLayers(x, y))
                        {
                            DrawLightLayer(x + 192, y);
                            DrawLitMap(x, y);
                        }
                    });
}

// Where an island shows, its colour alone; elsewhere the pattern times the shading, as the depth test of the layers
// drawn one by one leaves them.
void CKView::ComposeLayers(IDirect3DDevice8* device, int x, int y, int gx, int gy)
{
    // White is the neutral value for multiplying: where no tile has a pattern, the shading comes
    // out unchanged.
    DrawIntoPicture(device, m_layers, 0xFFFFFFFF, "the map view cannot draw into its layers' picture",
                    [&](CRenderer2D& renderer)
                    {
                        // Tiles are placed relative to the view, and the shift moves them to the
                        // cell's corner. At x = 1000 the tile that starts at map pixel 768 lies at
                        // -232 in the view and at -220 in the picture, which is 768 - 988.
                        const int shiftX = x - gx, shiftY = y - gy;
                        renderer.SetDepthMode(15);
                        renderer.SetTextureFilter(0);
                        renderer.SetRenderMode(4);
                        DrawPatterns(x, y, shiftX, shiftY);
                        renderer.SetTextureFilter(1);
                        renderer.SetSourceTexture(KViewTexture(m_shading));
                        renderer.BlitRect(-kKViewShadingCell, -kKViewShadingCell, 1536, 1280,
                                          gx / kKViewShadingCell - 1, gy / kKViewShadingCell - 1, 40, 33);
                        // The island's colour replaces what lies under it where its alpha passes.
                        renderer.SetTextureFilter(0);
                        renderer.SetRenderMode(10);
                        renderer.SetAlphaFunc(4);
                        renderer.SetAlphaRef(0);
                        DrawIslands(x, y, shiftX, shiftY);
                    });
}

// Packs a direction into a colour for the DOT3 stage, which reads 128 as about zero. The vector
// runs from the light to the point, and the minus sign turns it round to face the light. A light
// straight above gives (0, 0, -470), so red and green are 128, blue is 255 and the colour is
// 0x008080FF.
D3DCOLOR CKView::LightColour(const float vector[4])
{
    // A light standing on the view's corner has no direction there: it shines straight down.
    static const float kDown[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    float length =
        std::sqrt(vector[0] * vector[0] + vector[1] * vector[1] + vector[2] * vector[2] + vector[3] * vector[3]);
    const float* v = vector;
    // Written as a negation so that a length that is not a number takes the default direction as
    // well.
    if (!(length > 0.0f))
    {
        v = kDown;
        length = 1.0f;
    }
    const auto channel = [&](int i) { return static_cast<DWORD>(static_cast<int>(128.0f - 127.0f * (v[i] / length))); };
    const DWORD red = channel(0), green = channel(1), blue = channel(2);
    if (red == 0 && green == 0 && blue == 0)
        return 0xFF000000;
    return (red << 16) | (green << 8) | blue;
}

// Changes device states behind the 2D renderer's back, so it belongs between that renderer's End
// and Begin. Stage 0 takes the dot product of the normal map's texel and the light direction in
// the vertex colour.
void CKView::SetupDot3(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_TEXTUREFACTOR, m_textureFactor);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetTexture(0,
                       m_normalMap ? static_cast<IDirect3DTexture8*>(KViewTexture(m_normalMap)->Texture()) : nullptr);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DOTPRODUCT3);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    // Smooth shading carries the light's direction across each triangle. Flat shading would give a
    // whole triangle the direction of one vertex.
    device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
}

// Rounds the time down to steps in which the light moves by less than a pixel, so the held picture
// can stay for the length of a step. With 4000 and 2500 the move is 0.004 * 0.00025 * 10208 =
// 0.0102 pixels a millisecond, which gives steps of 97 milliseconds.
std::uint32_t CKView::LightClock() const
{
    const std::uint32_t now = GetTickCount();
    // The wobble's fastest move in map pixels a millisecond.
    const double pixelsPerTick = std::abs(static_cast<double>(m_wobbleAmplitude) * 1e-6 *
                                          static_cast<double>(m_wobbleSpeed) * 1e-7 * kKViewLightPixelsPerUnit);
    const double held = pixelsPerTick > 0.0 ? std::floor(1.0 / pixelsPerTick) : 1.0;
    // A light that does not move gets steps of one millisecond, and a very slow one steps of at
    // most a minute. The lower limit also keeps the remainder below from dividing by zero.
    const std::uint32_t step = static_cast<std::uint32_t>(std::clamp(held, 1.0, 60000.0));
    return now - now % step;
}

void CKView::FillLightGrid(const float screen[4], const float map[4], const float layersMap[4])
{
    BYTE* data = nullptr;
    if (!m_grid || m_grid->Lock(0, 0, &data, 0) != D3D_OK)
        return;
    // The unsigned product wraps at 2^32, which keeps the phase below 429.5 radians. It uses the
    // same stepped clock as the held picture's key, so a picture and its key agree on the time
    // except where a step ends between the two reads.
    const std::uint32_t ticks = LightClock() * static_cast<std::uint32_t>(m_wobbleSpeed);
    const double phase = static_cast<double>(ticks) * 1e-7;
    const double amplitude = static_cast<double>(m_wobbleAmplitude) * 1e-6;
    const auto vertex = [&](int i, int j)
    {
        const float s = static_cast<float>(i) / kGridCells;
        const float t = static_cast<float>(j) / kGridCells;
        float light[4];
        for (int c = 0; c < 4; ++c)
        {
            // The corners run top left, top right, bottom left, bottom right. The direction is
            // interpolated at full length and normalised later in LightColour, so each vertex gets
            // its true direction to the light.
            const float top = m_corners[0][c] + (m_corners[1][c] - m_corners[0][c]) * s;
            const float bottom = m_corners[2][c] + (m_corners[3][c] - m_corners[2][c]) * s;
            light[c] = top + (bottom - top) * t;
        }
        const float u = map[0] + (map[2] - map[0]) * s;
        const float v = map[1] + (map[3] - map[1]) * t;
        SKViewGridVertex out{};
        out.x = screen[0] + (screen[2] - screen[0]) * s;
        out.y = screen[1] + (screen[3] - screen[1]) * t;
        out.z = 0.5f;
        // The same rhw at every vertex makes the texture coordinates run evenly over the screen,
        // without perspective.
        out.rhw = 0.5f;
        out.colour = LightColour(light);
        // The wave depends on the map coordinate and not on the screen, so it stays with the map
        // when the view scrolls. An amplitude of 0.004 moves the normals by up to about 41 map
        // pixels across.
        out.u = static_cast<float>(u + amplitude * std::sin(100.0 * u + phase));
        out.v = static_cast<float>(v + amplitude * std::cos(100.0 * v + phase));
        if (layersMap)
        {
            out.u1 = layersMap[0] + (layersMap[2] - layersMap[0]) * s;
            out.v1 = layersMap[1] + (layersMap[3] - layersMap[1]) * t;
        }
        return out;
    };
    int written = 0;
    for (int j = 0; j < kGridCells; ++j)
        for (int i = 0; i < kGridCells; ++i)
        {
            // Six vertices a cell, without indices, so the buffer must hold kGridCells *
            // kGridCells * 6 of them. Neighbouring cells work out their common corners from the
            // same numbers, which leaves no gaps between them.
            const SKViewGridVertex a = vertex(i, j), b = vertex(i + 1, j), c = vertex(i, j + 1),
                                   d = vertex(i + 1, j + 1);
            for (const SKViewGridVertex* corner : {&a, &b, &c, &b, &d, &c})
                std::memcpy(data + kGridVertexSize * std::size_t(written++), corner, kGridVertexSize);
        }
    m_grid->Unlock();
}

void CKView::DrawLightLayer(int x, int y)
{
    DrawLightGrid(x, y, nullptr, nullptr);
}

// Draws light and layers in one pass instead of two. On false nothing has been drawn to the
// current target, so the caller can go on with the two passes.
bool CKView::DrawLightTimesLayers(int x, int y)
{
    if (!KViewDevice() || !m_grid || m_viewWidth <= 0 || m_viewHeight <= 0)
        return false;
    SetLitFactors();
    const int gx = x / kKViewShadingCell * kKViewShadingCell;
    const int gy = y / kKViewShadingCell * kKViewShadingCell;
    CResrcRenderTarget* layers = ComposedLayers(x, y, gx, gy);
    if (!layers)
        return false;
    // The layers' pixel under the screen's pixel (i, j) is (i + x - gx, j + y - gy), as their blit places it; the
    // grid's corners lie on pixel centres, and so are the coordinates taken half a pixel on.
    const float width = static_cast<float>(layers->Width()), height = static_cast<float>(layers->Height());
    const float left = static_cast<float>(x - gx) + 0.5f, top = static_cast<float>(y - gy) + 0.5f;
    // With x - gx = 12, a view 1,024 wide and a picture 1,062 wide, the coordinates run from 12.5
    // / 1062 to 1035.5 / 1062: one texel for each pixel, taken at its centre.
    const float layersMap[4] = {left / width, top / height,
                                (left + static_cast<float>(m_viewWidth) - 1.0f) / width,
                                (top + static_cast<float>(m_viewHeight) - 1.0f) / height};
    DrawLightGrid(x + 192, y, static_cast<IDirect3DTexture8*>(layers->Texture()), layersMap);
    NoteKViewBorder(gx - x, gy - y);
    return true;
}

void CKView::DrawLightGrid(int x, int y, IDirect3DTexture8* layers, const float layersMap[4])
{
    CRenderer2D* renderer = KViewRenderer2D();
    IDirect3DDevice8* device = KViewDevice();
    if (!device)
        return;
    // The block is opened again afterwards; the clip in force (what covers the view) goes on.
    const int savedClipMode = renderer->ClipMode();
    const RECT savedClip = renderer->ClipRect();
    // The device is used directly from here on, so the renderer closes its block first and opens
    // it again after the states are put back.
    renderer->End();
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    device->SetTransform(D3DTS_WORLD, &identity);
    device->SetTransform(D3DTS_VIEW, &identity);
    device->SetTransform(D3DTS_PROJECTION, &identity);
    SetupDot3(device);

    const float w = static_cast<float>(m_viewWidth), h = static_cast<float>(m_viewHeight);
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    const float corners[4][2] = {{fx, fy}, {fx + w, fy}, {fx, fy + h}, {fx + w, fy + h}};
    for (int c = 0; c < 4; ++c)
    {
        // Vectors from the light to the view's corners, in map pixels. FillLightGrid reads them,
        // so they have to be set before it is called.
        m_corners[c][0] = corners[c][0] - m_light[0];
        m_corners[c][1] = corners[c][1] - m_light[1];
        m_corners[c][2] = -m_light[2];
        m_corners[c][3] = 0.0f;
    }
    const float screen[4] = {0.0f, 0.0f, w - 1.0f, h - 1.0f};
    // The width 10208 has to stay equal to kKViewLightPixelsPerUnit, from which LightClock works
    // out how long a picture may be held.
    const float map[4] = {fx / 10208.0f, fy / 7728.0f, (fx + w) / 10208.0f, (fy + h) / 7728.0f};
    FillLightGrid(screen, map, layersMap);
    if (layers)
    {
        // The layers multiplied in, point-sampled one to one as their blit takes them.
        device->SetTexture(1, layers);
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        // Stage 1 reads the second pair of coordinates, which FillLightGrid fills when it is given
        // layersMap. Layers and layersMap therefore come together or not at all.
        device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
        device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
        device->SetTextureStageState(1, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(1, D3DTSS_MINFILTER, D3DTEXF_POINT);
        device->SetTextureStageState(1, D3DTSS_MIPFILTER, D3DTEXF_NONE);
        device->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
    }

    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    if (m_grid)
    {
        device->SetVertexShader(kGridFormat);
        device->SetStreamSource(0, m_grid, kGridVertexSize);
        device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, kGridVertices / 3);
    }
    device->SetRenderState(D3DRS_ZENABLE, TRUE);
    if (layers)
    {
        // Stage 1 as the device starts it.
        device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(1, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetTextureStageState(1, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        // The composed picture is also a render target. It must not stay bound as a texture when
        // ComposeLayers draws into it next.
        device->SetTexture(1, nullptr);
    }
    // Left in place, the dot product would reach the draws that follow. At stage 0, D3DTA_CURRENT
    // stands for the vertex colour, so this is plain texture times colour.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    renderer->Begin();
    renderer->SetClipRect(savedClip);
    renderer->SetClipMode(savedClipMode);
}

// Cuts a piece out of the map at (x, y), keeps its brightness, takes the colour from the tint
// picture and saves the result as images\tres.vyr. A position too far out is moved back until the
// piece fits.
void CKView::RenderTreasureMap(int x, int y)
{
    CGraphics* graphics = NGantrovaExtension::EngineLinks().graphics;
    if (!graphics)
        throw std::logic_error("the treasure map is made before the engine is bound");
    IVyrClient* vyr = graphics->VyrInterface();
    auto mapFile = CRef<CImageBase>::Adopt(vyr->LoadImageFile("images\\map.vyr"));
    auto colourFile = CRef<CImageBase>::Adopt(vyr->LoadImageFile("images\\Schatzkarte_Farbe.vyr"));
    auto map = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(mapFile.Get()));
    auto colour = CRef<CBgra32Image>::Adopt(vyr->ConvertBgra32Image(colourFile.Get()));
    const CPixelImage* mapPixels = map.Get();
    const CPixelImage* colourPixels = colour.Get();

    // The region stays inside the map, so that the tiler never refuses it.
    const int width = std::min<int>(kTreasureSize, static_cast<int>(mapPixels->Width()));
    const int height = std::min<int>(kTreasureSize, static_cast<int>(mapPixels->Height()));
    const int left = std::clamp(x, 0, static_cast<int>(mapPixels->Width()) - width);
    const int top = std::clamp(y, 0, static_cast<int>(mapPixels->Height()) - height);
    auto tiler = CRef<CImageTiler>::Adopt(vyr->CreateImageTiler(map.Get()));
    auto partImage = CRef<CImageBase>::Adopt(
        tiler->GetPartForWriting({static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top),
                                  static_cast<std::uint32_t>(left + width), static_cast<std::uint32_t>(top + height)}));
    auto* part = static_cast<CPixelImage*>(partImage.Get());

    std::uint8_t* to = part->WritableData();
    const std::uint8_t* from = colourPixels->Data();
    for (int j = 0; j < height; ++j)
    {
        std::uint8_t* row = to + KViewPictureRow(*part, static_cast<std::uint32_t>(j));
        // Where the tint picture is smaller than the piece, the tint counts as zero. Both colour
        // differences are zero then, and the map shows in grey.
        const bool colourRow = j < static_cast<int>(colourPixels->Height());
        const std::uint8_t* tint =
            colourRow ? from + KViewPictureRow(*colourPixels, static_cast<std::uint32_t>(j)) : nullptr;
        for (int i = 0; i < width; ++i)
        {
            // Taken in the bytes' order as red, green, blue and alpha.
            std::uint8_t* m = row + 4 * i;
            std::uint8_t c[4] = {0, 0, 0, 0};
            if (tint && i < static_cast<int>(colourPixels->Width()))
                std::memcpy(c, tint + 4 * i, 4);
            // Weights in thousandths keep this in integers, and the old pixel is read in full
            // before it is overwritten. A map pixel (200, 100, 50) gives a luma of 124; a tint of
            // (255, 0, 0) gives cr = 127 and cb = -43, and the result is (255, 48, 47).
            const int luma = (115 * m[2] + 587 * m[1] + 299 * m[0]) / 1000;
            const int cr = (500 * c[0] - 418 * c[1] - 81 * c[2]) / 1000;
            const int cb = (500 * c[2] - 331 * c[1] - 169 * c[0]) / 1000;
            // The sum can leave the range of a byte: in that example the first channel comes to
            // 302, which the cast alone would turn into 46.
            m[0] = static_cast<std::uint8_t>(KViewByte((1000 * luma + 1402 * cr) / 1000));
            m[1] = static_cast<std::uint8_t>(KViewByte((1000 * luma - 346 * cb - 715 * cr) / 1000));
            m[2] = static_cast<std::uint8_t>(KViewByte((1000 * luma + 1771 * cb) / 1000));
            m[3] = 0;
        }
    }
    tiler->Commit();

    // The piece's bytes are read again after Commit, and partImage keeps them alive until then.
    // Pitch and row direction are passed on as they are, so the rows need no reordering.
    const std::uint32_t pitch = part->Pitch();
    auto result = CRef<CBgra32Image>::Adopt(
        vyr->CreateBgra32ImageData(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), pitch,
                                   part->BottomUp() ? 1 : 0, to, pitch * static_cast<std::uint32_t>(height)));
    const STileParams tiling{8, 8};
    auto tiled = CRef<CTiledImage>::Adopt(vyr->CreateTiledImage(&tiling, result.Get()));
    auto resource = CRef<CVyrResource>::Adopt(vyr->ResourceFromTiledImage(tiled.Get()));
    const char* const output = "images\\tres.vyr";
    NGantrovaExtension::MakeFolderOf(output);
    resource->Save(output);
}

// Can be called again: node and animators are looked up by name first, so a second call returns
// the same rotation instead of putting another on the arrow. The four numbers have no effect.
CRotationAnimator* CKView::CreateArrow(int, int, int, int)
{
    CWorldManager* world = NShipsParts::World();
    if (!world)
        throw std::logic_error("the arrow is made before the engine is bound");
    CTransformationNode* arrow = NShipsParts::FindNode("pfeil", world->WorldRoot());
    if (!arrow)
    {
        // The node comes first because the scene file is loaded beneath it, and both animators are
        // then bound to that node.
        arrow = NShipsParts::NewNode("pfeil", world->WorldRoot());
        world->LoadScene("ships\\pfeil.xml", arrow);
    }
    if (!GanAutoPtr<CTransScaleAnimator>::Find("pfeiltrans", arrow))
        GanAutoPtr<CTransScaleAnimator>("pfeiltrans", NGantrova::SCreateTransScaleAnimator{0, arrow});
    if (CRotationAnimator* rotation = GanAutoPtr<CRotationAnimator>::Find("pfeilrotation", arrow))
        return rotation;
    return GanAutoPtr<CRotationAnimator>("pfeilrotation", NGantrova::SCreateRotationAnimator{1, arrow});
}
