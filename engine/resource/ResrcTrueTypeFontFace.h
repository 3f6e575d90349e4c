#pragma once

#include "BaseResrc.h"

// One pixel size of a TrueType font, whose glyphs the font library renders into glyph pages. The 2D
// renderer tells it from other fonts by its type; its glyph cache and pages come with the font resources.
class CResrcTrueTypeFontFace : public CBaseResrc
{
public:
    static constexpr unsigned kTypeId = 14;

    explicit CResrcTrueTypeFontFace(const char* name);
    ~CResrcTrueTypeFontFace() override;
};
