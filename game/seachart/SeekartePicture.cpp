/*
 * Finds pictures by name in the global part map, measures and draws them as one part of a texture
 * page, and loads the chart's animations. Lookup and loading catch the exceptions they name and
 * answer with an empty picture or frame, so a caller can still lay itself out. A picture's size is
 * read from its page's part table at each call and is not stored.
 */
#include "SeekartePicture.h"

#include "Animation.h"
#include "ExceptionResNotAdded.h"
#include "ExceptionTexIdxOOB.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "PartMap.h"
#include "PartMapperException.h"
#include "TexturePage.h"
#include "platform/win32/Messages.h"

#include <cstdlib>

using namespace NK2dLib;

CTexturePage* SSeekartePicture::Page() const
{
    return static_cast<CTexturePage*>(page.Get());
}

CScreenRect SSeekartePicture::Rect() const
{
    CTexturePage* texturePage = Page();
    // The table is read only for a part that passes both bounds, so part -1 and a part equal to
    // m_partCount both give the empty rectangle.
    if (!texturePage || part < 0 || part >= texturePage->m_partCount || !texturePage->m_parts)
        return {};
    return texturePage->m_parts[part];
}

std::int32_t SSeekartePicture::Width() const
{
    const CScreenRect rect = Rect();
    // A part stored mirrored still gets a positive width: left 40 and right 8 give 32.
    return std::abs(rect.right - rect.left);
}

std::int32_t SSeekartePicture::Height() const
{
    const CScreenRect rect = Rect();
    return std::abs(rect.bottom - rect.top);
}

void SSeekartePicture::Draw(CRenderer2D* renderer, std::int32_t x, std::int32_t y) const
{
    if (IsSet())
        DrawTextureRect(Page(), part, renderer, x, y, -1, -1, 0);
}

SSeekartePicture FindSeekartePicture(const std::string& name)
{
    const std::string full = "imagesSD\\seekarte\\" + name;
    SSeekartePicture picture;
    try
    {
        if (g_pPartMap)
        {
            CTexturePage* page = nullptr;
            std::uint32_t index = 0;
            g_pPartMap->FindPart(page, full.c_str(), &index);
            picture.page = CResourceRef(page);
            // The index starts at 0, so without this test a miss would look like part 0.
            picture.part = page ? static_cast<std::int32_t>(index) : -1;
            if (page)
                return picture;
        }
    }
    catch (const CPartMapperException&)
    {
    }
    catch (const CExceptionResNotAdded&)
    {
    }
    // The chart goes on without the picture rather than ending the game over a missing file.
    OutputDebugStringA(("The sea chart's picture " + full + " cannot be found\n").c_str());
    return {};
}

bool LoadSeekarteAnimation(CAnimation& animation, const char* file, const std::string& owner, CScreenRect& frame)
{
    bool loaded = false;
    frame = CScreenRect();
    // A drawable without its animation is still there: whatever keeps the file away leaves the animation empty.
    try
    {
        loaded = animation.Load(file);
    }
    catch (NGantrova::IBaseException* exception)
    {
        // This exception arrives as a pointer, so the handler has to release it through its own
        // Delete.
        exception->Delete();
    }
    catch (const CPartMapperException&)
    {
    }
    catch (const CExceptionTexIdxOOB&)
    {
    }
    if (!loaded)
    {
        OutputDebugStringA((owner + " " + file + " cannot be loaded\n").c_str());
        return false;
    }
    frame = animation.GetFrameRect();
    if (frame.Width() <= 0 || frame.Height() <= 0)
    {
        // A minimum of kNoMinimum or more in either direction counts as no size. The frame then
        // stays empty, but the result is still true because the file did load.
        CScreenRect natural;
        animation.GetMinimumSize(natural);
        frame = natural.Width() < CAnimation::kNoMinimum && natural.Height() < CAnimation::kNoMinimum ? natural
                                                                                                      : CScreenRect();
    }
    return true;
}
