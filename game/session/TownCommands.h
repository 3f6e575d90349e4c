#pragma once

class CCommandTable;

// Puts the handlers of the town, trader and naming commands into the dispatcher table. A stale town, trader,
// captain or convoy index ignores the command silently.
void RegisterTownCommands(CCommandTable& table);
