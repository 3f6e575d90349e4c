#include "MenuNavigator.h"

#include "NetGame.h"

#include <cstdint>
#include <string>

MenuNavigator::MenuNavigator() : CObject("", nullptr) {}

MenuNavigator::~MenuNavigator() = default;

bool MenuNavigator::Init()
{
    return true;
}

void MenuNavigator::ShowMenu(std::int32_t menu)
{
    if (menu < 1 || menu > 14 || menu == 9)
        return;
    m_shownMenu = menu;
}

SigC::Connection MenuNavigator::ConnectClosed(const SigC::Slot0<void>& slot)
{
    return m_closed.connect(slot);
}

void MenuNavigator::EmitClosed()
{
    m_closed.emit();
}

void SetProgramVersion(std::string_view versionText)
{
    std::string text;
    bool commaSeen = false;
    for (char c : versionText)
    {
        if (c == ' ')
            continue;
        if (c == ',')
        {
            if (commaSeen)
                continue;
            commaSeen = true;
            c = '.';
        }
        text += c;
    }
    if (const std::size_t point = text.find('.'); point != std::string::npos)
        text.erase(point, 1);

    // Digit by digit in 16 bits, so that a long run of digits keeps its low 16 bits instead of overflowing.
    std::uint16_t version = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        version = static_cast<std::uint16_t>(version * 10u + static_cast<unsigned>(c - '0'));
    }
    GetNetGame().SetVersionNumber(version);
}
