#pragma once

#include "W32Application.h"

#include <cstdint>
#include <string>

struct ArcContainer;

// The game's application: the display mode of one pass of the program's build-and-run loop, the full-screen
// presentation that follows from it, the sea battle's device objects around a device reset, the tooltip style
// and the game's archives.
class CGameApplication : public NK2dLib::CW32Application
{
public:
    explicit CGameApplication(HWND mainWindow);
    // Gives the archives back if the pass did not.
    ~CGameApplication() override;

    // 0 = 1024 x 768, 1 = 1280 x 1024, 2 = 800 x 600; set right after construction.
    void SetDisplayMode(std::int32_t mode) { m_displayMode = mode; }
    std::int32_t GetDisplayMode() const { return m_displayMode; }

    std::uint8_t GetTooltipMargin() const { return m_tooltipMargin; }
    std::uint32_t GetTooltipTextColor() const { return m_tooltipTextColor; }
    std::uint32_t GetTooltipFillColor() const { return m_tooltipFillColor; }
    std::uint32_t GetTooltipBorderColor() const { return m_tooltipBorderColor; }

    // "smain.cpr", "sloca.cpr" and the patches "spatch0.cpr" on up to the first missing one, from the working
    // folder; true when the container is held (and handed to the library). Without the main or the localisation
    // archive nothing is held, and the refused one is named.
    bool MountArchives();
    const std::string& GetRefusedArchive() const { return m_refusedArchive; }
    void ReleaseArchives();
    ArcContainer* GetArchiveContainer() const { return m_archiveContainer; }

    // Full screen in the display mode's size; the caller's multisampling, flags, refresh rate and presentation
    // interval stay.
    void GetDisplaySettings(D3DPRESENT_PARAMETERS& parameters, std::uint32_t& extra,
                            std::uint32_t& secondExtra) override;
    void OnDeviceLost() override;
    void OnDeviceReset(D3DPRESENT_PARAMETERS& parameters) override;

private:
    // The battle view's device objects need rebuilding while the battle, or the pause menu over it, is shown.
    static bool IsBattleViewShown();

    std::int32_t m_displayMode = 0;
    ArcContainer* m_archiveContainer = nullptr;
    std::string m_refusedArchive;
    std::uint8_t m_tooltipMargin = 2;
    std::uint32_t m_tooltipTextColor = 0xFF000000;
    std::uint32_t m_tooltipFillColor = 0xC8DCDCDC;
    std::uint32_t m_tooltipBorderColor = 0;
};
