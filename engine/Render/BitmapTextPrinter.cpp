#include "BitmapTextPrinter.h"

#include "NotBuiltYet.h"
#include "ResrcBitmapFont.h"
#include "ResrcManager.h"

CBitmapTextPrinter::~CBitmapTextPrinter()
{
    SetFont(nullptr);
}

void CBitmapTextPrinter::SetFont(CResrcBitmapFont* font)
{
    if (font == m_font)
        return;
    CResrcManager* manager = CResrcManager::EngineManager();
    if (manager)
        manager->AddRef(font);
    CResrcBitmapFont* old = m_font;
    m_font = font;
    if (manager)
        manager->Release(old);
}

void CBitmapTextPrinter::SetPosition(int x, int y)
{
    m_x = x;
    m_y = y;
}

void CBitmapTextPrinter::GetPosition(int* x, int* y) const
{
    if (x)
        *x = m_x;
    if (y)
        *y = m_y;
}

int CBitmapTextPrinter::MovePosition(int dx, int dy)
{
    m_x += dx;
    m_y += dy;
    return m_y;
}

void CBitmapTextPrinter::PrintW(CRenderer2D*, const char16_t*, int, unsigned, RECT*, int)
{
    throw CNotBuiltYet("CBitmapTextPrinter::PrintW (the text printers)");
}

void CBitmapTextPrinter::Print(CRenderer2D*, const char*, unsigned, RECT*, int)
{
    throw CNotBuiltYet("CBitmapTextPrinter::Print (the text printers)");
}

void CBitmapTextPrinter::Reset() {}
