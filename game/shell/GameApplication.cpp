/*
 * Holds the game's archives for the application, chooses the full-screen size and passes device
 * loss and reset on to the sea battle view. MountArchives builds a container and hands it to the
 * library, and ReleaseArchives, which the destructor also runs, takes it back. The device
 * callbacks act only while a battle is on screen.
 */
#include "GameApplication.h"

#include "Archiver.h"
#include "InGameController.h"
#include "SeaBattleView.h"

#include <string>

namespace
{
struct SDisplaySize
{
    UINT width;
    UINT height;
};

// Indexed by display mode, so the order must match the mode numbers; the last entry also serves
// for a mode out of range.
constexpr SDisplaySize kDisplaySizes[] = {{1024, 768}, {1280, 1024}, {800, 600}};

bool IsBattleMode(std::uint32_t mode)
{
    return mode == 2 || mode == 6;
}
} // namespace

CGameApplication::CGameApplication(HWND mainWindow) : CW32Application(mainWindow) {}

CGameApplication::~CGameApplication()
{
    ReleaseArchives();
}

bool CGameApplication::MountArchives()
{
    ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
    m_refusedArchive.clear();
    // Once one archive is refused the rest are skipped, so the name kept is that of the first
    // refusal.
    for (const char* archive : {"smain.cpr", "sloca.cpr"})
        if (m_refusedArchive.empty() && arc_AppendArchive(container, archive) != 1)
            m_refusedArchive = archive;
    if (m_refusedArchive.empty())
    {
        // Patches must be numbered without gaps: with spatch0 and spatch2 present but no spatch1,
        // the loop stops at 1 and spatch2 is not mounted.
        for (int patch = 0; arc_AppendArchive(container, ("spatch" + std::to_string(patch) + ".cpr").c_str()) != 0;
             ++patch)
        {
        }
        SetArchive(container);
        m_archiveContainer = container;
    }
    else
    {
        arc_ReleaseContainer(container);
    }
    return m_archiveContainer != nullptr;
}

void CGameApplication::ReleaseArchives()
{
    if (!m_archiveContainer)
        return;
    // The library lets go of the container before it is released, so it is not left pointing at a
    // freed one.
    SetArchive(nullptr);
    arc_ReleaseContainer(m_archiveContainer);
    m_archiveContainer = nullptr;
}

void CGameApplication::GetDisplaySettings(D3DPRESENT_PARAMETERS& parameters, std::uint32_t& extra,
                                          std::uint32_t& secondExtra)
{
    // The program only sets the controller's modes; anything else keeps the screens' own 800 x 600.
    const SDisplaySize& size = kDisplaySizes[m_displayMode >= 0 && m_displayMode <= 2 ? m_displayMode : 2];
    parameters.BackBufferWidth = size.width;
    parameters.BackBufferHeight = size.height;
    parameters.BackBufferFormat = static_cast<D3DFORMAT>(0);
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = GetWindowHandle();
    parameters.Windowed = 0;
    parameters.EnableAutoDepthStencil = 1;
    parameters.AutoDepthStencilFormat = static_cast<D3DFORMAT>(0);
    extra = 0;
    secondExtra = 0;
}

bool CGameApplication::IsBattleViewShown()
{
    if (!g_pSeaBattleView || !g_pInGameController)
        return false;
    const std::uint32_t mode = g_pInGameController->GetMode();
    // Mode 5 counts only when it was entered from a battle: 5 after 2 or 6 is true, 5 after any
    // other mode is false.
    return IsBattleMode(mode) || (mode == 5 && IsBattleMode(g_pInGameController->GetPreviousMode()));
}

void CGameApplication::OnDeviceLost()
{
    if (IsBattleViewShown())
        g_pSeaBattleView->ReleaseForDeviceReset();
}

void CGameApplication::OnDeviceReset(D3DPRESENT_PARAMETERS&)
{
    if (IsBattleViewShown())
        g_pSeaBattleView->RestoreScene();
}
