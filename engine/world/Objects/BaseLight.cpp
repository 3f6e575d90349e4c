#include "BaseLight.h"

bool CBaseLight::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_BASELIGHT || CBase3DObject::WhoAreYou(kind);
}
