#pragma once

#include "ScreenController.h"

#include <cstdint>

class CScrollObject;
namespace NK2dLib
{
class CSlider;
}

// The value clamped into the slider's range, with its thumb moved there; nothing without a slider.
void ShowSliderValue(NK2dLib::CSlider* slider, std::int32_t value);

// The options screen's fold-out panel with the water, particle and ship detail sliders: it slides in a scroll
// object out from under the options screen and back. Each slider writes its option at once.
class CGraphicDetailsScreen : public ScreenController
{
public:
    enum EPanelState : std::int32_t
    {
        PanelClosed = 0,
        PanelOpen = 1,
        PanelClosing = 2,
        PanelOpening = 3,
    };

    // The parent is the options screen's root drawable.
    void Init(NK2dLib::CDrawable* parent) override;
    // Animated, unless the panel is closing; at once otherwise.
    void Open(bool animate);
    // Animated, unless the panel is opening; at once otherwise.
    void Shut(bool animate);
    void RefreshSliders();

    void OnScrollFinished();
    void OnWaterChanging(int value);
    void OnParticlesChanging(int value);
    void OnShipsChanging(int value);

    std::int32_t GetPanelState() const { return panelState; }
    CScrollObject* GetScroller() const { return scroller; }
    NK2dLib::CSlider* GetWaterSlider() const { return waterSlider; }
    NK2dLib::CSlider* GetParticleSlider() const { return particleSlider; }
    NK2dLib::CSlider* GetShipSlider() const { return shipSlider; }

private:
    void DetailsChanged();

    NK2dLib::CSlider* waterSlider = nullptr;
    NK2dLib::CSlider* particleSlider = nullptr;
    NK2dLib::CSlider* shipSlider = nullptr;
    CScrollObject* scroller = nullptr;
    std::int32_t panelState = PanelClosed;
    // The highest water detail the device allows, taken when the panel is built.
    std::uint8_t waterLimit = 2;
};
