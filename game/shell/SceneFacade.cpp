/*
 * Defines the shared scene facade pointer, null until something sets it.
 */
#include "SceneFacade.h"

CGantrovaExtension* g_pSceneFacade = nullptr;
