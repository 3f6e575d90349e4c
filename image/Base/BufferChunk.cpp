#include "BufferChunk.h"

#include "BufferStream.h"

#include <algorithm>

CBufferChunk::CBufferChunk(const char* tag, CBuffer* data) : CChunkObject(tag), m_data(data) {}

void CBufferChunk::Serialize(CBufferStream& stream, int writing)
{
    if (writing)
    {
        const std::uint32_t n = m_data ? m_data->Size() : 0;
        stream.WriteU32(n);
        if (n != 0)
        {
            stream.Pad(8);
            stream.WriteBytes(m_data->Data(), n);
        }
        // The reader moves on to the next multiple of 8 after the bytes, so whatever follows starts there.
        stream.Pad(8);
        return;
    }
    const std::uint32_t start = stream.Position();
    try
    {
        const std::uint32_t n = stream.ReadU32();
        if (n != 0)
            stream.Skip(8);
        auto data = CRef<CBuffer>::Adopt(stream.View(n));
        // A chunk that ends its stream may come without its closing padding; there is nothing after it to reach.
        stream.SetPosition(
            static_cast<std::uint32_t>(std::min<std::uint64_t>(NVyr::AlignUp(stream.Position(), 8), stream.Length())));
        m_data = std::move(data);
    }
    catch (...)
    {
        stream.SetPosition(start);
        throw;
    }
}
