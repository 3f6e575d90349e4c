#include "MenuNavigator.h"

#include "NetGame.h"

#include <cstdint>
#include <string>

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
