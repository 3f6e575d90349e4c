#pragma once

#include "MessageTexts.h"

namespace NK2dLib
{
class CApplication;
}

// The session's texts from the application's string tables, and the names from the name registry and the
// world, as the game shows them.
class CHeadlessTexts : public IMessageTexts
{
public:
    // The application stays the caller's.
    explicit CHeadlessTexts(NK2dLib::CApplication& application) : m_application(application) {}

    std::u16string LoadText(std::uint32_t id) override;
    // At most nine arguments, as many as a text can name (%1 to %9); further ones are not filled in.
    std::u16string FormatText(std::uint32_t id, const std::vector<std::u16string>& arguments) override;
    std::u16string TownName(std::uint32_t town) override;
    // The name of the convoy the person commands.
    std::u16string PersonName(std::uint32_t person) override;
    std::u16string TraderFirstName(std::uint32_t trader) override;
    std::u16string TraderDisplayName(std::uint32_t trader) override;

private:
    NK2dLib::CApplication& m_application;
};
