#pragma once

#include "BaseAnimator.h"
#include "Float.h"
#include "Quaternion.h"
#include "Vector.h"

namespace NGantrova
{
class CUserAnimatorFunction;
}

// The simple animators. Each has three constructors: by name, which makes the parent dynamic; by copy under a new
// parent, which Clone uses and which makes that parent dynamic; and from a scene element, which starts its run at
// the world manager's step time and leaves the parent as its own element made it.

// A turn about one axis (RotationType 0 x, 1 y, 2 z; any other none) by an angle in radians.
class CRotationAnimator : public CBaseAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCRotationAnimator@@";

    CRotationAnimator(const char* name, CTransformationNode* parent, unsigned rotationType);
    CRotationAnimator(const CRotationAnimator& source, CTransformationNode* parent, const char* name);
    CRotationAnimator(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;

    virtual CFloat Angle() const { return m_angle; }
    virtual CFloat EndAngle() const { return m_endAngle; }
    virtual void RotationType(unsigned type) { m_rotationType = type; }
    virtual unsigned RotationType() const { return m_rotationType; }
    virtual CFloat StartAngle() const { return m_startAngle; }
    // With a duration the current angle takes the end angle at once; without one it keeps its value until the
    // next pass.
    virtual void Setup(unsigned startTime, unsigned duration, CFloat startAngle, CFloat endAngle);

protected:
    const char* _TypeText() const override { return kTypeText; }

    unsigned m_rotationType = 0;
    CFloat m_angle;
    CFloat m_endAngle;
    CFloat m_startAngle;
};

// A translation (TransformType 0) or a scale (1) between two vectors; any other type changes nothing.
class CTransScaleAnimator : public CBaseAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCTransScaleAnimator@@";

    CTransScaleAnimator(const char* name, CTransformationNode* parent, unsigned transformType);
    CTransScaleAnimator(const CTransScaleAnimator& source, CTransformationNode* parent, const char* name);
    CTransScaleAnimator(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;

    virtual CVector& Value() { return m_value; }
    virtual const CVector& EndPos() const { return m_endPos; }
    virtual const CVector& StartPos() const { return m_startPos; }
    // Without a duration the value takes the end position at once.
    virtual void Setup(unsigned startTime, unsigned duration, const CVector& startPos, const CVector& endPos);
    virtual unsigned TransformType() const { return m_transformType; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    unsigned m_transformType = 0;
    CVector m_value{0, 0, 0, 0};
    CVector m_endPos{0, 0, 0, 0};
    CVector m_startPos{0, 0, 0, 0};
};

// A turn by the spherical interpolation of two quaternions, along the arc between them as given.
class CSphericalAnimator : public CBaseAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCSphericalAnimator@@";

    CSphericalAnimator(const char* name, CTransformationNode* parent);
    CSphericalAnimator(const CSphericalAnimator& source, CTransformationNode* parent, const char* name);
    CSphericalAnimator(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;

    virtual CQuaternion& Value() { return m_value; }
    virtual const CQuaternion& EndAxis() const { return m_endAxis; }
    virtual const CQuaternion& StartAxis() const { return m_startAxis; }
    // Without a duration the value takes the end quaternion at once.
    virtual void Setup(unsigned startTime, unsigned duration, const CQuaternion& startAxis, const CQuaternion& endAxis);

protected:
    const char* _TypeText() const override { return kTypeText; }

    CQuaternion m_value;
    CQuaternion m_endAxis;
    CQuaternion m_startAxis;
};

// A translation along a cubic curve: Type 0 Bezier over four points, 1 Hermite from point 0 with tangent 1 to
// point 2 with tangent 3; any other type keeps its value during the run.
class CBezierHermiteAnimator : public CBaseAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCBezierHermiteAnimator@@";

    CBezierHermiteAnimator(const char* name, CTransformationNode* parent, unsigned type);
    CBezierHermiteAnimator(const CBezierHermiteAnimator& source, CTransformationNode* parent, const char* name);
    CBezierHermiteAnimator(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The curve kind goes in "CurveType": "Type" holds the class.
    void Save(CXMLONode& element) const override;

    virtual CVector& Value() { return m_value; }
    virtual const CVector& ControlPoint0() const { return m_points[0]; }
    virtual const CVector& ControlPoint1() const { return m_points[1]; }
    virtual const CVector& ControlPoint2() const { return m_points[2]; }
    virtual const CVector& ControlPoint3() const { return m_points[3]; }
    // Without a duration the value takes point 3 at once.
    virtual void Setup(unsigned startTime, unsigned duration, const CVector& p0, const CVector& p1, const CVector& p2,
                       const CVector& p3);
    virtual unsigned Type() const { return m_type; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    unsigned m_type = 0;
    CVector m_value{0, 0, 0, 0};
    CVector m_points[4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
};

// Hands the run's time to a client's callback, which moves the node itself.
class CUserAnimator : public CBaseAnimator
{
public:
    static constexpr const char* kTypeText = ".?AVCUserAnimator@@";

    CUserAnimator(const char* name, CTransformationNode* parent);
    CUserAnimator(const CUserAnimator& source, CTransformationNode* parent, const char* name);
    CUserAnimator(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    // A null callback throws NULL_POINTER_USAGE and changes nothing.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;

    // Not owned.
    virtual void Function(NGantrova::CUserAnimatorFunction* function) { m_function = function; }
    virtual NGantrova::CUserAnimatorFunction* Function() const { return m_function; }
    virtual void Setup(unsigned startTime, unsigned duration);

protected:
    const char* _TypeText() const override { return kTypeText; }

    NGantrova::CUserAnimatorFunction* m_function = nullptr;
};
