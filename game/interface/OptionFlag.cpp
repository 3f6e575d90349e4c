/*
 * Keeps one option byte for the whole process, 1 at start.
 */
#include "OptionFlag.h"

namespace
{
std::uint8_t s_optionFlag = 1;
}

std::uint8_t GetOptionFlag()
{
    return s_optionFlag;
}

void SetOptionFlag(std::uint8_t on)
{
    s_optionFlag = on;
}
