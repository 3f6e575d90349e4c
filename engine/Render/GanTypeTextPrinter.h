#pragma once

#include "TextPrinter.h"

class CResrcTrueTypeFontFace;
class TextCursor;

// The text printer of TrueType faces: the font library's text cursor lays the text out.
class CGanTypeTextPrinter : public CTextPrinter
{
public:
    // Takes its cursor from the engine's font library; without one bound the pen is kept here.
    CGanTypeTextPrinter();
    ~CGanTypeTextPrinter() override;
    CGanTypeTextPrinter(const CGanTypeTextPrinter&) = delete;
    CGanTypeTextPrinter& operator=(const CGanTypeTextPrinter&) = delete;

    void SetPosition(int x, int y) override;
    void GetPosition(int* x, int* y) const override;
    int MovePosition(int dx, int dy) override;
    void PrintW(CRenderer2D* renderer, const char16_t* text, int byteOrder, unsigned flags, RECT* bounds,
                int length) override;
    void Print(CRenderer2D* renderer, const char* text, unsigned flags, RECT* bounds, int length) override;
    void Reset() override;
    virtual void PrintMappedW(CRenderer2D* renderer, const char16_t* text, int byteOrder, const STextMapping& mapping,
                              unsigned flags, int length);
    virtual void PrintMapped(CRenderer2D* renderer, const char* text, const STextMapping& mapping, unsigned flags,
                             int length);

    // Holds the face; null lets the current one go.
    void SetFace(CResrcTrueTypeFontFace* face);
    CResrcTrueTypeFontFace* Face() const { return m_face; }

private:
    // The cursor holds the text; a walk over it with the selected face.
    void Walk(CRenderer2D* renderer, unsigned flags, RECT* bounds);
    void MappedWalk(CRenderer2D* renderer, const STextMapping& mapping, unsigned flags);
    void CheckFace(unsigned line) const;

    TextCursor* m_cursor = nullptr;
    CResrcTrueTypeFontFace* m_face = nullptr;
    int m_x = 0;
    int m_y = 0;
};
