#pragma once

class CCommandTable;

// Puts the handlers of the automatic-route and trading-post commands into the dispatcher table. A stale stop,
// convoy or post index, or a value the route or the post's day would not know, ignores the command silently.
void RegisterAutoRouteCommands(CCommandTable& table);
