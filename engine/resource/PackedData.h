#pragma once

#include <cstdint>

// The growable byte buffer binary files are built in before they are saved. Appends go to a movable write
// position, so a writer can leave a placeholder, write what follows, go back to fill in a length and return
// to the end.
class CPackedData
{
public:
    CPackedData();
    ~CPackedData();
    CPackedData(const CPackedData&) = delete;
    CPackedData& operator=(const CPackedData&) = delete;

    void Append(const void* bytes, std::uint32_t n);
    // Makes room for n bytes of data.
    void Reserve(std::uint32_t n);
    // Pads the data with zero bytes to a multiple of a, a power of two; the position is at the end.
    void Align(std::uint32_t a);
    std::uint32_t Position() const { return m_position; }
    void SetPosition(std::uint32_t offset) { m_position = offset; }
    // Writes the data to the file; an existing file is only replaced once every byte is written.
    void Save(const char* path) const;

    std::uint32_t Size() const { return m_size; }
    std::uint32_t Capacity() const { return m_capacity; }
    const std::uint8_t* Data() const { return DataOf(m_block); }

private:
    static std::uint8_t* DataOf(std::uint8_t* block);

    std::uint32_t m_position = 0;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
    std::uint8_t* m_block = nullptr;
    std::uint8_t m_zeros[16] = {};
};
