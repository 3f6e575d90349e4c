/*
 * Holds what the shadow techniques share: the list of lights, its form in files and the search for
 * casters. Lights are written as names and looked up again while the shadow is being constructed,
 * so they must already stand under the world root by then. The caster search asks the world's box
 * tree with the shadow's own world box, which must be up to date before it runs.
 */
#include "BaseShadow.h"

#include "AABBTree.h"
#include "BaseLight.h"
#include "GanSceneParser.h"
#include "ScratchVector.h"
#include "Visible3DObject.h"
#include "WorldManager.h"

#include <algorithm>
#include <cstring>

CBaseShadow::CBaseShadow(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent)
    : CBaseModifier(name, parent, 0, center, extent)
{
}

// The copy links to the same lights as the source; they are not looked up again under the new
// parent.
CBaseShadow::CBaseShadow(const CBaseShadow& source, CTransformationNode* parent, const char* name)
    : CBaseModifier(source, parent, name), m_intensity(source.m_intensity), m_antialiasing(source.m_antialiasing),
      m_lights(source.m_lights)
{
}

CBaseShadow::CBaseShadow(CXMLINode& element, CTransformationNode* parent) : CBaseModifier(element, parent, 0)
{
    unsigned count = 0;
    element.Attribute(count, "LightNumber");
    CXMLINode* names = element.ExactNode("Lights");
    CWorldManager* world = CWorldManager::Current();
    if (!names || !world)
        return;
    // The count comes from the file: the text decides how many names there are, one a line, as names may hold
    // blanks; a name too long for the buffer names no light.
    constexpr std::size_t kNameBuffer = 32;
    char name[1024];
    for (unsigned i = 0; i < count; ++i)
    {
        names->ReadLine(name, sizeof name);
        if (name[0] == '\0')
            break;
        // The longest name looked up has 31 characters plus its terminator; a longer one is
        // skipped and reading goes on with the next line.
        if (std::strlen(name) >= kNameBuffer)
            continue;
        // The search is limited to lights, which is what makes the downcast below valid. A name
        // listed twice yields one entry, as _AddLight drops duplicates.
        CBaseObject* found = world->_FindObject(name, world->WorldRoot(), NGantrova::RTTI_BASELIGHT);
        if (found)
            _AddLight(static_cast<const CBaseLight*>(found));
    }
}

CBaseShadow::~CBaseShadow() = default;

bool CBaseShadow::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASESHADOW || CBaseModifier::WhoAreYou(kind);
}

void CBaseShadow::Save(CXMLONode& element) const
{
    CBaseModifier::Save(element);
    if (m_lights.empty())
        return;
    CXMLONode& names = element.AddNode("Lights");
    unsigned written = 0;
    for (const CBaseLight* light : m_lights)
    {
        if (!light)
            continue;
        char name[32];
        light->DumpName(name);
        names << name << "\n";
        ++written;
    }
    // Counts the names written, not the entries held: three entries of which one light has ended
    // give 2, matching the lines the loader will read.
    element.AddAttribute("LightNumber", written, 0u);
}

void CBaseShadow::Update(const CVisible3DObject*) {}

void CBaseShadow::_FindCasters(std::vector<CObjectLink<CVisible3DObject>>& casters) const
{
    // Cleared before the checks, so without a world or a tree the caller gets an empty list, not
    // the previous one.
    casters.clear();
    CWorldManager* world = CWorldManager::Current();
    CAABBTree* tree = world ? world->_Tree() : nullptr;
    if (!tree)
        return;
    scratchvector<void*> found(2 * world->_ObjectCount());
    tree->Traverse(found, m_worldBox);
    for (void* data : found)
    {
        auto* thing = static_cast<CBase3DObject*>(data);
        // The tree hands back untyped pointers, so the kind is confirmed before the cast to a
        // visible object.
        if ((thing->_Flags() & FLAG_CASTS_SHADOWS) && thing->WhoAreYou(NGantrova::RTTI_VISIBLE3DOBJECT))
            casters.push_back(static_cast<CVisible3DObject*>(thing));
    }
}

void CBaseShadow::_AddLight(const CBaseLight* light)
{
    const auto same = [light](const CBaseLight* held) { return held == light; };
    if (light && std::find_if(m_lights.begin(), m_lights.end(), same) == m_lights.end())
        m_lights.push_back(light);
}

void CBaseShadow::_RemoveLight(const CBaseLight* light)
{
    // An ended light reads as null, so a null argument takes out the first such entry.
    const auto found =
        std::find_if(m_lights.begin(), m_lights.end(), [light](const CBaseLight* held) { return held == light; });
    if (found != m_lights.end())
        m_lights.erase(found);
}
