/*
 * Flushes the C output streams, then exits with the given code.
 */
#include "EndProcess.h"

#include <cstdio>
#include <cstdlib>

namespace NGantrova
{
void EndProcess(unsigned code)
{
    std::fflush(nullptr);
    std::exit(static_cast<int>(code));
}
} // namespace NGantrova
