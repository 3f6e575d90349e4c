#include "BaseModifier.h"

bool CBaseModifier::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASEMODIFIER || CBase3DObject::WhoAreYou(kind);
}
