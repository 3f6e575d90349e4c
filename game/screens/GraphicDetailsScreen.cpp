/*
 * Slides a panel of three detail sliders in and out of view and writes their values into the
 * options. Init builds a scroll object, loads the layout into it and sets up the sliders. Open and
 * Shut start a scroll or jump to an end position, and OnScrollFinished settles panelState once an
 * animated move is over. A slider change goes straight to Options and then asks the options screen
 * to recompute its graphics level.
 */
#include "GraphicDetailsScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "DrawableFactory.h"
#include "LibraryGlobals.h"
#include "MenuNavigator.h"
#include "OptionenScreen.h"
#include "Options.h"
#include "ScrollObject.h"
#include "Slider.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Looked up afresh for each use, and null when the controller, its navigator or the options screen
// is absent.
COptionenScreen* OptionsScreen()
{
    CInGameController* controller = CInGameController::Get();
    MenuNavigator* navigator = controller ? controller->GetMenuNavigator() : nullptr;
    return navigator ? navigator->GetOptions() : nullptr;
}
} // namespace

void ShowSliderValue(NK2dLib::CSlider* slider, std::int32_t value)
{
    if (!slider)
        return;
    // std::clamp needs an upper bound that is not below the lower one, so the maximum is first
    // raised to at least the minimum. With a range of 0 to 2, a value of 5 is shown as 2.
    slider->SetValue(std::clamp(value, slider->GetMinimum(), std::max(slider->GetMinimum(), slider->GetMaximum())),
                     false);
    slider->UpdateThumbPosition();
}

void CGraphicDetailsScreen::Init(NK2dLib::CDrawable* parent)
{
    scroller = NK2dLib::g_pDrawableFactory
                   ? dynamic_cast<CScrollObject*>(
                         NK2dLib::g_pDrawableFactory->CreateDrawable("CScrollObject", "GraphicDetailsScroller", parent))
                   : nullptr;
    // A null scroller turns Open, Shut and OnScrollFinished into no-ops, so the panel simply stays
    // away.
    if (!scroller)
        return;
    scroller->Create();
    NK2dLib::CDrawable* layout = LoadScreen(scroller, "GRAPHICDETAILS_800x600.screen");
    if (!layout)
        return;
    // The scroller is the window below the options screen where the panel shows, at the layout's place in the
    // parent; the layout stands right above that window inside it, so that scrolling moves it down into view.
    const NK2dLib::CScreenRect& own = layout->GetRect();
    const std::int32_t width = std::abs(own.Width());
    const std::int32_t height = std::abs(own.bottom - own.top);
    const NK2dLib::CScreenPoint at = layout->GetPosition();
    scroller->SetRect(NK2dLib::CScreenRect(at.x, at.y, width, height));
    // For a layout 300 high this is y = -300, just above the scroller's window. The positions are
    // captured after this move, so that the hidden place is the starting one.
    layout->SetPosition(0, -height);
    scroller->CaptureItemPositions();
    scroller->ConnectFinished(SigC::slot(*this, &CGraphicDetailsScreen::OnScrollFinished));
    // The extra 1 makes the full height a reachable position: a height of 300 gives a range of
    // 301, whose last position, range less one, is 300. Open and OnScrollFinished rely on that.
    scroller->SetScrollParams(CScrollObject::ORIENTATION_VERTICAL, height + 1, 0, 10, 1);

    if (auto* close = FindControl<NK2dLib::CButton>("GD_Close"))
        close->ConnectClicked(
            []
            {
                if (COptionenScreen* options = OptionsScreen())
                    options->OnCloseDetails();
            },
            false);

    waterLimit = Options::Get().DetectDetailLevel();
    waterSlider = FindControl<NK2dLib::CSlider>("GD_SliderWasserDetails");
    if (waterSlider)
    {
        waterSlider->ConnectValueChanging(SigC::slot(*this, &CGraphicDetailsScreen::OnWaterChanging));
        const std::int32_t layoutWidth = std::abs(waterSlider->GetRect().Width());
        // The slider is shortened to the levels allowed, a third of its width for each. At 150
        // wide, a limit of 1 gives 50 * 2 = 100 and a limit of 2 the full 150. The division comes
        // first, so 100 wide with limit 2 becomes 99.
        waterSlider->SetSize(layoutWidth / 3 * (waterLimit + 1), std::abs(waterSlider->GetRect().bottom -
                                                                           waterSlider->GetRect().top));
        waterSlider->SetMinimum(0);
        waterSlider->UpdateStepSize();
        waterSlider->SetMaximum(std::max<std::int32_t>(waterLimit, waterSlider->GetMinimum()));
        waterSlider->UpdateStepSize();
    }
    particleSlider = FindControl<NK2dLib::CSlider>("GD_SliderPartikelDetails");
    if (particleSlider)
        particleSlider->ConnectValueChanging(SigC::slot(*this, &CGraphicDetailsScreen::OnParticlesChanging));
    shipSlider = FindControl<NK2dLib::CSlider>("GD_SliderSchiffDetails");
    if (shipSlider)
        shipSlider->ConnectValueChanging(SigC::slot(*this, &CGraphicDetailsScreen::OnShipsChanging));
    // Comes last because the values are clamped into the ranges set above.
    RefreshSliders();
}

void CGraphicDetailsScreen::Open(bool animate)
{
    if (!scroller)
        return;
    if (!animate)
    {
        panelState = PanelOpen;
        scroller->JumpTo(scroller->GetRange() - 1);
        scroller->SetVisible(true);
        return;
    }
    // An animated request during closing is dropped, not queued; the caller has to ask again once
    // the panel is shut. The jump above works in every state.
    if (panelState == PanelClosing)
        return;
    scroller->SetSpeed(5, 2);
    scroller->StartScroll(CScrollObject::MODE_DOWN);
    scroller->SetVisible(true);
    panelState = PanelOpening;
}

void CGraphicDetailsScreen::Shut(bool animate)
{
    if (!scroller)
        return;
    if (!animate)
    {
        panelState = PanelClosed;
        scroller->JumpTo(0);
        return;
    }
    // The mirror of Open: an animated request while the panel is still opening is dropped.
    if (panelState == PanelOpening)
        return;
    scroller->SetSpeed(5, 1);
    scroller->StartScroll(CScrollObject::MODE_UP);
    panelState = PanelClosing;
}

void CGraphicDetailsScreen::OnScrollFinished()
{
    if (!scroller)
        return;
    // The position decides, not the state that was under way. A scroll that ends between the two
    // ends leaves panelState and visibility unchanged.
    if (scroller->GetPosition() == 0)
    {
        panelState = PanelClosed;
        scroller->SetVisible(false);
    }
    else if (scroller->GetPosition() >= scroller->GetRange() - 1)
    {
        panelState = PanelOpen;
        scroller->SetVisible(true);
    }
}

void CGraphicDetailsScreen::RefreshSliders()
{
    const Options& options = Options::Get();
    // A stored level above the limit is shown as 0, not as the limit: with limit 1, a stored 2
    // puts the slider at 0. The option itself is not changed here.
    ShowSliderValue(waterSlider, options.detailLevel > waterLimit ? 0 : options.detailLevel);
    ShowSliderValue(particleSlider, options.detailSetting3);
    ShowSliderValue(shipSlider, options.detailSetting2);
}

void CGraphicDetailsScreen::OnWaterChanging(int value)
{
    // The range is tested before the cast, since -1 would turn into 255 as an 8-bit value. As in
    // RefreshSliders, a value above the limit falls to 0.
    Options::Get().detailLevel = static_cast<std::uint8_t>(value > waterLimit || value < 0 ? 0 : value);
    DetailsChanged();
}

void CGraphicDetailsScreen::OnParticlesChanging(int value)
{
    // Out-of-range values go to the nearer end here, so 5 is stored as 2.
    Options::Get().detailSetting3 = static_cast<std::uint8_t>(std::clamp(value, 0, 2));
    DetailsChanged();
}

void CGraphicDetailsScreen::OnShipsChanging(int value)
{
    Options::Get().detailSetting2 = static_cast<std::uint8_t>(std::clamp(value, 0, 2));
    DetailsChanged();
}

void CGraphicDetailsScreen::DetailsChanged()
{
    if (COptionenScreen* options = OptionsScreen())
        options->RecomputeGraphicsLevel();
}
