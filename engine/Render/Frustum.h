#pragma once

#include "Float.h"
#include "Matrix4x4.h"
#include "Vector.h"

#include <cstdint>

class CBase3DObject;
class CXMLINode;
class CXMLONode;

// A symmetric perspective view volume that belongs to a 3D object, its owner, looking along the owner's parent
// node's z axis. Plane (n, d) gives a point P the value n · P + d, negative inside; the planes are near, far, the
// two side planes in x and the two in y.
class CFrustum
{
public:
    // The planes start at zero.
    CFrustum(CBase3DObject* owner, const CFloat& viewDepth, const CFloat& fov, const CFloat& aspectRatio);
    // The other's three values for a new owner.
    CFrustum(CBase3DObject* owner, const CFrustum& other);
    // The values of the element's child "Frustum"; without one, or without an attribute, 0.
    CFrustum(CBase3DObject* owner, CXMLINode& node);
    CFrustum(const CFrustum&) = delete;
    CFrustum& operator=(const CFrustum&) = delete;

    virtual CFloat AspectRatio() const;
    // False when the box (a centre and three half axes, so it may be oriented) lies outside.
    virtual bool TestBox(const CVector& center, const CVector& axisA, const CVector& axisB, const CVector& axisC) const;
    // 0 outside, 0x40000000 entirely inside, the sign bit set when the box crosses a plane.
    virtual std::uint32_t ClassifyBox(const CVector& center, const CVector& axisA, const CVector& axisB,
                                      const CVector& axisC) const;
    virtual CFloat ViewDepth() const;
    virtual CVector EyePosition() const;
    virtual CFloat FOV() const;
    virtual const CVector* Planes() const;
    // Left-handed perspective: depth 0 at near, 1 at the view depth.
    virtual void ProjectionMatrix(CMatrix4x4& out, float nearDistance) const;
    virtual const CVector* ViewDirection() const;
    // The inverse of the owner's parent node's world matrix, when that is rigid.
    virtual void ViewMatrix(CMatrix4x4& out) const;
    virtual ~CFrustum() = default;

    // Adds the child "Frustum", leaving out the values that are 0.
    void Save(CXMLONode& node) const;
    // New values, and the local planes from them; the world planes follow at the next update.
    void Parameters(const CFloat& viewDepth, const CFloat& fov, const CFloat& aspectRatio);
    // With a zero view depth, aspect ratio or field of view the planes stay zero rather than dividing by it.
    void UpdateLocalPlanes();
    // The world planes from the owner's parent node and the owner's box: the near plane through the eye, the far
    // plane where the box ends.
    void Update();
    // The half extents of the volume's box in the owner's frame.
    void Extent(CVector& out) const;

    const CVector* LocalPlanes() const { return m_localPlanes; }

private:
    CVector m_localPlanes[6];
    CVector m_worldPlanes[6];
    float m_aspectRatio = 0.0f;
    float m_viewDepth = 0.0f;
    float m_fov = 0.0f;
    CBase3DObject* m_owner;
};
