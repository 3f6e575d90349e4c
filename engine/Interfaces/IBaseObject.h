#pragma once

#include "RTTI.h"

#include <cstdint>

class CXMLONode;
class ITransformationNode;

// What every object of an engine world offers to callers outside the engine. Nodes reach this through a
// virtual base, so an object is one IBaseObject whatever interfaces it also has.
class IBaseObject
{
public:
    virtual void Active(bool on) = 0;
    // Null for a class that cannot be cloned.
    virtual IBaseObject* Clone(ITransformationNode* parent, const char* name, std::uint32_t flags) const = 0;
    // Writes at most 20 characters and a terminating zero, without trailing blanks.
    virtual void DumpName(char* out) const = 0;
    virtual std::uint32_t Flags() const = 0;
    virtual int IsActive() const = 0;
    virtual bool IsChildOf(const ITransformationNode* node) const = 0;
    virtual void Name(const char* text) = 0;
    virtual IBaseObject* NextObj() const = 0;
    virtual ITransformationNode* ParentNode() const = 0;
    virtual void RelinkObject(ITransformationNode* newParent) = 0;
    virtual void Transform() = 0;
    virtual bool WhoAreYou(NGantrova::RTTI kind) const = 0;
    virtual ~IBaseObject() = default;
    virtual void PostLoad() = 0;
    virtual void Save(CXMLONode& element) const = 0;
};
