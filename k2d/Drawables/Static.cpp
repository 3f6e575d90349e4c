/*
 * Holds one frame animation, fits it to the drawable's rectangle and draws it in the chosen
 * colour. The animation comes from a description file through LoadProperties or from a screen file
 * through Load, and OnSize refits it later. While m_autoPlay is set, showing or drawing starts the
 * animation and hiding stops it. Save writes a placeholder name, which Load accepts as a record
 * without an animation.
 */
#include "Static.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "FixedField.h"
#include "IBaseException.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceFileNames.h"
#include "VersionedFileException.h"

#include <cstdio>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kStaticSource[] = "K2d\\Static.cpp";
const char kStaticNoAnimation[] = "-none-";
} // namespace

CStatic::CStatic(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_animation("", this)
{
}

CStatic::~CStatic() = default;

CDrawable* CStatic::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CStatic>(windowName, parent, file);
}

CDrawable* CStatic::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CStatic>(windowName, parent);
}

CDrawable* CStatic::CreateWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                         const char* iniFile)
{
    return CreateDrawableWithProperties<CStatic>(windowName, parent, definitionId, iniFile);
}

const std::string& CStatic::GetClassName() const
{
    static const std::string name = "CStatic";
    return name;
}

bool CStatic::LoadProperties(const char* iniFile)
{
    CResourceRef held;
    try
    {
        held = AcquireDefinitionFile(iniFile);
    }
    catch (const CExceptionResNotAdded&)
    {
        DebugPrint(g_pErrorLog, kStaticSource, __LINE__, "(%s): Couldn't open %s\n", m_windowName.c_str(), iniFile);
        return false;
    }
    // The reader is obtained from held, which therefore stays in scope until the last value is
    // read.
    CIniReader* reader = DefinitionReader(held);
    if (!reader)
        return false;
    // Cleared before the new file is tried, so the former animation is gone even when no animation
    // file can be made.
    m_animation.Clear();
    char fileName[CResourceFileNames::kPathSize] = {};
    bool loaded = CResourceFileNames::EnsureAnimationFile(iniFile, m_definitionId, fileName);
    if (loaded)
    {
        loaded = LoadAnimationFile(m_animation, fileName);
        // The absolute value turns a negative width from swapped edges, such as -60, into a usable
        // 60.
        m_animation.SetSize(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
    }
    char section[32];
    std::snprintf(section, sizeof section, "ANIM%d", m_definitionId);
    char position[8192] = {};
    // The position is applied even when the animation failed, as the result is returned
    // afterwards. Both numbers must parse: "12 30" gives (12, 30), but "12" alone gives (0, 0).
    if (reader->GetString(section, "Pos", "0 0", position, sizeof position) != 0)
    {
        int x = 0;
        int y = 0;
        if (std::sscanf(position, "%d %d", &x, &y) != 2)
            x = y = 0;
        SetPosition(x, y);
    }
    return loaded;
}

bool CStatic::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    if (!ReadOwnRecord(stream, record, kRecordSize, kStaticSource, m_windowName, "static"))
        return false;
    // The name follows the four-byte size. With the placeholder the load succeeds and m_animation
    // stays as it was.
    const std::string name = FixedFieldText(record + 4, kNameSize);
    if (name == kStaticNoAnimation)
        return true;
    try
    {
        m_animation.Load(name.c_str());
        m_animation.SetSize(std::abs(m_rect.Width()), std::abs(m_rect.Height()));
    }
    catch (NGantrova::IBaseException* exception)
    {
        // The exception is caught by pointer, so its text must be printed before Delete() disposes
        // of it.
        DebugPrint(g_pErrorLog, kStaticSource, __LINE__, "%s\n", exception->StrErrorDescription());
        exception->Delete();
        return false;
    }
    return true;
}

bool CStatic::Save(CChunkStream& stream)
{
    // Four bytes of size and 264 of name make the 268 of kRecordSize; the zeroed array pads the
    // short name.
    CByteWriter out;
    out.U32(kRecordSize);
    char name[kNameSize] = {};
    std::snprintf(name, sizeof name, "%s", kStaticNoAnimation);
    out.Bytes(name, kNameSize);
    return SaveWithOwnRecord(*this, stream, out.Data());
}

void CStatic::ResetProperties() {}

void CStatic::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    // A target of another class gets the base part alone. A CStatic keeps its own auto-play switch
    // and colour.
    if (auto* target = dynamic_cast<CStatic*>(other); target && target != this)
        target->m_animation.CopyFrom(m_animation);
}

void CStatic::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    // Starts an animation that is not yet playing or has stopped, even if there turns out to be no
    // render data to draw with.
    if (m_autoPlay && !m_animation.IsPlaying())
        m_animation.Play(true);
    CRenderData* context = message.GetRenderData();
    if (!context)
        return;
    context->SetColor(m_colour);
    m_animation.Draw(*context, CScreenPoint(0, 0));
}

void CStatic::OnSize(CSizeMessage& message)
{
    m_animation.SetSize(message.GetWidth(), message.GetHeight());
}

void CStatic::OnShow(CMessage&)
{
    if (m_autoPlay && !m_animation.IsPlaying())
        m_animation.Play(true);
}

void CStatic::OnHide(CMessage&)
{
    // With auto-play off, an animation driven by its screen keeps running while hidden.
    if (m_autoPlay && m_animation.IsPlaying())
        m_animation.Stop();
}
} // namespace NK2dLib
