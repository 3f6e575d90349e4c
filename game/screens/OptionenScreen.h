#pragma once

#include "ScreenController.h"

#include <cstdint>
#include <memory>

class CGraphicDetailsScreen;
namespace NK2dLib
{
class CTextBox;
}

// The options (menu 7), from the title or over a running game: display mode, tooltips, autosave, the overall
// graphics level with its presets and the details panel, the volumes and the game speed, and over a game the
// save, load and leave buttons. Changes apply at once; the options file is written when the screen closes.
class COptionenScreen : public ScreenController
{
public:
    COptionenScreen();
    ~COptionenScreen() override;

    void Init(NK2dLib::CDrawable* parent) override;
    // Deletes the details panel and writes the options, also when the layout never loaded.
    void Close() override;

    void OnBack();
    void OnSave();
    void OnLoad();
    void OnLeave();
    void OnLeaveConfirmed();
    void OnLeaveCancelled();
    void OnDisplayMode();
    void OnTooltips();
    void OnAutosave();
    void OnDetails();
    void OnCloseDetails();
    void OnGraphicsLevel(int level);
    void OnMusicVolume(int value);
    void OnSoundVolume(int value);
    void OnVideoVolume(int value);
    void OnGameSpeed(int value);

    void Refresh();
    // The overall slider from the three details: their sum against 0.7 and 0.35 of the largest sum.
    void RecomputeGraphicsLevel();
    static std::int32_t GraphicsLevel(std::uint8_t water, std::uint8_t ships, std::uint8_t particles);
    // The preset of "scripts\menu.ini" for the level (0 low, 1 middle, 2 high); water is capped by the device.
    static void LoadPreset(std::int32_t level);

    CGraphicDetailsScreen* GetDetails() const { return details.get(); }

private:
    NK2dLib::CTextBox* resolutionText = nullptr;
    NK2dLib::CTextBox* tooltipsText = nullptr;
    NK2dLib::CTextBox* autosaveText = nullptr;
    std::unique_ptr<CGraphicDetailsScreen> details;
};
