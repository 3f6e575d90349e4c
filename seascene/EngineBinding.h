#pragma once

#include <cstdint>

class CErrorDataBase;
class CGraphics;
class CRenderer2D;
class CRenderer3D;
class CResrcManager;
class CSoundManager;
class CWorldManager;

namespace NGantrovaExtension
{
// Binds and starts the engine the processor probe picks, or only counts when it is bound already (the out-
// pointers then keep the values of the first start). 1 when the engine is bound, 0 otherwise; an engine
// exception during the start ends the process through its crash report.
int BindEngine(unsigned create3D, unsigned flags, CErrorDataBase** errorTable, CGraphics** graphics,
               CRenderer2D** renderer2D, CRenderer3D** renderer3D, CResrcManager** resrcManager,
               CWorldManager** worldManager, CSoundManager** soundManager, std::uint32_t tag);
// Undoes one binding; the last one stops and unloads the engine and clears the links. An unmatched call
// leaves the count at 0.
int ReleaseEngine();
} // namespace NGantrovaExtension
