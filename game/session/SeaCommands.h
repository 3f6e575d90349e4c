#pragma once

class CCommandTable;

// The commands that put storms and pirate islands on the sea, from the host's numbers on every machine.
void RegisterSeaCommands(CCommandTable& table);
