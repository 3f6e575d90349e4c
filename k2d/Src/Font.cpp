/*
 * Builds font description files from ini entries, loads them, and measures or draws text with the
 * engine font they name. WriteFontFile and Load share one record layout through WriteFontRecord
 * and ReadFontRecord. Load sets m_type, which then decides in the other methods whether the bitmap
 * or the TrueType handle is used; without a type they measure nothing and draw nothing. Drawing
 * passes through SelectFont, which sets the renderer's colour, mode and font, while measuring with
 * a bitmap font prints inside a temporary section and puts the text position back.
 */
#include "Font.h"

#include "Application.h"
#include "ChunkFile.h"
#include "EngineRenderers.h"
#include "ErrorLog.h"
#include "IBaseException.h"
#include "IniReader.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer2D.h"
#include "ResourceRef.h"
#include "ResrcBitmapFont.h"
#include "ResrcManager.h"
#include "ResrcTrueTypeFontFace.h"
#include "TextPrinter.h"
#include "VersionedFileException.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace NK2dLib
{
namespace
{
const char kFontSource[] = "Font.cpp";

// The first token of an "FntFile" value that holds a double quote: blanks and tabs separate, a quoted token
// keeps its blanks and loses its quotes.
std::string FirstFontToken(const std::string& text)
{
    // With "my font.fnt" 12 as the text the result is my font.fnt, since the blank inside the
    // quotes does not end the token and the one behind them does. A closing quote alone does not
    // end it, and a missing one lets the token run to the end. A text of blanks only gives an
    // empty token.
    std::size_t p = text.find_first_not_of(" \t");
    std::string token;
    bool quoted = false;
    for (; p != std::string::npos && p < text.size(); ++p)
    {
        const char c = text[p];
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == ' ' || c == '\t'))
            break;
        else
            token.push_back(c);
    }
    return token;
}

// Cuts a name to the length that ReadFontName's buffer can take; a longer one would be stored but
// refused on loading.
std::string CutFontName(const std::string& text)
{
    return text.size() > SFontRecord::kNameLimit ? text.substr(0, SFontRecord::kNameLimit) : text;
}

void ReadFontName(CChunkStream& stream, std::string& out)
{
    char buffer[SFontRecord::kNameLimit + 1] = {};
    stream >> SStringBuffer{buffer, sizeof buffer};
    out = buffer;
}
// Measuring prints into a drawing section, opened here when no frame is open; a 2D block it opened then must not
// outlive it.
class CMeasuringSection
{
public:
    CMeasuringSection() : m_application(g_pApplication)
    {
        if (!m_application)
            return;
        // The depth is taken before the section begins, as afterwards it could no longer tell
        // whether a frame was already open.
        const bool outermost = m_application->GetFrameDepth() == 0;
        m_application->BeginMeasuringSection();
        m_opened = m_application->GetFrameDepth() > 0;
        if (m_opened && g_pRenderer2D)
            m_application->Begin2DBlock();
        // From here on the flag means that this object must end the block. Inside a frame that was
        // already open it turns false, and the block is left to that frame.
        m_opened = m_opened && outermost;
    }
    ~CMeasuringSection()
    {
        if (!m_application)
            return;
        // The block ends before the section that contains it, the reverse of the constructor's
        // order.
        if (m_opened && g_pRenderer2D)
            m_application->End2DBlock();
        m_application->EndMeasuringSection();
    }
    CMeasuringSection(const CMeasuringSection&) = delete;
    CMeasuringSection& operator=(const CMeasuringSection&) = delete;

private:
    CApplication* m_application;
    bool m_opened = false;
};
} // namespace

CFont::~CFont() = default;

bool CFont::Reserved(std::uint32_t)
{
    return false;
}

void CFont::Unload() {}

const char* CFont::GetClassName() const
{
    return "CFont";
}

void CFont::WriteFontRecord(CChunkStream& stream, const SFontRecord& record)
{
    // ReadFontRecord must take the fields in exactly this order and width; nothing in the stream
    // marks where one begins.
    stream << record.size;
    stream << CutFontName(record.imageName).c_str();
    stream << CutFontName(record.metricFileName).c_str();
    stream << record.type << record.characterWidth << record.height << record.style << record.ascent << record.descent;
}

bool CFont::ReadFontRecord(CChunkStream& stream, SFontRecord& record)
{
    try
    {
        stream >> record.size;
        ReadFontName(stream, record.imageName);
        ReadFontName(stream, record.metricFileName);
        stream >> record.type >> record.characterWidth >> record.height >> record.style >> record.ascent >>
            record.descent;
    }
    catch (const CVersionedFileException&)
    {
        // Fields read before the failure keep their new values, so clearing the type is what keeps
        // Load from asking for an engine font.
        record.type = TYPE_NONE;
        return false;
    }
    return true;
}

// Reads the section named after the id, "Font3" for 3, and turns it into a record file. Once the
// ini reader and the path are there, a faulty description still produces a file, and the return
// value tells the caller that something was wrong with it.
bool CFont::WriteFontFile(const char* iniName, std::int32_t id, const char* path)
{
    SFontRecord record;
    CIniReader* reader = AcquireIniReader(iniName);
    CResourceRef held(reader);
    if (!reader || !path)
        return false;
    bool result = true;
    char section[32];
    std::snprintf(section, sizeof section, "Font%d", id);

    std::vector<char> value(1024);
    reader->GetString(section, "Font", iniName, value.data(), static_cast<std::uint32_t>(value.size()));
    record.imageName = value.data();
    if (record.imageName.empty())
    {
        result = false;
        DebugPrint(g_pErrorLog, kFontSource, 151,
                   "ERROR: Failure loading Font properties from ini-file.\nFontID = %d, ININame = %s\n", id, iniName);
    }
    value.assign(value.size(), 0);
    reader->GetString(section, "FntFile", "", value.data(), static_cast<std::uint32_t>(value.size()));
    record.metricFileName = value.data();
    if (record.metricFileName.empty())
    {
        result = false;
        DebugPrint(g_pErrorLog, kFontSource, 157,
                   "Konnte FNT-Dateiname nicht laden. Die 2D Lib unterst\xfctzt nur noch Fonts im neuen Fontformat "
                   "mit .fnt Datei!\n");
    }
    else if (record.metricFileName.find('"') != std::string::npos)
        record.metricFileName = FirstFontToken(record.metricFileName);

    if (id < 0)
        result = false;
    else if (result && g_pResrcManager)
    {
        // A missing or broken ".fnt" or font image is the description's failure, not the program's: the
        // record stays without a font and the caller hears false.
        try
        {
            CEngineResrcRef font;
            auto* bitmapFont = static_cast<CResrcBitmapFont*>(
                font.Acquire(record.metricFileName.c_str(), 7, const_cast<char*>(record.imageName.c_str())));
            record.type = TYPE_BITMAP;
            record.characterWidth = bitmapFont ? bitmapFont->CellWidth() : 0;
            record.height = bitmapFont ? bitmapFont->CellHeight() : 0;
            // Three quarters above the baseline and one quarter below, each rounded down: a height
            // of 17 gives 12 and -4, which together cover 16.
            record.ascent = (3 * record.height) / 4;
            record.descent = -(record.height / 4);
        }
        catch (NGantrova::IBaseException* exception)
        {
            exception->Delete();
            result = false;
        }
    }

    CChunkFile file;
    file.SetWriteKind(NWin32::EFileKind::Rebuildable);
    if (!file.Open(path, CChunkStream::MODE_WRITE))
        return false;
    try
    {
        WriteFontRecord(file, record);
    }
    catch (const CVersionedFileException&)
    {
        // Without this the file's destructor would finish the write and store the incomplete
        // record.
        file.Abandon();
        return false;
    }
    // Finish stands first so that the file is written even when result is already false.
    return file.Finish() && result;
}

// Returns false only when the file cannot be opened. A broken record or a failed engine font still
// gives true and leaves m_type at TYPE_NONE, so success does not mean that text can be drawn.
bool CFont::Load(const char* name, std::uint32_t)
{
    CChunkFile file;
    if (!file.Open(name, CChunkStream::MODE_READ))
        return false;
    SFontRecord record;
    ReadFontRecord(file, record);
    m_characterWidth = record.characterWidth;
    m_height = record.height;
    m_ascent = record.ascent;
    m_descent = record.descent;
    m_type = TYPE_NONE;
    // Both at 0 means that the record gives no split, so it is derived from the height: 20 gives
    // 15 and -5. If either differs from 0, both stay as stored.
    if (m_ascent == 0 && m_descent == 0)
    {
        // In 64 bits: the height comes from the file, and three times a large one overflows.
        m_ascent = static_cast<decltype(m_ascent)>((3 * std::int64_t{m_height}) / 4);
        m_descent = -(m_height / 4);
    }
    try
    {
        if (record.type == TYPE_BITMAP)
        {
            if (m_bitmapFont.Acquire(record.metricFileName.c_str(), 7, const_cast<char*>(record.imageName.c_str())))
                m_type = TYPE_BITMAP;
        }
        else if (record.type == TYPE_TRUETYPE)
        {
            STrueTypeFaceParams parameters{record.characterWidth, record.height,
                                           static_cast<std::uint32_t>(static_cast<std::int32_t>(record.style)),
                                           record.imageName.c_str(), record.trueTypeValue};
            if (m_trueTypeFont.Acquire(record.metricFileName.c_str(), 14, &parameters))
                m_type = TYPE_TRUETYPE;
        }
    }
    catch (NGantrova::IBaseException* exception)
    {
        // The font stays without an engine font; the load itself went through.
        Reserved(0);
        // Engine exceptions arrive by pointer, so the handler has to dispose of them.
        exception->Delete();
        m_type = TYPE_NONE;
    }
    file.Close();
    return true;
}

CResrcBitmapFont* CFont::GetBitmapFont() const
{
    return static_cast<CResrcBitmapFont*>(m_bitmapFont.Get());
}

CResrcTrueTypeFontFace* CFont::GetTrueTypeFont() const
{
    return static_cast<CResrcTrueTypeFontFace*>(m_trueTypeFont.Get());
}

std::int32_t CFont::GetHeight() const
{
    // A bitmap font answers with the cell height of the engine font, which can differ from the
    // height in the file; a TrueType font answers with the stored one.
    if (m_type == TYPE_BITMAP)
        return GetBitmapFont() ? GetBitmapFont()->CellHeight() : 0;
    if (m_type == TYPE_TRUETYPE)
        return m_height;
    return 0;
}

void CFont::MeasureText(CRenderer2D* renderer, const char16_t* text, CScreenRect& out)
{
    out = CScreenRect();
    RECT measured{0, 0, 0, 0};
    if (m_type == TYPE_BITMAP && renderer)
    {
        const CMeasuringSection section;
        renderer->SetBitmapFont(GetBitmapFont());
        // Clip mode and text position are state of the renderer that other drawing shares, so both
        // are saved here and put back after the print. The bitmap font set above stays selected.
        const int clipMode = renderer->SetClipMode(0);
        int x = 0;
        int y = 0;
        renderer->GetTextPosition(&x, &y);
        renderer->SetTextPosition(0, 0);
        renderer->PrintW(text, 1, 0, &measured, 0);
        renderer->SetTextPosition(x, y);
        renderer->SetClipMode(clipMode);
    }
    else if (m_type == TYPE_TRUETYPE && GetTrueTypeFont())
        GetTrueTypeFont()->MeasureTextW(&measured, text, 0, 0, 1, 0, 0);
    else
        return;
    // Only left and right depend on the text; top and bottom are the font's ascent and descent, so
    // top is normally the larger number.
    out.top = m_ascent;
    out.left = measured.left;
    out.right = measured.right;
    out.bottom = m_descent;
}

void CFont::MeasureTextNarrow(CRenderer2D* renderer, const char* text, CScreenRect& out)
{
    out = CScreenRect();
    RECT measured{0, 0, 0, 0};
    if (m_type == TYPE_BITMAP && renderer)
    {
        const CMeasuringSection section;
        renderer->SetBitmapFont(GetBitmapFont());
        int x = 0;
        int y = 0;
        renderer->GetTextPosition(&x, &y);
        renderer->SetTextPosition(0, 0);
        renderer->Print(text, 0, &measured, 0);
        renderer->SetTextPosition(x, y);
    }
    else if (m_type == TYPE_TRUETYPE && GetTrueTypeFont())
        GetTrueTypeFont()->MeasureText(&measured, text, 0, 0, 0, 0);
    else
        return;
    out.top = m_ascent;
    out.left = measured.left;
    out.right = measured.right;
    out.bottom = m_descent;
}

std::int32_t CFont::GetTextWidth(CRenderer2D* renderer, const char16_t* text)
{
    CScreenRect rect;
    MeasureText(renderer, text, rect);
    return std::abs(rect.right - rect.left);
}

std::int32_t CFont::GetTextHeight(CRenderer2D* renderer, const char16_t* text)
{
    CScreenRect rect;
    MeasureText(renderer, text, rect);
    // With an ascent of 15 and a descent of -5 this gives |-5 - 15| = 20 whatever the text is,
    // also for one of several lines.
    return std::abs(rect.bottom - rect.top);
}

bool CFont::SelectFont(CRenderer2D* renderer, std::uint32_t colour)
{
    // Refused before the renderer is touched, so a caller that gets false has changed nothing.
    if ((m_type != TYPE_BITMAP && m_type != TYPE_TRUETYPE) || !renderer)
        return false;
    renderer->SetColor(colour);
    renderer->SetRenderMode(7);
    if (m_type == TYPE_BITMAP)
        renderer->SetBitmapFont(GetBitmapFont());
    else
        renderer->SetTrueTypeFont(GetTrueTypeFont());
    return true;
}

void CFont::DrawText(CRenderData& renderData, const char16_t* text, const CScreenPoint& position, std::uint32_t colour,
                     bool baseline)
{
    CRenderer2D* renderer = renderData.GetRenderer2D();
    if (!SelectFont(renderer, colour))
        return;
    const CScreenPoint& origin = renderData.GetOrigin();
    // The baseline flag moves the text down by the font's height: origin 100, position 20 and
    // height 16 print at 136 instead of 120.
    renderer->SetTextPosition(origin.x + position.x, origin.y + position.y + (baseline ? GetHeight() : 0));
    renderer->PrintW(text, 1, 1, nullptr, 0);
}

void CFont::DrawTextInRect(CRenderData& renderData, const char16_t* text, const CScreenRect& rect, std::uint32_t colour)
{
    CRenderer2D* renderer = renderData.GetRenderer2D();
    // The renderer lays text out in a rectangle with a TrueType face only; a bitmap font draws nothing there.
    if (!SelectFont(renderer, colour) || m_type != TYPE_TRUETYPE)
        return;
    const std::uint32_t current = renderer->Color();
    STextMapping mapping{};
    mapping.source = nullptr;
    // The corners run top left, top right, bottom right, bottom left. The rectangle's edges are
    // used as they come, without the origin that DrawText adds.
    mapping.corners[0] = {static_cast<float>(rect.left), static_cast<float>(rect.top), current};
    mapping.corners[1] = {static_cast<float>(rect.right), static_cast<float>(rect.top), current};
    mapping.corners[2] = {static_cast<float>(rect.right), static_cast<float>(rect.bottom), current};
    mapping.corners[3] = {static_cast<float>(rect.left), static_cast<float>(rect.bottom), current};
    renderer->PrintMappedW(text, 1, mapping, 1, 0);
}
} // namespace NK2dLib
