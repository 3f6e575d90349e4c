#pragma once

#include "BaseCollider.h"

// Bounces the particles that cross a plane from its front side to its back side within a step.
class CPlaneCollider : public CBaseCollider
{
public:
    static constexpr const char* kTypeText = ".?AVCPlaneCollider@@";

    CPlaneCollider(const char* name, const NGantrova::SCreateForce& record);
    // The default plane and bounce settings.
    CPlaneCollider(const CPlaneCollider& source, CTransformationNode* parent, const char* name);
    CPlaneCollider(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The base, then "PlaneEquation".
    void Save(CXMLONode& element) const override;
    void Apply(SParticleBatch& batch) override;

    // (a, b, c, d): the points with a x + b y + c z + d w = 0.
    virtual const CVector* PlaneEquation() const { return &m_plane; }
    // The plane through the point with the normal (both of four components).
    virtual void PlaneFromPointNormal(const CVector& normal, const CVector& point);
    // Stores the equation; the normal is its (a, b, c) made unit length.
    virtual void PlaneEquation(const CVector& plane);

    const CVector& Normal() const { return m_normal; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    CVector m_plane{0, 1, 0, 0};
    CVector m_normal{0, 1, 0, 0};
};
