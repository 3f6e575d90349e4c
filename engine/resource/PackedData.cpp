/*
 * Builds a file's bytes in one heap block that starts with a four-byte count, followed by data at
 * the next 16-byte boundary. Writes go through Append, which calls Reserve first and then advances
 * the position. Growing replaces the block, so a pointer from Data does not survive it.
 */
#include "PackedData.h"

#include "ErrorId.h"
#include "GenericException.h"
#include "SafeWrite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
const char* const kPackedDataSource = "Resource\\PackedData";
constexpr std::uint32_t kFirstBlock = 1024;

// Zeroed, so bytes skipped by a seek past the end never carry stale heap contents into a file.
std::uint8_t* NewPackedBlock(std::uint32_t bytes)
{
    auto* block = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (!block)
        throw std::bad_alloc();
    return block;
}

[[noreturn]] void RefuseSave(unsigned id, unsigned line, const std::string& text)
{
    auto* error = new CGenericException(id, kPackedDataSource, line);
    error->InfoStream() << text;
    throw error;
}
} // namespace

CPackedData::CPackedData() : m_capacity(kFirstBlock), m_block(NewPackedBlock(kFirstBlock))
{
    const std::uint32_t one = 1;
    std::memcpy(m_block, &one, 4);
}

CPackedData::~CPackedData()
{
    std::uint32_t count;
    // The constructor stores a count of 1 and Reserve carries it over, so it drops to 0 here and
    // the block is freed.
    std::memcpy(&count, m_block, 4);
    if (--count == 0)
        std::free(m_block);
    else
        std::memcpy(m_block, &count, 4);
}

std::uint8_t* CPackedData::DataOf(std::uint8_t* block)
{
    // A block at a multiple of 16 has its data at byte 16: 4 for the count and 12 of padding.
    const auto address = reinterpret_cast<std::uintptr_t>(block + 4);
    return block + 4 + ((16 - address % 16) % 16);
}

void CPackedData::Reserve(std::uint32_t n)
{
    // The 32 spare bytes cover the count and at most 15 of padding. With a capacity of 1024, n =
    // 1000 needs 1032, so the block grows to 1536.
    if (std::uint64_t{m_capacity} >= std::uint64_t{n} + 32)
        return;
    const std::uint32_t bytes =
        static_cast<std::uint32_t>(std::max<std::uint64_t>(std::uint64_t{n} + 32, std::uint64_t{m_capacity} * 3 / 2));
    std::uint8_t* block = NewPackedBlock(bytes);
    std::memcpy(block, m_block, 4);
    // Copied from data start to data start, because the padding can differ between the two blocks.
    std::memcpy(DataOf(block), DataOf(m_block), m_size);
    std::free(m_block);
    m_block = block;
    m_capacity = bytes;
}

void CPackedData::Append(const void* bytes, std::uint32_t n)
{
    Reserve(m_position + n);
    if (n != 0) // a caller may pass no bytes at all, and memcpy must not see a null source
        std::memcpy(DataOf(m_block) + m_position, bytes, n);
    m_position += n;
    // Filling in an earlier placeholder leaves the size alone; only writing past the end raises
    // it.
    m_size = std::max(m_size, m_position);
}

void CPackedData::Align(std::uint32_t a)
{
    // For size 21 and a = 16 this gives 11, reaching 32; an aligned size gives 0.
    std::uint32_t padding = (a - m_size) & (a - 1);
    while (padding > 0)
    {
        const std::uint32_t piece = std::min<std::uint32_t>(padding, sizeof m_zeros);
        Append(m_zeros, piece);
        padding -= piece;
    }
}

void CPackedData::Save(const char* path) const
{
    if (m_size == 0)
        RefuseSave(NGantrova::INVALIDPARAM, __LINE__, "Buffer is empty! Nothing to save \n");
    NWin32::ESafeWriteFailure failure = NWin32::ESafeWriteFailure::None;
    if (NWin32::WriteFileSafely(path, Data(), m_size, NWin32::EFileKind::Kept, &failure))
        return;
    if (failure == NWin32::ESafeWriteFailure::Create)
        RefuseSave(NGantrova::INVALID_FILE, __LINE__, std::string("Unable to create new file") + path + "\n");
    RefuseSave(NGantrova::INVALID_FILE, __LINE__, std::string("Error saving file ") + path + "\n");
}
