/*
 * Holds the one shared set of engine pointers and the current facade, which the rest of the
 * extension reads and sets.
 */
#include "EngineLinks.h"

namespace
{
SEngineLinks s_engineLinks;
CGantrovaExtension* s_currentFacade = nullptr;
} // namespace

namespace NGantrovaExtension
{
SEngineLinks& EngineLinks()
{
    return s_engineLinks;
}

CGantrovaExtension* CurrentFacade()
{
    return s_currentFacade;
}

void SetCurrentFacade(CGantrovaExtension* facade)
{
    s_currentFacade = facade;
}
} // namespace NGantrovaExtension
