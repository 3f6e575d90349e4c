#include "SchatzkisteScreen.h"

// The library's messages before its drawables: the platform layer has a Messages.h too.
#include "k2d/Src/Messages.h"

#include "Drawable.h"

using namespace NK2dLib;

CSchatzkisteScreen::CSchatzkisteScreen(int) {}

void CSchatzkisteScreen::Init(CDrawable* parent)
{
    LoadScreen(parent, "Schatzkiste_800x600.screen");
}

SigC::Connection CSchatzkisteScreen::ConnectTaken(const SigC::Slot1<void, std::uint16_t>& slot)
{
    return m_taken.connect(slot);
}
