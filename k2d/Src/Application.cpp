/*
 * Routes messages through filters, counts nested drawing sections, tracks the 2D renderer's block
 * and looks texts up in loaded string tables. Nested sections come down to one BeginFrame and one
 * EndFrame at the outermost level, while the block uses two flags instead of a count. File and
 * memory tables share one map, which LoadString and FormatString walk in key order until a text is
 * found. The screen, sound, frame and cursor operations throw here and work only through
 * overrides.
 */
#include "Application.h"

#include "EngineRenderers.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "Renderer2D.h"
#include "ResrcManager.h"
#include "StringTable.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <stdexcept>
#include <string>

namespace NK2dLib
{
namespace
{
const char kApplicationSource[] = "K2d\\Application.cpp";
const char MemoryTablePrefix[] = "RESTYPE_BIN:";
constexpr std::size_t LoadBufferSize = 2048;
constexpr std::size_t MaxPathLength = 259;

// The Win32 form supplies these; a plain application has no window, sound or device to give them.
std::logic_error NeedsWin32Application(const char* operation)
{
    return std::logic_error(std::string(operation) + " needs the Win32 application");
}

// Size 4 turns "Hello" into "Hel" and a terminator. The result is also false when only the
// terminator was written, as for an empty text or a size of 1.
bool CopyOut(const std::u16string& text, char16_t* buffer, std::uint32_t size)
{
    if (!buffer || size == 0)
        return false;
    const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = u'\0';
    return n > 0;
}
} // namespace

CApplication::CApplication() : CObject("", nullptr) {}

// Defined here, where CStringTable is a complete type, because the map's unique_ptrs delete the
// tables.
CApplication::~CApplication() = default;

// A filter that returns true keeps the message from the target. A null target still passes the
// filters and then counts as not handled.
bool CApplication::SendMessage(CObject* target, CMessage& message)
{
    if (target != this && RunMessageFilters(target, message))
        return true;
    return target ? target->HandleMessage(message) : false;
}

void CApplication::SetArchive(ArcContainer* archive)
{
    // Stored first, so GetArchive returns the container even without a resource manager.
    m_archive = archive;
    if (!g_pResrcManager)
        return;
    try
    {
        g_pResrcManager->SetArchive(archive);
    }
    catch (NGantrova::IBaseException* exception)
    {
        exception->AddCaller(kApplicationSource, __LINE__);
        exception->ReportError();
    }
}

// Two nested sections take the depth through 1, 2, 1, 0, with BeginFrame at the first 1 and
// EndFrame at 0. After a failed beginning the next section tries BeginFrame again.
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

void CApplication::BeginMeasuringSection()
{
    // Read before the depth changes. The flag is set before BeginFrame runs and dropped only after
    // EndFrame, so both can tell that the frame just measures.
    const bool outermost = m_frameDepth == 0;
    m_measuring = m_measuring || outermost;
    BeginDrawingSection();
    // No section was opened, so the flag must not carry over to a later drawing section.
    if (outermost && m_frameDepth == 0)
        m_measuring = false;
}

void CApplication::EndMeasuringSection()
{
    EndDrawingSection();
    if (m_frameDepth == 0)
        m_measuring = false;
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
    // Blocks do not nest: a repeated Begin2DBlock leaves the renderer alone, and one End2DBlock
    // closes the block however often it was begun.
    m_blockClosed = 0;
    if (!m_blockReopen)
        return;
    GameRenderer2D("CApplication::Begin2DBlock").Begin();
    // Cleared only after Begin has returned, so the exception for a missing renderer leaves the
    // block marked as not open.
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
    // The count starts at 1, so the first Startup takes it to 0 and hides the cursor, and
    // Shutdown's step back to 1 shows it. If StartSound throws, the count and the tables are still
    // untouched.
    if (--m_systemCursorCount == 0)
        HideSystemCursor();
    // The result is ignored, so Startup succeeds without this table.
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
    throw NeedsWin32Application("CApplication::GetScreenRect");
}

std::int32_t CApplication::GetScreenWidth()
{
    throw NeedsWin32Application("CApplication::GetScreenWidth");
}

std::int32_t CApplication::GetScreenHeight()
{
    throw NeedsWin32Application("CApplication::GetScreenHeight");
}

std::u16string CApplication::GetString(std::uint32_t id)
{
    std::u16string text;
    LoadString(id, text);
    return text;
}

bool CApplication::LoadString(std::uint32_t id, char16_t* buffer, std::uint32_t size)
{
    std::u16string text;
    LoadString(id, text);
    return CopyOut(text, buffer, size);
}

bool CApplication::LoadString(std::uint32_t id, std::u16string& text)
{
    text.clear();
    // Memory keys begin with a capital R and file keys are lower-cased, so with the default script
    // folder memory tables are asked first. An empty text does not end the search.
    for (const auto& [key, table] : m_stringTables)
    {
        std::optional<std::u16string> found = table->FindText(static_cast<std::int32_t>(id));
        if (found && !found->empty())
        {
            // The text is read through a buffer of LoadBufferSize characters.
            text = found->substr(0, LoadBufferSize - 1);
            break;
        }
    }
    return !text.empty();
}

bool CApplication::FormatString(std::uint32_t id, char16_t* buffer, std::uint32_t size, ...)
{
    std::va_list arguments;
    va_start(arguments, size);
    std::u16string text;
    FormatString(id, text, arguments);
    va_end(arguments);
    return CopyOut(text, buffer, size);
}

bool CApplication::FormatString(std::uint32_t id, std::u16string& text, std::va_list arguments)
{
    text.clear();
    for (const auto& [key, table] : m_stringTables)
    {
        std::va_list copy;
        // Reading a va_list uses it up, so each table gets its own copy.
        va_copy(copy, arguments);
        text = table->GetTextV(static_cast<std::int32_t>(id), copy);
        va_end(copy);
        if (!text.empty())
            break;
    }
    return !text.empty();
}

std::u16string CApplication::FormatString(std::uint32_t id, ...)
{
    std::va_list arguments;
    va_start(arguments, id);
    std::u16string text;
    FormatString(id, text, arguments);
    va_end(arguments);
    return text;
}

bool CApplication::LoadStringTable(const char* name)
{
    if (!name || !*name)
        return false;
    std::string path = GetScriptFolder() + name + ".res";
    // A longer path would be cut to another file's name.
    if (path.size() > MaxPathLength)
        return false;
    // "Global" becomes "scripts\global.res" with the default folder, so names differing only in
    // case share one table. The unsigned char parameter keeps negative values out of tolower.
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    if (m_stringTables.count(path))
        return false;
    auto table = std::make_unique<CStringTable>();
    if (!table->Load(path.c_str()))
        return false;
    m_stringTables.emplace(path, std::move(table));
    return true;
}

void CApplication::UnloadStringTable(const char* name)
{
    if (!name)
        return;
    // Must build the same key as LoadStringTable, so the script folder has to be the same in both
    // calls. Loads are not counted; one unload removes the table.
    std::string path = GetScriptFolder() + name + ".res";
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    m_stringTables.erase(path);
}

bool CApplication::LoadStringTableFromMemory(const char* name, const void* data, std::uint32_t size)
{
    if (!name)
        return false;
    auto table = std::make_unique<CStringTable>();
    if (!table->SetData(data, size))
        return false;
    // Unlike a file table, a second one of the same name replaces the first, and the name keeps
    // its case.
    m_stringTables[std::string(MemoryTablePrefix) + name] = std::move(table);
    return true;
}

void CApplication::UnloadStringTableFromMemory(const char* name)
{
    if (name)
        m_stringTables.erase(std::string(MemoryTablePrefix) + name);
}

void CApplication::StartSound()
{
    throw NeedsWin32Application("CApplication::StartSound");
}

void CApplication::StopSound()
{
    throw NeedsWin32Application("CApplication::StopSound");
}

// BeginDrawingSection calls this at the outermost level, so a plain application cannot open a
// drawing or measuring section either.
bool CApplication::BeginFrame()
{
    throw NeedsWin32Application("CApplication::BeginFrame");
}

// EndDrawingSection ignores the result.
bool CApplication::EndFrame()
{
    throw NeedsWin32Application("CApplication::EndFrame");
}

bool CApplication::PresentFrame()
{
    throw NeedsWin32Application("CApplication::PresentFrame");
}

// Shutdown calls this when the count returns to 1; AdjustSystemCursorCount changes the count
// without calling it.
void CApplication::ShowSystemCursor()
{
    throw NeedsWin32Application("CApplication::ShowSystemCursor");
}

void CApplication::HideSystemCursor()
{
    throw NeedsWin32Application("CApplication::HideSystemCursor");
}
} // namespace NK2dLib
