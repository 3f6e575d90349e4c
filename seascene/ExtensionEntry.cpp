/*
 * Opens and closes the extension for its host. Entering binds the engine straight into the shared
 * links, loads the particle plug-in, copies the interfaces to the caller and creates the facade;
 * leaving undoes this in reverse, facade first.
 */
#include "ExtensionEntry.h"

#include "EngineBinding.h"
#include "EngineLinks.h"
#include "ExtensionInfo.h"
#include "GantrovaExtension.h"
#include "ResrcManager.h"

#include <new>

CGantrovaExtension* EnterGantrovaExtension(std::uint32_t, CErrorDataBase** errorTable, CGraphics** graphics,
                                           CRenderer2D** renderer2D, CRenderer3D** renderer3D,
                                           CResrcManager** resrcManager, CWorldManager** worldManager,
                                           CGantrovaExtension** extension, std::uint32_t)
{
    // BindEngine writes through these addresses. When the start fails it clears the links, so the
    // caller receives null interfaces.
    SEngineLinks& links = NGantrovaExtension::EngineLinks();
    if (NGantrovaExtension::BindEngine(1, 0, &links.errorTable, &links.graphics, &links.renderer2D, &links.renderer3D,
                                       &links.resrcManager, &links.worldManager, &links.soundManager,
                                       NGantrova::kEngineVersionTag) == 1 &&
        links.resrcManager)
        // A plug-in that does not load adds no particle types; the scene works without them.
        links.resrcManager->LoadExtension("GanParticlesystem.dll");

    // An out-pointer may be null when the caller has no use for that interface.
    const auto handOut = [](auto** out, auto* value)
    {
        if (out)
            *out = value;
    };
    handOut(errorTable, links.errorTable);
    handOut(graphics, links.graphics);
    handOut(renderer2D, links.renderer2D);
    handOut(renderer3D, links.renderer3D);
    handOut(resrcManager, links.resrcManager);
    handOut(worldManager, links.worldManager);

    CGantrovaExtension* facade = nullptr;
    try
    {
        facade = new CGantrovaExtension;
    }
    catch (const std::bad_alloc&)
    {
        // The engine stays bound until the exit.
    }
    // After a failed allocation this stores null, which the exit can delete without harm.
    NGantrovaExtension::SetCurrentFacade(facade);
    handOut(extension, facade);
    return facade;
}

int ExitGantrovaExtension()
{
    // The particle plug-in goes when the engine stops.
    delete NGantrovaExtension::CurrentFacade();
    NGantrovaExtension::SetCurrentFacade(nullptr);
    // Comes after the facade's deletion, so its destructor still finds the engine links set.
    return NGantrovaExtension::ReleaseEngine();
}
