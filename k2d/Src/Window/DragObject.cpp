/*
 * Carries the payload of a drag and owns the drawable shown for it. StartDrag hands the object to
 * the window manager, which is told again when the object is destroyed.
 */
#include "DragObject.h"

#include "Drawable.h"
#include "LibraryGlobals.h"
#include "WindowManager.h"

namespace NK2dLib
{
CDragObject::CDragObject(const std::string& typeName, const std::string& name, CObject* parent,
                         std::uint32_t userValue)
    : CObject(name, parent), m_typeName(typeName), m_userValue(userValue)
{
}

CDragObject::~CDragObject()
{
    if (g_pWindowManager)
        g_pWindowManager->DragObjectDestroyed(this);
    // The member is cleared before the delete, so code run by that destructor finds null here.
    CDrawable* drawable = m_dragDrawable;
    m_dragDrawable = nullptr;
    delete drawable;
}

void CDragObject::SetDragDrawable(CDrawable* drawable, const CScreenPoint& hotspot)
{
    if (drawable)
    {
        if (!drawable->IsCreated())
            drawable->CreateAndShow(true);
        if (!drawable->IsVisible())
            drawable->SetVisible(true);
    }
    m_dragDrawable = drawable;
    m_hotspot = hotspot;
}

void CDragObject::StartDrag()
{
    if (g_pWindowManager)
        g_pWindowManager->StartDrag(this);
}
} // namespace NK2dLib
