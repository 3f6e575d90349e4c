/*
 * Builds a ship drag by giving the base class the shared type name and keeping the ship's number
 * and source window.
 */
#include "DragDropObject.h"

using namespace NK2dLib;

const std::string CDragDropObject::kTypeName = "SchiffDrag";

CDragDropObject::CDragDropObject(std::uint16_t shipId, const std::string& sourceWindowName, const std::string& name,
                                 CObject* parent)
    : CDragObject(kTypeName, name, parent, 0), m_shipId(shipId), m_sourceWindowName(sourceWindowName)
{
}

CDragDropObject::~CDragDropObject() = default;
