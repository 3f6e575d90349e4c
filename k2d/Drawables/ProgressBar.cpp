/*
 * Draws a progress bar as two animations, one over the other, and reads and writes its fixed-size
 * record. Load takes the range and the file names from the record, loads both animations and sizes
 * them to the drawable; m_loaded then decides whether OnDraw, OnShow and OnHide touch them. The
 * value is a width in pixels, is not part of the record and changes through SetValue.
 */
#include "ProgressBar.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "ControlResources.h"
#include "ErrorLog.h"
#include "FixedField.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"

#include <algorithm>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char kProgressBarSource[] = "K2d\\ProgressBar.cpp";

// Writes exactly kNameSize bytes: a name of 10 characters is followed by 246 zeros, one of 300 is
// cut to 255 and followed by one.
void WriteProgressBarName(CByteWriter& out, const std::string& name)
{
    // Longer names are cut so that the field keeps its terminator.
    const std::size_t n = std::min<std::size_t>(name.size(), CProgressBar::kNameSize - 1);
    out.Bytes(name.data(), n);
    out.Zeros(CProgressBar::kNameSize - n);
}
} // namespace

CProgressBar::CProgressBar(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_background("", this), m_fill("", this)
{
}

CProgressBar::~CProgressBar() = default;

CDrawable* CProgressBar::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CProgressBar>(windowName, parent, file);
}

CDrawable* CProgressBar::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CProgressBar>(windowName, parent);
}

const std::string& CProgressBar::GetClassName() const
{
    static const std::string name = "CProgressBar";
    return name;
}

bool CProgressBar::LoadProperties(const char*)
{
    return true;
}

bool CProgressBar::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    if (!ReadOwnRecord(stream, record, kRecordSize, kProgressBarSource, m_windowName, "progress bar"))
        return false;
    CByteReader reader(record, kRecordSize);
    // A different size in the record is only reported; the fields are still read at the same
    // offsets.
    if (const std::uint32_t size = reader.U32(); size != kRecordSize)
        DebugPrint(g_pErrorLog, kProgressBarSource, __LINE__, "(%s): ProgressBar record of %u bytes\n",
                   m_windowName.c_str(), size);
    reader.Skip(4);
    m_range.first = reader.I32();
    m_range.second = reader.I32();
    // The size, the skipped word and the two range values take 16 bytes, so the background name
    // starts at 16 and the fill name at 272.
    m_backgroundName = FixedFieldText(record + 16, kNameSize);
    m_fillName = FixedFieldText(record + 16 + kNameSize, kNameSize);
    m_background.Clear();
    m_fill.Clear();
    // If the background fails to load, the fill is not tried. Load still returns true, and the bar
    // exists without drawing its animations.
    m_loaded =
        LoadAnimationFile(m_background, m_backgroundName.c_str()) && LoadAnimationFile(m_fill, m_fillName.c_str()) ? 1
                                                                                                                   : 0;
    const std::int32_t width = std::abs(m_rect.Width());
    const std::int32_t height = std::abs(m_rect.Height());
    m_background.SetSize(width, height);
    m_fill.SetSize(width, height);
    // CProgressControl measures its steps against the width of this rectangle, so it must be set
    // before a click can move the bar.
    m_fillRect = CScreenRect(0, 0, width, height);
    return true;
}

bool CProgressBar::Save(CChunkStream& stream)
{
    CByteWriter out;
    out.U32(kRecordSize);
    out.U32(0);
    out.I32(m_range.first);
    out.I32(m_range.second);
    WriteProgressBarName(out, m_backgroundName);
    WriteProgressBarName(out, m_fillName);
    // The header of 16 bytes and two names of 256 make 528; these zeros bring the record to
    // kRecordSize.
    out.Zeros(8);
    return SaveWithOwnRecord(*this, stream, out.Data());
}

void CProgressBar::ResetProperties() {}

void CProgressBar::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    // A target of another class gets the common drawable part only.
    auto* target = dynamic_cast<CProgressBar*>(other);
    if (!target || target == this)
        return;
    target->m_range = m_range;
    target->m_backgroundName = m_backgroundName;
    target->m_fillName = m_fillName;
}

void CProgressBar::OnDraw(CDrawMessage& message)
{
    CDrawable::OnDraw(message);
    if (!m_loaded)
        return;
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    const CScreenPoint at = context->GetOrigin();
    renderer->SetRenderMode(7);
    if (!m_background.IsPlaying())
        m_background.Play(true);
    m_background.Draw(*context, CScreenPoint(0, 0));
    // The initial value of -1 ends here too, leaving just the background.
    if (m_value <= 0)
        return;
    renderer->SetClipMode(1);
    const RECT clip = renderer->ClipRect();
    // The fill is drawn at its full size and cut by the clip: with the origin at x 100, a fill
    // left of 0 and a value of 40, it shows from 100 to 140.
    renderer->SetClipRect(at.x + m_fillRect.left, at.y + m_fillRect.top, at.x + m_fillRect.left + m_value,
                          at.y + m_fillRect.bottom);
    if (!m_fill.IsPlaying())
        m_fill.Play(true);
    m_fill.Draw(*context, CScreenPoint(0, 0));
    renderer->SetClipMode(0);
    renderer->SetClipRect(clip);
}

void CProgressBar::OnShow(CMessage&)
{
    if (!m_loaded)
        return;
    if (!m_background.IsPlaying())
        m_background.Play(true);
    // This is the same limit as in OnDraw: a fill that would not be drawn is not started.
    if (m_value >= 1 && !m_fill.IsPlaying())
        m_fill.Play(true);
}

void CProgressBar::OnHide(CMessage&)
{
    if (!m_loaded)
        return;
    // OnShow or the next OnDraw starts the stopped animations again.
    for (CAnimation* animation : {&m_background, &m_fill})
        if (animation->IsPlaying())
            animation->Stop();
}
} // namespace NK2dLib
