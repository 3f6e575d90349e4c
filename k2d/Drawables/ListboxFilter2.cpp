/*
 * Scrolls the list box it was given when a wheel message passes through it; CListboxFilter adds it
 * to the application's filters.
 */
#include "ListboxFilter2.h"

#include "ListBox.h"

namespace NK2dLib
{
CListboxFilter2::CListboxFilter2(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CDrawable* CListboxFilter2::CreateInstance(const std::string& windowName, CObject* parent)
{
    return new CListboxFilter2(windowName, parent, -1);
}

const std::string& CListboxFilter2::GetClassName() const
{
    static const std::string name = "CListBox::filter2";
    return name;
}

bool CListboxFilter2::FilterMessage(CObject* /*target*/, CMessage& message)
{
    // The type is checked first because the cast below is valid only for a wheel message.
    if (message.GetType() != MSG_MOUSEWHEEL || !m_listBox)
        return false;
    if (static_cast<CMouseMessage&>(message).GetWheel() > 0)
        m_listBox->ScrollUp(false);
    else
        m_listBox->ScrollDown(false);
    return false;
}
} // namespace NK2dLib
