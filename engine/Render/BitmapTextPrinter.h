#pragma once

#include "TextPrinter.h"

#include <cstdint>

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
    enum EEncoding
    {
        ENCODING_8BIT = 0,
        ENCODING_LITTLE_ENDIAN = 1,
        ENCODING_BIG_ENDIAN = 2,
    };

    void SetText(const void* text, int encoding, int length);
    unsigned CharacterAt(int index) const;
    // The next character to lay out, past line breaks; false at the end of the text.
    bool ReadNext();
    void Walk(CRenderer2D* renderer, unsigned flags, RECT* bounds);

    CResrcBitmapFont* m_font = nullptr;
    int m_x = 0;
    int m_y = 0;
    const std::uint8_t* m_text = nullptr;
    int m_encoding = ENCODING_8BIT;
    int m_next = 0;
    unsigned m_current = 0;
    int m_count = 0;
    unsigned m_flags = 0;
    int m_savedX = 0;
    int m_savedY = 0;
};
