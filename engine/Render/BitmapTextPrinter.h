#pragma once

#include "TextPrinter.h"

class CResrcBitmapFont;

// The text printer of bitmap fonts.
class CBitmapTextPrinter : public CTextPrinter
{
public:
    CBitmapTextPrinter() = default;
    ~CBitmapTextPrinter() override;
    CBitmapTextPrinter(const CBitmapTextPrinter&) = delete;
    CBitmapTextPrinter& operator=(const CBitmapTextPrinter&) = delete;

    void SetPosition(int x, int y) override;
    void GetPosition(int* x, int* y) const override;
    int MovePosition(int dx, int dy) override;
    void PrintW(CRenderer2D* renderer, const char16_t* text, int byteOrder, unsigned flags, RECT* bounds,
                int length) override;
    void Print(CRenderer2D* renderer, const char* text, unsigned flags, RECT* bounds, int length) override;
    void Reset() override;

    // Holds the font; null lets the current one go.
    void SetFont(CResrcBitmapFont* font);
    CResrcBitmapFont* Font() const { return m_font; }

private:
    CResrcBitmapFont* m_font = nullptr;
    int m_x = 0;
    int m_y = 0;
};
