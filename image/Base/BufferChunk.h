#pragma once

#include "Buffer.h"
#include "ChunkObject.h"
#include "CountedRef.h"

// A chunk whose body is one byte buffer: its count, then (when there are bytes) padding to a multiple of 8
// and the bytes, then padding to the next multiple of 8. A reader views the bytes in the stream's memory and
// moves on to the next multiple of 8.
class CBufferChunk : public CChunkObject
{
public:
    void Serialize(CBufferStream& stream, int writing) override;

    CBuffer* Data() const { return m_data.Get(); }

protected:
    CBufferChunk(const char* tag, CBuffer* data);

    CRef<CBuffer> m_data;
};
