#pragma once

#include "BaseModifier.h"
#include "ObjectLink.h"

#include <vector>

class CBaseLight;

// The common part of the shadow techniques: the lights that cast the shadow, its darkening and the number of
// passes a soft shadow spreads it over. Lights are not owned; a light that ends stays in the list as an empty
// entry, which casts nothing and is not saved.
class CBaseShadow : public CBaseModifier
{
public:
    CBaseShadow(const CBaseShadow& source) = default;
    CBaseShadow& operator=(const CBaseShadow& source) = default;
    ~CBaseShadow() override;

    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // The 3D object; with lights, a child "Lights" with each name and a line feed, and "LightNumber".
    void Save(CXMLONode& element) const override;

    virtual void Antialiasing(unsigned count) { _Antialiasing(count); }
    virtual unsigned Antialiasing() const { return _Antialiasing(); }
    // A light already in the list, or none, is not added.
    virtual void AddLight(const CBaseLight* light) { _AddLight(light); }
    // The low byte darkens: shadowed pixels take i/255 of their colour.
    virtual void Intensity(unsigned intensity) { _Intensity(intensity); }
    virtual unsigned Intensity() const { return _Intensity(); }
    // No range check; null for a light that has ended.
    virtual CBaseLight* Light(unsigned index) const { return _Light(index); }
    virtual unsigned LightNumber() const { return _LightNumber(); }
    // The first entry of that light; the others keep their order.
    virtual void RemoveLight(const CBaseLight* light) { _RemoveLight(light); }
    // Brings the shadow up to date with the object; the base has nothing to bring.
    virtual void Update(const CVisible3DObject* object);

    void _Antialiasing(unsigned count) { m_antialiasing = count; }
    unsigned _Antialiasing() const { return m_antialiasing; }
    void _AddLight(const CBaseLight* light);
    void _Intensity(unsigned intensity) { m_intensity = intensity; }
    unsigned _Intensity() const { return m_intensity; }
    CBaseLight* _Light(unsigned index) const { return const_cast<CBaseLight*>(m_lights[index].Get()); }
    unsigned _LightNumber() const { return static_cast<unsigned>(m_lights.size()); }
    void _RemoveLight(const CBaseLight* light);

protected:
    // Flags 0, no crash handler, intensity 128, antialiasing 1 and no lights.
    CBaseShadow(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent);
    CBaseShadow(const CBaseShadow& source, CTransformationNode* parent, const char* name);
    // Intensity and antialiasing are not kept in files. The lights are looked up by name under the world root;
    // a name that finds no light is passed over.
    CBaseShadow(CXMLINode& element, CTransformationNode* parent);

    // The objects whose world boxes meet the shadow's and that cast shadows, in the order the box tree finds them.
    void _FindCasters(std::vector<CObjectLink<CVisible3DObject>>& casters) const;

    unsigned m_intensity = 128;
    unsigned m_antialiasing = 1;
    std::vector<CObjectLink<const CBaseLight>> m_lights;
};
