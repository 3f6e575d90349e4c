#include "Resource.h"

namespace NK2dLib
{
bool CResource::Reserved(std::uint32_t /*value*/)
{
    return false;
}
} // namespace NK2dLib
