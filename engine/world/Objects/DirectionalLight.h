/*
 * Declares the light that adds a direction to the base light, which handles the name, box and
 * shared light values.
 */
#pragma once

#include "BaseLight.h"

// A light from one direction, given in the parent node's frame.
class CDirectionalLight : public CBaseLight
{
public:
    static constexpr const char* kTypeText = ".?AVCDirectionalLight@@";

    CDirectionalLight(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent);
    CDirectionalLight(const CDirectionalLight& source, CTransformationNode* parent, const char* name);
    CDirectionalLight(CXMLINode& element, CTransformationNode* parent);

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;
    HRESULT Enable() override;

    // The vector is stored as given, without normalising, and the object is marked modified; the
    // device sees the new direction at the next Enable.
    virtual void Direction(const CVector& direction);
    virtual const CVector& Direction() const { return m_direction; }

protected:
    const char* _TypeText() const override { return kTypeText; }

    CVector m_direction;
};
