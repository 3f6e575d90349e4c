/*
 * Draws a ship's guns with their lids, and its sails and flags, from vertex buffers filled on the
 * processor. Corner and gun positions are read from named scene nodes and turned into the frame of
 * "transform1", so the ship's own motion does not force a rebuild. Gun geometry is rebuilt when
 * its built flag is cleared, sails when their counter or the detail step asks for it, and flags
 * each time the sails are drawn. Both Render methods set the device states they need and put them
 * back afterwards, because other drawing shares the device.
 */
#include "ShipRenderFunctions.h"

#include "3DObject.h"
#include "EngineLinks.h"
#include "Flagger.h"
#include "Float.h"
#include "GanAutoPtr.h"
#include "ITransformationNode.h"
#include "Matrix4x3.h"
#include "MatrixHelpers.h"
#include "NumberedName.h"
#include "Renderer3D.h"
#include "ResrcStaticTexture.h"
#include "ShipRecord.h"
#include "Ships.h"
#include "StageDefaults.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
// The ship type whose lids never close fully.
constexpr int kAjarLidType = 9;
// A gun's state runs in two halves: up to 2.4 the lid swings open, and from 2.4 to 4.8 the barrel
// moves. The same number therefore serves as the start and as the length of the barrel's travel.
constexpr float kBarrelStart = 2.4f;
constexpr float kLidHeight = 2.625f;

// Written straight into the locked buffer, so its layout must agree with kVertexFormat and
// kVertexSize.
struct SCanonVertex
{
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// One edge of a quad seen along z. Both ends share x and y, and CanonQuad supplies the two z
// values.
struct SEdgePoint
{
    float x, y, u, v;
};

// Two triangles of a quad facing up between a near and a far edge, each running from z low to z high:
// (near low, near high, far low), (near high, far high, far low).
SCanonVertex* CanonQuad(SCanonVertex* out, const SEdgePoint& nearLow, const SEdgePoint& nearHigh,
                        const SEdgePoint& farLow, const SEdgePoint& farHigh, float zLow, float zHigh)
{
    auto put = [&](const SEdgePoint& p, float z) { *out++ = {p.x, p.y, z, 0.0f, 1.0f, 0.0f, p.u, p.v}; };
    put(nearLow, zLow);
    put(nearHigh, zHigh);
    put(farLow, zLow);
    put(nearHigh, zHigh);
    put(farHigh, zHigh);
    put(farLow, zLow);
    return out;
}

using NodePtr = GanAutoPtr<CTransformationNode>;

ITransformationNode* FindNode(const std::string& name, ITransformationNode* root)
{
    return NodePtr::Find(name.c_str(), root);
}

// A node that must be there: OBJECT_NOT_FOUND naming it when it is not.
ITransformationNode* RequiredNode(const std::string& name, ITransformationNode* root)
{
    return NodePtr(name.c_str(), root).Get();
}

// The matrix that takes world positions into the node's own frame. It holds only for the moment of
// the call, so callers fetch it anew for each build.
D3DXMATRIX InverseWorld(const ITransformationNode* node)
{
    D3DXMATRIX inverse;
    MatrixInverseAffine(&node->FinalTrfm(), &inverse);
    return inverse;
}

// A node's world position in the frame whose inverse world matrix is given.
CSail::SPoint PositionIn(const ITransformationNode* node, const D3DXMATRIX& inverse)
{
    const D3DXMATRIX& world = node->FinalTrfm();
    // The w of 1 lets the inverse's translation take effect; with 0 only the rotation and scale
    // would.
    const D3DXVECTOR4 position{world.m[3][0], world.m[3][1], world.m[3][2], 1.0f};
    D3DXVECTOR4 local;
    TransformVector4(&local, &inverse, &position);
    return {local.x, local.y, local.z};
}

// Texture 0 of the first effect container of the "Quer2" mesh below the node, which must be there.
CResrcStaticTexture* CannonTexture(ITransformationNode* quer)
{
    const GanAutoPtr<C3DObject> mesh("Quer2", quer);
    return mesh->EffectContainer(0)->Texture(0);
}

void SetAlphaTest(IDirect3DDevice8* d)
{
    // Texels with an alpha of 128 or more are drawn and the rest dropped whole, so cut-out shapes
    // need neither blending nor sorting.
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ALPHAREF, 127);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
}

void ClearAlphaTest(IDirect3DDevice8* d)
{
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
    d->SetRenderState(D3DRS_ALPHAREF, 0);
}

void LinearFilters(IDirect3DDevice8* d, DWORD stage)
{
    d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
}
} // namespace

CShipCanonRenderFunktion::CShipCanonRenderFunktion()
{
    for (int k = 0; k < 12; ++k)
    {
        // Twelve positions of the lid's free edge about its hinge, 6 long. Entry 0 at -1.257 rad
        // is about (1.85, -5.71), hanging down; entry 11 at 0.183 rad is about (5.90, 1.09),
        // standing out and slightly up.
        const float a = (static_cast<float>(k) / 12.0f) * 3.141f / 2.0f - 1.2566371f;
        m_lidArc[k][0] = 6.0f * std::cos(a);
        m_lidArc[k][1] = 6.0f * std::sin(a);
    }
}

CShipCanonRenderFunktion::~CShipCanonRenderFunktion()
{
    if (m_buffer)
        m_buffer->Release();
}

// This overload draws nothing; the guns are drawn by the one that takes lights and a detail value.
unsigned CShipCanonRenderFunktion::Render(const SRenderModifier&)
{
    return 0;
}

// Records each gun's place and side, hides the scene's model and makes an empty buffer, which the
// next Render fills. Without "transform1" nothing changes, and no buffer is made.
void CShipCanonRenderFunktion::BuildCannons()
{
    const ITransformationNode* transform = FindNode("transform1", shipNode);
    if (!transform)
        return;
    const D3DXMATRIX inverse = InverseWorld(transform);
    cannonTexture = CannonTexture(RequiredNode("Quer2", shipNode));
    for (int i = 1; i < kCanons; ++i)
    {
        CCanon& canon = cannons[i];
        canon.number = i;
        bool right = true;
        ITransformationNode* shape = FindNode(NumberedName("KanoneRShape%d", i), shipNode);
        // The right side is tried first, so a number found there is never looked for on the left.
        if (!shape)
        {
            right = false;
            shape = FindNode(NumberedName("KanoneLShape%d", i), shipNode);
        }
        // Gun numbers run without gaps from 1.
        if (!shape)
            break;
        const CSail::SPoint at = PositionIn(shape, inverse);
        canon.position[0] = at.x;
        canon.position[1] = at.y;
        canon.position[2] = at.z;
        canon.present = 1;
        canon.side = right ? 1 : 0;
        // The scene's own gun stays hidden; the barrel drawn here runs out in its place.
        if (ITransformationNode* model = FindNode(NumberedName(right ? "KanoneR%d" : "KanoneL%d", i), shipNode))
            model->Active(false);
    }
    // Comes last because it also clears the built flag, which makes BuildGeometry pick up the
    // positions just stored.
    CreateVertexBuffer(NGantrovaExtension::EngineLinks().renderer3D->Device());
}

void CShipCanonRenderFunktion::RemoveCannons(unsigned maskA, unsigned maskB)
{
    ITransformationNode* quer = FindNode("Quer2", shipNode);
    if (!quer)
        return;
    cannonTexture = CannonTexture(quer);
    for (int i = 1; i <= 64; ++i)
    {
        // Gun numbers start at 1 and bits at 0. Gun 32 is bit 31 of the first mask, and gun 35 is
        // bit 35 - 33 = 2 of the second.
        const bool marked = i <= 32 ? (maskA >> (i - 1)) & 1u : (maskB >> (i - 33)) & 1u;
        if (!marked)
            continue;
        cannons[i].number = i;
        ITransformationNode* model = FindNode(NumberedName("KanoneR%d", i), shipNode);
        if (!model)
            model = FindNode(NumberedName("KanoneL%d", i), shipNode);
        if (!model)
            break;
        NGantrova::GanAutoPtrLinks().worldManager->DeleteObject(model);
    }
}

// Replaces any earlier buffer. After a failure the pointer is null, and both BuildGeometry and
// Render then return early.
void CShipCanonRenderFunktion::CreateVertexBuffer(IDirect3DDevice8* device)
{
    if (m_buffer)
        m_buffer->Release();
    m_buffer = nullptr;
    m_device = device;
    geometryBuilt = false;
    // Sized for every gun slot, so a rebuild never has to grow it. Direct3D keeps its own copy of
    // managed buffers, so they need no refill after a lost device.
    if (FAILED(device->CreateVertexBuffer(kCanons * kVerticesPerCanon * kVertexSize, D3DUSAGE_WRITEONLY, kVertexFormat,
                                          D3DPOOL_MANAGED, &m_buffer)))
        m_buffer = nullptr;
}

// Writes all present guns in one go and then leaves the buffer alone. A change to a gun's state
// shows only once geometryBuilt is cleared.
void CShipCanonRenderFunktion::BuildGeometry()
{
    if (geometryBuilt || !m_buffer)
        return;
    BYTE* data = nullptr;
    // The built flag is still false here, so a failed lock is tried again at the next Render.
    if (FAILED(m_buffer->Lock(0, 0, &data, 0)))
        return;
    auto* out = reinterpret_cast<SCanonVertex*>(data);
    SCanonVertex* const first = out;
    for (const CCanon& canon : cannons)
    {
        if (!canon.present)
            continue;
        const float x = canon.position[0];
        const float y = canon.position[1];
        const float z = canon.position[2];
        const float s = canon.state;
        const bool right = canon.side != 0;
        // At or below 2.4 the barrel is left out altogether. For a right gun at 3.4, h is 1.0 and
        // the quad runs from x - 2.5 to x + 3.5; at 4.8 it runs from x - 6 to x.
        if (s > kBarrelStart)
        {
            const float h = s - kBarrelStart < kBarrelStart ? s - kBarrelStart : kBarrelStart;
            const float nearX = right ? x - 2.5f * h : x - 2.5f * (h + kBarrelStart);
            const float farX = right ? x + 2.5f * (kBarrelStart - h) : x + 2.5f * h;
            const float uLow = right ? 0.232421875f : 0.22265625f;
            const float uHigh = right ? 0.22265625f : 0.232421875f;
            const float vNear = right ? 0.314453125f : 0.373046875f;
            const float vFar = right ? 0.373046875f : 0.314453125f;
            out = CanonQuad(out, {nearX, y, uLow, vNear}, {nearX, y, uHigh, vNear}, {farX, y, uLow, vFar},
                            {farX, y, uHigh, vFar}, z - 1.35f, z + 1.35f);
        }
        // The lid ignores the barrel's half of the state: it stays at 2.4 while the barrel moves,
        // and a negative state counts as closed.
        float p = s < 0.0f ? 0.0f : s > kBarrelStart ? kBarrelStart : s;
        if (record && record->type == kAjarLidType && p < 0.25f)
            p = 0.25f;
        // Dividing by 2.45 and not 2.4 keeps the index inside the twelve entries: 2.4 gives 11.76
        // and so 11, where 2.4 / 2.4 would give 12. The ajar lid's 0.25 gives 1.22 and so entry 1.
        const float* arc = m_lidArc[static_cast<int>(p / 2.45f * 12.0f)];
        const float hingeY = y + kLidHeight;
        const float uLow = right ? 0.443359375f : 0.416015625f;
        const float uHigh = right ? 0.416015625f : 0.443359375f;
        // The arc is mirrored by side, so right lids swing towards lower x and left lids towards
        // higher x. The hinge edge stays fixed above the gun.
        const SEdgePoint freeLow{right ? x - arc[0] : x + arc[0], hingeY + arc[1], uLow, 0.0f};
        const SEdgePoint freeHigh{freeLow.x, freeLow.y, uHigh, 0.0f};
        const SEdgePoint hingeLow{x, hingeY, uLow, 0.029296875f};
        const SEdgePoint hingeHigh{x, hingeY, uHigh, 0.029296875f};
        // The edge with the lower x goes first on either side. Passing the edges in one fixed
        // order would turn the winding of one side's lids over.
        if (right)
            out = CanonQuad(out, freeLow, freeHigh, hingeLow, hingeHigh, z - 3.0f, z + 3.0f);
        else
            out = CanonQuad(out, hingeLow, hingeHigh, freeLow, freeHigh, z - 3.0f, z + 3.0f);
    }
    // Three vertices make a triangle, so a gun adds 2 for its lid and 2 more once its barrel
    // shows.
    m_triangles = static_cast<int>(out - first) / 3;
    geometryBuilt = true;
    m_buffer->Unlock();
}

unsigned CShipCanonRenderFunktion::Render(CBaseLight* const*, unsigned, CFloat detail)
{
    // Written as a negated comparison so that a detail value that is not a number draws nothing
    // either.
    if (!(static_cast<float>(detail) < kMaxDetail) || !m_buffer)
        return 0;
    BuildGeometry();
    if (m_triangles <= 0)
        return 0;
    IDirect3DDevice8* d = m_device;
    d->SetTransform(D3DTS_WORLD, &shipNode->FinalTrfm());
    IDirect3DTexture8* texture = nullptr;
    if (cannonTexture)
    {
        cannonTexture->Ping();
        texture = cannonTexture->Texture();
    }
    d->SetTexture(0, texture);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    // Alpha is taken from the texture alone, so the vertex colour cannot shift the alpha test.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    LinearFilters(d, 0);
    d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    SetAlphaTest(d);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetVertexShader(kVertexFormat);
    d->SetStreamSource(0, m_buffer, kVertexSize);
    d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m_triangles));
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    ClearAlphaTest(d);
    RestoreStageDefaults(d, 0);
    return static_cast<unsigned>(m_triangles);
}

CShipSailRenderFunktion::CShipSailRenderFunktion() = default;

CShipSailRenderFunktion::~CShipSailRenderFunktion()
{
    ReleaseBuffers();
}

// Nulls the pointers as well, since SetDevice and the destructor both come through here and must
// not release a buffer twice.
void CShipSailRenderFunktion::ReleaseBuffers()
{
    if (m_indices)
        m_indices->Release();
    if (m_sailVertices)
        m_sailVertices->Release();
    if (m_flagVertices)
        m_flagVertices->Release();
    m_indices = nullptr;
    m_sailVertices = nullptr;
    m_flagVertices = nullptr;
}

void CShipSailRenderFunktion::SetDevice(IDirect3DDevice8* device, SShipRecord* record)
{
    ReleaseBuffers();
    m_device = device;
    // The record is stored only after all three buffers exist. Until then it stays null, which is
    // how Render knows that it must not draw.
    m_record = nullptr;
    if (FAILED(device->CreateIndexBuffer(kSailIndexBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                         &m_indices)))
    {
        m_indices = nullptr;
        return;
    }
    if (FAILED(device->CreateVertexBuffer(kSailVertexBytes, D3DUSAGE_WRITEONLY, kVertexFormat, D3DPOOL_MANAGED,
                                          &m_sailVertices)))
    {
        m_sailVertices = nullptr;
        return;
    }
    if (FAILED(device->CreateVertexBuffer(kFlagVertexBytes, D3DUSAGE_WRITEONLY, kVertexFormat, D3DPOOL_MANAGED,
                                          &m_flagVertices)))
    {
        m_flagVertices = nullptr;
        return;
    }
    m_record = record;
}

unsigned CShipSailRenderFunktion::Render(const SRenderModifier&)
{
    return 0;
}

// A sail exists if its first corner does; its other corners are then required, and a missing one
// raises an error.
void CShipSailRenderFunktion::FindSailCorners()
{
    for (int i = 1; i <= kSails; ++i)
    {
        ITransformationNode** square = m_squareCorners[i - 1];
        square[0] = FindNode(NumberedName("SQ%d_Shape1", i), shipNode);
        for (int k = 1; k < 4; ++k)
            square[k] =
                square[0] ? RequiredNode(NumberedName("SQ%d_Shape", i) + std::to_string(k + 1), shipNode) : nullptr;
    }
    for (int i = 1; i <= kSails; ++i)
    {
        ITransformationNode** triangle = m_triangleCorners[i - 1];
        triangle[0] = FindNode(NumberedName("SD%d_Shape1", i), shipNode);
        triangle[1] = triangle[0] ? RequiredNode(NumberedName("SD%d_Shape2", i), shipNode) : nullptr;
        triangle[2] = triangle[0] ? RequiredNode(NumberedName("SD%d_Shape3", i), shipNode) : nullptr;
        // A triangle repeats its third corner so that the shaper can take it as four corners, like
        // a square.
        triangle[3] = triangle[2];
    }
}

void CShipSailRenderFunktion::BuildSails()
{
    // BuildFlags sets this flag after its own search, so the sail corners are looked up on each
    // build until the flags have been built once.
    if (!m_cornersFound)
    {
        m_transformNode = FindNode("transform1", shipNode);
        if (!m_transformNode)
            return;
        FindSailCorners();
    }
    if (!m_transformNode)
        return;
    const D3DXMATRIX inverse = InverseWorld(m_transformNode);
    // Cleared before the locks, so a build that fails leaves nothing to draw instead of the counts
    // of an older one.
    m_sailVertexCount = 0;
    m_sailIndexCount = 0;
    BYTE* indexData = nullptr;
    BYTE* vertexData = nullptr;
    if (!m_indices || FAILED(m_indices->Lock(0, 0, &indexData, 0)))
        return;
    if (!m_sailVertices || FAILED(m_sailVertices->Lock(0, 0, &vertexData, 0)))
    {
        // The index buffer is already locked at this point and must not stay so.
        m_indices->Unlock();
        return;
    }
    auto* indices = reinterpret_cast<WORD*>(indexData);
    auto* vertices = reinterpret_cast<float*>(vertexData);
    int floatCount = 0;
    // The shaper's P0 and P2 are the lower corners, P1 and P3 the upper ones.
    const int squareOrder[4] = {3, 0, 2, 1};
    // This gives P0 and P2 the doubled third corner, so the lower edge shrinks to a point, with
    // corners 1 and 2 as the upper ends.
    const int triangleOrder[4] = {2, 0, 3, 1};
    for (const auto& [corners, order] : {std::pair{m_squareCorners, squareOrder}, {m_triangleCorners, triangleOrder}})
        for (int i = 1; i <= kSails; ++i)
        {
            ITransformationNode* const* nodes = corners[i - 1];
            if (!nodes[0])
                continue;
            for (int k = 0; k < 4; ++k)
                sail.corners[k] = PositionIn(nodes[order[k]], inverse);
            // Both counts are advanced by the call, so each sail is appended behind the one
            // before. Square and triangle number i share one state.
            sail.BuildSail(sailStates[i], i, indices, &m_sailIndexCount, vertices, &floatCount);
        }
    m_sailVertices->Unlock();
    m_indices->Unlock();
    m_sailVertexCount = floatCount / CSail::kFloatsPerVertex;
}

// Corner 0 is the hoisted flag's place at the pole, corner 1 its outer end and corner 2 the struck
// place. As with the sails, a missing first corner means no flag, and the others are required
// after it.
void CShipSailRenderFunktion::FindFlagCorners()
{
    for (int i = 1; i <= kFlags; ++i)
    {
        ITransformationNode** corners = m_flagCorners[i - 1];
        corners[0] = FindNode(NumberedName("FQ%d_Shape1", i), shipNode);
        corners[1] = corners[2] = nullptr;
        if (!corners[0])
            continue;
        ITransformationNode* far = RequiredNode(NumberedName("FQ%d_2", i), shipNode);
        corners[1] = RequiredNode(NumberedName("FQ%d_Shape2", i), far);
        ITransformationNode* down = RequiredNode(NumberedName("FQ%d_Down", i), shipNode);
        corners[2] = RequiredNode(NumberedName("FQ%d_DownShape", i), down);
    }
}

// Runs after BuildSails, which finds the transform node. All flags go into one staging array
// first, so the buffer is locked only for the copy and only for the bytes in use.
void CShipSailRenderFunktion::BuildFlags()
{
    if (!m_cornersFound)
    {
        FindFlagCorners();
        m_cornersFound = true;
    }
    if (!m_transformNode || !m_flagVertices || !m_record)
        return;
    m_flagStaged.resize(kFlagVertexBytes / sizeof(float));
    const D3DXMATRIX inverse = InverseWorld(m_transformNode);
    float* vertices = m_flagStaged.data();
    int floatCount = 0;
    for (int i = 1; i <= kFlags; ++i)
    {
        ITransformationNode* const* nodes = m_flagCorners[i - 1];
        if (!nodes[0])
            continue;
        const CSail::SPoint t = PositionIn(nodes[0], inverse);
        const CSail::SPoint s = PositionIn(nodes[1], inverse);
        const CSail::SPoint d = PositionIn(nodes[2], inverse);
        // The flag runs down its halyard to the struck place; only the last tenth swings it in to the pole.
        const float hoist = flagStates[i];
        // At a hoist of 0.5, h is 1: the pole point is in line with the top and halfway up. At
        // 0.05, h is 0.5 and the point also lies halfway across to the struck place.
        const float h = std::min(hoist, 0.1f) * 10.0f;
        flag.pole = {h * t.x + (1.0f - h) * d.x, (1.0f - hoist) * d.y + hoist * t.y, h * t.z + (1.0f - h) * d.z};
        // At a hoist of 0 the tip falls on the pole's x and z, so the flag has no width left. Its
        // height above or below the pole point stays the same throughout.
        flag.tip = {h * s.x + (1.0f - h) * d.x, flag.pole.y + (s.y - t.y), h * s.z + (1.0f - h) * d.z};
        // The vertices are in the ship's frame, so the heading is taken off the wind's angle.
        flag.Build(vertices, &floatCount, windAngle - m_record->heading, m_record->flagCell);
    }
    const UINT bytes = static_cast<UINT>(floatCount) * sizeof(float);
    BYTE* data = nullptr;
    // No flag, no strip: the count would otherwise go below zero; a buffer that cannot be locked draws none.
    m_flagTriangles = 0;
    if (bytes == 0 || FAILED(m_flagVertices->Lock(0, bytes, &data, 0)))
        return;
    std::memcpy(data, vertices, bytes);
    m_flagVertices->Unlock();
    // A strip of N vertices has N - 2 triangles.
    m_flagTriangles = std::max(floatCount / CFlag::kFloatsPerVertex - 2, 0);
}

unsigned CShipSailRenderFunktion::Render(CBaseLight* const*, unsigned, CFloat detail)
{
    // Without its buffers the function has no record and draws nothing.
    if (!m_record)
        return 0;
    // A lower detail value means a finer sail: 0 gives 5, 0.5 gives 3 and 1 gives 1. Steps 5 and 4
    // use texture row 0, 3 and 2 row 1, and the rest row 2.
    const int n = 5 - static_cast<int>(4.0f * static_cast<float>(detail));
    const int row = n >= 4 ? 0 : n >= 2 ? 1 : 2;
    // A positive counter asks for that many rebuilds, one per Render. A negative one is not
    // counted down and rebuilds every time.
    if (rebuildCounter != 0 || n != sail.Detail())
    {
        // Detail and texture row are set before the build, because the vertices are made from
        // them.
        sail.SetDetail(n);
        flag.SetDetail(n + 3);
        sail.SetTextureRow(row);
        flag.SetTextureRow(row);
        BuildSails();
        if (rebuildCounter > 0)
            --rebuildCounter;
    }
    IDirect3DDevice8* d = m_device;
    unsigned drawn = 0;
    if (m_sailIndexCount > 0)
    {
        d->SetTransform(D3DTS_WORLD, &shipNode->FinalTrfm());
        SetAlphaTest(d);
        d->SetRenderState(D3DRS_LIGHTING, FALSE);
        // The sail and flag vertices were built in this node's frame, so its world matrix places
        // them.
        d->SetTransform(D3DTS_WORLD, &RequiredNode("transform1", shipNode)->FinalTrfm());

        CFlagger* flagger = m_record->owner ? m_record->owner->Flagger() : nullptr;
        d->SetTexture(0, flagger ? flagger->SailTexture(row, m_record->player) : nullptr);
        d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        LinearFilters(d, 0);
        d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
        d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
        d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        if (IDirect3DTexture8* damage = flagger ? flagger->DamageTexture(row, m_record->damageLevel) : nullptr)
        {
            // The damage texture's alpha alone decides what is left of the cloth.
            d->SetTexture(1, damage);
            d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
            d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
            d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
            d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
            // Stage 1 would read the second coordinate set by default. Set 0 lays the damage over
            // the cloth with the same coordinates.
            d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
            LinearFilters(d, 1);
        }

        d->SetVertexShader(kVertexFormat);
        d->SetStreamSource(0, m_sailVertices, kVertexSize);
        d->SetIndices(m_indices, 0);
        // All sails form a single strip, so 100 indices make 98 triangles.
        d->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(m_sailVertexCount), 0,
                                static_cast<UINT>(m_sailIndexCount - 2));
        // Flags are drawn inside the sail block because they reuse its world matrix, textures and
        // alpha test; only the vertex stream changes.
        BuildFlags();
        if (m_flagTriangles > 0)
        {
            d->SetStreamSource(0, m_flagVertices, kVertexSize);
            d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(m_flagTriangles));
        }

        ClearAlphaTest(d);
        RestoreStageDefaults(d, 0);
        // Stage 1 is put back even when no damage texture was set, so no later draw inherits it.
        RestoreStageDefaults(d, 1);
        drawn = static_cast<unsigned>(m_flagTriangles + m_sailIndexCount - 2);
    }
    // Stands outside the block, so lighting is on after this call even when no sail was drawn.
    d->SetRenderState(D3DRS_LIGHTING, TRUE);
    return drawn;
}
