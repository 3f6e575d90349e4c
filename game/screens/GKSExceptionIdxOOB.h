/*
 * Carries the count and the rejected index from the throw to the handler, unchecked, while the
 * message is a fixed literal that contains neither number.
 */
#pragma once

#include <cstdint>
#include <exception>

// The two-panel list asked for an entry outside 0 .. count - 1.
class CGKSExceptionIdxOOB : public std::exception
{
public:
    CGKSExceptionIdxOOB(std::int32_t count, std::int32_t index) : m_count(count), m_index(index) {}

    std::int32_t GetCount() const { return m_count; }
    std::int32_t GetIndex() const { return m_index; }
    const char* what() const noexcept override { return "panel list index out of range"; }

private:
    std::int32_t m_count;
    std::int32_t m_index;
};
