#pragma once

#include "Base3DObject.h"
#include "Float.h"
#include "ScratchVector.h"

class CBaseLight;
class CResrcUserMesh;
struct SRenderModifier;

// A 3D object that is drawn: a draw priority, the render flags and a collision mesh, which the 3D renderer also
// draws into its occlusion buffer as the object's occluder.
class CVisible3DObject : public CBase3DObject
{
public:
    // Gives its reference to the collision mesh back.
    ~CVisible3DObject() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;

    CResrcUserMesh* CollisionObject() const { return m_collisionObject; }

    // Draws the object once more for a modifier or shadow pass; returns the primitives drawn.
    virtual unsigned _Render(const SRenderModifier& modifier) const = 0;
    // Draws the object with these lights and that level of detail; returns the primitives drawn.
    virtual unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat lodScale) const = 0;

    // Non-zero while lit.
    std::uint32_t _IsLight() const { return ~m_flags & FLAG_LIGHTING_OFF; }
    std::uint32_t _IsSolid() const { return m_flags & FLAG_SOLID; }
    std::uint32_t _IsVisible() const { return (m_flags & FLAG_HIDDEN) ? 0 : 1; }
    void _Lighting(bool on) { m_flags = on ? m_flags & ~FLAG_LIGHTING_OFF : m_flags | FLAG_LIGHTING_OFF; }
    void _Visibility(bool on) { m_flags = on ? m_flags & ~FLAG_HIDDEN : m_flags | FLAG_HIDDEN; }
    int _Priority() const { return m_priority; }
    void _Priority(int priority) { m_priority = priority; }

protected:
    // The collision mesh is the user-mesh resource of that name (none for a null name).
    CVisible3DObject(const char* name, CTransformationNode* parent, std::uint32_t flags, const CVector& center,
                     const CVector& extent, const char* collisionObject);

    CResrcUserMesh* m_collisionObject = nullptr;
    int m_priority = 0;
};
