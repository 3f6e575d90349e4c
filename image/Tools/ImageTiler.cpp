/*
 * Gives out views of one image, held in a form whose pixels can be addressed, and puts changes
 * back into it. The constructor picks that working form, the two getters cut views from it, and
 * Commit assigns it to the source if a part was taken for writing. Commit also clears that mark,
 * so a change made later through an old view reaches a converted source only if a part is taken
 * for writing again.
 */
#include "ImageTiler.h"

#include "Bgra32Image.h"
#include "ImageException.h"
#include "Pal8Image.h"
#include "SldImages.h"
#include "platform/win32/Messages.h"

using namespace NVyr;

VYR_DEFINE_POOL(CImageTiler)

CImageTiler::CImageTiler(CImageBase* source) : m_source(source)
{
    if (source == nullptr)
        ThrowImageError(kErrorNullPointer);
    if (SameTag(source->Tag(), kTagPal8))
        m_workingPal8 = static_cast<CPal8Image*>(source);
    else if (SameTag(source->Tag(), kTagSld8))
        m_workingPal8 = CRef<CPal8Image>::Adopt(static_cast<CSld8Image*>(source)->NewDecompressed());
    else
        m_workingBgra32 = Bgra32Form(*source);
}

CImageTiler::~CImageTiler()
{
    // Nothing can be reported from here; a write-back that fails says why on the debugger output.
    try
    {
        Commit();
    }
    catch (IVyrException* e)
    {
        OutputDebugStringA(e->Text());
        e->Release();
    }
    m_workingPal8.Reset();
    m_workingBgra32.Reset();
    m_source.Reset();
}

CImageBase* CImageTiler::GetPartForWriting(const SVyrRect& rect)
{
    m_partsWritten = 1;
    return GetPartForReading(rect);
}

CImageBase* CImageTiler::GetPartForReading(const SVyrRect& rect)
{
    if (m_workingPal8)
        return m_workingPal8->SubImage(rect);
    return m_workingBgra32->SubImage(rect);
}

void CImageTiler::Commit()
{
    if (m_partsWritten && m_workingBgra32 && m_workingBgra32.Get() != static_cast<CImageBase*>(m_source.Get()))
        m_source->Assign(m_workingBgra32.Get());
    else if (m_partsWritten && m_workingPal8 && m_workingPal8.Get() != static_cast<CImageBase*>(m_source.Get()))
        m_source->Assign(m_workingPal8.Get());
    // Cleared after Assign, so a write-back that throws leaves the mark set.
    m_partsWritten = 0;
}
