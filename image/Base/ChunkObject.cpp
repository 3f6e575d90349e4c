/*
 * Keeps an object's eight tag bytes and writes them ahead of its body, so a reader can pick the
 * class first.
 */
#include "ChunkObject.h"

#include "BufferStream.h"

#include <cstring>

CChunkObject::CChunkObject(const char* tag)
{
    std::memcpy(m_tag, tag, NVyr::kTagSize);
}

namespace NVyr
{
void WriteObject(CBufferStream& stream, CChunkObject& object)
{
    stream.WriteBytes(object.Tag(), kTagSize);
    object.Serialize(stream, 1);
}
} // namespace NVyr
