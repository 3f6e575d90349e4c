/*
 * Sets up the title menu and turns each button into a menu number for the navigator. Init loads
 * the layout, resets the session, applies the volumes, wires the buttons, starts the music and
 * writes the version. The button handlers all end in Leave, which stores the next menu and then
 * emits the closed signal.
 */
#include "HauptmenuScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "CInGameController.h"
#include "ColorGradient.h"
#include "FileVersionInfo.h"
#include "LibraryGlobals.h"
#include "MenuNavigator.h"
#include "NetGame.h"
#include "Options.h"
#include "PolyTextButton.h"
#include "TextBox.h"
#include "TextIds.h"
#include "platform/win32/Messages.h"

#include <string>

namespace
{
constexpr std::uint32_t kBarShade = 0x7D000000u;
constexpr std::uint32_t kVersionTextId = NTextIds::VersionLabel;
} // namespace

void CHauptmenuScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "hauptmenu_800x600.screen"))
    {
        // The title is the one screen the player cannot pass: without it the game ends, saying what to reinstall.
        MessageBoxA(nullptr,
                    "The title layout scripts\\hauptmenu_800x600.screen is missing or damaged and cannot be loaded. "
                    "Please reinstall the game.",
                    "Vendral", MB_OK | MB_ICONERROR);
        if (CInGameController* controller = CInGameController::Get())
            controller->AskProgramEnd();
        return;
    }
    if (CInGameController* controller = CInGameController::Get())
        controller->ResetSession();
    Options::Get().ApplyVolumes();

    struct SEntry
    {
        const char* name;
        void (CHauptmenuScreen::*handler)();
    };
    const SEntry entries[] = {
        {"HM_BT_Quit", &CHauptmenuScreen::OnQuit},
        {"HM_BT_LADEN", &CHauptmenuScreen::OnLoad},
        {"HM_BT_SinglePlayer", &CHauptmenuScreen::OnSinglePlayer},
        {"HM_BT_Optionen", &CHauptmenuScreen::OnOptions},
        {"HM_BT_Credits", &CHauptmenuScreen::OnCredits},
        {"HM_BT_Ruhm", &CHauptmenuScreen::OnHallOfFame},
    };
    for (const SEntry& entry : entries)
    {
        auto* button = FindControl<CPolyTextButton>(entry.name);
        // A button the layout lacks is skipped, and the others still work.
        if (!button)
            continue;
        button->SetFace(kTitleFace, 50, 50, 0x206);
        button->SetGlowEnabled(true);
        button->ConnectClicked(SigC::slot(*this, entry.handler), false);
    }

    if (CInGameController* controller = CInGameController::Get(); controller && controller->GetMenuNavigator())
        controller->GetMenuNavigator()->StartMenuMusic();

    if (auto* version = FindControl<NK2dLib::CTextBox>("HM_VERSION"))
    {
        // The version resource's text is 8-bit; it is widened character by character.
        const std::string fileVersion = FileVersionInfo::Get().GetFileVersion();
        // Without an application object the label is empty, and the text is just a space and the
        // version.
        std::u16string text = NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetString(kVersionTextId) : u"";
        text += u' ';
        // The step through unsigned char prevents sign extension: where char is signed, byte 0xE9
        // would otherwise become 0xFFE9 instead of 0x00E9.
        for (char c : fileVersion)
            text += static_cast<char16_t>(static_cast<unsigned char>(c));
        version->SetText(text);
    }
    // The two bars mirror each other: the left one runs from the shade to 0, the right one from 0
    // to the shade.
    if (auto* left = FindControl<CColorGradient>("HM_Balken_left"))
        left->SetColors(kBarShade, 0);
    if (auto* right = FindControl<CColorGradient>("HM_Balken_right"))
        right->SetColors(0, kBarShade);
}

// The next menu must be set before the signal, because this object is gone after it. For the same
// reason a handler may not touch a member once Leave returns.
void CHauptmenuScreen::Leave(std::int32_t menu)
{
    if (CInGameController* controller = CInGameController::Get(); controller && controller->GetMenuNavigator())
        controller->GetMenuNavigator()->SetNextMenu(menu);
    // The navigator deletes this screen here.
    EmitClosed();
}

void CHauptmenuScreen::OnLoad()
{
    Leave(2);
}

void CHauptmenuScreen::OnSinglePlayer()
{
    // The game is hosted before leaving, so it is already set up when the navigator moves on to
    // menu 4.
    HostGame(1, u"SinglePlayerGame");
    Leave(4);
}

void CHauptmenuScreen::OnOptions()
{
    Leave(7);
}

void CHauptmenuScreen::OnCredits()
{
    Leave(8);
}

void CHauptmenuScreen::OnHallOfFame()
{
    Leave(13);
}

// Quitting is a menu change like the others; the program is not ended directly here, unlike in
// Init when the layout fails to load.
void CHauptmenuScreen::OnQuit()
{
    Leave(6);
}
