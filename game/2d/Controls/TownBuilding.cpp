/*
 * Gives a town picture's button an outline: SetHitMask copies one part of a page's picture into a
 * buffer of four bytes a pixel, and OnHitTest answers the mouse from the alpha byte under the
 * point. The buffer and its size are the state the two share, and they change together; without a
 * buffer the plain button's hit test decides. OnDraw takes the place of the button's own drawing:
 * the picture of the current state first, then the extra animations, which are borrowed from their
 * owner.
 */
#include "TownBuilding.h"

#include "Animation.h"
#include "LibraryGlobals.h"
#include "PartMap.h"
#include "PartMapperException.h"
#include "RenderData.h"
#include "ResourceRef.h"
#include "ResrcStaticImage.h"
#include "TexturePage.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace NK2dLib;

CTownBuilding::CTownBuilding(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CButton(name, parent, definitionId)
{
}

CTownBuilding::~CTownBuilding() = default;

const std::string& CTownBuilding::GetClassName() const
{
    static const std::string name = "CTownBuilding";
    return name;
}

void CTownBuilding::OnMouseLeave(CMessage& message)
{
    // The button handles its leave first, so a slot on MouseLeft runs when that is over.
    CButton::OnMouseLeave(message);
    MouseLeft.emit();
}

void CTownBuilding::SetHitMask(const char* partName)
{
    // A null name travels in the exception as an empty one, since a std::string cannot be made
    // from null.
    if (!g_pPartMap)
    {
        CPartMapperException missing;
        missing.partName = partName ? partName : "";
        throw missing;
    }
    CTexturePage* found = nullptr;
    std::uint32_t index = 0;
    g_pPartMap->FindPart(found, partName, &index);
    // Holds the page until the function ends, by whichever way out. The mask is a copy of the
    // pixels, so nothing of the page has to outlive the call. With no page the former mask stays.
    const CResourceRef held(found);
    CTexturePage* page = static_cast<CTexturePage*>(held.Get());
    if (!page)
        return;
    CScreenRect part;
    page->CopyPartRect(static_cast<std::int32_t>(index), part);
    CResrcStaticImage* image = page->GetImage();
    if (page->m_isTexture || !image)
    {
        // An engine texture keeps its pixels on the device: every point of the building takes the mouse.
        OutputDebugStringA((std::string("CTownBuilding::SetHitMask: ") + (partName ? partName : "") +
                            " lies on a texture page, which has no pixels to read; the building keeps no mask\n")
                               .c_str());
        m_mask.reset();
        m_maskSize = CScreenPoint(0, 0);
        return;
    }

    const std::size_t pageWidth = image->Width();
    const std::size_t pageHeight = image->Height();
    // The corners come from the page file: in 64 bits, and a part larger than its whole page is no building's.
    const std::int64_t partWidth = std::llabs(std::int64_t{part.right} - part.left);
    const std::int64_t partHeight = std::llabs(std::int64_t{part.bottom} - part.top);
    if (partWidth > static_cast<std::int64_t>(pageWidth) || partHeight > static_cast<std::int64_t>(pageHeight))
    {
        OutputDebugStringA((std::string("CTownBuilding::SetHitMask: ") + (partName ? partName : "") + " is " +
                            std::to_string(partWidth) + " x " + std::to_string(partHeight) + " on a page of " +
                            std::to_string(pageWidth) + " x " + std::to_string(pageHeight) +
                            "; the building keeps no mask\n")
                               .c_str());
        // The former mask goes too: a building whose new part is refused falls back to the
        // button's hit test, not to an outdated outline.
        m_mask.reset();
        m_maskSize = CScreenPoint(0, 0);
        return;
    }
    std::vector<std::uint8_t> pixels(pageWidth * pageHeight * 4);
    if (!pixels.empty())
        image->ReadPixels(pixels.data(), static_cast<unsigned>(pageWidth * 4));

    const auto width = static_cast<std::int32_t>(partWidth);
    const auto height = static_cast<std::int32_t>(partHeight);
    const std::size_t maskRow = static_cast<std::size_t>(width) * 4;
    // make_unique zeroes the array, so a pixel that is not copied has alpha 0. The mask is built
    // aside and moved in at the end; an exception before that leaves the former one in place.
    auto mask = std::make_unique<std::uint8_t[]>(maskRow * static_cast<std::size_t>(height));
    // A part may reach past its page; only what lies on the page is copied, the rest stays transparent.
    const std::int64_t left = part.left;
    // Columns count within the part, the last one excluded. On a page 8 wide, a part 4 wide at
    // left 6 copies columns 0 to 2, and one at left -2 copies 2 to 4.
    const std::int64_t firstColumn = std::max<std::int64_t>(0, -left);
    const std::int64_t lastColumn = std::min<std::int64_t>(width, static_cast<std::int64_t>(pageWidth) - left);
    // A part wholly beside the page has no columns: at left 10 on a page 8 wide, lastColumn is -2.
    // The mask is then transparent throughout and the building takes no mouse, unlike a building
    // without a mask.
    for (std::int32_t y = 0; y < height && firstColumn < lastColumn; ++y)
    {
        const std::int64_t row = std::int64_t{part.top} + y;
        if (row < 0 || row >= static_cast<std::int64_t>(pageHeight))
            continue;
        // For the part 4 wide at left -2 and top -1, y = 1 is page row 0: from is 0, and the bytes
        // go to 1 * 16 + 2 * 4 = 24 in the mask.
        const std::size_t from =
            (static_cast<std::size_t>(row) * pageWidth + static_cast<std::size_t>(left + firstColumn)) * 4;
        std::memcpy(mask.get() + static_cast<std::size_t>(y) * maskRow + static_cast<std::size_t>(firstColumn) * 4,
                    pixels.data() + from, static_cast<std::size_t>(lastColumn - firstColumn) * 4);
    }
    m_mask = std::move(mask);
    m_maskSize = CScreenPoint(width, height);
}

void CTownBuilding::OnHitTest(CHitTestMessage& message)
{
    if (!m_mask)
    {
        CButton::OnHitTest(message);
        return;
    }
    // The point is relative to the building. Outside the mask or on alpha 0 the message stays as
    // it came, so a drawable behind can take the mouse.
    const auto x = static_cast<std::int32_t>(static_cast<float>(message.GetPoint().x) / m_maskScaleX);
    const auto y = static_cast<std::int32_t>(static_cast<float>(message.GetPoint().y) / m_maskScaleY);
    if (x < 0 || y < 0 || x >= m_maskSize.x || y >= m_maskSize.y)
        return;
    // In a mask 4 wide the point (3, 2) is pixel 2 * 4 + 3 = 11, and its alpha is byte 47.
    const std::size_t pixel =
        static_cast<std::size_t>(y) * static_cast<std::size_t>(m_maskSize.x) + static_cast<std::size_t>(x);
    if (m_mask[pixel * 4 + 3] != 0)
        message.hit = 1;
}

std::uint32_t CTownBuilding::GetMaskPixel(std::int32_t x, std::int32_t y) const
{
    // Nothing is checked here, so HasMask must hold as well. The lowest byte comes first: 40 00 30
    // FF gives 0xFF300040 on any machine.
    const std::uint8_t* pixel =
        m_mask.get() +
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(m_maskSize.x) + static_cast<std::size_t>(x)) * 4;
    return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 | std::uint32_t{pixel[2]} << 16 |
           std::uint32_t{pixel[3]} << 24;
}

void CTownBuilding::SetExtraAnimation(std::int32_t index, CAnimation* animation, const CScreenPoint& offset,
                                      bool always)
{
    if (index < 0 || index >= kExtraAnimationCount)
        return;
    SExtraAnimation& extra = m_extraAnimations[static_cast<std::size_t>(index)];
    // Only the pointer is kept, so the animation must live until the slot is given another; null
    // empties the slot, and OnDraw skips it.
    extra.animation = animation;
    extra.offset = offset;
    extra.always = always ? 1 : 0;
}

CAnimation* CTownBuilding::GetExtraAnimation(int index) const
{
    return index >= 0 && index < kExtraAnimationCount ? m_extraAnimations[static_cast<std::size_t>(index)].animation
                                                      : nullptr;
}

CScreenPoint CTownBuilding::GetExtraOffset(int index) const
{
    return index >= 0 && index < kExtraAnimationCount ? m_extraAnimations[static_cast<std::size_t>(index)].offset
                                                      : CScreenPoint(0, 0);
}

bool CTownBuilding::IsExtraAlways(int index) const
{
    return index >= 0 && index < kExtraAnimationCount && m_extraAnimations[static_cast<std::size_t>(index)].always;
}

void CTownBuilding::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    if (!context)
        return;
    const std::int32_t state = GetButtonState();
    if (state >= 0 && state < kImageCount)
    {
        // The state is itself the index of its picture, hence the range check before. A stopped
        // animation is started by the draw that first needs it.
        CAnimation& current = GetImage(state);
        if (!current.IsPlaying())
            current.Play(true);
        current.Draw(*context, CScreenPoint(0, 0));
    }
    // Drawn after the state's picture and in slot order, so the extras lie over it and the second
    // over the first.
    for (const SExtraAnimation& extra : m_extraAnimations)
    {
        if (!extra.animation || (!extra.always && state != STATE_HOVER))
            continue;
        if (!extra.animation->IsPlaying())
            extra.animation->Play(true);
        const CScreenRect frame = extra.animation->GetFrameRect();
        extra.animation->SetSize(frame.Width(), frame.Height());
        extra.animation->Draw(*context, extra.offset);
    }
}
