#pragma once

#include "UserRenderFunction.h"
#include "Visible3DObject.h"

// A drawn object whose drawing the client does through its render function, as the sea scene draws sails and
// cannons. Without a function it draws nothing.
class CUser3DObject : public CVisible3DObject
{
public:
    static constexpr const char* kTypeText = ".?AVCUser3DObject@@";

    CUser3DObject(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent,
                  const char* collisionObject);
    // Shares the collision mesh, the priority and the very same render function.
    CUser3DObject(const CUser3DObject& source, CTransformationNode* parent, const char* name);
    CUser3DObject(CXMLINode& element, CTransformationNode* parent);
    // Leaves the render function to its owner.
    ~CUser3DObject() override;

    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    void Save(CXMLONode& element) const override;

    // Not owned.
    virtual void RenderFunction(NGantrova::CUserRenderFunction* function) { m_renderFunction = function; }
    virtual NGantrova::CUserRenderFunction* RenderFunction() const { return m_renderFunction; }

    unsigned _Render(const SRenderModifier& modifier) const override;
    unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat detail) const override;

protected:
    const char* _TypeText() const override { return kTypeText; }

    NGantrova::CUserRenderFunction* m_renderFunction = nullptr;
};
