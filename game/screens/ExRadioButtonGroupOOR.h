#pragma once

#include <cstdint>
#include <exception>

// A button group asked for an index at or above its member count (or below 0 where a value is read or set).
class CExRadioButtonGroupOOR : public std::exception
{
public:
    CExRadioButtonGroupOOR(std::int32_t count, std::int32_t index) : m_count(count), m_index(index) {}

    std::int32_t GetCount() const { return m_count; }
    std::int32_t GetIndex() const { return m_index; }
    const char* what() const noexcept override { return "button group index out of range"; }

private:
    std::int32_t m_count;
    std::int32_t m_index;
};
