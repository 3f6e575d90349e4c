/*
 * Parses a RIFF image in two passes over the same chunks. The first chunk gives the wave format,
 * copied into a block the object owns; then the reader returns to the start and walks chunk by
 * chunk until the samples turn up. The samples are not copied but pointed to, so the image must
 * outlive their use. An overrun that the reader throws ends here as a malformed result.
 */
#include "engine/DXWrapper/WaveImage.h"

#include "ByteReader.h"

#include <algorithm>
#include <cstring>

namespace
{
// The RIFF id, the file size and the form type take four bytes each, so the first chunk header
// starts at 12.
constexpr std::size_t kChunksStart = 12;

// Reads four bytes unchecked; each caller first makes sure that they are there.
bool IdIs(const BYTE* id, const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}
} // namespace

CWaveImage::EResult CWaveImage::Read(const void* image, std::size_t size)
{
    // Cleared before the first return, so that after a refusal Format() gives a zeroed structure
    // and not the previous image's format.
    m_formatBlock.assign(sizeof(WAVEFORMATEX), 0);
    m_samples = nullptr;
    m_sampleBytes = 0;
    const BYTE* bytes = static_cast<const BYTE*>(image);
    if (!bytes || size < 4 || !IdIs(bytes, "RIFF"))
        return EResult::NotRiff;
    try
    {
        CByteReader reader(bytes, size);
        reader.Seek(kChunksStart);
        // The format is the payload of the first chunk, which must be "fmt ".
        reader.Require(8);
        if (!IdIs(reader.Current(), "fmt "))
        {
            m_problem = "the first chunk is not \"fmt \"";
            return EResult::Malformed;
        }
        reader.Skip(4);
        const DWORD formatBytes = reader.U32();
        if (formatBytes < 16)
        {
            m_problem = "the format chunk is shorter than a wave format";
            return EResult::Malformed;
        }
        reader.Require(formatBytes);
        // A reader of its own limits the fields to this chunk, so Remaining() below counts what is
        // left of the format alone.
        CByteReader format(reader.Current(), formatBytes);
        WAVEFORMATEX fields = {};
        fields.wFormatTag = format.U16();
        fields.nChannels = format.U16();
        fields.nSamplesPerSec = format.U32();
        fields.nAvgBytesPerSec = format.U32();
        fields.nBlockAlign = format.U16();
        fields.wBitsPerSample = format.U16();
        // An extension is kept as far as the chunk holds it; cbSize then says what is really there.
        const WORD stated = formatBytes >= sizeof(WAVEFORMATEX) ? format.U16() : 0;
        // A 20-byte chunk stating 22 extension bytes has 2 left after the 18 fixed ones, so cbSize
        // becomes 2 and the block 20 bytes.
        fields.cbSize = static_cast<WORD>(std::min<std::size_t>(stated, format.Remaining()));
        m_formatBlock.resize(sizeof(WAVEFORMATEX) + fields.cbSize);
        std::memcpy(m_formatBlock.data(), &fields, sizeof fields);
        if (fields.cbSize)
            std::memcpy(m_formatBlock.data() + sizeof fields, format.Current(), fields.cbSize);
        // Walk the chunks from the first, each an id, a size and that many bytes (padded to even), to "data".
        reader.Seek(kChunksStart);
        for (;;)
        {
            if (reader.Remaining() < 8)
            {
                m_problem = "no \"data\" chunk within the image";
                return EResult::Malformed;
            }
            const bool data = IdIs(reader.Current(), "data");
            reader.Skip(4);
            const DWORD chunkBytes = reader.U32();
            if (chunkBytes > reader.Remaining())
            {
                m_problem = "a chunk runs past the end of the image";
                return EResult::Malformed;
            }
            if (data)
            {
                m_samples = reader.Current();
                m_sampleBytes = chunkBytes;
                return EResult::Ok;
            }
            reader.Skip(chunkBytes);
            // A 5-byte chunk takes 6 bytes. The padding may be absent when the image ends right
            // after the chunk.
            if ((chunkBytes & 1) && reader.Remaining() > 0)
                reader.Skip(1);
        }
    }
    catch (const CByteReaderOverrun&)
    {
        m_problem = "the format runs past the end of the image";
        return EResult::Malformed;
    }
}
