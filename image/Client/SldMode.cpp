/*
 * Keeps the mode in an atomic, so threads may set and read it.
 */
#include "SldMode.h"

#include <atomic>

namespace NVyr
{
namespace
{
std::atomic<int> s_sldMode{0};
}

void SetSldMode(int mode)
{
    s_sldMode = mode == 1 ? 1 : 0;
}

int SldMode()
{
    return s_sldMode;
}
} // namespace NVyr
