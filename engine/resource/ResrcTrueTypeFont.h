#pragma once

#include "BaseResrc.h"
#include "ResrcManager.h"

#include <cstdint>

class FontFace;

// A TrueType font file of the archive, over the font library; its face object is made on first use.
class CResrcTrueTypeFont : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 13;

    // The bytes stay mapped (by the creator, under the name) while the font lives.
    CResrcTrueTypeFont(const char* name, const void* data, std::uint32_t size, std::int32_t faceIndex);
    ~CResrcTrueTypeFont() override;
    CResrcTrueTypeFont(const CResrcTrueTypeFont&) = delete;
    CResrcTrueTypeFont& operator=(const CResrcTrueTypeFont&) = delete;

    // parameters: a pointer to the face index, or null for face 0.
    static CBaseResrc* Create(ArchiveHandle archive, const char* name, void* parameters);

    void Ping() override;

    virtual std::int32_t FaceCount();
    virtual const char* FamilyName();
    virtual const char* StyleName();
    virtual std::int32_t CharmapCount();
    virtual const char* CharmapName(std::int32_t index);
    virtual const char* SelectedCharmapName();

    // Pings first.
    FontFace* Face();
    std::int32_t FaceIndex() const { return m_faceIndex; }

private:
    const void* m_data;
    std::uint32_t m_size;
    std::int32_t m_faceIndex;
    FontFace* m_face = nullptr;
};
