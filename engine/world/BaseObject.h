#pragma once

#include "Base64.h"
#include "RTTI.h"

#include <cstdint>

class CTransformationNode;

// The root of every object of an engine world: a packed name, a flag word and a place in its parent node's
// list of attached objects. The parent node owns the object.
class CBaseObject
{
public:
    enum : std::uint32_t
    {
        FLAG_INACTIVE = 0x1,
        FLAG_LIGHTING_OFF = 0x4,
        FLAG_SOLID = 0x100,
        FLAG_AUTOMATIC_LOD = 0x40000,
        FLAG_HIDDEN = 0x80000,
        // The camera's classification of the object in the last collection.
        FLAG_CLIP_MASK = 0xFE000000,
    };

    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    // Objects that take part in the world's box tree bring their world box up to date.
    virtual void Transform() {}
    virtual bool WhoAreYou(NGantrova::RTTI kind) const;
    // Leaves the parent node's list.
    virtual ~CBaseObject();

    std::uint32_t _Flags() const { return m_flags; }
    std::uint32_t _IsActive() const { return ~m_flags & FLAG_INACTIVE; }
    CBaseObject* _NextObj() const { return m_next; }
    CTransformationNode* _ParentNode() const { return m_parent; }
    const CBase64& _Name() const { return m_name; }

protected:
    // Appended to the end of the parent node's list; a null parent leaves the object in no list.
    CBaseObject(const char* name, CTransformationNode* parent, std::uint32_t flags);

    CBase64 m_name;
    std::uint32_t m_flags;
    CBaseObject* m_next = nullptr;
    CTransformationNode* m_parent;

    friend class CTransformationNode;
    friend class CCamera;
};
