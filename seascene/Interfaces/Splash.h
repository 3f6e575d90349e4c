#pragma once

#include <cstdint>
#include <cstring>

// Where the last step's cannon balls fell into the sea; the battle plays its sound there.
class CSplash
{
public:
    CSplash() = default;
    CSplash(const CSplash&) = delete;
    CSplash& operator=(const CSplash&) = delete;

    virtual bool IsSet() const { return m_set != 0; }
    virtual const float* Position() const { return m_position; }
    virtual void Clear() { m_set = 0; }
    virtual ~CSplash() = default;

    void Set(const float position[4])
    {
        m_set = 1;
        std::memcpy(m_position, position, sizeof m_position);
    }

private:
    std::uint8_t m_set = 0;
    float m_position[4] = {0, 0, 0, 0};
};
