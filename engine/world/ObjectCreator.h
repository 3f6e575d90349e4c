#pragma once

class CWorldManager;

// Enters the engine's own creators and loaders in the world manager's tables.
void RegisterEngineCreators(CWorldManager& world);
