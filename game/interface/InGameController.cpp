/*
 * Defines the global controller pointer, null until one is set.
 */
#include "InGameController.h"

InGameController* g_pInGameController = nullptr;
