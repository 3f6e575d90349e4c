#pragma once

// Whether the local player's house takes part in a battle of the world. In a network game the answer is false
// unless it is asked for there too. The save code refuses to save while it is true.
bool LocalPlayerInBattle(bool alsoInNetworkGame);
