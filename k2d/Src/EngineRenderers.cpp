#include "EngineRenderers.h"

namespace NK2dLib
{
CRenderer2D* g_pRenderer2D = nullptr;
} // namespace NK2dLib
