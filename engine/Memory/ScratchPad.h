#pragma once

#include <cstdint>

// One block of short-lived working memory, taken and given back in strict last-in, first-out order.
class CScratchPad
{
public:
    // The size of the pad the engine makes, which its tests use too.
    static constexpr unsigned kEngineKilobytes = 512;

    explicit CScratchPad(unsigned kilobytes);
    virtual ~CScratchPad();
    CScratchPad(const CScratchPad&) = delete;
    CScratchPad& operator=(const CScratchPad&) = delete;

    virtual void* Alloc(unsigned size);
    virtual unsigned Free(unsigned size);

    unsigned Capacity() const { return m_capacity; }
    unsigned Used() const { return m_used; }
    const void* Block() const { return m_block; }

    static std::uint64_t Round(unsigned size) { return (std::uint64_t(size) + 15) & ~std::uint64_t(15); }

private:
    unsigned m_capacity;
    unsigned m_used = 0;
    unsigned char* m_block;
};
