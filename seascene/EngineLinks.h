#pragma once

class CErrorDataBase;
class CGantrovaExtension;
class CGraphics;
class CRenderer2D;
class CRenderer3D;
class CResrcManager;
class CSoundManager;
class CWorldManager;

// The engine's interfaces as the binding received them; the engine owns them. Every part of the extension
// reaches the engine through these and the objects they hand out, never through the engine library itself.
struct SEngineLinks
{
    CErrorDataBase* errorTable = nullptr;
    CGraphics* graphics = nullptr;
    CRenderer2D* renderer2D = nullptr;
    CRenderer3D* renderer3D = nullptr;
    CResrcManager* resrcManager = nullptr;
    CWorldManager* worldManager = nullptr;
    // Kept only.
    CSoundManager* soundManager = nullptr;
};

namespace NGantrovaExtension
{
// The one instance, all null while no engine is bound.
SEngineLinks& EngineLinks();

// The facade of the last entry, null before it and after the exit; parts not handed the ships reach them here.
CGantrovaExtension* CurrentFacade();
void SetCurrentFacade(CGantrovaExtension* facade);
} // namespace NGantrovaExtension
