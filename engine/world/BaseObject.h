#pragma once

#include "Base64.h"
#include "IBaseObject.h"
#include "ObjectFlags.h"
#include "RTTI.h"

#include <cstdint>

class CObjectLinkBase;
class CTransformationNode;
class CXMLINode;

// The root of every object of an engine world: a packed name, a flag word and a place in its parent node's
// list of attached objects. The parent node owns the object; the world manager's registry knows it by name.
class CBaseObject : public virtual IBaseObject
{
public:
    enum : std::uint32_t
    {
        FLAG_INACTIVE = NGantrova::OBJECT_INACTIVE,
        FLAG_DYNAMIC = NGantrova::OBJECT_DYNAMIC,
        FLAG_LIGHTING_OFF = NGantrova::OBJECT_LIGHTING_OFF,
        FLAG_SOLID = NGantrova::OBJECT_SOLID,
        FLAG_MODIFIED = NGantrova::OBJECT_MODIFIED,
        FLAG_CASTS_SHADOWS = NGantrova::OBJECT_CASTS_SHADOWS,
        FLAG_RECEIVES_SHADOWS = NGantrova::OBJECT_RECEIVES_SHADOWS,
        FLAG_PIVOT_IDENTITY = NGantrova::OBJECT_PIVOT_IDENTITY,
        FLAG_LOCAL_IDENTITY = NGantrova::OBJECT_LOCAL_IDENTITY,
        FLAG_PRE_TRANSFORM = NGantrova::OBJECT_PRE_TRANSFORM,
        FLAG_AUTOMATIC_LOD = NGantrova::OBJECT_AUTOMATIC_LOD,
        FLAG_HIDDEN = NGantrova::OBJECT_HIDDEN,
        FLAG_CLIP_MASK = NGantrova::OBJECT_CLIP_MASK,
    };
    static constexpr const char* kTypeText = ".?AVCBaseObject@@";

    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;

    void Active(bool on) override;
    IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const override;
    void DumpName(char* out) const override;
    std::uint32_t Flags() const override { return m_flags; }
    int IsActive() const override { return static_cast<int>(_IsActive()); }
    bool IsChildOf(const ITransformationNode* node) const override;
    // A text that is not a valid name throws STRING_OVERFLOW and leaves the object as it was.
    void Name(const char* text) override;
    IBaseObject* NextObj() const override;
    ITransformationNode* ParentNode() const override;
    // A null node or one holding an object of the same name throws and leaves the object where it was.
    void RelinkObject(ITransformationNode* newParent) override;
    // Objects that take part in the world's box tree bring their world box up to date.
    void Transform() override {}
    bool WhoAreYou(NGantrova::RTTI kind) const override;
    // Leaves the parent node's list and the name registry, and clears every link that names it.
    ~CBaseObject() override;
    void PostLoad() override {}
    // "Type", "Flags" unless 0, "Name" unless blank.
    void Save(CXMLONode& element) const override;

    std::uint32_t _Flags() const { return m_flags; }
    std::uint32_t _IsActive() const { return ~m_flags & FLAG_INACTIVE; }
    CBaseObject* _NextObj() const { return m_next; }
    CTransformationNode* _ParentNode() const { return m_parent; }
    const CBase64& _Name() const { return m_name; }
    bool _IsChildOf(const CTransformationNode* node) const;
    void _RelinkObject(CTransformationNode* newParent);

protected:
    // Flags 0, no parent, named "Uninitialized": the start of a world root.
    CBaseObject();
    // A null or empty name gives the blank name; a name that is not valid throws STRING_OVERFLOW. The
    // object is appended to the parent's list (NO_PARENT without one, INVALIDPARAM for a name taken there).
    CBaseObject(const char* name, CTransformationNode* parent, std::uint32_t flags);
    // The source's name and flags under a new parent; a non-null name replaces the copied one.
    CBaseObject(const CBaseObject& source, CTransformationNode* parent, const char* name);
    // "Flags" and "Name" of the element; the flags given are added to those read.
    CBaseObject(CXMLINode& element, CTransformationNode* parent, std::uint32_t flags);
    struct SUnlisted
    {
    };
    // The source's name, flags and parent node, but in no node's list and not in the world's registry: the
    // public copies of the 3D objects, which their node neither owns nor finds.
    CBaseObject(const CBaseObject& source, SUnlisted);
    // The source's name and flags; the object keeps its own place in its node's list, and stays in the registry
    // (under the new name) only when it was in it.
    void _AssignBaseObject(const CBaseObject& source);

    // Appends the object to its parent's list.
    void _AttachToParentNode(CBaseObject* object);
    // What Save writes, with the flags given in place of the object's.
    void _SaveWithFlags(CXMLONode& element, std::uint32_t flags) const;
    // The type text of the most derived class, written as "Type".
    virtual const char* _TypeText() const { return kTypeText; }

    CBase64 m_name;
    std::uint32_t m_flags;
    CBaseObject* m_next = nullptr;
    CTransformationNode* m_parent;

    friend class CTransformationNode;
    friend class CCamera;
    friend class CObjectLinkBase;

private:
    void Unlink();
    void Register();

    // The first of the links that name this object (ObjectLink.h).
    CObjectLinkBase* m_links = nullptr;
};

// The name of an object with a blank name: all twenty places blank, which is what a missing "Name" reads as.
CBase64 BlankObjectName();
