#include "RuhmeshalleScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Button.h"
#include "CInGameController.h"
#include "MenuNavigator.h"

void CRuhmeshalleScreen::Init(NK2dLib::CDrawable* parent)
{
    if (!LoadScreen(parent, "RUHMESHALLE_800x600.screen"))
        return;
    if (auto* back = FindControl<NK2dLib::CButton>("RH_Zurueck"))
        back->ConnectClicked(SigC::slot(*this, &CRuhmeshalleScreen::OnBack), false);
}

void CRuhmeshalleScreen::OnBack()
{
    if (CInGameController* controller = CInGameController::Get(); controller && controller->GetMenuNavigator())
        controller->GetMenuNavigator()->SetNextMenu(1);
    EmitClosed();
}
