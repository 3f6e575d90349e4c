#pragma once

#include "Bgra32Image.h"
#include "Buffer.h"
#include "BufferStream.h"
#include "ChunkObject.h"
#include "CountedRef.h"
#include "ImageException.h"
#include "MessageSink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// The code of the library error that the call throws, or -1 when it throws none.
template <class F> int CodeOf(F&& call)
{
    try
    {
        call();
    }
    catch (IVyrException* e)
    {
        const int code = e->Code();
        e->Release();
        return code;
    }
    return -1;
}

// Takes over the reference a creator handed out.
template <class T> CRef<T> Own(T* counted)
{
    return CRef<T>::Adopt(counted);
}

// A buffer holding exactly these bytes, so a read past them is a read past the allocation.
inline CRef<CBuffer> BufferOf(const Bytes& bytes)
{
    return Own<CBuffer>(new CDynamicBuffer(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

inline Bytes BytesOf(const CBuffer& buffer)
{
    return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

// The tag and body of an object, exactly as stored.
inline Bytes Stored(CChunkObject& object)
{
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    NVyr::WriteObject(stream, object);
    auto buffer = Own(stream.Detach());
    return BytesOf(*buffer);
}

inline void PutU32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(std::uint8_t(value >> (8 * i)));
}

inline void PutText(Bytes& bytes, const char* text, std::size_t length)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + length);
    std::memcpy(bytes.data() + at, text, length);
}

inline std::uint32_t U32At(const Bytes& bytes, std::size_t offset)
{
    return std::uint32_t(bytes[offset]) | std::uint32_t(bytes[offset + 1]) << 8 |
           std::uint32_t(bytes[offset + 2]) << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

struct SBgra
{
    std::uint8_t b, g, r, a;
    bool operator==(const SBgra&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const SBgra& p)
{
    return out << "(" << int(p.b) << ", " << int(p.g) << ", " << int(p.r) << ", " << int(p.a) << ")";
}

// Pixel (x, y) of the picture, row 0 at the top whatever the row order.
inline SBgra PixelAt(const CBgra32Image& image, std::uint32_t x, std::uint32_t y)
{
    const std::uint32_t stored = image.BottomUp() ? image.Height() - 1 - y : y;
    const std::uint8_t* p = image.Data() + std::size_t(stored) * image.Pitch() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline void SetPixel(CBgra32Image& image, std::uint32_t x, std::uint32_t y, SBgra value)
{
    const std::uint32_t stored = image.BottomUp() ? image.Height() - 1 - y : y;
    std::uint8_t* p = image.WritableData() + std::size_t(stored) * image.Pitch() + x * 4;
    p[0] = value.b, p[1] = value.g, p[2] = value.r, p[3] = value.a;
}

// A 32-bit image whose pixel (x, y) is given by the function.
template <class F> CRef<CBgra32Image> MakeBgra32(std::uint32_t width, std::uint32_t height, F&& pixel)
{
    auto image = Own(CBgra32Image::Create(width, height));
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            SetPixel(*image, x, y, pixel(x, y));
    return image;
}

// Every box and debug line, for the loaders and the entry.
class CRecordingSink : public NWin32::IMessageSink
{
public:
    struct SBox
    {
        std::string text;
        std::string caption;
        UINT type;
    };

    CRecordingSink() { NWin32::SetMessageSink(this); }
    ~CRecordingSink() override { NWin32::SetMessageSink(nullptr); }

    int MessageBox(HWND, std::string_view text, std::string_view caption, UINT type) override
    {
        boxes.push_back({std::string(text), std::string(caption), type});
        return 1;
    }
    void DebugOutput(std::string_view text) override { debug.emplace_back(text); }

    std::vector<SBox> boxes;
    std::vector<std::string> debug;
};
