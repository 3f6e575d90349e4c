#pragma once

#include "BaseLight.h"
#include "Float.h"

// A light at the object's centre moved by a displacement in the parent node's frame, weakened with distance.
class CPointLight : public CBaseLight
{
public:
    static constexpr const char* kTypeText = ".?AVCPointLight@@";
    // The largest range the device takes: the square root of the largest float.
    static constexpr float kMaxRange = 1.8446743e19f;

    CPointLight(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent);
    CPointLight(const CPointLight& source, CTransformationNode* parent, const char* name);
    CPointLight(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;
    HRESULT Enable() override;

    virtual void Att0(const CFloat& value);
    virtual const CFloat& Att0() const { return m_att0; }
    virtual void Att1(const CFloat& value);
    virtual const CFloat& Att1() const { return m_att1; }
    virtual void Att2(const CFloat& value);
    virtual const CFloat& Att2() const { return m_att2; }
    virtual void Displacement(const CVector& value);
    virtual const CVector& Displacement() const { return m_displacement; }
    virtual void Range(const CFloat& value);
    virtual const CFloat& Range() const { return m_range; }

protected:
    const char* _TypeText() const override { return kTypeText; }
    // Position, range and attenuations.
    void _DescribePoint(D3DLIGHT8& light, int type) const;

    CVector m_displacement;
    CFloat m_att0;
    CFloat m_att1;
    CFloat m_att2;
    CFloat m_range;
};
