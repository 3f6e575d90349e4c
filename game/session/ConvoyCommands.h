#pragma once

class CCommandTable;

// Puts the handlers of the convoy, ship and crew commands into the dispatcher table. Every handler checks the
// indexes and states it is given against the world as it is when the command runs and ignores a stale or
// foreign one silently.
void RegisterConvoyCommands(CCommandTable& table);
