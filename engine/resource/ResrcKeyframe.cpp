/*
 * Checks a keyframe file once while building a table of pointers to its tracks, which vary in
 * length and so cannot be found by index alone. Later lookups go through Track, which checks the
 * index, and return pointers into the mapped image without copying.
 */
#include "ResrcKeyframe.h"

#include "BaseException.h"
#include "ErrorId.h"
#include "ResrcChunk.h"

#include <stdexcept>
#include <string>

namespace
{
const char* const kKeyframeSource = "Resource\\ResrcKeyframe";
} // namespace

CResrcKeyframe::CResrcKeyframe(const char* name, CByteReader& cursor)
    : CBaseResrc(name, FLAG_SUSPENDED), m_file(cursor.Current())
{
    try
    {
        NResrcChunk::Take(cursor, 8, kKeyframeSource, __LINE__);
        const std::uint32_t count = NResrcChunk::Word(cursor, kKeyframeSource, __LINE__);
        // Each track takes at least its head, so a count the file cannot hold ends at the file's end.
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint8_t* track = NResrcChunk::Take(cursor, 28, kKeyframeSource, __LINE__);
            // Widened to 64 bits so that keys * keySize cannot wrap: a key takes up to 36 bytes,
            // and a wrapped product would let too large a count through.
            const std::uint64_t keys = NResrcChunk::WordAt(track + 24);
            const unsigned keySize = KeySizeOf(NResrcChunk::WordAt(track + 8));
            // Keys of no bytes would let a count of billions pass the file's end check.
            if (keys != 0 && keySize == 0)
                NResrcChunk::Refuse(NGantrova::INVALID_FILE, kKeyframeSource, __LINE__,
                                    "Track " + std::to_string(i) + ": keys without any field");
            NResrcChunk::Take(cursor, keys * keySize, kKeyframeSource, __LINE__);
            m_tracks.push_back(track);
        }
    }
    catch (CBaseException* e)
    {
        e->InfoStream() << "File: " << (name ? name : "") << '\n';
        throw;
    }
}

CBaseResrc* CResrcKeyframe::Create(ArchiveHandle archive, const char* name, void*)
{
    return NResrcChunk::CreateMapped<CResrcKeyframe>(archive, name);
}

CResrcKeyframe::~CResrcKeyframe() = default;

// Each tested bit that is set adds its field's bytes: flags 0x111 give 8 + 4 + 4 = 16, so ten such
// keys take 160 bytes after the track's head.
unsigned CResrcKeyframe::KeySizeOf(std::uint32_t flags)
{
    return (flags & 0x1 ? 8 : 0) + (flags & 0x10 ? 4 : 0) + (flags & 0x100 ? 4 : 0) + (flags & 0x20 ? 8 : 0) +
           (flags & 0x200 ? 8 : 0) + (flags & 0x2 ? 4 : 0);
}

unsigned CResrcKeyframe::TrackCount() const
{
    return static_cast<unsigned>(m_tracks.size());
}

const void* CResrcKeyframe::Track(unsigned i) const
{
    if (i >= m_tracks.size())
        throw std::out_of_range("vector");
    return m_tracks[i];
}

// Keys begin right after the 28-byte head; for a track without keys this is merely the end of that
// head.
const void* CResrcKeyframe::Keys(unsigned i) const
{
    return static_cast<const std::uint8_t*>(Track(i)) + 28;
}

unsigned CResrcKeyframe::KeySize(unsigned i) const
{
    return KeySizeOf(NResrcChunk::WordAt(static_cast<const std::uint8_t*>(Track(i)) + 8));
}
