#include "GanTypeTextPrinter.h"

#include "EngineState.h"
#include "FontFactory.h"
#include "NotBuiltYet.h"
#include "ResrcManager.h"
#include "ResrcTrueTypeFontFace.h"
#include "TextCursor.h"

CGanTypeTextPrinter::CGanTypeTextPrinter()
{
    if (FontFactory* factory = EngineState().fontFactory)
        m_cursor = factory->CreateTextCursor();
}

CGanTypeTextPrinter::~CGanTypeTextPrinter()
{
    if (m_cursor)
        m_cursor->Delete();
    SetFace(nullptr);
}

void CGanTypeTextPrinter::SetFace(CResrcTrueTypeFontFace* face)
{
    if (face == m_face)
        return;
    CResrcManager* manager = CResrcManager::EngineManager();
    if (manager)
        manager->AddRef(face);
    CResrcTrueTypeFontFace* old = m_face;
    m_face = face;
    if (manager)
        manager->Release(old);
}

void CGanTypeTextPrinter::SetPosition(int x, int y)
{
    if (m_cursor)
    {
        m_cursor->SetPosition(x, y);
        return;
    }
    m_x = x;
    m_y = y;
}

void CGanTypeTextPrinter::GetPosition(int* x, int* y) const
{
    if (m_cursor)
    {
        std::int32_t cx = 0, cy = 0;
        m_cursor->GetPosition(&cx, &cy);
        if (x)
            *x = cx;
        if (y)
            *y = cy;
        return;
    }
    if (x)
        *x = m_x;
    if (y)
        *y = m_y;
}

int CGanTypeTextPrinter::MovePosition(int dx, int dy)
{
    if (m_cursor)
        return m_cursor->MovePosition(dx, dy);
    m_x += dx;
    m_y += dy;
    return m_y;
}

void CGanTypeTextPrinter::PrintW(CRenderer2D*, const char16_t*, int, unsigned, RECT*, int)
{
    throw CNotBuiltYet("CGanTypeTextPrinter::PrintW (the text printers)");
}

void CGanTypeTextPrinter::Print(CRenderer2D*, const char*, unsigned, RECT*, int)
{
    throw CNotBuiltYet("CGanTypeTextPrinter::Print (the text printers)");
}

void CGanTypeTextPrinter::PrintMappedW(CRenderer2D*, const char16_t*, int, const STextMapping&, unsigned, int)
{
    throw CNotBuiltYet("CGanTypeTextPrinter::PrintMappedW (the text printers)");
}

void CGanTypeTextPrinter::PrintMapped(CRenderer2D*, const char*, const STextMapping&, unsigned, int)
{
    throw CNotBuiltYet("CGanTypeTextPrinter::PrintMapped (the text printers)");
}

void CGanTypeTextPrinter::Reset() {}
