#pragma once

#include "Archiver.h"
#include "ScreenRect.h"
#include "SigC.h"
#include "k2d/Src/Object.h"

#include <cstdarg>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace NK2dLib
{
class CMessage;
class CStringTable;

// The library's application object: every message goes through SendMessage, all library files are read
// through its archive container, and it counts the drawing sections that begin and end the device's scene.
// There is one, reached through g_pApplication; the program makes it in its Win32 form, which supplies the
// screen, sound, frame and cursor operations. Made as it is, it serves programs without a window (the archive,
// messages, timers, the string tables), and each of those operations refuses for good with std::logic_error.
class CApplication : public CObject
{
public:
    CApplication();
    ~CApplication() override;

    // The application's filters first (unless the target is the application itself), then the target.
    bool SendMessage(CObject* target, CMessage& message);

    // The mounted container, or null when none is mounted (reads then go to the disk).
    ArcContainer* GetArchive() const { return m_archive; }
    // Also hands the container to the engine's resource manager when there is one; an engine failure there
    // is reported and ends the program.
    void SetArchive(ArcContainer* archive);

    bool IsStopped() const { return m_stopped != 0; }
    void SetStopped(bool stopped) { m_stopped = stopped ? 1 : 0; }
    // The owner asks for the back buffer to be cleared at the next frame's beginning.
    bool IsClearRequested() const { return m_clearRequest != 0; }
    void SetClearRequest(bool clear) { m_clearRequest = clear ? 1 : 0; }

    // Only the outermost section begins and ends the device's scene; a beginning that fails leaves no
    // section open.
    void BeginDrawingSection();
    void EndDrawingSection();
    std::int32_t GetFrameDepth() const { return m_frameDepth; }
    // A section opened only to measure (a font's text outside a frame): no frame is shown, so its end keeps no
    // frame's pause. Inside a frame it is the frame's.
    void BeginMeasuringSection();
    void EndMeasuringSection();
    bool IsMeasuringSection() const { return m_measuring; }

    // The game's 2D renderer's block, shared by the window manager's drawing and the fonts.
    void Begin2DBlock();
    void End2DBlock();
    bool Is2DBlockOpen() const { return m_blockReopen == 0; }

    std::int32_t GetSystemCursorCount() const { return m_systemCursorCount; }
    // Returns the new count; the caller shows or hides the cursor at the transitions it cares about.
    std::int32_t AdjustSystemCursorCount(std::int32_t delta) { return m_systemCursorCount += delta; }

    // Nothing in the library emits it; the window manager connects its HideAll.
    SigC::Connection ConnectHideAll(const SigC::Slot0<void>& slot);
    SigC::Signal_& HideAllSignal() { return m_hideAll; }

    // One frame: frame counter, timers, queued input, the window manager's frame inside a drawing section,
    // then the present. The window manager frame's result (true when nothing was drawn); false when stopped.
    bool RunFrame();
    void PollInputHandlers();

    // Sound, the system cursor and the "Global" string table.
    virtual bool Startup();
    virtual void Shutdown();

    virtual CScreenRect GetScreenRect();
    virtual std::int32_t GetScreenWidth();
    virtual std::int32_t GetScreenHeight();
    // Texts by id: the loaded tables are asked in the order of their keys and the first non-empty text is
    // taken; false (and an empty text) when no table has one. A buffer gets at most size - 1 characters and a
    // terminator.
    virtual std::u16string GetString(std::uint32_t id);
    virtual bool LoadString(std::uint32_t id, char16_t* buffer, std::uint32_t size);
    virtual bool LoadString(std::uint32_t id, std::u16string& text);
    // The arguments are UTF-16 texts, the last one followed by a null pointer.
    virtual bool FormatString(std::uint32_t id, char16_t* buffer, std::uint32_t size, ...);
    // Not variadic in the C way: va_start cannot start after a reference parameter.
    template <typename... Texts> bool FormatString(std::uint32_t id, std::u16string& text, Texts... arguments)
    {
        text = FormatString(id, arguments...);
        return !text.empty();
    }
    virtual bool FormatString(std::uint32_t id, std::u16string& text, std::va_list arguments);
    virtual std::u16string FormatString(std::uint32_t id, ...);
    // "<script folder><name>.res" from the archives, kept under its lower-cased path; an empty name, a file
    // that does not load or a path already loaded adds nothing.
    virtual bool LoadStringTable(const char* name);
    virtual void UnloadStringTable(const char* name);
    // Kept under "RESTYPE_BIN:<name>".
    virtual bool LoadStringTableFromMemory(const char* name, const void* data, std::uint32_t size);
    virtual void UnloadStringTableFromMemory(const char* name);
    virtual void StartSound();
    virtual void StopSound();
    virtual bool BeginFrame();
    virtual bool EndFrame();
    virtual bool PresentFrame();
    virtual void ShowSystemCursor();
    virtual void HideSystemCursor();
    // Where the string tables lie.
    virtual std::string GetScriptFolder() const { return "Scripts\\"; }

    bool HasStringTable(const std::string& key) const { return m_stringTables.count(key) != 0; }

protected:
    std::uint8_t m_stopped = 0;
    std::uint8_t m_clearRequest = 0;
    std::uint8_t m_blockClosed = 0;
    std::uint8_t m_blockReopen = 1;
    std::int32_t m_frameDepth = 0;
    bool m_measuring = false;
    ArcContainer* m_archive = nullptr;
    std::int32_t m_systemCursorCount = 1;
    SigC::Signal_ m_hideAll;
    std::map<std::string, std::unique_ptr<CStringTable>> m_stringTables;
};
} // namespace NK2dLib
