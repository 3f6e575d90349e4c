/*
 * Draws a mesh with dot-product bump lighting, one effect pass at a time. _Render loads the
 * combined matrix and shared constants, then hands each container's technique to a CPassRecord,
 * which reads the pass name and decides which lights to draw and with which shader. Lighting is
 * worked out in the mesh's own space: lights are brought there by the inverse world matrix, so the
 * vertex normals and tangents are used as stored. The shader handles are static and shared by the
 * meshes, so InitVertexShaders has to run before drawing and KillVertexShaders after the last use.
 */
#include "BumpedMesh.h"

#include "BaseLight.h"
#include "DirectionalLight.h"
#include "EngineState.h"
#include "Graphics.h"
#include "HRException.h"
#include "MeshShaders.h"
#include "PointLight.h"
#include "RenderDevice.h"
#include "RenderStateSaver.h"
#include "Renderer3D.h"
#include "ResrcMesh.h"
#include "ResrcMeshLOD.h"
#include "TransformationNode.h"

#include <cmath>
#include <new>
#include <optional>

namespace
{
constexpr const char* kBumpedMeshSource = "World\\Objects\\ResrcBased\\PrimitiveType\\BumpedMesh";
constexpr unsigned kGetPassDescLine = 519;
// Fourteen floats: position 3, normal 3, coordinates 2 and two tangent vectors of 3 each, 14 x 4 =
// 56 bytes. It has to agree with the bumped declaration in InitVertexShaders.
constexpr unsigned kBumpVertexBytes = 56;

// Every program: the position by the rows of (W x V x P) transposed in c2 to c5, the coordinates through.
#define BUMP_POSITION                                                                                                  \
    "vs.1.0\n"                                                                                                         \
    "mov r9, v0\n"                                                                                                     \
    "mov r9.w, c1.x\n"                                                                                                 \
    "dp4 oPos.x, r9, c2\n"                                                                                             \
    "dp4 oPos.y, r9, c3\n"                                                                                             \
    "dp4 oPos.z, r9, c4\n"                                                                                             \
    "dp4 oPos.w, r9, c5\n"                                                                                             \
    "mov oT0.xy, v7\n"

// L = c21 normalised.
#define BUMP_DIRECTIONAL_L                                                                                             \
    "dp3 r0.w, c21, c21\n"                                                                                             \
    "rsq r0.w, r0.w\n"                                                                                                 \
    "mul r0.xyz, c21, r0.w\n"

// D = c22 - position, r0.w = d², r1.w = 1 / d, L = D / d, r3.y = d; r4.x = 1 / (Att0 + Att1 d + Att2 d²).
#define BUMP_POINT_L                                                                                                   \
    "add r0.xyz, c22, -r9\n"                                                                                           \
    "dp3 r0.w, r0, r0\n"                                                                                               \
    "rsq r1.w, r0.w\n"                                                                                                 \
    "mul r0.xyz, r0, r1.w\n"                                                                                           \
    "mul r3.y, r0.w, r1.w\n"                                                                                           \
    "mul r4.x, c26.y, r3.y\n"                                                                                          \
    "mad r4.x, c26.z, r0.w, r4.x\n"                                                                                    \
    "add r4.x, r4.x, c26.x\n"                                                                                          \
    "rcp r4.x, r4.x\n"

// t = (T.L, B.L, N.L, N.L) into the second colour as (t + 1) / 2.
#define BUMP_TANGENT_LIGHT                                                                                             \
    "dp3 r1.x, v11, r0\n"                                                                                              \
    "dp3 r1.y, v12, r0\n"                                                                                              \
    "dp3 r1.z, v3, r0\n"                                                                                               \
    "mov r1.w, r1.z\n"                                                                                                 \
    "add r2, r1, c1\n"                                                                                                 \
    "mul oD1, r2, c18\n"

// H = normalise(N + L); r8.z the lighting instruction's specular factor for N.L, N.H and the power c25.w.
#define BUMP_SPECULAR                                                                                                  \
    "add r6.xyz, v3, r0\n"                                                                                             \
    "dp3 r6.w, r6, r6\n"                                                                                               \
    "rsq r6.w, r6.w\n"                                                                                                 \
    "mul r6.xyz, r6, r6.w\n"                                                                                           \
    "dp3 r7.x, v3, r0\n"                                                                                               \
    "dp3 r7.y, v3, r6\n"                                                                                               \
    "mov r7.w, c25.w\n"                                                                                                \
    "lit r8, r7\n"

// The entries follow the order of EShader, because the enum value is the index. Neighbouring
// string literals join into one program text, so a missing comma would merge two programs and
// shift the rest.
const char* const kPrograms[CBumpedMesh::SHADER_FIXED_FUNCTION] = {
    // dot3_directional
    BUMP_POSITION BUMP_DIRECTIONAL_L BUMP_TANGENT_LIGHT "mul oD0, c23, r1.z\n",
    // dot3_directional_spec
    BUMP_POSITION BUMP_DIRECTIONAL_L BUMP_TANGENT_LIGHT BUMP_SPECULAR "mul oD0, c25, r8.z\n",
    // dot3_point
    BUMP_POSITION BUMP_POINT_L BUMP_TANGENT_LIGHT "mul r5.x, r1.z, r4.x\n"
                                                  "mul oD0, c23, r5.x\n",
    // dot3_point_spec
    BUMP_POSITION BUMP_POINT_L BUMP_TANGENT_LIGHT BUMP_SPECULAR "mul r5.x, r8.z, r7.x\n"
                                                                "mul r5.x, r5.x, r4.x\n"
                                                                "mul oD0, c25, r5.x\n",
    // dot3_decal
    BUMP_POSITION "mov oD0, c23\n",
};

#undef BUMP_POSITION
#undef BUMP_DIRECTIONAL_L
#undef BUMP_POINT_L
#undef BUMP_TANGENT_LIGHT
#undef BUMP_SPECULAR

// Sets one register of four floats. The programs above read these by fixed number, so a register
// changed here must change in their text too.
void BumpConstant(DWORD reg, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    RenderDevice()->SetVertexShaderConstant(reg, v, 1);
}

// A row vector with its w through a full 4 x 4 matrix.
CVector RowTimes(const CVector& v, const D3DMATRIX& m)
{
    float out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
    return CVector(out[0], out[1], out[2], out[3]);
}

// The inverse of the upper 3 x 3 part, the translation row -(t x that inverse), the last column (0, 0, 0, 1).
D3DMATRIX AffineInverse(const D3DMATRIX& w)
{
    // c00, c01 and c02 are the cofactors of the first row, used both for the determinant and for
    // the first column of the inverse.
    const auto& a = w.m;
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    // A matrix flattened to zero volume has no inverse; s = 0 then gives a zero 3 x 3 part instead
    // of a division by zero. For a uniform scale of 2, c00 = 4, det = 8, s = 0.125 and inv.m[0][0]
    // = 0.5.
    const float s = det != 0.0f ? 1.0f / det : 0.0f;
    D3DMATRIX inv{};
    inv.m[0][0] = c00 * s;
    inv.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * s;
    inv.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * s;
    inv.m[1][0] = c01 * s;
    inv.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * s;
    inv.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * s;
    inv.m[2][0] = c02 * s;
    inv.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * s;
    inv.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * s;
    // Uses the finished 3 x 3 part, so it must come last. With scale 2 and a translation of (4, 0,
    // 0) the new x translation is -(4 x 0.5) = -2.
    for (int c = 0; c < 3; ++c)
        inv.m[3][c] = -(a[3][0] * inv.m[0][c] + a[3][1] * inv.m[1][c] + a[3][2] * inv.m[2][c]);
    inv.m[3][3] = 1.0f;
    return inv;
}

// Without a node the result refers to a static matrix, so the reference stays valid after the
// call.
const D3DMATRIX& NodeWorld(const CTransformationNode* node)
{
    static const CMatrix4x3 identity;
    return node ? node->FinalTrfm() : identity;
}

unsigned PackedByte(float value)
{
    // Rounds to the nearest whole number and then clamps, so summed light above 1 saturates
    // instead of spilling into the next colour byte: 1.2 gives 306, stored as 255.
    const long rounded = std::lrint(value * 255.0f);
    return static_cast<unsigned>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}
} // namespace

// 0 marks a shader that has not been created, which is what InitVertexShaders tests before making
// one.
DWORD CBumpedMesh::s_shaders[SHADER_COUNT] = {};

// What one draw keeps from pass to pass: the lights numbered directional first, the counters of the last light
// drawn per kind, and the texture factor, put back when the draw ends.
class CBumpedMesh::CPassRecord
{
public:
    // The inverse is computed once here, since the mesh's world matrix stays the same for the
    // whole draw while several lights may need it.
    CPassRecord(const CBumpedMesh& mesh, const scratchvector<CBaseLight*>& lights, const D3DMATRIX& world)
        : m_directional(8), m_point(8), m_world(world), m_inverse(AffineInverse(world))
    {
        mesh._IdentifyDirLights(m_directional, lights);
        mesh._IdentifyPointLights(m_point, lights);
        m_count = static_cast<unsigned>(m_directional.size() + m_point.size());
    }

    unsigned LightNumber() const { return m_count; }
    // One numbering covers both lists. With two directional and three point lights, index 3 is
    // m_point[1]. Callers keep the index below m_count, as there is no check here.
    CBaseLight* Light(unsigned index) const
    {
        return index < m_directional.size() ? m_directional[index] : m_point[index - m_directional.size()];
    }
    bool IsDirectional(unsigned index) const { return index < m_directional.size(); }

    // The render ambient plus every light's ambient, times the material's, packed as a colour.
    DWORD PackedAmbient(const D3DMATERIAL8& material) const
    {
        DWORD ambient = 0;
        RenderDevice()->GetRenderState(D3DRS_AMBIENT, &ambient);
        // The render state is packed as ARGB, while the sums run red, green, blue, alpha to line
        // up with the x, y, z, w of the lights' ambient.
        float sum[4] = {float((ambient >> 16) & 0xFF) / 255.0f, float((ambient >> 8) & 0xFF) / 255.0f,
                        float(ambient & 0xFF) / 255.0f, float(ambient >> 24) / 255.0f};
        for (unsigned i = 0; i < m_count; ++i)
        {
            const CVector& a = Light(i)->Ambient();
            sum[0] += a.x;
            sum[1] += a.y;
            sum[2] += a.z;
            sum[3] += a.w;
        }
        const D3DCOLORVALUE& m = material.Ambient;
        // Clamping waits until after the material factor. A render ambient byte of 64 plus a light
        // ambient of 0.2 (51) gives 115 under a material factor of 1.
        return PackedByte(sum[3] * m.a) << 24 | PackedByte(sum[0] * m.r) << 16 | PackedByte(sum[1] * m.g) << 8 |
               PackedByte(sum[2] * m.b);
    }

    // Must come before RunPass for each container. The range and material are kept as pointers, so
    // both have to outlive that container's passes; the ambient is computed once here and reused
    // by them.
    void Begin(ID3DXTechnique* technique, const SAttributeRange& range, const D3DMATERIAL8& material)
    {
        m_technique = technique;
        m_range = &range;
        m_material = &material;
        m_ambient = PackedAmbient(material);
    }

    unsigned RunPass(UINT pass, DWORD name)
    {
        // The name holds characters, lowest byte first: 0x3144 splits into 0x44 'D' and 0x31 '1',
        // the diffuse pass of the first light. An unknown kind is skipped without applying its
        // pass.
        const char kind = static_cast<char>(name & 0xFF);
        const char which = static_cast<char>((name >> 8) & 0xFF);
        switch (kind)
        {
        case 'D':
        case 'S':
            return BumpPass(pass, which, kind == 'S');
        case 'T':
            // 'O' draws whatever the lights are; '0' draws only when there are none, so an effect
            // can carry a pass for the unlit case. Other ambient names draw nothing.
            if (which == 'O' || (which == '0' && m_count == 0))
            {
                // The pass is applied first because it may set device state itself; the constant
                // and the shader that follow then have the last word. The decal program copies c23
                // straight to the vertex colour.
                m_technique->Pass(pass);
                BumpConstant(23, float((m_ambient >> 16) & 0xFF) / 255.0f, float((m_ambient >> 8) & 0xFF) / 255.0f,
                             float(m_ambient & 0xFF) / 255.0f, 1.0f);
                return Draw(s_shaders[SHADER_DECAL]);
            }
            return 0;
        case 'F':
            // The fixed passes' triangles are not added to the count that _Render returns.
            FixedPass(pass, which);
            return 0;
        default:
            return 0;
        }
    }

private:
    // Picks the lights for a diffuse or specular pass and returns the triangles submitted. 'N'
    // goes on from the last light drawn, a digit names one light.
    unsigned BumpPass(UINT pass, char which, bool specular)
    {
        if (which == 'N')
        {
            unsigned faces = 0;
            // The counter starts at -1, so a first 'N' pass begins with light 0. With three
            // lights, a pass '1' leaves the counter at 0 and a following 'N' draws lights 1 and 2.
            for (unsigned i = unsigned(m_bumpCounter + 1); i < m_count; ++i)
            {
                faces += DrawLight(pass, i, specular);
                m_bumpCounter = int(i);
            }
            return faces;
        }
        // '1' is light 0. '0' wraps round to the largest unsigned value, so the one range test
        // below rejects it along with numbers past the last light.
        const unsigned index = static_cast<unsigned>(static_cast<unsigned char>(which)) - unsigned('1');
        if (index >= m_count)
            return 0;
        m_bumpCounter = int(index);
        return DrawLight(pass, index, specular);
    }

    // Submits the whole range once for one light, so the cost of an 'N' pass grows with the number
    // of lights, and adding them up is left to the blending the pass sets.
    unsigned DrawLight(UINT pass, unsigned index, bool specular)
    {
        m_technique->Pass(pass);
        CBaseLight* light = Light(index);
        const D3DMATRIX& lightWorld = NodeWorld(light->_ParentNode());
        DWORD shader = 0;
        if (IsDirectional(index))
        {
            // The direction goes to world space by the light's node and then into mesh space. Its
            // w weights the translation rows, so only a w of 0 keeps the two positions out of the
            // result.
            const CVector towards =
                RowTimes(RowTimes(static_cast<CDirectionalLight*>(light)->Direction(), lightWorld), m_inverse);
            // Negated because L has to point from the surface to the light: a direction of (0, -1,
            // 0) gives c21 = (0, 1, 0), and a normal of (0, 1, 0) then gets N.L = 1. The program
            // normalises it, so its length does not matter.
            BumpConstant(21, -towards.x, -towards.y, -towards.z, -towards.w);
            shader = s_shaders[specular ? SHADER_DIRECTIONAL_SPECULAR : SHADER_DIRECTIONAL];
        }
        else
        {
            const auto* point = static_cast<CPointLight*>(light);
            // A point light sits at its node's translation row. With an unrotated, unscaled mesh
            // at (10, 0, 0) and the light at (10, 5, 0), the local position is (0, 5, 0).
            const CVector at(lightWorld.m[3][0], lightWorld.m[3][1], lightWorld.m[3][2], lightWorld.m[3][3]);
            const CVector local = RowTimes(at, m_inverse);
            BumpConstant(22, local.x, local.y, local.z, local.w);
            // The program applies these to the distance in mesh space. Factors 1, 0 and 0.04 at
            // distance 5 give 1 / (1 + 0 + 0.04 x 25) = 0.5.
            BumpConstant(26, float(point->Att0()), float(point->Att1()), float(point->Att2()), 0.0f);
            shader = s_shaders[specular ? SHADER_POINT_SPECULAR : SHADER_POINT];
        }
        if (specular)
        {
            const CVector& s = light->Specular();
            const D3DCOLORVALUE& m = m_material->Specular;
            // The fourth component is the specular exponent, not an alpha: BUMP_SPECULAR feeds
            // c25.w to the lit instruction.
            BumpConstant(25, s.x * m.r, s.y * m.g, s.z * m.b, m_material->Power);
        }
        else
        {
            const CVector& d = light->Diffuse();
            const D3DCOLORVALUE& m = m_material->Diffuse;
            BumpConstant(23, d.x * m.r, d.y * m.g, d.z * m.b, d.w * m.a);
            // The vertex colour carries only the diffuse part here, so the ambient travels in the
            // texture factor, where the pass's texture stages can read it. It is set after the
            // pass so that it replaces a factor set there.
            m_textureFactor.Set(m_ambient);
        }
        return Draw(shader);
    }

    // Chooses which run of lights the fixed-function pipeline gets: none for 'O', and for '0' when
    // there are no lights, all for 'A', one for 'N' or a digit.
    void FixedPass(UINT pass, char which)
    {
        if (which == 'O' || which == 'A' || (which == '0' && m_count == 0))
        {
            DrawFixed(pass, 0, which == 'A' ? m_count : 0);
            // Storing the light count rather than the last index marks the lights as used up for a
            // later 'N' pass.
            m_fixedCounter = int(m_count);
            return;
        }
        if (which == 'N')
        {
            // The one light after the last one recorded, then every light counts as drawn.
            const unsigned next = unsigned(m_fixedCounter + 1);
            // When no light is left, first and end are equal: the mesh is still drawn, but no
            // light is enabled for it here.
            DrawFixed(pass, next, next < m_count ? next + 1 : next);
            m_fixedCounter = int(m_count);
            return;
        }
        const unsigned index = static_cast<unsigned>(static_cast<unsigned char>(which)) - unsigned('1');
        // '0' gets this far only when there are lights, and then draws nothing. With two lights,
        // '3' gives index 2 and is skipped too.
        if (which == '0' || index >= m_count)
            return;
        DrawFixed(pass, index, index + 1);
        m_fixedCounter = int(index);
    }

    // Draws the range once, lit by the lights from first up to but not including end; equal values
    // enable none.
    void DrawFixed(UINT pass, unsigned first, unsigned end)
    {
        IDirect3DDevice8* device = RenderDevice();
        for (unsigned i = first; i < end; ++i)
            Light(i)->Enable();
        m_technique->Pass(pass);
        // The vertex programs get the world matrix inside c2 to c5, but the fixed-function
        // pipeline reads it from the device. View and projection are used as the device already
        // holds them.
        device->SetTransform(D3DTS_WORLD, &m_world);
        Draw(s_shaders[SHADER_FIXED_FUNCTION]);
        // Turned off again so that the next fixed pass is lit by its own lights only.
        for (unsigned i = first; i < end; ++i)
            device->LightEnable(Light(i)->_LightIndex(), FALSE);
    }

    unsigned Draw(DWORD shader) const
    {
        IDirect3DDevice8* device = RenderDevice();
        device->SetVertexShader(shader);
        // Faces are counted in triangles but the device wants a first index, so faceStart 10
        // becomes index 30. vertexStart and vertexCount bound the vertices those indices refer to.
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, m_range->vertexStart, m_range->vertexCount,
                                     3 * m_range->faceStart, m_range->faceCount);
        return m_range->faceCount;
    }

    // Pointers to the caller's lights, not owned; they are used only during the one draw.
    scratchvector<CBaseLight*> m_directional;
    scratchvector<CBaseLight*> m_point;
    unsigned m_count = 0;
    D3DMATRIX m_world;
    D3DMATRIX m_inverse;
    // Diffuse and specular passes share the first counter.
    int m_bumpCounter = -1;
    // -1 stands for no light drawn yet, so the next one is light 0; m_count or above means none is
    // left.
    int m_fixedCounter = -1;
    CRenderStateSaver m_textureFactor{D3DRS_TEXTUREFACTOR};
    ID3DXTechnique* m_technique = nullptr;
    const SAttributeRange* m_range = nullptr;
    const D3DMATERIAL8* m_material = nullptr;
    DWORD m_ambient = 0;
};

CBumpedMesh::CBumpedMesh(CTransformationNode* parent, const CResrcHandle& resource, const char* name)
    : CMesh(parent, resource, name)
{
}

CBumpedMesh::CBumpedMesh(const CBumpedMesh& source, CTransformationNode* parent, const char* name)
    : CMesh(source, parent, name)
{
}

CBumpedMesh::CBumpedMesh(CXMLINode& element, CTransformationNode* parent) : CMesh(element, parent) {}

CBumpedMesh::~CBumpedMesh() = default;

// Returns null when memory runs out, so the caller has to check. The parent must really be a
// CTransformationNode, as the cast is unchecked, and the flags are ignored.
IBaseObject* CBumpedMesh::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CBumpedMesh(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CBumpedMesh::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BUMPEDMESH || CMesh::WhoAreYou(kind);
}

unsigned CBumpedMesh::_Render(const SRenderModifier&) const
{
    return 0;
}

unsigned CBumpedMesh::_Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const
{
    IDirect3DDevice8* device = RenderDevice();
    if (!device)
        return 0;
    const D3DMATRIX& world = NodeWorld(m_parent);
    D3DMATRIX view{}, projection{};
    CRenderer3D* renderer = CRenderer3D::Current();
    // The renderer's matrices are used only as a pair; if either is absent both come from the
    // device, so view and projection are not mixed from two sources.
    if (renderer && renderer->ViewMatrix() && renderer->ProjectionMatrix())
    {
        view = *renderer->ViewMatrix();
        projection = *renderer->ProjectionMatrix();
    }
    else
    {
        device->GetTransform(D3DTS_VIEW, &view);
        device->GetTransform(D3DTS_PROJECTION, &projection);
    }
    D3DMATRIX wvp{};
    CMatrix4x4::Multiply(world, view, wvp);
    // The result is written over its own first operand, so Multiply has to allow that.
    CMatrix4x4::Multiply(wvp, projection, wvp);

    // Declared at function scope so that the saver lives until _Render returns or throws. It stays
    // empty unless the shaders were made for software processing, which need the device in that
    // mode while they draw.
    std::optional<CRenderStateSaver> software;
    if (MeshShaderUsage() == D3DUSAGE_SOFTWAREPROCESSING)
    {
        software.emplace(D3DRS_SOFTWAREVERTEXPROCESSING);
        software->Set(TRUE);
    }
    CResrcBaseMeshLOD* level = _ChooseLOD(float(detail));
    // The programs read 56 bytes a vertex; a level of shorter vertices would be read past its end.
    if (!level || level->VertexSize() < kBumpVertexBytes)
        return 0;
    device->SetIndices(level->IndexBuffer().Get(), 0);
    device->SetStreamSource(0, level->VertexBuffer().Get(), level->VertexSize());
    _UpdateEffect();

    CPassRecord record(*this, lights, world);
    float rows[16];
    // Transposed because dp4 takes one register per output component, which is a column of the
    // matrix. rows[3], the w of c2, is wvp.m[3][0], the x translation, and meets the position's w
    // of 1.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[4 * r + c] = wvp.m[c][r];
    device->SetVertexShaderConstant(2, rows, 4);
    BumpConstant(0, 0, 0, 0, 0);
    // c1 supplies the position's w and the 1 in (t + 1) / 2, and c18 supplies the half: a t.x of
    // -0.2 becomes 0.4, which fits a colour's range of 0 to 1.
    BumpConstant(1, 1, 1, 1, 1);
    BumpConstant(18, 0.5f, 0.5f, 0.5f, 0.5f);

    const auto& ranged = static_cast<const CResrcMeshLOD&>(*level);
    unsigned faces = 0;
    // Container k goes with attribute range k. Where the two counts differ, the surplus containers
    // or ranges are not drawn.
    for (unsigned k = 0; k < m_containers.size() && k < ranged.AttributeRangeNumber(); ++k)
    {
        const CEffectContainer& container = m_containers[k];
        // Kept in a named local because t is only borrowed from it and is used until End.
        const CDXAutoPtrD3DXTechnique technique = _SetEffect(container);
        ID3DXTechnique* t = technique.Get();
        if (!t)
            continue;
        record.Begin(t, *ranged.AttributeRange(k), container._Material());
        UINT passes = 0;
        t->Begin(&passes);
        // A throw inside the loop must still close the technique begun above, so End is called
        // before the exception goes on.
        try
        {
            for (UINT p = 0; p < passes; ++p)
            {
                D3DXPASS_DESC desc{};
                CheckHResult(t->GetPassDesc(p, &desc), kBumpedMeshSource, kGetPassDescLine);
                faces += record.RunPass(p, desc.Name);
            }
        }
        catch (...)
        {
            t->End();
            throw;
        }
        t->End();
    }
    return faces;
}

const char* CBumpedMesh::_ProgramText(unsigned index)
{
    return index < SHADER_FIXED_FUNCTION ? kPrograms[index] : nullptr;
}

// Can be called again: handles already set are kept and only the slots at 0 are tried. Without a
// device it does nothing.
void CBumpedMesh::InitVertexShaders()
{
    if (!RenderDevice())
        return;
    // The register numbers match v0, v3, v7, v11 and v12 in the programs, and the order gives the
    // byte offsets 0, 12, 24, 32 and 44 within the 56-byte vertex.
    const DWORD bumped[] = {
        D3DVSD_STREAM(0),
        D3DVSD_REG(0, D3DVSDT_FLOAT3),
        D3DVSD_REG(3, D3DVSDT_FLOAT3),
        D3DVSD_REG(7, D3DVSDT_FLOAT2),
        D3DVSD_REG(11, D3DVSDT_FLOAT3),
        D3DVSD_REG(12, D3DVSDT_FLOAT3),
        D3DVSD_END(),
    };
    // Reads the first 32 bytes of the same vertices; the stream's stride steps over the two
    // tangent vectors.
    const DWORD fixed[] = {
        D3DVSD_STREAM(0),
        D3DVSD_REG(D3DVSDE_POSITION, D3DVSDT_FLOAT3),
        D3DVSD_REG(D3DVSDE_NORMAL, D3DVSDT_FLOAT3),
        D3DVSD_REG(D3DVSDE_TEXCOORD0, D3DVSDT_FLOAT2),
        D3DVSD_END(),
    };
    const DWORD usage = MeshShaderUsage();
    for (unsigned i = 0; i < SHADER_COUNT; ++i)
    {
        if (s_shaders[i])
            continue;
        // A shader the device refuses stays 0; its passes then draw through whatever shader is set.
        const bool programmed = i < SHADER_FIXED_FUNCTION;
        // The last shader has no program text: Direct3D 8 takes a declaration without a function
        // as a request for the fixed-function pipeline.
        CreateMeshVertexShader(programmed ? bumped : fixed, programmed ? kPrograms[i] : nullptr, usage,
                               &s_shaders[i]);
    }
}

void CBumpedMesh::KillVertexShaders()
{
    // The device must still exist when its shaders are deleted, so this belongs before the
    // device's release.
    for (DWORD& shader : s_shaders)
        DeleteMeshVertexShader(shader);
}
