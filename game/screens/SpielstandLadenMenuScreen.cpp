#include "SpielstandLadenMenuScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "MenuNavigator.h"

void CSpielstandLadenMenuScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "SPIELSTANDLADENMENU_800x600.screen"))
        return;
    if (auto* back = FindControl<NK2dLib::CButton>("LM_Zurueck"))
        back->ConnectClicked(SigC::slot(*this, &CSpielstandLadenMenuScreen::OnBack), false);
}

void CSpielstandLadenMenuScreen::OnBack()
{
    if (CInGameController* controller = CInGameController::Get(); controller && controller->GetMenuNavigator())
        controller->GetMenuNavigator()->SetNextMenu(1);
    EmitClosed();
}
