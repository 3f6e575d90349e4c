#include "PartMap.h"

namespace NK2dLib
{
bool CPartMap::LoadPartMap(const char*)
{
    return false;
}
} // namespace NK2dLib
