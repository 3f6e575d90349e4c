#pragma once

#include "ScreenPoint.h"
#include "k2d/Src/Object.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CDrawable;

// Base of drag-and-drop payloads. It owns the drawable shown under the mouse; from StartDrag on the window
// manager owns the object and deletes it when the drag ends. Drop targets tell payloads apart by type name.
class CDragObject : public CObject
{
public:
    CDragObject(const std::string& typeName, const std::string& name, CObject* parent, std::uint32_t userValue);
    ~CDragObject() override;

    // Creates and shows the drawable as needed; it should have no parent, so that nothing else deletes it.
    void SetDragDrawable(CDrawable* drawable, const CScreenPoint& hotspot);
    void StartDrag();

    CDrawable* GetDragDrawable() const { return m_dragDrawable; }
    const CScreenPoint& GetHotspot() const { return m_hotspot; }
    const std::string& GetTypeName() const { return m_typeName; }
    std::uint32_t GetUserValue() const { return m_userValue; }

private:
    CDrawable* m_dragDrawable = nullptr;
    CScreenPoint m_hotspot;
    std::string m_typeName;
    std::uint32_t m_userValue;
};
} // namespace NK2dLib
