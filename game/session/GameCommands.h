#pragma once

class CCommandTable;

// Fills the dispatcher table with the handlers of every command family built so far, and the empty handlers
// of the types that do nothing by design.
void RegisterGameCommands(CCommandTable& table);
