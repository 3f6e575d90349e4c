#pragma once

#include "EngineResrcRef.h"
#include "Resource.h"
#include "ScreenPoint.h"
#include "ScreenRect.h"

#include <cstdint>
#include <string>

class CRenderer2D;
class CResrcBitmapFont;
class CResrcTrueTypeFontFace;

namespace NK2dLib
{
class CChunkStream;
class CRenderData;

// The compiled description of a font, as its file holds it.
struct SFontRecord
{
    static constexpr std::uint32_t kSize = 632;
    static constexpr std::size_t kNameLimit = 295;

    std::uint32_t size = kSize;
    std::string imageName;
    std::string metricFileName;
    std::int32_t type = -1;
    std::int32_t characterWidth = 0;
    std::int32_t height = 0;
    std::int16_t style = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    // Handed to the engine with a TrueType face; never stored.
    std::int32_t trueTypeValue = 0;
};

// A shared font (bitmap or TrueType) that measures and draws 16-bit text through the engine's 2D renderer.
class CFont : public CResource
{
public:
    enum EType : std::int32_t
    {
        TYPE_NONE = -1,
        TYPE_BITMAP = 0,
        TYPE_TRUETYPE = 1,
    };

    CFont() = default;
    ~CFont() override;

    // Compiles the "Font<id>" section of the ini file into a font file at path; false for an empty "Font"
    // or "FntFile", a negative id (the file then holds type -1) or a file that cannot be written.
    static bool WriteFontFile(const char* iniName, std::int32_t id, const char* path);
    static void WriteFontRecord(CChunkStream& stream, const SFontRecord& record);
    // False, and the record's type -1, when the stream ends inside it.
    static bool ReadFontRecord(CChunkStream& stream, SFontRecord& record);

    // True once the file is open and read, even when its engine font cannot be had (the type then stays -1).
    bool Load(const char* name, std::uint32_t parameter) override;
    bool Reserved(std::uint32_t value) override;
    void Unload() override;
    virtual const char* GetClassName() const;

    // Types 0 and 1: top = ascent, bottom = descent, left and right of the measured run; otherwise empty.
    void MeasureText(CRenderer2D* renderer, const char16_t* text, CScreenRect& out);
    void MeasureTextNarrow(CRenderer2D* renderer, const char* text, CScreenRect& out);
    std::int32_t GetTextWidth(CRenderer2D* renderer, const char16_t* text);
    std::int32_t GetTextHeight(CRenderer2D* renderer, const char16_t* text);
    std::int32_t GetHeight() const;
    std::int32_t GetLineHeight() const { return m_ascent - m_descent; }
    std::int32_t GetAscent() const { return m_ascent; }
    std::int32_t GetDescent() const { return m_descent; }
    std::int32_t GetType() const { return m_type; }
    std::int32_t GetCharacterWidth() const { return m_characterWidth; }

    // From the pen at the render data's origin plus position, one font height lower with the baseline flag.
    void DrawText(CRenderData& renderData, const char16_t* text, const CScreenPoint& position, std::uint32_t colour,
                  bool baseline);
    // Lays the text out inside the rectangle; only a TrueType face does.
    void DrawTextInRect(CRenderData& renderData, const char16_t* text, const CScreenRect& rect, std::uint32_t colour);

    CResrcBitmapFont* GetBitmapFont() const;
    CResrcTrueTypeFontFace* GetTrueTypeFont() const;

private:
    bool SelectFont(CRenderer2D* renderer, std::uint32_t colour);

    std::int32_t m_type = TYPE_NONE;
    std::int32_t m_characterWidth = 0;
    std::int32_t m_height = 0;
    std::int32_t m_ascent = 0;
    std::int32_t m_descent = 0;
    CEngineResrcRef m_bitmapFont;
    CEngineResrcRef m_trueTypeFont;
};
} // namespace NK2dLib
