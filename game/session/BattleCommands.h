#pragma once

class CCommandTable;

// Puts the handlers of the sea-battle commands into the dispatcher table: the orders to single battle ships, the
// retreat and surrender of a side, the damage the viewing machine's scene reports, the players' answers to the
// battle's dialogs and the plunder of a beaten convoy. A battle, slot or convoy that no longer exists, or a battle
// in another state, ignores the command silently.
void RegisterBattleCommands(CCommandTable& table);
