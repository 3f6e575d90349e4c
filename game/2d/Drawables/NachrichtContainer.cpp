/*
 * Passes the constructor arguments to the drawable base and adds no state.
 */
#include "NachrichtContainer.h"

CNachrichtContainer::CNachrichtContainer(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CNachrichtContainer::~CNachrichtContainer() = default;
