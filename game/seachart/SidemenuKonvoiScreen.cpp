#include "SidemenuKonvoiScreen.h"

void CSidemenuKonvoiScreen::SelectButton(std::int32_t index)
{
    ++m_selects;
    if (index >= 0 && index < ButtonCount)
        m_selected = index;
}
