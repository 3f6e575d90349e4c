#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "ResourceRef.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>

class CRenderer2D;

namespace NK2dLib
{
class CAnimation;
class CTexturePage;
}

// One picture of the sea chart's image sets: the texture page that holds it, with one count, and its part there.
// A picture the part map lacks is empty: it draws nothing and has no size.
struct SSeekartePicture
{
    NK2dLib::CResourceRef page;
    std::int32_t part = -1;

    NK2dLib::CTexturePage* Page() const;
    bool IsSet() const { return page.Get() != nullptr && part >= 0; }
    // The part's rectangle on its page; empty for an empty picture or a part past its page.
    NK2dLib::CScreenRect Rect() const;
    std::int32_t Width() const;
    std::int32_t Height() const;
    // At its own size; nothing for an empty picture. A part past its page throws CExceptionTexIdxOOB.
    void Draw(CRenderer2D* renderer, std::int32_t x, std::int32_t y) const;
};

// The picture of that name under "imagesSD\seekarte\" in the part map; empty, with one debugger line, when the
// part map or the page cannot give it.
SSeekartePicture FindSeekartePicture(const std::string& name);

// Loads one of the chart's animations and gives its frame: the file's own size, or for an animation compiled from
// its description (which carries none) the size its cells give. False, the frame empty and one debugger line naming
// the owner, when the file, its page or one of its parts cannot be had.
bool LoadSeekarteAnimation(NK2dLib::CAnimation& animation, const char* file, const std::string& owner,
                           NK2dLib::CScreenRect& frame);
