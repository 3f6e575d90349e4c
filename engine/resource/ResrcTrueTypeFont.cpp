/*
 * Makes a font library face from font file bytes that stay mapped, and answers questions about it.
 * Create maps the file and stores pointer, size and face index; the first Ping builds the face and
 * clears the suspended flag. The queries all go through Face, which pings, so they can throw when
 * the font cannot be opened.
 */
#include "ResrcTrueTypeFont.h"

#include "Archiver.h"
#include "EngineState.h"
#include "ErrorId.h"
#include "FontFactory.h"
#include "GenericException.h"
#include "ResrcUtil.h"

namespace
{
const char* const kResrcTrueTypeFontSource = "Resource\\Font\\ResrcTrueTypeFont";
} // namespace

CResrcTrueTypeFont::CResrcTrueTypeFont(const char* name, const void* data, std::uint32_t size, std::int32_t faceIndex)
    : CBaseResrc(name, FLAG_SUSPENDED), m_data(data), m_size(size), m_faceIndex(faceIndex)
{
    if (!data || size == 0)
        throw new CGenericException(NGantrova::INVALIDPARAM, kResrcTrueTypeFontSource, __LINE__);
}

CResrcTrueTypeFont::~CResrcTrueTypeFont()
{
    // The face is null if no Ping ever succeeded. The font bytes are not freed here.
    if (m_face)
        m_face->Delete();
}

CBaseResrc* CResrcTrueTypeFont::Create(ArchiveHandle archive, const char* name, void* parameters)
{
    // The index is read now and captured by value, so the caller's parameter need not outlive this
    // call.
    const std::int32_t faceIndex = parameters ? *static_cast<const std::int32_t*>(parameters) : 0;
    return NMappedResrc::Create(archive, name,
                                [faceIndex](const char* mapped, const void* data, std::uint32_t size)
                                { return new CResrcTrueTypeFont(mapped, data, size, faceIndex); });
}

void CResrcTrueTypeFont::Ping()
{
    if (!IsSuspended())
        return;
    FontFactory* factory = EngineState().fontFactory;
    // A missing factory and a rejected file end in the same exception. The flag is still set then,
    // so the next Ping tries again.
    m_face = factory ? factory->FaceFromMemory(m_data, static_cast<std::int32_t>(m_size), m_faceIndex) : nullptr;
    if (!m_face)
    {
        auto* e = new CGenericException(NGantrova::INVALID_FORMAT, kResrcTrueTypeFontSource, __LINE__);
        e->InfoStream() << "Fontresource: " << (ResrcName() ? ResrcName() : "") << "\nFamilyIndex: " << m_faceIndex
                        << "\nUnable to create resource" << '\n';
        throw e;
    }
    ClearFlag(FLAG_SUSPENDED);
}

FontFace* CResrcTrueTypeFont::Face()
{
    Ping();
    return m_face;
}

std::int32_t CResrcTrueTypeFont::FaceCount()
{
    return Face()->FaceCount();
}

const char* CResrcTrueTypeFont::FamilyName()
{
    return Face()->FamilyName();
}

const char* CResrcTrueTypeFont::StyleName()
{
    return Face()->StyleName();
}

std::int32_t CResrcTrueTypeFont::CharmapCount()
{
    return Face()->CharmapCount();
}

const char* CResrcTrueTypeFont::CharmapName(std::int32_t index)
{
    return Face()->CharmapName(index);
}

const char* CResrcTrueTypeFont::SelectedCharmapName()
{
    return Face()->SelectedCharmapName();
}
