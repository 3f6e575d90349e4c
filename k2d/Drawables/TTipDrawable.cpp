#include "TTipDrawable.h"

namespace NK2dLib
{
CTTipDrawable::CTTipDrawable(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

void CTTipDrawable::UpdateLayout() {}
} // namespace NK2dLib
