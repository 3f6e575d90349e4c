/*
 * Keeps a world object in two places: the singly linked list headed by its parent node's
 * m_firstObject, and the current world's name registry. A constructor that joins a node sets name,
 * flags and parent first, then attaches, then registers. The destructor first cuts the links that
 * watch the object, then leaves the list and the registry. Renaming takes the object out of the
 * registry before the name changes and puts it back afterwards. The link code at the end maintains
 * the chain of watchers headed by m_links.
 */
#include "BaseObject.h"

#include "GanSceneParser.h"
#include "GenericException.h"
#include "ObjectLink.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <cstring>

namespace
{
constexpr const char* kBaseObjectSource = "World\\BaseObject";
// Twenty name characters and the terminating null.
constexpr std::size_t kBaseObjectNameText = 21;

// Callers add their details to the stream and throw the pointer, so a handler must catch by
// pointer. The line comes in as a parameter because __LINE__ in here would be the same for every
// error.
CGenericException* BaseObjectError(unsigned id, unsigned line)
{
    return new CGenericException(id, kBaseObjectSource, line);
}

// The packed form of a name given to a constructor: null and empty give the blank name.
CBase64 ConstructedName(const char* text, unsigned line)
{
    // Tested before packing, so a null pointer is not handed to CBase64.
    if (text == nullptr || *text == '\0')
        return BlankObjectName();
    CBase64 name(text);
    if (!name.CheckOk())
    {
        auto* e = BaseObjectError(NGantrova::STRING_OVERFLOW, line);
        e->InfoStream() << "Name: " << text << " is not a valid name\n";
        throw e;
    }
    return name;
}
} // namespace

CBase64 BlankObjectName()
{
    return CBase64(" ");
}

// With no parent there is no list to join. The null m_parent also makes Unlink return at once and
// ends the upward walk of _IsChildOf.
CBaseObject::CBaseObject() : m_name("Uninitialized"), m_flags(0), m_parent(nullptr)
{
    Register();
}

// Attaching goes before registering, so a refused object leaves no entry behind.
CBaseObject::CBaseObject(const char* name, CTransformationNode* parent, std::uint32_t flags)
    : m_name(ConstructedName(name, __LINE__)), m_flags(flags), m_parent(parent)
{
    _AttachToParentNode(this);
    Register();
}

CBaseObject::CBaseObject(const CBaseObject& source, CTransformationNode* parent, const char* name)
    : m_name(name ? ConstructedName(name, __LINE__) : source.m_name), m_flags(source.m_flags), m_parent(parent)
{
    _AttachToParentNode(this);
    Register();
}

// m_parent is copied although the node does not list this object, so Unlink walks that node's list
// on destruction, finds no match and changes nothing there.
CBaseObject::CBaseObject(const CBaseObject& source, SUnlisted)
    : m_name(source.m_name), m_flags(source.m_flags), m_parent(source.m_parent)
{
}

void CBaseObject::_AssignBaseObject(const CBaseObject& source)
{
    m_flags = source.m_flags;
    // An equal name leaves the registry entry valid, so only the flags needed copying.
    if (m_name == source.m_name)
        return;
    CWorldManager* world = CWorldManager::Current();
    // The entry has to go while m_name still holds the old name. The result tells whether there
    // was one, which keeps an unlisted copy from being registered by an assignment.
    const bool registered = world && world->_UnregisterObject(this);
    m_name = source.m_name;
    if (registered)
        world->_RegisterObject(this);
}

CBaseObject::CBaseObject(CXMLINode& element, CTransformationNode* parent, std::uint32_t flags)
    : m_name(BlankObjectName()), m_flags(0), m_parent(parent)
{
    element.ExactAttribute(m_flags, "Flags");
    // Long enough to tell a name of more than 20 characters from one that fits.
    char text[32] = {};
    element.ExactAttribute(text, "Name");
    if (text[0] != '\0')
    {
        m_name = CBase64(text);
        if (!m_name.CheckOk())
        {
            auto* e = BaseObjectError(NGantrova::STRING_OVERFLOW, __LINE__);
            e->InfoStream() << "Name: " << text << " is not a valid name\n";
            throw e;
        }
    }
    // Added after reading, so flags required by the derived class are set even if the element
    // lacks them.
    m_flags |= flags;
    _AttachToParentNode(this);
    Register();
}

CBaseObject::~CBaseObject()
{
    // Cut moves m_links on to the next link, so the loop ends when the last watcher has let go.
    while (m_links)
        m_links->Cut();
    // Reads the parent's list, so the parent node must still be alive here.
    Unlink();
    if (CWorldManager* world = CWorldManager::Current())
        world->_UnregisterObject(this);
}

void CBaseObject::Register()
{
    if (CWorldManager* world = CWorldManager::Current())
        world->_RegisterObject(this);
}

void CBaseObject::Unlink()
{
    if (!m_parent)
        return;
    // Walks the pointers rather than the objects, so removing the first entry rewrites
    // m_firstObject in the same way as a later one rewrites its predecessor's m_next.
    for (CBaseObject** link = &m_parent->m_firstObject; *link; link = &(*link)->m_next)
        if (*link == this)
        {
            *link = m_next;
            break;
        }
    m_next = nullptr;
}

void CBaseObject::_AttachToParentNode(CBaseObject* object)
{
    CTransformationNode* parent = object->m_parent;
    if (!parent)
    {
        auto* e = BaseObjectError(NGantrova::NO_PARENT, __LINE__);
        e->InfoStream() << "Object: " << object->m_name << '\n';
        throw e;
    }
    // One pass does both jobs: it compares every sibling's name and stops at the empty pointer at
    // the tail, where the object is then stored. A throw comes before any write, so the list is
    // unchanged.
    CBaseObject** link = &parent->m_firstObject;
    for (; *link; link = &(*link)->m_next)
        if ((*link)->m_name == object->m_name)
        {
            auto* e = BaseObjectError(NGantrova::INVALIDPARAM, __LINE__);
            e->InfoStream() << "Name: " << object->m_name << "is in this Node: " << parent->m_name
                            << "already in use !\n";
            throw e;
        }
    object->m_next = nullptr;
    *link = object;
}

void CBaseObject::Active(bool on)
{
    // The stored bit means inactive, so switching on clears it.
    m_flags = on ? m_flags & ~FLAG_INACTIVE : m_flags | FLAG_INACTIVE;
}

// The base has nothing to copy itself into, so callers must be ready for null.
IBaseObject* CBaseObject::Clone(ITransformationNode*, const char*, std::uint32_t) const
{
    return nullptr;
}

// The buffer must hold 21 characters, as there is no length to check against.
void CBaseObject::DumpName(char* out) const
{
    m_name.GetString(out);
}

bool CBaseObject::IsChildOf(const ITransformationNode* node) const
{
    return _IsChildOf(static_cast<const CTransformationNode*>(node));
}

bool CBaseObject::_IsChildOf(const CTransformationNode* node) const
{
    // Starts at the parent, so a node is not its own child, and a null argument gives false.
    for (const CTransformationNode* above = m_parent; above; above = above->m_parent)
        if (above == node)
            return true;
    return false;
}

void CBaseObject::Name(const char* text)
{
    const CBase64 name(text);
    if (!name.CheckOk())
    {
        auto* e = BaseObjectError(NGantrova::STRING_OVERFLOW, __LINE__);
        e->InfoStream() << "Tried to change " << m_name << " to " << (text ? text : "") << '\n';
        throw e;
    }
    CWorldManager* world = CWorldManager::Current();
    if (world)
        world->_UnregisterObject(this);
    m_name = name;
    if (world)
        world->_RegisterObject(this);
}

IBaseObject* CBaseObject::NextObj() const
{
    return m_next;
}

ITransformationNode* CBaseObject::ParentNode() const
{
    return m_parent;
}

void CBaseObject::RelinkObject(ITransformationNode* newParent)
{
    _RelinkObject(static_cast<CTransformationNode*>(newParent));
}

// The new parent is checked before the object leaves the old one, so a refused move leaves it in place.
void CBaseObject::_RelinkObject(CTransformationNode* newParent)
{
    if (!newParent)
    {
        auto* e = BaseObjectError(NGantrova::NO_PARENT, __LINE__);
        e->InfoStream() << "Object: " << m_name << '\n';
        throw e;
    }
    // The object itself is skipped, so relinking to the present parent is allowed and moves it to
    // the end of the list.
    for (CBaseObject* sibling = newParent->m_firstObject; sibling; sibling = sibling->m_next)
        if (sibling != this && sibling->m_name == m_name)
        {
            auto* e = BaseObjectError(NGantrova::INVALIDPARAM, __LINE__);
            e->InfoStream() << "Name: " << m_name << "is in this Node: " << newParent->m_name << "already in use !\n";
            throw e;
        }
    // Unlink finds the list through m_parent, so it must run before the parent is replaced.
    Unlink();
    m_parent = newParent;
    _AttachToParentNode(this);
}

bool CBaseObject::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASEOBJECT;
}

void CBaseObject::Save(CXMLONode& element) const
{
    _SaveWithFlags(element, m_flags);
}

void CBaseObject::_SaveWithFlags(CXMLONode& element, std::uint32_t flags) const
{
    // The last argument is the value for which the attribute is left out; the loading constructor
    // starts from the same flags of 0 and blank name.
    element.AddAttribute("Type", _TypeText(), "");
    element.AddAttribute("Flags", static_cast<unsigned>(flags), 0u);
    char text[kBaseObjectNameText];
    m_name.GetString(text);
    element.AddAttribute("Name", text, "");
}

void CObjectLinkBase::Attach(CBaseObject* watched, void* object)
{
    // Leaves the old chain first. A link without a predecessor is the head, so m_links is moved on
    // instead of a neighbour's m_next.
    if (m_watched)
    {
        (m_previous ? m_previous->m_next : m_watched->m_links) = m_next;
        if (m_next)
            m_next->m_previous = m_previous;
    }
    m_watched = watched;
    m_object = object;
    m_previous = nullptr;
    m_next = nullptr;
    if (m_watched)
    {
        // New links go in at the head, which needs no walk however many watchers there are.
        m_next = m_watched->m_links;
        if (m_next)
            m_next->m_previous = this;
        m_watched->m_links = this;
    }
}

void CObjectLinkBase::Cut()
{
    Attach(nullptr, nullptr);
}
