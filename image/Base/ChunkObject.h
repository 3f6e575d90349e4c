#pragma once

#include "CountedObject.h"
#include "Tag.h"

class CBufferStream;

// A storable library object: an 8-byte tag naming its class, and a body it writes to and reads from a
// buffer stream. The body never holds the tag; whoever stores an object writes the tag in front of it.
class CChunkObject : public CCountedObject
{
public:
    virtual const char* Tag() const { return m_tag; }
    // Writes the body when writing is not 0, else reads it. A refused read leaves the object as it was.
    virtual void Serialize(CBufferStream& stream, int writing) = 0;

protected:
    explicit CChunkObject(const char* tag);

private:
    char m_tag[NVyr::kTagSize];
};

namespace NVyr
{
// The tag, then the body.
void WriteObject(CBufferStream& stream, CChunkObject& object);
} // namespace NVyr
