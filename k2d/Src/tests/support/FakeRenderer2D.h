/*
 * Replaces the 2D renderer in tests and benchmarks, so what drawables ask for can be checked or
 * timed without drawing. The recording renderer turns calls into lines of text in one list, in the
 * order made, and keeps the last state set so that setters and getters can answer. Tests read the
 * list whole, by prefix through Calls, or through RecordedTextRuns, which pairs prints with the
 * pen and colour before them. That function parses the recorded text, so the wording of the pen,
 * colour and print lines must change together with it. The null renderer instead discards its
 * calls.
 */
#pragma once

#include "BaseResrc.h"
#include "Renderer2D.h"
#include "ResrcBitmapFont.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"
#include "ResrcTrueTypeFontFace.h"
#include "TextPrinter.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// The engine's 2D renderer recording, as text, every call the library's drawables make instead of drawing; the
// getters answer what was last set. Resources are named by their resource names ("null" for none).
class CRecordingRenderer2D : public CRenderer2D
{
public:
    // The base class's Begin and End are not run, so only the list shows whether the calls were
    // paired.
    void Begin() override { calls.push_back("Begin"); }
    void End() override { calls.push_back("End"); }
    // Depths in steps of 1/10000.
    CFloat SetZValue(CFloat z) override
    {
        // Rounding absorbs small floating-point errors: 0.1234 is recorded as "Z 1234" even if the
        // product falls slightly short. Depths that round to the same step look equal in the list.
        calls.push_back("Z " + std::to_string(std::lround(static_cast<float>(z) * 10000.0f)));
        const CFloat previous = m_z;
        m_z = z;
        return previous;
    }
    CFloat ZValue() const override { return m_z; }
    // Like the other state setters, returns the value it replaces, so a drawable that saves and
    // restores state can be followed through both calls.
    int SetRenderMode(int mode) override
    {
        calls.push_back("Mode " + std::to_string(mode));
        return Exchange(m_renderMode, mode);
    }
    int RenderMode() const override { return m_renderMode; }
    int SetTextAlign(int align) override
    {
        calls.push_back("TextAlign " + std::to_string(align));
        return Exchange(m_textAlign, align);
    }
    int TextAlign() const override { return m_textAlign; }
    std::uint32_t SetColor(std::uint32_t colour) override
    {
        calls.push_back("Color " + Hex(colour));
        return Exchange(m_colour, colour);
    }
    std::uint32_t Color() const override { return m_colour; }
    int SetClipMode(int mode) override
    {
        calls.push_back("ClipMode " + std::to_string(mode));
        return Exchange(m_clipMode, mode);
    }
    int ClipMode() const override { return m_clipMode; }
    int SetTextureFilter(int filter) override
    {
        calls.push_back("Filter " + std::to_string(filter));
        return Exchange(m_filter, filter);
    }
    int TextureFilter() const override { return m_filter; }
    // Goes through the four-number form, so both overloads leave the same text and one entry.
    void SetClipRect(const RECT& rect) override { SetClipRect(rect.left, rect.top, rect.right, rect.bottom); }
    void SetClipRect(int left, int top, int right, int bottom) override
    {
        // Recorded as edges, not as a position and size.
        calls.push_back("ClipRect " + Ints({left, top, right, bottom}));
        m_clip = RECT{left, top, right, bottom};
    }
    RECT ClipRect() const override { return m_clip; }
    // The three source setters share one slot, so Source answers the latest whichever was used;
    // the recorded word tells them apart. The pointer is only kept, never released here.
    void SetSourceTexture(CResrcStaticTexture* texture) override
    {
        calls.push_back("SourceTexture " + Name(static_cast<CBaseResrc*>(texture)));
        m_source = static_cast<CBaseResrc*>(texture);
    }
    void SetSourceImage(CResrcStaticImage* image) override
    {
        calls.push_back("SourceImage " + Name(static_cast<CBaseResrc*>(image)));
        m_source = static_cast<CBaseResrc*>(image);
    }
    void SetSource(CBaseResrc* resource) override
    {
        calls.push_back("Source " + Name(resource));
        m_source = resource;
    }
    CBaseResrc* Source() const override { return m_source; }
    // Numbers are in parameter order, the destination rectangle before the source rectangle.
    void BlitRect(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight) override
    {
        calls.push_back("BlitRect " + Ints({x, y, width, height, sourceX, sourceY, sourceWidth, sourceHeight}));
    }
    // Here the source point comes before the size, unlike in BlitRect, so expected texts for the
    // two are not interchangeable.
    void Blit(int x, int y, int sourceX, int sourceY, int width, int height) override
    {
        calls.push_back("Blit " + Ints({x, y, sourceX, sourceY, width, height}));
    }
    void BlitAll(int x, int y) override { calls.push_back("BlitAll " + Ints({x, y})); }
    void DrawRect(int x, int y, int width, int height) override
    {
        calls.push_back("DrawRect " + Ints({x, y, width, height}));
    }
    // The line list's points as (x,y).
    void DrawLines(const POINT* points, int count) override
    {
        // count is the number of points read, not of lines: one line from (0,0) to (9,0) gives
        // "DrawLines 2 (0,0) (9,0)".
        std::string text = "DrawLines " + std::to_string(count);
        for (int i = 0; i < count; ++i)
            text += " (" + std::to_string(points[i].x) + "," + std::to_string(points[i].y) + ")";
        calls.push_back(text);
    }
    // The points as x,y.
    void DrawLineStrip(const POINT* points, int count) override
    {
        // Leaves out the count and brackets: the same two points give "LineStrip 0,0 9,0".
        std::string text = "LineStrip";
        for (int i = 0; i < count; ++i)
            text += " " + std::to_string(points[i].x) + "," + std::to_string(points[i].y);
        calls.push_back(text);
    }
    // Vertices as x,y,u,v,colour; then the indices.
    void DrawTriangles(const STriangleVertex2D* vertices, const std::uint16_t* indices, int vertexCount,
                       int triangleCount) override
    {
        std::string text = "DrawTriangles " + std::to_string(vertexCount) + " " + std::to_string(triangleCount);
        for (int i = 0; i < vertexCount; ++i)
        {
            const STriangleVertex2D& v = vertices[i];
            text +=
                " (" + Float(v.x) + "," + Float(v.y) + "," + Float(v.u) + "," + Float(v.v) + "," + Hex(v.colour) + ")";
        }
        text += " [";
        // Three indices are read for each triangle, so two triangles need six, recorded for
        // instance as "[0,1,2,0,2,3]".
        for (int i = 0; i < 3 * triangleCount; ++i)
            text += (i ? "," : "") + std::to_string(indices[i]);
        calls.push_back(text + "]");
    }
    // Bitmap and TrueType fonts share one slot, as the sources do; setting either replaces the
    // other.
    void SetBitmapFont(CResrcBitmapFont* font) override
    {
        calls.push_back("BitmapFont " + Name(static_cast<CBaseResrc*>(font)));
        m_font = static_cast<CBaseResrc*>(font);
    }
    void SetTrueTypeFont(CResrcTrueTypeFontFace* face) override
    {
        calls.push_back("TrueTypeFont " + Name(static_cast<CBaseResrc*>(face)));
        m_font = static_cast<CBaseResrc*>(face);
    }
    void SetFont(CBaseResrc* font) override
    {
        calls.push_back("Font " + Name(font));
        m_font = font;
    }
    CBaseResrc* Font() const override { return m_font; }
    // Only this moves the pen; the print calls leave it where it is.
    POINT SetTextPosition(int x, int y) override
    {
        calls.push_back("Pen " + Ints({x, y}));
        const POINT previous{m_penX, m_penY};
        m_penX = x;
        m_penY = y;
        return previous;
    }
    // Either pointer may be null when the caller wants just one coordinate.
    void GetTextPosition(int* x, int* y) const override
    {
        if (x)
            *x = m_penX;
        if (y)
            *y = m_penY;
    }
    // The text as ASCII (other characters as '?'); a measuring print answers measuredBounds, or, with an
    // advance set, that many pixels for every character.
    void PrintW(const char16_t* text, int byteOrder, unsigned flags, RECT* bounds, int length) override
    {
        std::string narrow;
        for (const char16_t* c = text; c && *c; ++c)
            narrow.push_back(*c < 128 ? static_cast<char>(*c) : '?');
        // The third number is 1 when bounds were asked for; RecordedTextRuns uses it to leave
        // measuring prints out.
        calls.push_back("PrintW \"" + narrow + "\" " +
                        Ints({byteOrder, static_cast<int>(flags), bounds ? 1 : 0, length}));
        if (bounds)
        {
            *bounds = measuredBounds;
            // Only the right edge depends on the text: with left 5 and an advance of 8, three
            // characters end at 5 + 24 = 29. Top and bottom stay as in measuredBounds.
            if (measureAdvance > 0)
                bounds->right = bounds->left + measureAdvance * static_cast<int>(narrow.size());
        }
    }
    // Answers measuredBounds unchanged; measureAdvance has no effect on this form. Null text
    // becomes empty because a std::string cannot be built from null.
    void Print(const char* text, unsigned flags, RECT* bounds, int length) override
    {
        calls.push_back("Print \"" + std::string(text ? text : "") + "\" " +
                        Ints({static_cast<int>(flags), bounds ? 1 : 0, length}));
        if (bounds)
            *bounds = measuredBounds;
    }
    void PrintMappedW(const char16_t* text, int byteOrder, const STextMapping& mapping, unsigned flags,
                      int length) override
    {
        // Converted as in PrintW. The line starts with "PrintMappedW", so RecordedTextRuns does
        // not count it as a run.
        std::string narrow;
        for (const char16_t* c = text; c && *c; ++c)
            narrow.push_back(*c < 128 ? static_cast<char>(*c) : '?');
        std::string corners;
        for (const auto& corner : mapping.corners)
            corners += " (" + Float(corner.x) + "," + Float(corner.y) + "," + Hex(corner.colour) + ")";
        calls.push_back("PrintMappedW \"" + narrow + "\" " + Ints({byteOrder, static_cast<int>(flags), length}) +
                        (mapping.source ? " source" : " nosource") + corners);
    }

    // Only the calls that begin with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        // The prefix is plain text, so "Blit" also finds BlitRect and BlitAll lines; "Blit " with
        // the space finds only the first kind.
        std::vector<std::string> found;
        for (const std::string& call : calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }

    // Public and never emptied here; a test that wants only the later calls clears it itself.
    std::vector<std::string> calls;
    RECT measuredBounds{0, 0, 0, 0};
    // Pixels a measured character takes; 0 answers measuredBounds as it is.
    int measureAdvance = 0;

private:
    // Stores the new value and hands back the old one, which is what the state setters return.
    template <typename T> static T Exchange(T& slot, T value)
    {
        const T previous = slot;
        slot = value;
        return previous;
    }
    CBaseResrc* m_source = nullptr;
    static std::string Name(CBaseResrc* resource) { return resource ? resource->ResrcName() : "null"; }
    // Always eight digits, so 0xFF8000 gives "00FF8000" and colours compare as text.
    static std::string Hex(std::uint32_t value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", value);
        return text;
    }
    // Six significant digits without trailing zeros: 1.0 gives "1" and 0.5 gives "0.5". Finer
    // differences do not show in the list.
    static std::string Float(float value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }
    // Separates with single spaces and puts none at the ends: {1, -2, 3} gives "1 -2 3".
    static std::string Ints(std::initializer_list<int> values)
    {
        std::string text;
        for (int value : values)
            text += (text.empty() ? "" : " ") + std::to_string(value);
        return text;
    }

    CFloat m_z = 0.0f;
    // The first setter call returns these starting values, so a drawable that restores the mode
    // after its first change records "Mode 1".
    int m_renderMode = 1;
    int m_textAlign = 0;
    std::uint32_t m_colour = 0xFFFFFFFF;
    int m_clipMode = 0;
    int m_filter = 0;
    RECT m_clip{0, 0, 0, 0};
    CBaseResrc* m_font = nullptr;
    int m_penX = 0;
    int m_penY = 0;
};

// The text runs a recording shows (measuring left out): "x y colour" of the pen and the colour of each.
inline std::vector<std::string> RecordedTextRuns(const std::vector<std::string>& calls)
{
    // Walks the calls in order and remembers the latest pen and colour. Both stay in force, so two
    // prints after one "Pen" line give two runs with the same position. Until one is set its part
    // is empty; the renderer's default colour is not filled in.
    std::vector<std::string> runs;
    std::string pen;
    std::string colour;
    for (const std::string& call : calls)
    {
        if (call.rfind("Pen ", 0) == 0)
            pen = call.substr(4);
        else if (call.rfind("Color ", 0) == 0)
            colour = call.substr(6);
        else if (call.rfind("PrintW ", 0) == 0)
        {
            // byte order, flags, bounds wanted, length: a measuring print asks for the bounds.
            const std::string tail = call.substr(call.rfind('"') + 2);
            // The tail starts after the last quote and the space behind it, so quotes within the
            // text do no harm. For PrintW "Ag" 0 4 1 -1 it is "0 4 1 -1": bounds is 1, so that
            // print is a measurement and gives no run.
            int order = 0;
            int flags = 0;
            int bounds = 0;
            int length = 0;
            if (std::sscanf(tail.c_str(), "%d %d %d %d", &order, &flags, &bounds, &length) == 4 && bounds == 0)
                runs.push_back(pen + " " + colour);
        }
    }
    return runs;
}

// The engine's 2D renderer drawing nothing and recording nothing, for benchmarks of what calls it.
class CNullRenderer2D : public CRenderer2D
{
public:
    // Just four calls are replaced; the others still run the base class's code.
    void Begin() override {}
    void End() override {}
    // Keeps no state: 0 comes back whatever was set before, so a caller that restores the
    // "previous" value passes in 0, which is ignored too.
    CFloat SetZValue(CFloat) override { return 0.0f; }
    int SetRenderMode(int) override { return 0; }
};
