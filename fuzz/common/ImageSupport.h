#pragma once

// What the image library's targets share: counted objects held for the length of an input, inputs as the
// library's buffers, the stored form of an object, and small pictures made by the library itself.

#include "Bgra32Image.h"
#include "Buffer.h"
#include "BufferStream.h"
#include "ChunkObject.h"
#include "CountedRef.h"
#include "FuzzSupport.h"
#include "IVyrException.h"
#include "MessageSink.h"
#include "platform/win32/Messages.h"

#include <cstring>

namespace NFuzz
{
// Takes over the reference a creator handed out.
template <class T> CRef<T> Own(T* counted)
{
    return CRef<T>::Adopt(counted);
}

// A buffer of exactly these bytes, so that a read past them is a read past the allocation.
inline CRef<CBuffer> BufferOf(const std::uint8_t* data, std::size_t size)
{
    return Own<CBuffer>(new CDynamicBuffer(data, static_cast<std::uint32_t>(size)));
}

inline Bytes BytesOf(const CBuffer& buffer)
{
    return Bytes(buffer.Data(), buffer.Data() + buffer.Size());
}

// The body of an object as it stores it, without the tag.
inline Bytes BodyOf(CChunkObject& object)
{
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    object.Serialize(stream, 1);
    return BytesOf(*Own(stream.Detach()));
}

// The tag and the body.
inline Bytes StoredOf(CChunkObject& object)
{
    CBufferStream stream(0, CBufferStream::kDefaultGrowBy);
    NVyr::WriteObject(stream, object);
    return BytesOf(*Own(stream.Detach()));
}

// The library's error code of the call, or -1 when it throws none.
template <class F> int ErrorOf(F&& call)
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

// A small 32-bit picture of distinct pixels.
inline CRef<CBgra32Image> SamplePicture(std::uint32_t width, std::uint32_t height)
{
    auto image = Own(CBgra32Image::Create(width, height));
    for (std::uint32_t y = 0; y < height; ++y)
    {
        std::uint8_t* row = image->WritableData() + std::size_t(y) * image->Pitch();
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const std::uint8_t pixel[4] = {std::uint8_t(x * 40), std::uint8_t(y * 60), 7, std::uint8_t(200 + x)};
            std::memcpy(row + x * 4, pixel, 4);
        }
    }
    return image;
}

// The library reports through the debugger output; a fuzzer has no use for its lines.
inline void SilenceImageLibrary()
{
    struct CQuiet : NWin32::IMessageSink
    {
        int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return IDOK; }
        void DebugOutput(std::string_view) override {}
    };
    static CQuiet quiet;
    NWin32::SetMessageSink(&quiet);
}
} // namespace NFuzz
