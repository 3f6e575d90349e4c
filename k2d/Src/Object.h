#pragma once

#include "SigC.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace NK2dLib
{
class CMessage;
class CChildMessage;
class CTimerMessage;

// Root of the library's object tree: a named node that owns its children, keeps a list of message
// filters and receives messages, always through CApplication::SendMessage.
class CObject : public SigC::Object
{
public:
    // Bit 0 of the flags: the object is a drawable.
    static constexpr std::uint32_t kFlagDrawable = 1;

    CObject(const std::string& name, CObject* parent);
    ~CObject() override;

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // True when the message is consumed and goes no further.
    virtual bool FilterMessage(CObject* target, CMessage& message);
    virtual void OnTimer(CTimerMessage& message);
    virtual void OnChildChanged(CChildMessage& message);
    // The object's own filters first, then timers (1) and child changes (29, 30); true when handled.
    virtual bool HandleMessage(CMessage& message);
    virtual const std::string& GetClassName() const;

    // Appends the child, then tells this object (message 29) that it has one more.
    void AddChild(CObject* child);
    // Called by the child's destructor: unlinks it and sends this object message 30 for each entry.
    void RemoveChild(CObject* child);
    // Moves the child's entry to just before another child, or to the end for null; no message is sent.
    void MoveChildBefore(CObject* child, CObject* before);
    // The same filter may stand twice and is then called twice.
    void AddMessageFilter(CObject* filter);
    // Nulls the filter's entries; a later run of the filters unlinks them.
    void RemoveMessageFilter(CObject* filter);
    bool RunMessageFilters(CObject* target, CMessage& message);

    const std::string& GetName() const { return m_name; }
    CObject* GetParent() const { return m_parent; }
    std::uint32_t GetFlags() const { return m_flags; }
    bool IsDrawable() const { return (m_flags & kFlagDrawable) != 0; }
    // Null while the object has no children.
    const std::list<CObject*>* GetChildren() const { return m_children.get(); }
    // Null while the object has no filters; an entry may be null until it is pruned.
    const std::list<CObject*>* GetMessageFilters() const { return m_filters.get(); }

protected:
    std::uint32_t m_flags = 0;
    std::unique_ptr<std::list<CObject*>> m_children;
    std::unique_ptr<std::list<CObject*>> m_filters;
    CObject* m_parent = nullptr;
    std::string m_name;

private:
    // Filter runs nest when a filter sends a message to the same object; only the outermost one unlinks
    // entries, so no run walks over an entry another has freed.
    int m_filterRunDepth = 0;
};

// Hands the message to the application (its filters first) or, while there is none, to the target alone.
bool SendLibraryMessage(CObject* target, CMessage& message);
} // namespace NK2dLib
