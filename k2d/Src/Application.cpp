#include "Application.h"

#include "EngineRenderers.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "NotBuiltYet.h"
#include "Renderer2D.h"
#include "ResrcManager.h"

#include <stdexcept>
#include <string>

namespace NK2dLib
{
namespace
{
const char kSource[] = "K2d\\Application.cpp";
} // namespace

CApplication::CApplication() : CObject("", nullptr) {}

CApplication::~CApplication() = default;

bool CApplication::SendMessage(CObject* target, CMessage& message)
{
    if (target != this && RunMessageFilters(target, message))
        return true;
    return target ? target->HandleMessage(message) : false;
}

void CApplication::SetArchive(ArcContainer* archive)
{
    m_archive = archive;
    if (!g_pResrcManager)
        return;
    try
    {
        g_pResrcManager->SetArchive(archive);
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->AddCaller(kSource, __LINE__);
        exception->ReportError();
    }
}

void CApplication::BeginDrawingSection()
{
    if (++m_frameDepth == 1 && !BeginFrame())
        m_frameDepth = 0;
}

void CApplication::EndDrawingSection()
{
    // A section whose beginning failed left the depth at 0: its close ends no scene.
    if (m_frameDepth <= 0)
        return;
    if (--m_frameDepth == 0)
        EndFrame();
}

namespace
{
CRenderer2D& GameRenderer2D(const char* operation)
{
    if (!g_pRenderer2D)
        throw std::logic_error(std::string(operation) + " without the engine's 2D renderer");
    return *g_pRenderer2D;
}
} // namespace

void CApplication::Begin2DBlock()
{
    m_blockClosed = 0;
    if (!m_blockReopen)
        return;
    GameRenderer2D("CApplication::Begin2DBlock").Begin();
    m_blockReopen = 0;
}

void CApplication::End2DBlock()
{
    if (m_blockClosed)
        return;
    m_blockClosed = 1;
    GameRenderer2D("CApplication::End2DBlock").End();
    m_blockReopen = 1;
}

SigC::Connection CApplication::ConnectHideAll(const SigC::Slot0<void>& slot)
{
    return m_hideAll.connect(slot);
}

bool CApplication::Startup()
{
    StartSound();
    if (--m_systemCursorCount == 0)
        HideSystemCursor();
    LoadStringTable("Global");
    return true;
}

void CApplication::Shutdown()
{
    UnloadStringTable("Global");
    if (++m_systemCursorCount == 1)
        ShowSystemCursor();
    StopSound();
}
CScreenRect CApplication::GetScreenRect()
{
    throw CNotBuiltYet("CApplication::GetScreenRect (the Win32 application)");
}

std::int32_t CApplication::GetScreenWidth()
{
    throw CNotBuiltYet("CApplication::GetScreenWidth (the Win32 application)");
}

std::int32_t CApplication::GetScreenHeight()
{
    throw CNotBuiltYet("CApplication::GetScreenHeight (the Win32 application)");
}

std::u16string CApplication::GetString(std::uint32_t)
{
    throw CNotBuiltYet("CApplication::GetString (the Win32 application)");
}

bool CApplication::LoadString(std::uint32_t, char16_t*, std::uint32_t)
{
    throw CNotBuiltYet("CApplication::LoadString (the Win32 application)");
}

bool CApplication::LoadString(std::uint32_t, std::u16string&)
{
    throw CNotBuiltYet("CApplication::LoadString (the Win32 application)");
}

bool CApplication::FormatString(std::uint32_t, char16_t*, std::uint32_t, ...)
{
    throw CNotBuiltYet("CApplication::FormatString (the Win32 application)");
}

bool CApplication::FormatString(std::uint32_t, std::u16string&, ...)
{
    throw CNotBuiltYet("CApplication::FormatString (the Win32 application)");
}

bool CApplication::FormatString(std::uint32_t, std::u16string&, std::va_list)
{
    throw CNotBuiltYet("CApplication::FormatString (the Win32 application)");
}

std::u16string CApplication::FormatString(std::uint32_t, ...)
{
    throw CNotBuiltYet("CApplication::FormatString (the Win32 application)");
}

bool CApplication::LoadStringTable(const char*)
{
    throw CNotBuiltYet("CApplication::LoadStringTable (the Win32 application)");
}

void CApplication::UnloadStringTable(const char*)
{
    throw CNotBuiltYet("CApplication::UnloadStringTable (the Win32 application)");
}

bool CApplication::LoadStringTableFromMemory(const char*, const void*, std::uint32_t)
{
    throw CNotBuiltYet("CApplication::LoadStringTableFromMemory (the Win32 application)");
}

void CApplication::UnloadStringTableFromMemory(const char*)
{
    throw CNotBuiltYet("CApplication::UnloadStringTableFromMemory (the Win32 application)");
}

void CApplication::StartSound()
{
    throw CNotBuiltYet("CApplication::StartSound (the Win32 application)");
}

void CApplication::StopSound()
{
    throw CNotBuiltYet("CApplication::StopSound (the Win32 application)");
}

bool CApplication::BeginFrame()
{
    throw CNotBuiltYet("CApplication::BeginFrame (the Win32 application)");
}

bool CApplication::EndFrame()
{
    throw CNotBuiltYet("CApplication::EndFrame (the Win32 application)");
}

bool CApplication::PresentFrame()
{
    throw CNotBuiltYet("CApplication::PresentFrame (the Win32 application)");
}

void CApplication::ShowSystemCursor()
{
    throw CNotBuiltYet("CApplication::ShowSystemCursor (the Win32 application)");
}

void CApplication::HideSystemCursor()
{
    throw CNotBuiltYet("CApplication::HideSystemCursor (the Win32 application)");
}
} // namespace NK2dLib
