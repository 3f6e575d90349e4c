#pragma once

class CGantrovaExtension;

// The sea scene's facade of the pass that runs, from the engine's start to its exit; null outside a pass. The
// extension owns it.
extern CGantrovaExtension* g_pSceneFacade;
