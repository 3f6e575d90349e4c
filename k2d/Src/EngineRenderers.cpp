/*
 * Defines the two renderer pointers, which are null until assigned.
 */
#include "EngineRenderers.h"

namespace NK2dLib
{
CRenderer2D* g_pRenderer2D = nullptr;
CRenderer3D* g_pRenderer3D = nullptr;
} // namespace NK2dLib
