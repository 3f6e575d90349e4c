#pragma once

#include "Button.h"
#include "ControlFixture.h"

#include <memory>
#include <string>
#include <vector>

// The composite controls' tests: records of the screen writer read from memory, buttons clicked and pressed
// with the left button as the window manager delivers it.
class CompositeFixture : public ControlFixture
{
protected:
    // A left click: the pointer enters, the button goes down and comes up over it.
    static void Click(NK2dLib::CButton& button)
    {
        NK2dLib::CMouseMessage enter(NK2dLib::MSG_MOUSEENTER, 0, 0, 0, 0, 0, 0, 1);
        button.HandleMessage(enter);
        NK2dLib::CMouseMessage down(NK2dLib::MSG_BUTTONDOWN, 1, 0, 0, 0, 0, 0, 1);
        button.HandleMessage(down);
        NK2dLib::CMouseMessage up(NK2dLib::MSG_BUTTONUP, 1, 0, 0, 0, 0, 0, 1);
        button.HandleMessage(up);
        NK2dLib::CMouseMessage leave(NK2dLib::MSG_MOUSELEAVE, 0, 0, 0, 0, 0, 0, 1);
        button.HandleMessage(leave);
    }

    // The window names of the drawable children, in their order.
    static std::vector<std::string> ChildNames(const NK2dLib::CDrawable& drawable)
    {
        std::vector<std::string> names;
        if (const std::list<NK2dLib::CObject*>* children = drawable.GetChildren())
            for (const NK2dLib::CObject* child : *children)
                if (child->IsDrawable())
                    names.push_back(static_cast<const NK2dLib::CDrawable*>(child)->GetWindowName());
        return names;
    }

    // The class's load creator over the common record (at (5, 6), width x height) and the class's own bytes.
    template <class T>
    std::unique_ptr<T> LoadControl(NK2dLib::CDrawable* (*load)(const std::string&, NK2dLib::CObject*,
                                                               NK2dLib::CChunkStream*),
                                   const std::vector<std::uint8_t>& own, const char* name, std::uint32_t version = 13,
                                   std::int32_t width = 120, std::int32_t height = 80)
    {
        CMemoryChunkStream in(Record(own, version, width, height), version);
        std::unique_ptr<T> loaded(static_cast<T*>(load(name, nullptr, &in)));
        if (loaded)
        {
            EXPECT_EQ(in.Remaining(), 0u) << name << ": every element is read";
        }
        return loaded;
    }
};

// Counts the deletions of the drawables it is put under.
class CDeletionWatch : public NK2dLib::CObject
{
public:
    CDeletionWatch(NK2dLib::CObject* parent, int& deleted) : NK2dLib::CObject("watch", parent), m_deleted(deleted) {}
    ~CDeletionWatch() override { ++m_deleted; }

private:
    int& m_deleted;
};

// The library's factory, except that it makes nothing under one window name; it watches what it makes under
// the parent of the given name (not what those make in turn).
class CRefusingFactory : public NK2dLib::CDrawableFactory
{
public:
    CRefusingFactory(std::string refused, std::string parentName)
        : m_refused(std::move(refused)), m_parentName(std::move(parentName))
    {
    }
    NK2dLib::CDrawable* CreateDrawable(const std::string& className, const std::string& windowName,
                                       NK2dLib::CObject* parent) override
    {
        if (windowName == m_refused)
            return nullptr;
        NK2dLib::CDrawable* made = NK2dLib::CDrawableFactory::CreateDrawable(className, windowName, parent);
        if (made && parent && parent->GetName() == m_parentName)
        {
            new CDeletionWatch(made, deleted);
            ++this->made;
        }
        return made;
    }
    int made = 0;
    int deleted = 0;

private:
    std::string m_refused;
    std::string m_parentName;
};
