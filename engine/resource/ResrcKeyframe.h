#pragma once

#include "BaseResrc.h"
#include "ByteReader.h"
#include "ResrcManager.h"

#include <cstdint>
#include <vector>

// A keyframe file mapped from the archive, with a table of its tracks; the animator reads tracks and keys in
// place.
class CResrcKeyframe : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 11;

    // Reads the file from the cursor at the start of its image, which stays mapped as long as the resource.
    CResrcKeyframe(const char* name, CByteReader& cursor);
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);
    ~CResrcKeyframe() override;

    CResrcKeyframe(const CResrcKeyframe&) = delete;
    CResrcKeyframe& operator=(const CResrcKeyframe&) = delete;

    virtual unsigned TrackCount() const;
    // Tracks are checked against the table (std::out_of_range).
    virtual const void* Track(unsigned i) const;
    virtual const void* Keys(unsigned i) const;
    virtual unsigned KeySize(unsigned i) const;

    // The bytes of one key of a track with these flags.
    static unsigned KeySizeOf(std::uint32_t flags);

private:
    const std::uint8_t* m_file;
    std::vector<const std::uint8_t*> m_tracks;
};
