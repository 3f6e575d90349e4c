/*
 * Shows a rectangle of one counted image resource, which Load takes from a screen record or
 * SetImageFile from a name given at run time. Two names are kept apart: m_storedFileName is what
 * Save writes, m_fileName is the one last put in use. Drawing needs both m_hasImage and m_image,
 * and the reference behind m_image goes back to the resource manager through ReleaseImage.
 */
#include "StaticImg.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "ErrorLog.h"
#include "FixedField.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcManager.h"
#include "ResrcStaticImage.h"
#include "VersionedFileException.h"

#include <cstdio>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kStaticImgSource[] = "K2d\\StaticImg.cpp";
} // namespace

CStaticImg::CStaticImg(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CStaticImg::~CStaticImg()
{
    ReleaseImage();
}

CDrawable* CStaticImg::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CStaticImg>(windowName, parent, file);
}

CDrawable* CStaticImg::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CStaticImg>(windowName, parent);
}

const std::string& CStaticImg::GetClassName() const
{
    static const std::string name = "CStaticImg";
    return name;
}

bool CStaticImg::LoadProperties(const char*)
{
    // Nothing is read from the description; the image comes from Load or SetImageFile.
    return true;
}

bool CStaticImg::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    if (!ReadOwnRecord(stream, record, kRecordSize, kStaticImgSource, m_windowName, "image static"))
        return false;
    CByteReader reader(record, kRecordSize);
    // A differing size is logged and loading goes on with the fixed layout.
    if (reader.U32() != kRecordSize)
        DebugPrint(g_pErrorLog, kStaticImgSource, __LINE__, "(%s): Image static record of the wrong size\n",
                   m_windowName.c_str());
    m_storedFileName = FixedFieldText(record + 4, kNameSize);
    // The rectangle follows the four-byte size and the 256-byte name, 4 + 256 = 260, and is stored
    // as top, left, bottom, right.
    reader.Seek(260);
    m_source.top = reader.I32();
    m_source.left = reader.I32();
    m_source.bottom = reader.I32();
    m_source.right = reader.I32();
    if (!m_storedFileName.empty())
    {
        const CScreenRect source = m_source;
        // The record's rectangle is the part to show; the whole image is only the default of a run-time change.
        if (SetImageFile(m_storedFileName.c_str()))
            m_source = source;
    }
    // Set even when the image could not be had, so GetFileName then still gives the record's name.
    m_fileName = m_storedFileName;
    return true;
}

bool CStaticImg::Save(CChunkStream& stream)
{
    CByteWriter out;
    out.U32(kRecordSize);
    char name[kNameSize] = {};
    // A name longer than 255 characters is cut to leave room for the closing zero. The record adds
    // up to 4 + 256 + 16 + 8 = 284 bytes.
    std::snprintf(name, sizeof name, "%s", m_storedFileName.c_str());
    out.Bytes(name, kNameSize);
    out.I32(m_source.top);
    out.I32(m_source.left);
    out.I32(m_source.bottom);
    out.I32(m_source.right);
    out.Zeros(8);
    return SaveWithOwnRecord(*this, stream, out.Data());
}

void CStaticImg::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<CStaticImg*>(other);
    if (!target || target == this)
        return;
    target->m_source = m_source;
    target->m_storedFileName = m_storedFileName;
    // Clearing the flag is enough to stop drawing. An image the target already held stays
    // referenced until its next SetImageFile or its destructor.
    target->m_hasImage = false;
}

void CStaticImg::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    CRenderData* context = message.GetRenderData();
    if (!m_hasImage || !m_image || !context || !context->GetRenderer2D())
        return;
    CRenderer2D* renderer = context->GetRenderer2D();
    // The filter belongs to the shared renderer, so the previous one is kept and put back after
    // the blit.
    const int previousFilter = renderer->SetTextureFilter(1);
    renderer->SetColor(0xFFFFFFFFu);
    renderer->SetSourceImage(m_image);
    const int imageWidth = static_cast<int>(m_image->Width());
    const int imageHeight = static_cast<int>(m_image->Height());
    const CScreenPoint& origin = context->GetOrigin();
    renderer->BlitRect(origin.x, origin.y, std::abs(m_source.right - m_source.left),
                       std::abs(m_source.bottom - m_source.top), m_source.left, m_source.top,
                       imageWidth - m_source.left, imageHeight - m_source.top);
    renderer->SetTextureFilter(previousFilter);
}

bool CStaticImg::SetImageFile(const char* fileName)
{
    // Without a manager or a name nothing changes, and an image already shown stays.
    if (!g_pResrcManager || !fileName)
        return false;
    try
    {
        CBaseResrc* found = g_pResrcManager->GetResource(fileName, kImageResourceType, nullptr, false);
        auto* image = dynamic_cast<CResrcStaticImage*>(found);
        if (!image)
        {
            // The resource was found under the name but is not a static image, so the reference
            // just obtained is given back and the old image is dropped too.
            g_pResrcManager->Release(found);
            ReleaseImage();
            m_hasImage = false;
            return false;
        }
        // The reference from GetResource is still held here, so choosing the same file again
        // cannot free the image between this release and the AddRef. Releasing that first
        // reference afterwards leaves exactly the one owned by m_image.
        ReleaseImage();
        m_image = static_cast<CResrcStaticImage*>(g_pResrcManager->AddRef(image));
        g_pResrcManager->Release(image);
        m_fileName = fileName;
        // Every successful change resets the rectangle to the whole image; a caller wanting a part
        // must set m_source afterwards, as Load does.
        m_source = CScreenRect(0, 0, static_cast<std::int32_t>(m_image->Width()),
                               static_cast<std::int32_t>(m_image->Height()));
        m_hasImage = true;
        return true;
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->AddCaller(kStaticImgSource, __LINE__);
        exception->Delete();
        m_hasImage = false;
        ReleaseImage();
        return false;
    }
}

void CStaticImg::ReleaseImage()
{
    if (m_image && g_pResrcManager)
        g_pResrcManager->Release(m_image);
    // Cleared so that a second call releases nothing. m_hasImage is left to the callers.
    m_image = nullptr;
}
} // namespace NK2dLib
