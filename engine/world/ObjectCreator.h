#pragma once

class CWorldManager;

// Enters the engine's own creators in the world manager's table.
void RegisterEngineCreators(CWorldManager& world);
