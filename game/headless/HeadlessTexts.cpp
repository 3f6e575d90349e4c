/*
 * Answers each request for a text or name by passing it on to the application, the name registry
 * or a trader in the world. The name methods hand over an empty string to be filled, and return it
 * empty when a trader number is out of range.
 */
#include "HeadlessTexts.h"

#include "Application.h"
#include "Haendler.h"
#include "Namensregister.h"
#include "World.h"

#include <array>

std::u16string CHeadlessTexts::LoadText(std::uint32_t id)
{
    return m_application.GetString(id);
}

std::u16string CHeadlessTexts::FormatText(std::uint32_t id, const std::vector<std::u16string>& arguments)
{
    // The application takes its arguments as a list ended by a null pointer; the unused places are that end.
    std::array<const char16_t*, 10> a{};
    // Stops one short of the array, so the tenth place stays null: of twelve arguments the first
    // nine are passed. The pointers borrow from `arguments`, which outlives the call.
    for (std::size_t i = 0; i < arguments.size() && i + 1 < a.size(); ++i)
        a[i] = arguments[i].c_str();
    return m_application.FormatString(id, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
}

std::u16string CHeadlessTexts::TownName(std::uint32_t town)
{
    std::u16string name;
    CNamensregister::Get().GetName(5, town, name);
    return name;
}

std::u16string CHeadlessTexts::PersonName(std::uint32_t person)
{
    std::u16string name;
    CNamensregister::Get().FormatName(false, person, name);
    return name;
}

std::u16string CHeadlessTexts::TraderFirstName(std::uint32_t trader)
{
    std::u16string name;
    // Tested before the cast to 16 bits, which would turn 65536 into trader 0.
    if (trader < World::GetHaendlerCount())
        CNamensregister::Get().GetName(0, World::GetHaendler(static_cast<std::uint16_t>(trader))->firstName, name);
    return name;
}

std::u16string CHeadlessTexts::TraderDisplayName(std::uint32_t trader)
{
    std::u16string name;
    if (trader < World::GetHaendlerCount())
        World::GetHaendler(static_cast<std::uint16_t>(trader))->FormatDisplayName(name);
    return name;
}
