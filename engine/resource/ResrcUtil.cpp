#include "ResrcUtil.h"

#include <cstring>

bool ResourceHeaderIsVyr(const void* data)
{
    return data && std::memcmp(data, "VYRRES2.00", 10) == 0;
}
