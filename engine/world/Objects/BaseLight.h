#pragma once

#include "Base3DObject.h"
#include "d3d8.h"

#include <cstdint>

// The base of every light: the colours of one fixed-function device light and the device index it owns for its
// whole life. The 3D renderer hands lights to the objects their boxes meet; an object switches them on with
// Enable before it draws and their indices off after. A light uploads itself only when it changed since.
class CBaseLight : public CBase3DObject
{
public:
    // Tears down the 3D object; the light's index is never handed out again.
    ~CBaseLight() override;
    // Every light takes an index of its own.
    CBaseLight(const CBaseLight&) = delete;
    CBaseLight& operator=(const CBaseLight&) = delete;

    // A moved light uploads its new position and direction at its next Enable.
    void Transform() override;
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The 3D object, then "Color" unless every colour is at its default.
    void Save(CXMLONode& element) const override;

    virtual void Ambient(const CVector& colour);
    virtual const CVector& Ambient() const { return m_ambient; }
    virtual void Diffuse(const CVector& colour);
    virtual const CVector& Diffuse() const { return m_diffuse; }
    virtual int IsModified() const { return (m_flags & FLAG_MODIFIED) ? 1 : 0; }
    virtual void Specular(const CVector& colour);
    virtual const CVector& Specular() const { return m_specular; }
    // Uploads the light when it changed, then switches its index on; the result of switching it on.
    virtual HRESULT Enable() = 0;

    std::uint32_t _LightIndex() const { return m_lightIndex; }
    // The index the next light made will take.
    static std::uint32_t _NextLightIndex();

protected:
    // Starts modified, with the default colours.
    CBaseLight(const char* name, CTransformationNode* parent, std::uint32_t flags,
               const CVector& center = CVector(0, 0, 0, 1), const CVector& extent = CVector(1, 1, 1, 0));
    // The source's box, flags and colours under a new parent, with an index of its own.
    CBaseLight(const CBaseLight& source, CTransformationNode* parent, const char* name);
    // The 3D object with its flags as stored, and the colours of the "Color" child.
    CBaseLight(CXMLINode& element, CTransformationNode* parent);

    // Fills the light's kind and colours into a zeroed record.
    void _Describe(D3DLIGHT8& light, int type) const;
    // Sends the record when modified (clearing the mark), then switches the index on.
    HRESULT _Upload(const D3DLIGHT8& light);
    // The vector as a row with its own w, times the parent node's world matrix.
    CVector _ToWorld(const CVector& v) const;
    void _Modified() { m_flags |= FLAG_MODIFIED; }

    CVector m_ambient;
    CVector m_diffuse;
    CVector m_specular;
    std::uint32_t m_lightIndex;
};
