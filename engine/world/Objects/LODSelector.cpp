/*
 * Implements level-of-detail switching. A selector holds an ordered list of levels, each with a
 * distance and client objects to turn on or off, and registers with the current renderer so that
 * Select can be driven by distance. Select (automatic) and LOD (manual) exclude each other through
 * one flag and both end in ChangeTo, which replays or undoes levels through Apply and then hands
 * out detail factors. Loading and saving turn client links into paths relative to the parent node
 * and back.
 */
#include "LODSelector.h"

#include "3DObject.h"
#include "GanSceneParser.h"
#include "Renderer3D.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <algorithm>
#include <new>
#include <string>

namespace
{
void JoinRenderer(CLODSelector* selector)
{
    // Without a current renderer the selector is simply not registered, and it can still be driven
    // through LOD.
    if (CRenderer3D* renderer = CRenderer3D::Current())
        renderer->_AddLODSelector(selector);
}

// The names from just below the node down to the object, joined with "|"; empty when it is not below the node.
std::string ClientPathBelow(const CTransformationNode* node, const CBaseObject* client)
{
    std::string path;
    // Walks upwards and puts each name in front: client C in group G below the node gives "C",
    // then "G|C". A client that is the node itself also gives an empty path, so callers can't tell
    // that from one outside the node.
    for (const CBaseObject* at = client; at; at = at->_ParentNode())
    {
        if (at == node)
            return path;
        char name[21];
        at->DumpName(name);
        path = path.empty() ? std::string(name) : std::string(name) + "|" + path;
    }
    return {};
}
} // namespace

void CLODDesc::RemoveClient(IBaseObject* const& object)
{
    auto found =
        std::find_if(m_clients.begin(), m_clients.end(), [&](const SLODClient& c) { return c.object == object; });
    if (found != m_clients.end())
        m_clients.erase(found);
}

CLODSelector::CLODSelector(const char* name, CTransformationNode* parent) : CBaseObject(name, parent, 0)
{
    JoinRenderer(this);
}

CLODSelector::CLODSelector(const CLODSelector& source, CTransformationNode* parent, const char* name)
    : CBaseObject(source, parent, name), m_current(source.m_current), m_levels(source.m_levels)
{
    JoinRenderer(this);
}

CLODSelector::CLODSelector(CXMLINode& element, CTransformationNode* parent) : CBaseObject(element, parent, 0)
{
    CWorldManager* world = CWorldManager::Current();
    for (unsigned i = 0; i < element.NodeNumber(); ++i)
    {
        CXMLINode& child = *element.Node(i);
        CLODDesc level;
        CFloat distance = 0.0f;
        unsigned clients = 0;
        child.ExactAttribute(distance, "Distance").ExactAttribute(clients, "Clients");
        level.Distance(distance);
        for (unsigned c = 0; c < clients; ++c)
        {
            // The count comes from the file: the records end with the element's text, where the markup after it
            // begins, or at the latest with the document.
            // A line: the path, which may hold blanks, then the state and the detail.
            char path[1024] = {};
            int active = 0;
            CFloat detail = 0.0f;
            child.ReadLine(path, sizeof path, 2) >> active >> detail;
            if (!path[0])
                break;
            // Without a world manager nothing is found, but the remaining lines are still read and
            // dropped one by one.
            IBaseObject* found = world ? world->_FindObject(path, m_parent, NGantrova::RTTI_BASEOBJECT) : nullptr;
            // A record without an object would be dereferenced by the next change of level.
            if (found)
                level.AddClient(SLODClient{found, static_cast<unsigned char>(active != 0), detail});
        }
        m_levels.push_back(level);
    }
    JoinRenderer(this);
}

CLODSelector::~CLODSelector()
{
    // Keeps the renderer's list from holding a pointer to a destroyed selector.
    if (CRenderer3D* renderer = CRenderer3D::Current())
        renderer->_RemoveLODSelector(this);
}

IBaseObject* CLODSelector::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CLODSelector(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CLODSelector::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_LODSELECTOR || CBaseObject::WhoAreYou(kind);
}

void CLODSelector::Save(CXMLONode& element) const
{
    CBaseObject::Save(element);
    // The loading constructor doesn't read this count; it takes one level from each child element.
    element.AddAttribute("LODNumber", LODNumber(), 0u);
    CWorldManager* world = CWorldManager::Current();
    for (const CLODDesc& level : m_levels)
    {
        CXMLONode& child = element.AddNode("LODDesc");
        child.AddAttribute("Distance", level.Distance(), CFloat(0.0f));
        // A client that has ended is not written.
        unsigned kept = 0;
        // The count has to equal the number of lines written below, because loading reads that
        // many; both loops therefore skip the same ended clients.
        for (unsigned c = 0; c < level.ClientNumber(); ++c)
            kept += level.Client(c).object != nullptr;
        child.AddAttribute("Clients", kept, 0u);
        for (unsigned c = 0; c < level.ClientNumber(); ++c)
        {
            const SLODClient& client = level.Client(c);
            if (!client.object)
                continue;
            const auto* object = dynamic_cast<const CBaseObject*>(client.object.Get());
            std::string path = ClientPathBelow(m_parent, object);
            // A client elsewhere is reached as the world manager's paths reach it.
            if (path.empty() && world)
                path = world->_RelativePath(this, object);
            // The path comes first and the two numbers last, the order in which the loading
            // constructor reads them back.
            child << path.c_str() << ' ' << int(client.active != 0) << ' ' << client.detail << "\r\n";
        }
    }
}

void CLODSelector::Automatic(bool on)
{
    // Only the flag changes here; the clients keep their state until the next Select or LOD.
    m_flags = on ? m_flags | FLAG_AUTOMATIC_LOD : m_flags & ~FLAG_AUTOMATIC_LOD;
}

void CLODSelector::LOD(unsigned level)
{
    if ((m_flags & FLAG_AUTOMATIC_LOD) || level == m_current || level >= m_levels.size())
        return;
    ChangeTo(level);
}

void CLODSelector::Select(CFloat distance)
{
    if (!(m_flags & FLAG_AUTOMATIC_LOD) || m_levels.empty())
        return;
    // With distances 0, 10 and 30, a distance of 15 passes 0 and 10, stops at 30 and gives level
    // 1. The scan ends at the first level out of reach, so with 0, 50 and 20 a distance of 30
    // gives level 0. Level 0 also stands when even the first distance is not reached.
    unsigned level = 0;
    // A distance that does not compare stops the scan like a larger one.
    for (unsigned i = 0; i < m_levels.size() && float(m_levels[i].Distance()) <= float(distance); ++i)
        level = i;
    // Called even when the level is unchanged, so the client states and detail factors are set
    // again on each automatic selection.
    ChangeTo(level);
}

void CLODSelector::Apply(unsigned level, bool forwards) const
{
    const CLODDesc& desc = m_levels[level];
    for (unsigned c = 0; c < desc.ClientNumber(); ++c)
    {
        const SLODClient& client = desc.Client(c);
        // Undoing sets the opposite of the recorded state; what the client was before the level
        // was applied is not remembered.
        if (client.object)
            client.object->Active(forwards ? client.active != 0 : client.active == 0);
    }
}

void CLODSelector::ChangeTo(unsigned level)
{
    // Going from 3 to 1 undoes 3, then 2, and applies 1 again. The last step matters when levels
    // share a client: if 1 and 2 both turn A off, undoing 2 turns it on, and only applying 1 again
    // turns it back off.
    if (level < m_current)
    {
        for (unsigned undone = m_current; undone > level; --undone)
            Apply(undone, false);
        Apply(level, true);
    }
    else
        for (unsigned done = 0; done <= level; ++done)
            Apply(done, true);
    m_current = level;
    const CLODDesc& chosen = m_levels[level];
    // Only the chosen level hands out detail factors; a client listed just in lower levels keeps
    // the factor it last received.
    for (unsigned c = 0; c < chosen.ClientNumber(); ++c)
    {
        const SLODClient& client = chosen.Client(c);
        if (client.object && client.object->WhoAreYou(NGantrova::RTTI_3DOBJECT))
            if (auto* object = dynamic_cast<C3DObject*>(client.object.Get()))
                object->_DetailFactor(float(client.detail));
    }
}
