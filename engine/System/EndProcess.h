#pragma once

namespace NGantrova
{
// Where the engine ends the process after a failure it cannot go on from.
[[noreturn]] void EndProcess(unsigned code);
} // namespace NGantrova
