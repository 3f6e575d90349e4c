#pragma once

#include "Base3DObject.h"
#include "Float.h"
#include "ScratchVector.h"

class CBaseLight;
class CResrcUserMesh;
struct SRenderModifier;

// A 3D object that is drawn: a draw priority, the render switches and a collision mesh, which the 3D renderer
// also draws into its occlusion buffer as the object's occluder. The switches and the priority are virtual so
// that code built against the engine's headers without linking the engine reaches them.
class CVisible3DObject : public CBase3DObject
{
public:
    // The 3D object's copy (in no list, counted once); shares the collision mesh and copies the priority.
    CVisible3DObject(const CVisible3DObject& source);
    // Takes the source's collision mesh before giving its own back, so a self-assignment keeps it.
    CVisible3DObject& operator=(const CVisible3DObject& source);
    // Gives its reference to the collision mesh back.
    ~CVisible3DObject() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The 3D object, then "Priority" unless 0.
    void Save(CXMLONode& element) const override;

    virtual void CastShadow(bool on) { _CastShadow(on); }
    // The user mesh of that name (none for a null name); the new one is fetched before the old one is given
    // back, so a name the resources cannot provide leaves the object as it was.
    virtual void CollisionObject(const char* name);
    virtual CResrcUserMesh* CollisionObject() const { return m_collisionObject; }
    virtual std::uint32_t IsLight() const { return _IsLight(); }
    virtual std::uint32_t IsSolid() const { return _IsSolid(); }
    virtual std::uint32_t IsVisible() const { return _IsVisible(); }
    virtual void Lighting(bool on) { _Lighting(on); }
    virtual void Priority(int priority) { _Priority(priority); }
    virtual int Priority() const { return _Priority(); }
    virtual void ReceiveShadow(bool on) { _ReceiveShadow(on); }
    virtual void Visibility(bool on) { _Visibility(on); }

    // Draws the object once more for a modifier or shadow pass; returns the primitives drawn.
    virtual unsigned _Render(const SRenderModifier& modifier) const = 0;
    // Draws the object with these lights and that level of detail; returns the primitives drawn.
    virtual unsigned _Render(const scratchvector<CBaseLight*>& lights, CFloat lodScale) const = 0;

    void _CastShadow(bool on) { SetFlag(FLAG_CASTS_SHADOWS, on); }
    void _ReceiveShadow(bool on) { SetFlag(FLAG_RECEIVES_SHADOWS, on); }
    // Non-zero while lit.
    std::uint32_t _IsLight() const { return ~m_flags & FLAG_LIGHTING_OFF; }
    std::uint32_t _IsSolid() const { return m_flags & FLAG_SOLID; }
    std::uint32_t _IsVisible() const { return (m_flags & FLAG_HIDDEN) ? 0 : 1; }
    void _Lighting(bool on) { SetFlag(FLAG_LIGHTING_OFF, !on); }
    void _Visibility(bool on) { SetFlag(FLAG_HIDDEN, !on); }
    int _Priority() const { return m_priority; }
    void _Priority(int priority) { m_priority = priority; }

protected:
    // The collision mesh is the user-mesh resource of that name (none for a null name).
    CVisible3DObject(const char* name, CTransformationNode* parent, std::uint32_t flags, const CVector& center,
                     const CVector& extent, const char* collisionObject);
    // Shares the source's collision mesh and copies its priority.
    CVisible3DObject(const CVisible3DObject& source, CTransformationNode* parent, const char* name);
    // The 3D object of the element with flags 0 and "Priority"; no collision mesh.
    CVisible3DObject(CXMLINode& element, CTransformationNode* parent);

    // Append the lights of the list that answer the kind, in list order; the spot lights are point lights too.
    void _IdentifyDirLights(scratchvector<CBaseLight*>& out, const scratchvector<CBaseLight*>& lights) const;
    void _IdentifyPointLights(scratchvector<CBaseLight*>& out, const scratchvector<CBaseLight*>& lights) const;
    void _IdentifySpotLights(scratchvector<CBaseLight*>& out, const scratchvector<CBaseLight*>& lights) const;

    CResrcUserMesh* m_collisionObject = nullptr;
    int m_priority = 0;

private:
    void SetFlag(std::uint32_t flag, bool on) { m_flags = on ? m_flags | flag : m_flags & ~flag; }
};
