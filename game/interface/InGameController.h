#pragma once

// The one object through which the player acts on a running game. The program keeps it in a global pointer that
// is null outside a running game; every caller in the simulation tests it first.
class InGameController
{
public:
    virtual ~InGameController() = default;
};

extern InGameController* g_pInGameController;
