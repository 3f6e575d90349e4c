#include "SchiffListeSchiffDrag.h"

#include "DragDropObject.h"

#include <memory>

using namespace NK2dLib;

namespace
{
// The ship of a ship drag, or null for a drag of another kind.
const CDragDropObject* DraggedShip(const CDragMessage& message)
{
    const CDragObject* drag = message.GetDragObject();
    if (!drag || drag->GetTypeName() != CDragDropObject::kTypeName)
        return nullptr;
    return dynamic_cast<const CDragDropObject*>(drag);
}
} // namespace

CSchiffListeSchiffDrag::CSchiffListeSchiffDrag(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CSchiffListeSchiff(name, parent, definitionId)
{
}

CSchiffListeSchiffDrag::~CSchiffListeSchiffDrag() = default;

const std::string& CSchiffListeSchiffDrag::GetClassName() const
{
    static const std::string name = "CSchiffListeSchiffDrag";
    return name;
}

void CSchiffListeSchiffDrag::OnMouseDown(CMouseMessage& message)
{
    if (!(message.GetButtons() & 1))
        return;
    // The drag object belongs to the entry until the drag starts; the copy belongs to the drag object.
    auto* drag = new CDragDropObject(m_shipId, GetWindowName(), "Schiff_DragObject", this);
    std::unique_ptr<CSchiffListeSchiffDrag> copy;
    try
    {
        copy = std::make_unique<CSchiffListeSchiffDrag>("Schiff_DragDrop", nullptr, -1);
        CopyTo(copy.get());
        copy->Create();
        copy->SetPosition(0, 0);
    }
    catch (...)
    {
        copy.reset();
        delete drag;
        throw;
    }
    drag->SetDragDrawable(copy.release(), CScreenPoint(0, 0));
    drag->StartDrag();
}

void CSchiffListeSchiffDrag::OnDragMessage25(CDragMessage& message)
{
    if (const CDragDropObject* ship = DraggedShip(message))
    {
        message.accepted = 1;
        DragEntered.emit(ship->GetShipId());
    }
}

void CSchiffListeSchiffDrag::OnMessage26(CMessage& message)
{
    // Nothing sends this message; only a drag message has an answer to set.
    if (auto* drag = dynamic_cast<CDragMessage*>(&message))
        drag->accepted = 1;
}

void CSchiffListeSchiffDrag::OnDragMessage27(CDragMessage& message)
{
    if (const CDragDropObject* ship = DraggedShip(message))
    {
        message.accepted = 1;
        DragLeft.emit(ship->GetShipId());
    }
}

void CSchiffListeSchiffDrag::OnDragMessage28(CDragMessage& message)
{
    if (const CDragDropObject* ship = DraggedShip(message))
    {
        message.accepted = 1;
        Dropped.emit(ship->GetShipId());
    }
}
