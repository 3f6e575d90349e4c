/*
 * Keeps a perspective volume as planes, tests boxes against them, and derives the view and
 * projection matrices. Data moves in two stages: view depth, field of view and aspect ratio give
 * side planes in the eye's own frame, then Update turns these into world planes and adds near and
 * far. The box tests read just the world planes, so Update must run after the parent node, the
 * owner's box or one of the three values changes. The matrices and the eye position are worked out
 * afresh at each call. Without a parent node the identity serves as world matrix.
 */
#include "Frustum.h"

#include "Base3DObject.h"
#include "GanSceneParser.h"
#include "TransformationNode.h"

#include <cmath>
#include <cstring>

namespace
{
// With a plane first and a point whose w is 1 this is the plane's value at the point; with w 0 the
// plane's distance drops out, as half axes need.
float FrustumDot4(const CVector& a, const CVector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

// The sign as the float's bit pattern holds it, so that -0.0 counts as negative.
std::uint32_t FrustumSignBit(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits & 0x80000000u;
}

// Null for a missing owner as well as for a missing parent node; the callers then take the
// identity.
const D3DMATRIX* FrustumParentWorld(const CBase3DObject* owner)
{
    const CTransformationNode* parent = owner ? owner->_ParentNode() : nullptr;
    return parent ? &parent->FinalTrfm() : nullptr;
}

CVector FrustumRow(const D3DMATRIX& m, int row)
{
    return CVector(m.m[row][0], m.m[row][1], m.m[row][2], m.m[row][3]);
}

// Static, because ViewDirection hands out a pointer into it.
const D3DMATRIX& FrustumIdentity()
{
    static const CMatrix4x4 identity;
    return identity;
}
} // namespace

CFrustum::CFrustum(CBase3DObject* owner, const CFloat& viewDepth, const CFloat& fov, const CFloat& aspectRatio)
    : m_aspectRatio(aspectRatio), m_viewDepth(viewDepth), m_fov(fov), m_owner(owner)
{
    UpdateLocalPlanes();
}

CFrustum::CFrustum(CBase3DObject* owner, const CFrustum& other)
    : m_aspectRatio(other.m_aspectRatio), m_viewDepth(other.m_viewDepth), m_fov(other.m_fov), m_owner(owner)
{
    UpdateLocalPlanes();
}

CFrustum::CFrustum(CBase3DObject* owner, CXMLINode& node) : m_owner(owner)
{
    if (CXMLINode* frustum = node.ExactNode("Frustum"))
    {
        // An attribute that is not found leaves its local at 0, and UpdateLocalPlanes then keeps
        // the planes zero.
        CFloat depth = 0.0f, aspect = 0.0f, fov = 0.0f;
        frustum->ExactAttribute(depth, "ViewDepth").ExactAttribute(aspect, "AspectRatio").ExactAttribute(fov, "FOV");
        m_viewDepth = depth;
        m_aspectRatio = aspect;
        m_fov = fov;
    }
    UpdateLocalPlanes();
}

CFloat CFrustum::AspectRatio() const
{
    return m_aspectRatio;
}

// Compares the centre's distance from each plane with the box's radius along the normal, the sum
// of the absolute projections of the half axes. With distance 3 and radius 2 the nearest corner is
// still 1 outside, so the box is rejected; with radius 4 it reaches in. The centre needs w 1 and
// the axes w 0.
bool CFrustum::TestBox(const CVector& center, const CVector& axisA, const CVector& axisB, const CVector& axisC) const
{
    float r = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        const CVector& p = m_worldPlanes[i];
        const float dist = FrustumDot4(p, center);
        // The far plane is the near plane turned round: the same radius.
        if (i != 1)
            r = std::fabs(FrustumDot4(p, axisA)) + std::fabs(FrustumDot4(p, axisB)) + std::fabs(FrustumDot4(p, axisC));
        // A NaN in the planes or the box makes the values unordered and counts as outside.
        // Equality, a box just touching the plane, passes.
        if (std::isunordered(dist, r) || (!FrustumSignBit(dist) && dist > r))
            return false;
    }
    return true;
}

std::uint32_t CFrustum::ClassifyBox(const CVector& center, const CVector& axisA, const CVector& axisB,
                                    const CVector& axisC) const
{
    std::uint32_t collected = 0;
    float r = 0.0f;
    for (int i = 0; i < 6; ++i)
    {
        const CVector& p = m_worldPlanes[i];
        const float dist = FrustumDot4(p, center);
        if (i != 1)
            r = std::fabs(FrustumDot4(p, axisA)) + std::fabs(FrustumDot4(p, axisB)) + std::fabs(FrustumDot4(p, axisC));
        // Negative when the box reaches across the plane: distance -1 with radius 2 gives -1 and
        // sets the sign bit, distance -5 gives 3 and leaves it clear. The last plane adds
        // 0x40000000 when the centre is on its inner side, so a crossing box may return both bits.
        const float diff = std::fabs(dist) - r;
        if (i < 5)
        {
            if (!FrustumSignBit(diff) && !FrustumSignBit(dist))
                return 0;
            collected |= FrustumSignBit(diff);
        }
        else
            collected |= FrustumSignBit(diff) | (FrustumSignBit(dist) ? 0x40000000u : 0u);
    }
    return collected;
}

CFloat CFrustum::ViewDepth() const
{
    return m_viewDepth;
}

CVector CFrustum::EyePosition() const
{
    const D3DMATRIX* world = FrustumParentWorld(m_owner);
    return FrustumRow(world ? *world : FrustumIdentity(), 3);
}

CFloat CFrustum::FOV() const
{
    return m_fov;
}

// The six planes as the last Update left them, not recomputed here.
const CVector* CFrustum::Planes() const
{
    return m_worldPlanes;
}

// For row vectors. A 90 degree field of view and aspect ratio 0.75 give 1 for y and 0.75 for x, so
// the ratio is height over width. With near 1 and view depth 101 the depth scale is 1.01: z 1 maps
// to 0, z 101 to 102.01 - 1.01 = 101, which divided by w, here z, is 1.
void CFrustum::ProjectionMatrix(CMatrix4x4& out, float nearDistance) const
{
    for (auto& row : out.m)
        for (float& element : row)
            element = 0.0f;
    const float half = m_fov * 0.5f;
    const float tangent = std::tan(half);
    // A zero field of view or a near plane on the far one would divide by zero: those elements stay 0.
    const float cotangent = tangent != 0.0f ? 1.0f / tangent : 0.0f;
    const float depthScale = m_viewDepth != nearDistance ? m_viewDepth / (m_viewDepth - nearDistance) : 0.0f;
    out.m[0][0] = cotangent * m_aspectRatio;
    out.m[1][1] = cotangent;
    out.m[2][2] = depthScale;
    out.m[2][3] = 1.0f;
    out.m[3][2] = -depthScale * nearDistance;
}

const CVector* CFrustum::ViewDirection() const
{
    const D3DMATRIX* world = FrustumParentWorld(m_owner);
    // The matrix row is read in place as a vector, which needs CVector to be four consecutive
    // floats. The pointer leads into the node's own matrix, so it must not outlive the node.
    return reinterpret_cast<const CVector*>(world ? world->m[2] : FrustumIdentity().m[2]);
}

// Transposing the rotation inverts it, and the eye position is projected on each axis and negated.
// An unrotated eye at z -10 gives a translation of 10, so the world origin lies 10 in front of it.
void CFrustum::ViewMatrix(CMatrix4x4& out) const
{
    const D3DMATRIX* found = FrustumParentWorld(m_owner);
    const D3DMATRIX& w = found ? *found : FrustumIdentity();
    const CVector t = FrustumRow(w, 3);
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
            out.m[row][column] = w.m[column][row];
        out.m[row][3] = 0.0f;
    }
    for (int column = 0; column < 3; ++column)
        out.m[3][column] = -FrustumDot4(FrustumRow(w, column), t);
    out.m[3][3] = 1.0f;
}

void CFrustum::Save(CXMLONode& node) const
{
    // The attribute names must match those the node constructor reads; it takes a left-out value
    // as 0 again.
    CXMLONode& frustum = node.AddNode("Frustum");
    frustum.AddAttribute("ViewDepth", CFloat(m_viewDepth), CFloat(0.0f));
    frustum.AddAttribute("AspectRatio", CFloat(m_aspectRatio), CFloat(0.0f));
    frustum.AddAttribute("FOV", CFloat(m_fov), CFloat(0.0f));
}

void CFrustum::Parameters(const CFloat& viewDepth, const CFloat& fov, const CFloat& aspectRatio)
{
    m_viewDepth = viewDepth;
    m_fov = fov;
    m_aspectRatio = aspectRatio;
    UpdateLocalPlanes();
}

void CFrustum::UpdateLocalPlanes()
{
    // Entries 0 and 1 stay zero here for good: Update takes near and far straight from the
    // parent's z axis.
    for (CVector& plane : m_localPlanes)
        plane = CVector();
    if (m_viewDepth == 0.0f || m_aspectRatio == 0.0f || m_fov == 0.0f)
        return;
    const float half = m_fov * 0.5f;
    const float depth = m_viewDepth;
    // Half the width at the view depth. With depth 100, 90 degrees and ratio 1 it is 100, and
    // plane 2 becomes (-0.707, 0, -0.707, 0); the point (0, 0, 10) then gives -7.07, inside.
    const float h = depth * std::tan(half) / m_aspectRatio;
    const float s = 1.0f / std::sqrt(depth * depth + h * h);
    m_localPlanes[2] = CVector(-depth * s, 0.0f, -h * s, 0.0f);
    m_localPlanes[3] = CVector(depth * s, 0.0f, -h * s, 0.0f);
    m_localPlanes[4] = CVector(0.0f, std::cos(half), -std::sin(half), 0.0f);
    m_localPlanes[5] = CVector(0.0f, -std::cos(half), -std::sin(half), 0.0f);
}

// Needs an owner, since its box is read without a check, whereas the parent node may be missing.
// An unrotated eye at z 5 and a box centred at z 55 with half depth 50 give near (0, 0, -1, 5) and
// far (0, 0, 1, -105).
void CFrustum::Update()
{
    const D3DMATRIX* found = FrustumParentWorld(m_owner);
    const D3DMATRIX& w = found ? *found : FrustumIdentity();
    const CVector f = FrustumRow(w, 2);
    const CVector t = FrustumRow(w, 3);
    const CVector& center = m_owner->_AABB().Center();
    const float reach = m_owner->_SpcExt().z;
    const CVector farPoint(center.x + f.x * reach, center.y + f.y * reach, center.z + f.z * reach,
                           center.w + f.w * reach);

    m_worldPlanes[0] = CVector(-f.x, -f.y, -f.z, -f.w);
    m_worldPlanes[1] = f;
    for (int i = 2; i < 6; ++i)
    {
        const CVector& n = m_localPlanes[i];
        float out[4];
        for (int column = 0; column < 4; ++column)
            out[column] = n.x * w.m[0][column] + n.y * w.m[1][column] + n.z * w.m[2][column] + n.w * w.m[3][column];
        m_worldPlanes[i] = CVector(out[0], out[1], out[2], out[3]);
    }
    for (int i = 0; i < 6; ++i)
    {
        CVector& plane = m_worldPlanes[i];
        // Sets the distance so that the plane passes through its point. The normal's w must still
        // be 0 at this moment, as it is with an affine world matrix, or it would enter the
        // product.
        plane.w = -FrustumDot4(i == 1 ? farPoint : t, plane);
    }
}

// Depth 100, 90 degrees and ratio 0.5 give (200, 100, 50). The z extent is half the depth because
// the volume runs from the eye to the view depth.
void CFrustum::Extent(CVector& out) const
{
    const float y = m_viewDepth * std::tan(m_fov * 0.5f);
    // A zero aspect ratio would divide by zero.
    out = CVector(m_aspectRatio != 0.0f ? y / m_aspectRatio : 0.0f, y, m_viewDepth * 0.5f, 0.0f);
}
