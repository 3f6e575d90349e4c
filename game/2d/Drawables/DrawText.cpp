/*
 * Takes a counted game font at construction and answers each load or save with false, without
 * touching the stream.
 */
#include "DrawText.h"

#include "Font.h"
#include "GameFonts.h"

using namespace NK2dLib;

CDrawText::CDrawText(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_font(AcquireGameFont(kGameFont12))
{
}

// The font's count goes with the member.
CDrawText::~CDrawText() = default;

bool CDrawText::LoadProperties(const char*)
{
    return false;
}

bool CDrawText::Load(CChunkStream&)
{
    return false;
}

bool CDrawText::Save(CChunkStream&)
{
    return false;
}

// The count stays with this drawable; a caller keeping the font longer needs its own.
CFont* CDrawText::GetFont() const
{
    return static_cast<CFont*>(m_font.Get());
}
