#pragma once

#include "Drawable.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CListBox;

// One of the application's message filters while the mouse is over a list box's entry: the wheel scrolls
// that list box by lines wherever the wheel message is addressed.
class CListboxFilter2 : public CDrawable
{
public:
    CListboxFilter2(const std::string& name, CObject* parent, std::int32_t definitionId);

    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    // Never consumes: the target and the later filters still get the message.
    bool FilterMessage(CObject* target, CMessage& message) override;
    const std::string& GetClassName() const override;

    bool IsRegistered() const { return m_registered != 0; }
    void SetRegistered(bool registered) { m_registered = registered ? 1 : 0; }
    void SetListBox(CListBox* listBox) { m_listBox = listBox; }

private:
    std::uint8_t m_registered = 0;
    CListBox* m_listBox = nullptr;
};
} // namespace NK2dLib
