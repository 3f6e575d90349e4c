/*
 * Runs the options screen on the shared Options object: handlers write a value there, and the
 * texts and sliders are set again from it. Init loads the layout, trims or wires it according to
 * whether a game is running, and puts the graphics details panel under the same screen. The
 * buttons that go to another menu first give the navigator its number and then call EmitClosed.
 * Leaving a running game goes through a parchment question, and only its confirmation ends the
 * session.
 */
#include "OptionenScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "DynamicImg.h"
#include "GraphicDetailsScreen.h"
#include "Haendler.h"
#include "HaendlerStatistik.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "LocalPlayerInBattle.h"
#include "MenuNavigator.h"
#include "NamedObjectRegistry.h"
#include "NetGame.h"
#include "Options.h"
#include "PergamentAllgemeinScreen.h"
#include "Slider.h"
#include "Static.h"
#include "TextBox.h"
#include "TextFormatting.h"
#include "TextIds.h"
#include "World.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace
{
// Null while there is no controller or it has no navigator, so callers test the result first.
MenuNavigator* Navigator()
{
    CInGameController* controller = CInGameController::Get();
    return controller ? controller->GetMenuNavigator() : nullptr;
}

// False without a controller or navigator, which makes Init build the title variant.
bool InGame()
{
    MenuNavigator* navigator = Navigator();
    return navigator && navigator->IsInGame();
}

std::u16string OptionsText(std::uint32_t id)
{
    std::u16string text;
    GetPlainText(id, text);
    return text;
}

// A missing box is passed over: the three box pointers are null before Init, after Close and when
// the layout lacks the control.
void ShowText(NK2dLib::CTextBox* box, std::uint32_t id)
{
    if (box)
        box->SetText(OptionsText(id));
}

// The button's disabling also ends its hover look.
void Disable(NK2dLib::CButton* button)
{
    if (button)
        button->SetEnabled(false);
}

// The detail a preset value names: a prefix of "low", "middle" or "high", tried in that order; -1 for another.
std::int32_t PresetDetail(std::string_view value)
{
    // The value must be the prefix, not the word: "mid" gives 1 and "hi" gives 2, while "highest"
    // gives -1. An empty value is a prefix of the first word and gives 0.
    const std::string_view words[] = {"low", "middle", "high"};
    for (std::int32_t level = 0; level < 3; ++level)
        if (words[static_cast<std::size_t>(level)].substr(0, value.size()) == value)
            return level;
    return -1;
}

} // namespace

COptionenScreen::COptionenScreen() = default;

COptionenScreen::~COptionenScreen() = default;

// Without the layout nothing else is set up, so details stays null and the handlers that use it
// test for that. The game state is read once, so buttons, background and insets agree on one
// variant.
void COptionenScreen::Init(NK2dLib::CDrawable* parent)
{
    NK2dLib::CDrawable* screen = LoadScreen(parent, "OPTIONENSCREEN_800x600.screen");
    if (!screen)
        return;
    const bool inGame = InGame();
    CInGameController* controller = CInGameController::Get();
    // Over a game, saving needs a controller with a town view; otherwise the button stays in place
    // but is disabled.
    if (inGame && !(controller && controller->HasTownView()))
        Disable(FindControl<NK2dLib::CButton>("OP_Speichern"));
    if (inGame && LocalPlayerInBattle(true))
    {
        Disable(FindControl<NK2dLib::CButton>("OP_AuflDec"));
        Disable(FindControl<NK2dLib::CButton>("OP_AuflInc"));
    }
    auto* back = FindControl<NK2dLib::CButton>("OP_Back");
    if (!inGame)
    {
        // The quit button's place is read before it goes.
        if (auto* leave = FindControl<NK2dLib::CButton>("OP_Beenden"))
        {
            const NK2dLib::CScreenPoint place = leave->GetPosition();
            leave->Destroy();
            if (back)
                back->SetPositionPt(place);
        }
        // At the title the save and load buttons are removed, not just disabled.
        for (const char* name : {"OP_Speichern", "OP_Laden"})
            if (auto* button = FindControl<NK2dLib::CButton>(name))
                button->Destroy();
        if (back)
            back->SetText(OptionsText(NTextIds::MenuBack));
    }
    else
    {
        // These three handlers are connected only over a game; at the title their buttons were
        // destroyed above.
        if (auto* leave = FindControl<NK2dLib::CButton>("OP_Beenden"))
            leave->ConnectClicked(SigC::slot(*this, &COptionenScreen::OnLeave), false);
        if (auto* save = FindControl<NK2dLib::CButton>("OP_Speichern"))
            save->ConnectClicked(SigC::slot(*this, &COptionenScreen::OnSave), false);
        if (auto* load = FindControl<NK2dLib::CButton>("OP_Laden"))
            load->ConnectClicked(SigC::slot(*this, &COptionenScreen::OnLoad), false);
    }

    resolutionText = FindControl<NK2dLib::CTextBox>("OP_AkRes");
    tooltipsText = FindControl<NK2dLib::CTextBox>("OP_AkTooltips");
    autosaveText = FindControl<NK2dLib::CTextBox>("OP_AkAutoSave");
    // The decrease and increase buttons of a two-valued option share one handler, because a step
    // in either direction gives the other value.
    const struct
    {
        const char* name;
        void (COptionenScreen::*handler)();
    } buttons[] = {{"OP_AuflDec", &COptionenScreen::OnDisplayMode},
                   {"OP_AuflInc", &COptionenScreen::OnDisplayMode},
                   {"OP_TooltipsDec", &COptionenScreen::OnTooltips},
                   {"OP_TooltipsInc", &COptionenScreen::OnTooltips},
                   {"OP_AutosaveDec", &COptionenScreen::OnAutosave},
                   {"OP_AutosaveInc", &COptionenScreen::OnAutosave},
                   {"OP_Back", &COptionenScreen::OnBack},
                   {"OP_Details", &COptionenScreen::OnDetails}};
    for (const auto& entry : buttons)
        if (auto* button = FindControl<NK2dLib::CButton>(entry.name))
            button->ConnectClicked(SigC::slot(*this, entry.handler), false);

    // The flag picks the signal. The graphics handler reads an ini file and rewrites three
    // details, so it is tied to the changed signal, while the volumes and the game speed follow
    // the changing signal.
    const struct
    {
        const char* name;
        void (COptionenScreen::*handler)(int);
        bool committed;
    } sliders[] = {{"OP_SliderGrafik", &COptionenScreen::OnGraphicsLevel, true},
                   {"OP_SliderSound", &COptionenScreen::OnSoundVolume, false},
                   {"OP_SliderMusik", &COptionenScreen::OnMusicVolume, false},
                   {"OP_SliderVideos", &COptionenScreen::OnVideoVolume, false},
                   {"OP_SliderSpiel", &COptionenScreen::OnGameSpeed, false}};
    for (const auto& entry : sliders)
        if (auto* slider = FindControl<NK2dLib::CSlider>(entry.name))
        {
            if (NK2dLib::CButton* thumb = slider->GetDragButton())
                thumb->SetEnabled(true);
            if (entry.committed)
                slider->ConnectValueChanged(SigC::slot(*this, entry.handler));
            else
                slider->ConnectValueChanging(SigC::slot(*this, entry.handler));
        }

    if (auto* background = FindControl<CDynamicImg>("OP_Bg"))
        background->LoadImage(inGame ? "images\\menu\\MenuInGameHG.vyr" : "images\\menu\\einstellungsscreen02.vyr");
    if (inGame)
        InsetBarsForGame({"OP_CaptionBg", "OP_NavBar"});

    CenterOnDisplay();
    // Refresh does not need the details panel, which is created only afterwards, under the loaded
    // screen, and starts shut.
    Refresh();
    details = std::make_unique<CGraphicDetailsScreen>();
    details->Init(screen);
    details->Shut(false);
    RecomputeGraphicsLevel();
}

// The details panel goes first because it was initialised under this screen, which the base class
// closes last. With the box pointers cleared, a later Refresh cannot write to the boxes of a
// closed screen.
void COptionenScreen::Close()
{
    if (details)
    {
        details->Close();
        details.reset();
    }
    Options::Get().Save();
    resolutionText = tooltipsText = autosaveText = nullptr;
    ScreenController::Close();
}

// Over a game the next menu is 11, from the title 1. It is set before EmitClosed, so the choice is
// in place for whatever reacts to the closing.
void COptionenScreen::OnBack()
{
    if (MenuNavigator* navigator = Navigator())
        navigator->SetNextMenu(navigator->IsInGame() ? 11 : 1);
    EmitClosed();
}

void COptionenScreen::OnSave()
{
    if (MenuNavigator* navigator = Navigator())
        navigator->SetNextMenu(3);
    EmitClosed();
}

void COptionenScreen::OnLoad()
{
    if (MenuNavigator* navigator = Navigator())
        navigator->SetNextMenu(2);
    EmitClosed();
}

// Only asks: the session is untouched until OnLeaveConfirmed, and this screen stays open because
// EmitClosed is not called here.
void COptionenScreen::OnLeave()
{
    CInGameController* controller = CInGameController::Get();
    if (!controller)
        return;
    controller->OpenPergamentAllgemein(3, nullptr);
    controller->ShowPergamentPortrait(false);
    controller->ShowPergamentSecondPortrait(false);
    controller->SetPergamentText(u"<n><c>" + OptionsText(NTextIds::LeaveGameQuestion));
    controller->SetPergamentTitle(OptionsText(NTextIds::LeaveGameTitle));
    controller->SetPergamentHeight(150);
    controller->ShowPergamentHeadline(true);
    controller->ConnectPergamentButton(0, SigC::slot(*this, &COptionenScreen::OnLeaveConfirmed));
    controller->ConnectPergamentButton(1, SigC::slot(*this, &COptionenScreen::OnLeaveCancelled));
    if (CPergamentAllgemeinScreen* parchment = controller->GetPergamentDialog())
    {
        parchment->SetModal(true);
        parchment->CenterOnDisplay();
    }
}

// Closes the question alone; the session and this screen go on as before.
void COptionenScreen::OnLeaveCancelled()
{
    if (CInGameController* controller = CInGameController::Get())
        controller->ClosePergamentAllgemein();
}

// Keeps a fixed order: read the result, pause and close the session, drop the question, then close
// this screen and set the controller's modes.
void COptionenScreen::OnLeaveConfirmed()
{
    CInGameController* controller = CInGameController::Get();
    if (controller)
        controller->SetInterfaceState(5);
    // The goal is read before the session goes; a trader without statistics has not reached it.
    bool goalReached = false;
    // The index is compared with the trader count before it is narrowed to 16 bits; one out of
    // range leaves goalReached false.
    const std::uint32_t trader = GetNetGame().GetLocalTraderIndex();
    if (trader < World::GetHaendlerCount())
        if (const CHaendler* house = World::GetHaendler(static_cast<std::uint16_t>(trader)))
            if (const CHaendlerStatistik* statistics = house->GetStatistics())
                goalReached = statistics->goalFlag;
    GetNetGame().Pause();
    GetNetGame().CloseSession();
    if (controller)
        controller->ClosePergamentAllgemein();
    if (MenuNavigator* navigator = Navigator())
        navigator->SetNextMenu(0);
    EmitClosed();
    // After EmitClosed only locals are used, no members of this screen. A reached goal gives menu
    // mode 12, otherwise 1.
    if (controller)
    {
        controller->SetMenuMode(goalReached ? 12 : 1);
        controller->SetLayoutMode(2);
    }
}

// Toggles between 0 and 1; a stored value other than 1 becomes 1.
void COptionenScreen::OnDisplayMode()
{
    Options& options = Options::Get();
    options.viewSwitch = options.viewSwitch == 1 ? 0 : 1;
    Refresh();
}

// Goes through SetToggle, whereas autosave is written straight into its field.
void COptionenScreen::OnTooltips()
{
    Options::Get().SetToggle(Options::Get().tooltips ? 0 : 1);
    Refresh();
}

void COptionenScreen::OnAutosave()
{
    Options::Get().autoSave = Options::Get().autoSave ? 0 : 1;
    Refresh();
}

void COptionenScreen::OnDetails()
{
    if (details)
        details->Open(true);
}

// Shuts the panel without deleting it, so OnDetails can open the same one again.
void COptionenScreen::OnCloseDetails()
{
    if (details)
        details->Shut(true);
}

// The preset must be loaded first, so that the panel's refresh finds the new details in the
// options.
void COptionenScreen::OnGraphicsLevel(int level)
{
    LoadPreset(level);
    if (details)
        details->RefreshSliders();
}

// The clamp comes before the narrowing cast: 300 would otherwise wrap to 44 and -1 to 255. The
// other volumes and the game speed do the same.
void COptionenScreen::OnMusicVolume(int value)
{
    Options::Get().musicVolume = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    Options::Get().ApplyVolumes();
}

void COptionenScreen::OnSoundVolume(int value)
{
    Options::Get().sampleVolume = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    Options::Get().ApplyVolumes();
}

void COptionenScreen::OnVideoVolume(int value)
{
    Options::Get().effectVolume = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
    Options::Get().ApplyVolumes();
}

// Handed to SetGameSpeed rather than stored directly like the volumes.
void COptionenScreen::OnGameSpeed(int value)
{
    Options::Get().SetGameSpeed(static_cast<std::uint8_t>(std::clamp(value, 0, 255)));
}

// Takes what it shows from the options, so a handler has only to change its option and call this.
// The display mode's text id is DisplayModes plus the value, so the texts must lie one after the
// other.
void COptionenScreen::Refresh()
{
    const Options& options = Options::Get();
    ShowText(resolutionText, NTextIds::DisplayModes + options.viewSwitch);
    ShowText(tooltipsText, options.tooltips ? NTextIds::OptionOn : NTextIds::OptionOff);
    ShowText(autosaveText, options.autoSave ? NTextIds::OptionOn : NTextIds::OptionOff);
    RecomputeGraphicsLevel();
    ShowSliderValue(FindControl<NK2dLib::CSlider>("OP_SliderMusik"), options.musicVolume);
    ShowSliderValue(FindControl<NK2dLib::CSlider>("OP_SliderSound"), options.sampleVolume);
    ShowSliderValue(FindControl<NK2dLib::CSlider>("OP_SliderVideos"), options.effectVolume);
    ShowSliderValue(FindControl<NK2dLib::CSlider>("OP_SliderSpiel"), options.gameSpeed);
}

// With details of 0 to 2 the largest sum is 6 and the factor is one sixth. A sum of 5 gives about
// 0.83 and level 2, 4 gives about 0.67 and level 1, 3 gives 0.5 and level 1, and 2 gives about
// 0.33 and level 0.
std::int32_t COptionenScreen::GraphicsLevel(std::uint8_t water, std::uint8_t ships, std::uint8_t particles)
{
    const float share = static_cast<float>(water + ships + particles) * 0.16666667f;
    if (share >= 0.7f)
        return 2;
    return share >= 0.35f ? 1 : 0;
}

void COptionenScreen::RecomputeGraphicsLevel()
{
    if (!GetScreen())
        return;
    const Options& options = Options::Get();
    ShowSliderValue(FindControl<NK2dLib::CSlider>("OP_SliderGrafik"),
                GraphicsLevel(options.detailLevel, options.detailSetting2, options.detailSetting3));
}

// Changes only the options, not the controls, so it needs no open screen; a level outside 0 to 2
// changes nothing.
void COptionenScreen::LoadPreset(std::int32_t level)
{
    const char* const sections[] = {"GrafikDetailsStufe_low", "GrafikDetailsStufe_middle", "GrafikDetailsStufe_high"};
    if (level < 0 || level > 2)
        return;
    Options& options = Options::Get();
    // Targets and keys run in parallel: the value of key k is stored through target k, so both
    // must keep the same order.
    std::uint8_t* const targets[] = {&options.detailLevel, &options.detailSetting2, &options.detailSetting3};
    const char* const keys[] = {"Wasserdetails", "Schiffdetails", "Partikel"};
    NK2dLib::CIniReader* reader = NK2dLib::AcquireIniReader("scripts\\menu.ini");
    for (std::size_t k = 0; k < 3; ++k)
    {
        // The buffer starts as "low", so without a reader all three details become 0.
        char value[64] = "low";
        if (reader)
            reader->GetString(sections[level], keys[k], "low", value, sizeof value);
        // An unknown word leaves the detail at its former value instead of falling back to low.
        if (const std::int32_t detail = PresetDetail(value); detail >= 0)
            *targets[k] = static_cast<std::uint8_t>(detail);
    }
    NK2dLib::ReleaseIniReader(reader);
    // The cap follows the loop so that it acts on the value just loaded: water at 2 with a
    // detected level of 1 ends as 1. Ships and particles are not capped.
    options.detailLevel = std::min(options.detailLevel, options.DetectDetailLevel());
}
