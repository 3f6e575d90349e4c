#pragma once

// The library's headers whose names the Win32 and signal layers share, by their paths.
#include "k2d/Src/Messages.h"
#include "k2d/Src/Object.h"

#include "Drawable.h"
#include "ResourceRef.h"

#include <cstdint>
#include <string>

namespace NK2dLib
{
class CFont;
}

// A text drawable holding the game's 12-pixel bitmap font for its whole life. It refuses screen records and
// property files, so a screen that names it gets nothing; only code makes one.
class CDrawText : public NK2dLib::CDrawable
{
public:
    CDrawText(const std::string& name, NK2dLib::CObject* parent, std::int32_t definitionId);
    ~CDrawText() override;

    bool LoadProperties(const char* iniFile) override;
    bool Load(NK2dLib::CChunkStream& stream) override;
    bool Save(NK2dLib::CChunkStream& stream) override;

    NK2dLib::CFont* GetFont() const;

private:
    NK2dLib::CResourceRef m_font;
};
