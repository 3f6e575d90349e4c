#pragma once

class CCommandTable;

// The game command that hands a player's answer to a running mission.
void RegisterMissionCommands(CCommandTable& table);
