#pragma once

// The SLD codec's mode switch, one value for the whole library.
namespace NVyr
{
// 1 sets the mode, anything else clears it.
void SetSldMode(int mode);
int SldMode();
} // namespace NVyr
