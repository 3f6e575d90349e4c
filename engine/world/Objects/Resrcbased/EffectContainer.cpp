/*
 * Keeps what one part of a mesh is drawn with: a material, an effect and one texture slot for each
 * texture parameter of that effect. Effects and textures come from the resource manager and are
 * counted, so a container holds one use for its effect and one for each filled slot, and gives
 * them back when they are replaced or when it is destroyed. The effect decides the number of
 * slots, so it has to be set before textures are. The same data is read from and written to XML,
 * in a fixed order that both directions share.
 */
#include "EffectContainer.h"

#include "BaseException.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "RenderDevice.h"
#include "ResrcEffect.h"
#include "ResrcManager.h"
#include "ResrcStaticTexture.h"
#include "Vector.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace
{
constexpr const char* kContainerSource = "world\\objects\\Resrcbased\\EffectContainer";
constexpr unsigned kBindingLine = 68;

// Expects the engine's manager to exist. ReleaseAll asks for the manager itself instead, because
// it has to cope with there being none.
CResrcManager& ContainerResources()
{
    return *CResrcManager::EngineManager();
}

// The exception is made with new and thrown as a pointer, so a handler has to catch a pointer
// type.
[[noreturn]] void ContainerNoEffect(unsigned line)
{
    auto* e = new CGenericException(0, kContainerSource, line);
    e->InfoStream() << "No effect specified !\n";
    throw e;
}

CVector ContainerVector(const D3DCOLORVALUE& c)
{
    return CVector(c.r, c.g, c.b, c.a);
}

D3DCOLORVALUE ContainerColour(const CVector& v)
{
    return {v.x, v.y, v.z, v.w};
}

bool ContainerSameColour(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Serves only the decision whether to save; operator== uses the exact comparison above.
bool ContainerColourWrittenAlike(const D3DCOLORVALUE& a, const D3DCOLORVALUE& b)
{
    return CXMLONode::WrittenAlike(ContainerVector(a), ContainerVector(b));
}
} // namespace

CEffectContainer::CEffectContainer()
{
    // Starts from all zeros, then makes diffuse white with alpha 0. SaveUnlessDefault measures
    // against these values, so changing them also changes which containers are left out of a saved
    // scene.
    std::memset(&m_material, 0, sizeof m_material);
    m_material.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
}

CEffectContainer::CEffectContainer(const CEffectContainer& other)
    : m_material(other.m_material), m_effect(other.m_effect), m_textures(other.m_textures)
{
    // The copied pointers need their own uses, because both containers will release them. A
    // texture that fills two slots is counted twice here and given back twice.
    if (m_effect)
        ContainerResources().AddRef(m_effect);
    for (CResrcStaticTexture* texture : m_textures)
        if (texture)
            ContainerResources().AddRef(texture);
}

// Delegating to the default constructor gives the defaults for whatever the element lacks. It also
// means the object counts as constructed, so a throw from this body runs the destructor too.
CEffectContainer::CEffectContainer(CXMLINode& element) : CEffectContainer()
{
    try
    {
        if (CXMLINode* material = element.ExactNode("Material"))
        {
            // The order of reading has to match the order in which Save writes the values.
            CVector diffuse, ambient, specular, emissive;
            float power = 0.0f;
            *material >> diffuse >> ambient >> specular >> emissive >> power;
            m_material.Diffuse = ContainerColour(diffuse);
            m_material.Ambient = ContainerColour(ambient);
            m_material.Specular = ContainerColour(specular);
            m_material.Emissive = ContainerColour(emissive);
            m_material.Power = power;
        }
        if (!element.HasExactAttribute("Path"))
            return;
        char path[260] = "";
        element.ExactAttribute(path, "Path");
        m_effect =
            static_cast<CResrcEffect*>(ContainerResources().GetResource(path, CResrcEffect::kTypeId, nullptr, false));
        // The slots exist, empty, before the first texture is loaded, so a failure halfway leaves
        // a list that ReleaseAll can walk.
        m_textures.assign(m_effect->TextureParameterCount(), nullptr);
        CXMLINode* textures = element.ExactNode("Textures");
        if (!textures)
            return;
        for (std::size_t slot = 0; slot < m_textures.size(); ++slot)
        {
            char name[260] = "";
            *textures >> name;
            // Names are matched to slots by position, so "none" holds the place of an empty one:
            // a, none, b fills slots 0 and 2.
            if (std::strcmp(name, "none") != 0)
                m_textures[slot] = static_cast<CResrcStaticTexture*>(
                    ContainerResources().GetResource(name, CResrcStaticTexture::kTypeId, nullptr, false));
        }
    }
    catch (CBaseException* e)
    {
        // The destructor will run ReleaseAll again after the rethrow; that is harmless because
        // this call leaves no pointers behind.
        ReleaseAll();
        e->AddCaller(kContainerSource, __LINE__);
        throw;
    }
}

CEffectContainer::~CEffectContainer()
{
    ReleaseAll();
}

// Gives back the textures and the effect and empties the container, so a second call finds nothing
// to release. Without a manager the pointers are just dropped. The material is left alone.
void CEffectContainer::ReleaseAll()
{
    CResrcManager* manager = CResrcManager::EngineManager();
    for (CResrcStaticTexture* texture : m_textures)
        if (texture && manager)
            manager->Release(texture);
    m_textures.clear();
    if (m_effect && manager)
        manager->Release(m_effect);
    m_effect = nullptr;
}

CEffectContainer& CEffectContainer::operator=(const CEffectContainer& other)
{
    // Needed for correctness, not only speed: with one object on both sides, ReleaseAll would
    // empty the source before it is copied.
    if (this == &other)
        return *this;
    // Shared first, given back after, so resources both hold keep their count above 0.
    CResrcManager& manager = ContainerResources();
    if (other.m_effect)
        manager.AddRef(other.m_effect);
    for (CResrcStaticTexture* texture : other.m_textures)
        if (texture)
            manager.AddRef(texture);
    ReleaseAll();
    m_effect = other.m_effect;
    m_textures = other.m_textures;
    m_material = other.m_material;
    return *this;
}

// Effects and textures are compared by pointer, slot by slot, so the same textures in another
// order count as different.
bool CEffectContainer::operator==(const CEffectContainer& other) const
{
    const D3DMATERIAL8& a = m_material;
    const D3DMATERIAL8& b = other.m_material;
    return m_effect == other.m_effect && m_textures == other.m_textures && ContainerSameColour(a.Diffuse, b.Diffuse) &&
           ContainerSameColour(a.Ambient, b.Ambient) && ContainerSameColour(a.Specular, b.Specular) &&
           ContainerSameColour(a.Emissive, b.Emissive) && a.Power == b.Power;
}

void CEffectContainer::Effect(const char* name)
{
    CResrcEffect* effect;
    try
    {
        // The new effect is fetched before the old one is released, so a failed load leaves the
        // container unchanged, and setting the same effect again does not drop its last use.
        effect =
            static_cast<CResrcEffect*>(ContainerResources().GetResource(name, CResrcEffect::kTypeId, nullptr, false));
    }
    catch (CBaseException* e)
    {
        e->AddCaller(kContainerSource, __LINE__);
        throw;
    }
    if (m_effect)
        ContainerResources().Release(m_effect);
    m_effect = effect;
    const unsigned count = m_effect ? m_effect->TextureParameterCount() : 0;
    // Going from four parameters to two releases slots 2 and 3 and keeps 0 and 1; going from two
    // to four adds empty slots. The release must come before resize discards the pointers.
    for (std::size_t slot = count; slot < m_textures.size(); ++slot)
        if (m_textures[slot])
            ContainerResources().Release(m_textures[slot]);
    m_textures.resize(count, nullptr);
}

const char* CEffectContainer::Effect() const
{
    return m_effect ? m_effect->ResrcName() : nullptr;
}

void CEffectContainer::Texture(const char* name, unsigned slot)
{
    auto* texture = static_cast<CResrcStaticTexture*>(
        ContainerResources().GetResource(name, CResrcStaticTexture::kTypeId, nullptr, false));
    // The texture has already been fetched, so its use is given back before the throw. Without an
    // effect there are no slots and any index ends here.
    if (slot >= m_textures.size())
    {
        if (texture)
            ContainerResources().Release(texture);
        // Thrown as an object, unlike the pointer exceptions elsewhere, so a handler for
        // CBaseException* does not catch it.
        throw std::out_of_range("vector");
    }
    if (m_textures[slot])
        ContainerResources().Release(m_textures[slot]);
    m_textures[slot] = texture;
}

CResrcStaticTexture* CEffectContainer::Texture(unsigned slot) const
{
    return m_textures.at(slot);
}

// A container without an effect has no texture parameters.
unsigned CEffectContainer::_TextureNumber() const
{
    return m_effect ? m_effect->TextureParameterCount() : 0;
}

// Fails with an exception if there is no effect. The animator is started on the effect itself, so
// containers that hold the same effect, such as copies, share it.
bool CEffectContainer::StartAnimator(unsigned id)
{
    if (!m_effect)
        ContainerNoEffect(__LINE__);
    if (m_effect->_IsSuspended())
        m_effect->Load();
    return m_effect->StartAnimator(id);
}

void CEffectContainer::_PingResrc() const
{
    // The binding's failure names the line the system's error reports have always given for it.
    if (!m_effect)
        ContainerNoEffect(kBindingLine);
    for (CResrcStaticTexture* texture : m_textures)
        if (texture)
            texture->Ping();
    m_effect->Ping();
}

void CEffectContainer::_ApplyToEffect() const
{
    // The material is set even when there is no effect, so such a container still draws with its
    // own colours.
    if (IDirect3DDevice8* device = RenderDevice())
        device->SetMaterial(&m_material);
    if (!m_effect)
        return;
    ID3DXEffect* effect = m_effect->Effect();
    const unsigned count = _TextureNumber();
    for (unsigned i = 0; i < count && i < m_textures.size(); ++i)
    {
        CResrcStaticTexture* texture = m_textures[i];
        // An empty slot leaves the effect's parameter as it was.
        if (!texture)
            continue;
        // A texture that has no device object yet is pinged first, so that the pointer is read
        // again afterwards.
        if (!texture->Texture().Get())
            texture->Ping();
        if (effect)
            effect->SetTexture(m_effect->TextureParameterName(i), texture->Texture().Get());
    }
}

void CEffectContainer::Save(CXMLONode& element) const
{
    CResrcManager& manager = ContainerResources();
    if (m_effect)
        element.AddAttribute("Path", manager.StripBasePath(m_effect->ResrcName(), CResrcEffect::kTypeId).c_str(), "");
    const D3DMATERIAL8& m = m_material;
    // Written in the order the XML constructor reads: diffuse, ambient, specular, emissive, power.
    element.AddNode("Material") << ContainerVector(m.Diffuse) << "\r\n"
                                << ContainerVector(m.Ambient) << "\r\n"
                                << ContainerVector(m.Specular) << "\r\n"
                                << ContainerVector(m.Emissive) << "\r\n"
                                << m.Power;
    const unsigned count = _TextureNumber();
    if (!m_effect || count == 0)
        return;
    CXMLONode& textures = element.AddNode("Textures");
    // The constructor above does not read this number; it takes the slot count from the effect.
    textures.AddAttribute("Number", count, 0u);
    for (unsigned slot = 0; slot < count; ++slot)
    {
        CResrcStaticTexture* texture = slot < m_textures.size() ? m_textures[slot] : nullptr;
        // Every slot writes an entry, since a skipped one would move the later textures forward on
        // loading.
        if (texture)
            textures << manager.StripBasePath(texture->ResrcName(), CResrcStaticTexture::kTypeId).c_str();
        else
            textures << "none";
        textures << "\r\n";
    }
}

void CEffectContainer::SaveUnlessDefault(CXMLONode& parent) const
{
    const D3DMATERIAL8& a = m_material;
    // A fresh container serves as the yardstick, so the test follows the default constructor
    // without a second copy of its values. One with an effect is saved whatever its material.
    const CEffectContainer defaults;
    const D3DMATERIAL8& b = defaults.m_material;
    if (!m_effect && ContainerColourWrittenAlike(a.Diffuse, b.Diffuse) &&
        ContainerColourWrittenAlike(a.Ambient, b.Ambient) && ContainerColourWrittenAlike(a.Specular, b.Specular) &&
        ContainerColourWrittenAlike(a.Emissive, b.Emissive) && CXMLONode::WrittenAlike(a.Power, b.Power))
        return;
    Save(parent.AddNode("EffectContainer"));
}
