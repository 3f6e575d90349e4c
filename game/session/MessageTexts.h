#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The texts with which the session composes what it shows: the game's text table and the names of the
// name registry and the traders.
class IMessageTexts
{
public:
    virtual ~IMessageTexts() = default;
    virtual std::u16string LoadText(std::uint32_t id) = 0;
    virtual std::u16string FormatText(std::uint32_t id, const std::vector<std::u16string>& arguments) = 0;
    virtual std::u16string TownName(std::uint32_t town) = 0;
    virtual std::u16string PersonName(std::uint32_t person) = 0;
    // The first name of the person the trader's record refers to.
    virtual std::u16string TraderFirstName(std::uint32_t trader) = 0;
    virtual std::u16string TraderDisplayName(std::uint32_t trader) = 0;
};
