/*
 * Draws the picture of the chosen ship type with an opacity that can change over time. One 16-bit
 * word holds the opacity and the fade state together, so a single write starts or ends a fade.
 * OnDrawBegin moves that word on by the frame time, and OnDraw takes its low byte as alpha.
 */
#include "WerftSchiff.h"

#include "FrameCounter.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResrcStaticImage.h"
#include "WidgetPictures.h"

#include <cstdio>
#include <cstdlib>

using namespace NK2dLib;

CWerftSchiff::CWerftSchiff(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
    // Agrees with the initial ship type 0, so type and picture match before the first SetShipType.
    HoldEngineResource(m_picture, PictureFile(0).c_str(), CResrcStaticImage::kTypeId, nullptr);
}

CWerftSchiff::~CWerftSchiff()
{
    m_picture.Reset();
}

const std::string& CWerftSchiff::GetClassName() const
{
    static const std::string name = "CWerftSchiff";
    return name;
}

std::string CWerftSchiff::PictureFile(std::uint8_t type)
{
    if (type >= kPictures)
        return {};
    char name[32];
    // The longest name has 26 characters, which fits the buffer with its terminator.
    std::snprintf(name, sizeof name, "images\\Werft\\Schiff_%02d.vyr", type + 1);
    return name;
}

void CWerftSchiff::SetShipType(std::uint8_t type)
{
    if (type >= kShipTypes)
        return;
    const std::string file = PictureFile(type);
    // Types 12 and 13 have no file and show nothing. The type is stored last, so a load that
    // throws changes neither type nor picture.
    if (file.empty())
        m_picture.Reset();
    else
        HoldEngineResource(m_picture, file.c_str(), CResrcStaticImage::kTypeId, nullptr);
    m_shipType = type;
}

std::int32_t CWerftSchiff::GetOpacity() const
{
    const std::int32_t low = m_fadeWord & 0x3FFF;
    // Bit 13 is the sign: 0x3FFF reads as -1 and 0x2000 as -8192.
    return low & 0x2000 ? low - 0x4000 : low;
}

void CWerftSchiff::SetOpacity(std::int32_t opacity)
{
    m_fadeWord = static_cast<std::uint16_t>((m_fadeWord & 0xC000) | (opacity & 0x3FFF));
}

void CWerftSchiff::OnDrawBegin(CDrawMessage&)
{
    if (!g_pFrameCounter)
        return;
    const auto step = static_cast<std::int32_t>(g_pFrameCounter->GetFrameTime() / 2);
    switch (GetFadeState())
    {
    case kFadingIn:
        // Writing the whole word also clears the state bits and so ends the fade. With step 10 a
        // fade from 0 reaches 250 after 25 draws and ends at 255 on the 26th.
        if (GetOpacity() + step > 255)
            m_fadeWord = 255;
        else
            SetOpacity(GetOpacity() + step);
        break;
    case kFadingOut:
        if (GetOpacity() - step < 0)
            m_fadeWord = 0;
        else
            SetOpacity(GetOpacity() - step);
        break;
    default:
        break;
    }
}

void CWerftSchiff::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    CRenderer2D* renderer = context ? context->GetRenderer2D() : nullptr;
    if (!renderer)
        return;
    renderer->SetColor(static_cast<std::uint32_t>(m_fadeWord & 0xFF) << 24 | 0x00FFFFFFu);
    auto* picture = static_cast<CResrcStaticImage*>(m_picture.Get());
    if (!picture)
        return;
    // Worked out at every draw: a widget of a screen file gets its size only after it is made, and a screen may
    // keep the first ship without setting it again.
    const std::int64_t width = std::llabs(std::int64_t{m_rect.right} - m_rect.left);
    const std::int64_t height = std::llabs(std::int64_t{m_rect.bottom} - m_rect.top);
    // A picture of 200 x 150 in a widget of 300 x 200 is offset by 50 across and 50 down.
    m_pictureOffset = CScreenPoint(static_cast<std::int32_t>((width - picture->Width()) / 2),
                                   static_cast<std::int32_t>(height - picture->Height()));
    renderer->SetSourceImage(picture);
    renderer->BlitAll(context->GetOrigin().x + m_pictureOffset.x, context->GetOrigin().y + m_pictureOffset.y);
}
