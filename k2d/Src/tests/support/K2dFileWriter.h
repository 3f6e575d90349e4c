#pragma once

#include "ByteWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

// Writes "K2DFILE" containers byte by byte for tests, independently of the library's own writer: the header,
// the three record shapes (tag then size, size only, size then tag; each size counts the whole record) and
// the value forms of the chunk stream.
class CK2dFileWriter
{
public:
    // The 28-byte header; magic can be changed to make a broken file.
    explicit CK2dFileWriter(std::uint32_t version = 13, const char* magic = "K2DFILE")
    {
        char bytes[8] = {};
        std::memcpy(bytes, magic, std::min<std::size_t>(std::strlen(magic), 7));
        m_out.Bytes(bytes, 8);
        m_out.U32(28);
        m_out.U32(version);
        m_out.Zeros(12);
    }

    CK2dFileWriter& U32(std::uint32_t value)
    {
        m_out.U32(value);
        return *this;
    }
    CK2dFileWriter& I32(std::int32_t value)
    {
        m_out.I32(value);
        return *this;
    }
    CK2dFileWriter& U16(std::uint16_t value)
    {
        m_out.U16(value);
        return *this;
    }
    // A 32-bit length, then the characters without a terminator.
    CK2dFileWriter& String(const std::string& text)
    {
        m_out.U32(static_cast<std::uint32_t>(text.size()));
        m_out.Bytes(text.data(), text.size());
        return *this;
    }
    CK2dFileWriter& Point(std::int32_t x, std::int32_t y) { return I32(x).I32(y); }
    CK2dFileWriter& Bytes(const void* data, std::size_t count)
    {
        m_out.Bytes(data, count);
        return *this;
    }
    CK2dFileWriter& Zeros(std::size_t count)
    {
        m_out.Zeros(count);
        return *this;
    }

    // Tag (8 bytes, zero-padded), size, fields.
    CK2dFileWriter& Tagged(const char* tag, const std::function<void(CK2dFileWriter&)>& fields)
    {
        const std::size_t start = m_out.Size();
        Tag(tag);
        m_out.U32(0);
        fields(*this);
        m_out.PatchU32(start + 8, static_cast<std::uint32_t>(m_out.Size() - start));
        return *this;
    }
    // Size, fields.
    CK2dFileWriter& Untagged(const std::function<void(CK2dFileWriter&)>& fields)
    {
        const std::size_t start = m_out.Size();
        m_out.U32(0);
        fields(*this);
        m_out.PatchU32(start, static_cast<std::uint32_t>(m_out.Size() - start));
        return *this;
    }
    // Size, tag, fields.
    CK2dFileWriter& SizeFirst(const char* tag, const std::function<void(CK2dFileWriter&)>& fields)
    {
        const std::size_t start = m_out.Size();
        m_out.U32(0);
        Tag(tag);
        fields(*this);
        m_out.PatchU32(start, static_cast<std::uint32_t>(m_out.Size() - start));
        return *this;
    }

    std::string Bytes() const
    {
        const auto& data = m_out.Data();
        return std::string(reinterpret_cast<const char*>(data.data()), data.size());
    }

private:
    void Tag(const char* tag)
    {
        char bytes[8] = {};
        std::strncpy(bytes, tag, 8);
        m_out.Bytes(bytes, 8);
    }

    CByteWriter m_out;
};
