/*
 * Draws the surf along the coast as textured quads, two triangles each, whose texture tiles step
 * on with time. Build takes the quads from four terrain shapes, LoadTriangles from a data
 * resource; both fill m_store with positions, then make the vertex buffer, fetch the texture and
 * set up the tile table. Render sets the device states and calls FillAndDraw, which refills the
 * buffer when enough time has passed and remakes it after a device loss. The positions in m_store
 * outlive the buffer, which makes that possible. SetDevice has to come before either loader, since
 * MakeBuffer does nothing without a device.
 */
#include "Coast.h"

#include "3DObject.h"
#include "EngineLinks.h"
#include "GanAutoPtr.h"
#include "NumberedName.h"
#include "Rand.h"
#include "ResrcBaseMesh.h"
#include "ResrcManager.h"
#include "ResrcStaticTexture.h"
#include "ResrcUser.h"
#include "TransformationNode.h"
#include "WorldManager.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
// The header's second word, at byte 4, holds the triangle count. A triangle is three vertices of
// 24 bytes, of which the loader reads the first 12, the position.
constexpr std::uint32_t kCoastHeaderBytes = 8;
constexpr std::uint32_t kCoastTriangleBytes = 72;
constexpr std::uint32_t kCoastDataVertexBytes = 24;
// White leaves the texture's colour unchanged when modulated. The zero alpha does no harm because
// the alpha stage takes the texture's alpha alone.
constexpr DWORD kCoastSurfColour = 0x00FFFFFF;
constexpr float kCoastTileInset = 0.01f;
constexpr float kCoastTileFar = 0.12375f;

struct SSurfVertex
{
    float x, y, z;
    DWORD colour;
    float u, v;
};
// FillBuffer copies whole vertices by this size and the stream uses it as its stride, so the
// struct and the vertex format must change together.
static_assert(sizeof(SSurfVertex) == CCoast::kVertexSize);

CResrcManager* CoastResources()
{
    CResrcManager* manager = NGantrovaExtension::EngineLinks().resrcManager;
    if (!manager)
        throw std::logic_error("the coast is built before the engine is bound");
    return manager;
}

// Copying the bytes avoids any demand on the alignment of the source, which points into raw mesh
// or file data.
float CoastFloat(const std::uint8_t* at)
{
    float value = 0.0f;
    std::memcpy(&value, at, 4);
    return value;
}

std::uint32_t CoastWord(const std::uint8_t* at)
{
    return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// Squared distance on the ground plane; height is left out, and without the root the order of
// distances stays the same.
float CoastDistance(const CCoast::SPoint& p, float x, float z)
{
    return (p[0] - x) * (p[0] - x) + (p[2] - z) * (p[2] - z);
}

void CoastCutLine(const char* what, std::size_t offered, std::size_t kept)
{
    const std::string line = std::string("CCoast::") + what + ": " + std::to_string(offered) +
                             " triangles do not fit, " + std::to_string(kept) + " kept\n";
    OutputDebugStringA(line.c_str());
}
} // namespace

// The texture goes back through the resource manager, so that step is skipped when the links have
// already been cleared.
CCoast::~CCoast()
{
    Release();
    if (m_texture && NGantrovaExtension::EngineLinks().resrcManager)
        NGantrovaExtension::EngineLinks().resrcManager->Release(m_texture);
    m_texture = nullptr;
}

void CCoast::SetClock(int clock)
{
    m_clock = clock;
}

void CCoast::Unused(int, int) {}

int CCoast::PartCount()
{
    return m_triangleCount - 2;
}

// Takes no reference of its own, so the device has to outlive its use here.
void CCoast::SetDevice(IDirect3DDevice8* device)
{
    m_device = device;
}

// Drops the buffer and also cancels a pending remake; a caller that wants the buffer back after a
// loss must set m_remakeAfterLoss after this call.
void CCoast::Release()
{
    if (m_vertexBuffer)
        m_vertexBuffer->Release();
    m_vertexBuffer = nullptr;
    m_filled = false;
    m_remakeAfterLoss = false;
}

// Reorders the six corners of two triangles into the fixed pattern p00, p01, p10 and p01, p11, p10
// that FillBuffer's texture corners rely on. For each corner of the bounding box in x and z it
// takes the nearest of the six points, the earliest on a tie. The choices are independent, so a
// quad far from axis-aligned can use one point twice.
void CCoast::NormalizeQuad(SPoint quad[6])
{
    float minX = quad[0][0], maxX = quad[0][0], minZ = quad[0][2], maxZ = quad[0][2];
    for (int i = 1; i < 6; ++i)
    {
        minX = std::min(minX, quad[i][0]);
        maxX = std::max(maxX, quad[i][0]);
        minZ = std::min(minZ, quad[i][2]);
        maxZ = std::max(maxZ, quad[i][2]);
    }
    const auto nearest = [&](float x, float z)
    {
        int best = 0;
        for (int i = 1; i < 6; ++i)
            if (CoastDistance(quad[i], x, z) < CoastDistance(quad[best], x, z))
                best = i;
        return quad[best];
    };
    SPoint p00 = nearest(minX, minZ);
    SPoint p01 = nearest(minX, maxZ);
    SPoint p10 = nearest(maxX, minZ);
    SPoint p11 = nearest(maxX, maxZ);
    // Puts the lower edge first, so the tile's u runs uphill from p00 to p01. With p00 at height 2
    // and p01 at height 0 both edges swap ends, which also reverses the winding.
    if (p01[1] < p00[1])
    {
        std::swap(p00, p01);
        std::swap(p10, p11);
    }
    const SPoint out[6] = {p00, p01, p10, p01, p11, p10};
    std::copy(out, out + 6, quad);
}

// Copies the shape's quads to m_store in world space. A mesh of another type, with several detail
// levels or with vertices too short for three floats adds nothing.
void CCoast::AppendShape(C3DObject* shape)
{
    const NGantrova::IResrc3DObject* resource = shape->Resrc3DObject();
    if (!resource || (resource->MeshType() != 1 && resource->MeshType() != 5) || !resource->MeshData())
        return;
    const auto* mesh = static_cast<const CResrcBaseMesh*>(resource->MeshData());
    if (mesh->LODNumber() != 1)
        return;
    const CResrcBaseMeshLOD* part = mesh->LOD(0);
    const std::uint32_t stride = part->VertexSize();
    const std::uint32_t vertexCount = part->VertexNumber();
    if (stride < 12)
        return;
    const std::uint16_t* indices = part->IndexData();
    const auto* vertices = static_cast<const std::uint8_t*>(part->VertexData());
    const std::size_t triangles = part->IndexNumber() / 3;
    // Whole pairs only, and no more than the tile table has numbers for.
    const std::size_t storedPairs = m_store.size() / 6;
    const std::size_t pairs = std::min(triangles / 2, std::size_t(kTilePairs) - storedPairs);
    if (pairs < triangles / 2)
        CoastCutLine("AppendShape", triangles, 2 * pairs);
    // All indices in use are checked before anything is stored, so a bad mesh adds nothing rather
    // than half its quads.
    for (std::size_t p = 0; p < pairs; ++p)
        for (std::size_t i = 0; i < 6; ++i)
            if (indices[6 * p + i] >= vertexCount)
                return;

    const auto point = [&](std::uint16_t index)
    {
        const std::uint8_t* at = vertices + std::size_t(index) * stride;
        return SPoint{CoastFloat(at), CoastFloat(at + 4), CoastFloat(at + 8)};
    };
    struct STriangle
    {
        SPoint corners[3];
    };
    std::vector<STriangle> appended;
    appended.reserve(2 * pairs);
    for (std::size_t p = 0; p < pairs; ++p)
    {
        const std::uint16_t* pair = indices + 6 * p;
        appended.push_back({{point(pair[2]), point(pair[0]), point(pair[1])}});
        appended.push_back({{point(pair[3]), point(pair[4]), point(pair[5])}});
    }
    // Neighbour swaps until none is needed: equal sums keep their order.
    const auto sum = [](const STriangle& t) { return t.corners[0][0] + t.corners[1][0] + t.corners[2][0]; };
    // Sorting by the sum of x brings the two triangles of a quad together for a strip running
    // along x. Quads from 0 to 10 and from 10 to 20 give sums of 10, 20, 40 and 50, so the first
    // two and the last two form the pairs.
    std::stable_sort(appended.begin(), appended.end(),
                     [&](const STriangle& a, const STriangle& b) { return sum(a) < sum(b); });

    const D3DMATRIX& world = shape->ParentNode()->FinalTrfm();
    for (std::size_t p = 0; p < pairs; ++p)
    {
        SPoint quad[6];
        for (int i = 0; i < 6; ++i)
            quad[i] = appended[2 * p + std::size_t(i / 3)].corners[i % 3];
        // Done in the shape's own space, before the world matrix could turn the quad away from the
        // axes.
        NormalizeQuad(quad);
        for (const SPoint& v : quad)
        {
            SPoint out;
            // Row vector times matrix, with row 3 as the translation. Since the world position is
            // stored, Render can draw with an identity matrix.
            for (int c = 0; c < 3; ++c)
                out[std::size_t(c)] =
                    v[0] * world.m[0][c] + v[1] * world.m[1][c] + v[2] * world.m[2][c] + world.m[3][c];
            m_store.push_back(out);
        }
    }
}

// Gathers the surf shapes below the four terrain nodes into m_store and removes them from the
// world, as the coast draws them itself from then on. Throws when no engine is bound.
void CCoast::Build(const char* textureName)
{
    CWorldManager* world = NGantrovaExtension::EngineLinks().worldManager;
    if (!world)
        throw std::logic_error("the coast is built before the engine is bound");
    ITransformationNode* root = world->WorldRoot();
    root->Dynamic(true);
    root->Active(true);
    // Comes before AppendShape, which reads the nodes' final matrices.
    root->Transform();

    C3DObject* shapes[4] = {};
    for (int k = 0; k < 4; ++k)
    {
        CTransformationNode* terrain = GanAutoPtr<CTransformationNode>(NumberedName("Terr%d", k + 1).c_str(), root);
        shapes[k] = GanAutoPtr<C3DObject>("KuesteShape", terrain);
    }
    m_store.clear();
    // The order, from terrain 4 down to 1, decides which quad gets which tile entry and which
    // shapes lose quads when the table is full.
    for (int k = 3; k >= 0; --k)
        AppendShape(shapes[k]);
    for (C3DObject* shape : shapes)
        world->DeleteObject(shape);
    m_triangleCount = static_cast<int>(m_store.size() / 3);
    m_hasFilled = false;

    // The old buffer must go first, as MakeBuffer overwrites the pointer, and the triangle count
    // must be set by now because it gives the buffer's size.
    Release();
    MakeBuffer();
    KeepTexture(textureName);
    SetupTiles();
}

void CCoast::LoadTriangles(const char* dataName, const char* textureName)
{
    CResrcManager* manager = CoastResources();
    auto* data = static_cast<CResrcUser*>(manager->GetResource(dataName, CResrcUser::kTypeId, nullptr, false));
    const std::uint32_t size = data->Size();
    const auto* bytes = static_cast<const std::uint8_t*>(static_cast<const CResrcUser*>(data)->Data());
    // A blob whose size does not match its count loads nothing and leaves the coast as it was.
    if (!bytes || size < kCoastHeaderBytes || (size - kCoastHeaderBytes) / kCoastTriangleBytes != CoastWord(bytes + 4))
    {
        manager->Release(data);
        return;
    }
    // An odd last triangle is dropped because tiles belong to pairs: 5 triangles keep 4. The
    // file's corner order is taken as it stands, without NormalizeQuad.
    const std::size_t triangles = (size - kCoastHeaderBytes) / kCoastTriangleBytes;
    const std::size_t kept = std::min(triangles / 2 * 2, std::size_t(kMaxTriangles));
    if (kept < triangles / 2 * 2)
        CoastCutLine("LoadTriangles", triangles, kept);
    m_store.clear();
    for (std::size_t t = 0; t < kept; ++t)
        for (std::size_t v = 0; v < 3; ++v)
        {
            const std::uint8_t* at = bytes + kCoastHeaderBytes + t * kCoastTriangleBytes + v * kCoastDataVertexBytes;
            m_store.push_back({17.0f * CoastFloat(at), CoastFloat(at + 4), 13.0f * CoastFloat(at + 8)});
        }
    m_triangleCount = static_cast<int>(kept);
    m_hasFilled = false;
    Release();
    MakeBuffer();
    KeepTexture(textureName);
    SetupTiles();
    manager->Release(data);
}

// Fetches the new texture before letting the old one go, so an exception from the fetch leaves the
// old one in place.
void CCoast::KeepTexture(const char* textureName)
{
    CBaseResrc* texture = CoastResources()->GetResource(textureName, CResrcStaticTexture::kTypeId, nullptr, false);
    if (m_texture)
        CoastResources()->Release(m_texture);
    m_texture = texture;
}

void CCoast::SetupTiles()
{
    m_tiles[0] = 0;
    for (int j = 1; j < kTilePairs; ++j)
        m_tiles[j] = m_tiles[j - 1] + ((NWin32::Rand() & 1) ? 1 : -1);
    // The drift replaces the walk whole, reading only the entry before it.
    for (int j = 1; j < kTilePairs; ++j)
    {
        const int before = m_tiles[j - 1];
        // Near j = 1 the sine adds 2.24 to 0, giving 2; at j = 2 it adds 4.43, giving 6, which the
        // clamp cuts to 4. Neighbouring quads thus stay within two tiles of each other.
        const int drift = static_cast<int>(std::trunc(15.0 * std::sin(0.15 * j) + before));
        m_tiles[j] = std::clamp(drift, before - 2, before + 2);
    }
}

// Expects m_vertexBuffer to be null already. When creation fails it stays null and FillAndDraw
// draws nothing.
void CCoast::MakeBuffer()
{
    m_filled = false;
    if (!m_device || m_triangleCount <= 0)
        return;
    // A buffer made on a lost device would block its reset; it is made at the first draw after it.
    if (m_device->TestCooperativeLevel() != D3D_OK)
    {
        m_remakeAfterLoss = true;
        return;
    }
    m_device->SetVertexShader(kVertexFormat);
    if (m_device->CreateVertexBuffer(static_cast<UINT>(m_triangleCount) * 3 * kVertexSize,
                                     D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, kVertexFormat, D3DPOOL_DEFAULT,
                                     &m_vertexBuffer) != D3D_OK)
        m_vertexBuffer = nullptr;
}

// Writes every quad with the tile from its table entry plus tileOffset. With advance set it also
// notes the time and moves each entry on by one, wrapping at kTilePairs; without it, the surf's
// timing stays untouched.
void CCoast::FillBuffer(int tileOffset, bool advance)
{
    BYTE* data = nullptr;
    // The discard flag gives up the old contents, so the whole buffer must be written. A failed
    // lock changes no state, and a due refill is tried again at the next draw.
    if (m_vertexBuffer->Lock(0, 0, &data, D3DLOCK_DISCARD) != D3D_OK)
        return;
    const int pairs = m_triangleCount / 2;
    std::size_t written = 0;
    for (int k = 0; k < pairs; ++k)
    {
        const int tile = m_tiles[k] + tileOffset;
        const float tu = TileU(tile), tv = TileV(tile);
        const float a[2] = {tu + kCoastTileInset, tv + kCoastTileInset};
        const float b[2] = {tu + kCoastTileFar, tv + kCoastTileInset};
        const float c[2] = {tu + kCoastTileInset, tv + kCoastTileFar};
        const float d[2] = {tu + kCoastTileFar, tv + kCoastTileFar};
        // Matches NormalizeQuad's order: a belongs to p00, b to p01, c to p10 and d to p11.
        const float* corners[6] = {a, b, c, b, d, c};
        for (int i = 0; i < 6; ++i)
        {
            const SPoint& p = m_store[written];
            const SSurfVertex vertex{p[0], p[1], p[2], kCoastSurfColour, corners[i][0], corners[i][1]};
            std::memcpy(data + written * kVertexSize, &vertex, kVertexSize);
            ++written;
        }
    }
    m_vertexBuffer->Unlock();
    m_filled = true;
    m_hasFilled = true;
    if (!advance)
        return;
    m_lastFill = m_clock;
    for (int& entry : m_tiles)
        entry = (entry + 1) % kTilePairs;
}

// Needs a device, which Render checks. On a lost device it draws nothing and gives up the buffer,
// since one in the default pool would block the reset.
void CCoast::FillAndDraw()
{
    if (m_device->TestCooperativeLevel() != D3D_OK)
    {
        // Only this coast's own reference goes; the buffer comes back once the device is usable.
        if (m_vertexBuffer)
        {
            Release();
            m_remakeAfterLoss = true;
        }
        return;
    }
    if (m_remakeAfterLoss)
    {
        m_remakeAfterLoss = false;
        MakeBuffer();
        // The new buffer shows the surf as it stood: the tiles of the last fill, one step behind the table.
        if (m_vertexBuffer && m_hasFilled)
            FillBuffer(-1, false);
    }
    if (!m_vertexBuffer)
        return;
    IDirect3DTexture8* texture = nullptr;
    if (m_texture)
    {
        // A texture of the file is loaded at its first use and may have been given up since.
        m_texture->Ping();
        texture = static_cast<CResrcStaticTexture*>(m_texture)->Texture();
    }
    m_device->SetTexture(0, texture);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    m_device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    // Between refills the buffer is drawn again unchanged, so the surf moves in steps.
    if (m_clock > m_lastFill + kRefillTime)
        FillBuffer(0, true);
    // A buffer without a successful fill holds undefined data and is not drawn.
    if (m_filled)
    {
        m_device->SetVertexShader(kVertexFormat);
        m_device->SetStreamSource(0, m_vertexBuffer, kVertexSize);
        m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m_triangleCount));
    }
    // Unbinds the texture and sets fixed stage values for later drawing; the states found on entry
    // are not restored.
    m_device->SetTexture(0, nullptr);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
}

// Draws blended by the texture's alpha. With the depth buffer off the surf neither tests nor
// writes depth, so its place in the drawing order decides what covers it. Culling is off because
// NormalizeQuad can reverse a quad's winding.
void CCoast::Render()
{
    if (!m_device)
        return;
    m_device->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    m_device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    m_device->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DMATRIX identity{};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.0f;
    m_device->SetTransform(D3DTS_WORLD, &identity);
    FillAndDraw();
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_device->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_LIGHTING, TRUE);
}
