// An engine that records its start and stop. ENGINE_NO_ENTRY leaves out EnterGantrova; ENGINE_REFUSES makes
// it return 0; ENGINE_THROWS_AT_START and ENGINE_THROWS_AT_STOP throw an engine exception from the start or the
// stop. Otherwise it starts with made-up interfaces and no resource manager.
#include "StandInLog.h"

#include "Gantrova.h"
#include "IBaseException.h"

#include <cstdio>
#include <unistd.h>

namespace
{
// Its report is the one line the death tests look for.
class CStandInException : public NGantrova::IBaseException
{
public:
    // Keeps the pointer, not a copy, so the text must outlive the exception; the string literals
    // passed below do.
    explicit CStandInException(const char* where) : m_where(where) {}
    void AddCaller(const char*, unsigned) override {}
    // Uses _exit, which skips atexit handlers and destructors, so Unloaded logs nothing on this
    // path. It does not flush stdio either, hence the fflush first.
    [[noreturn]] void ReportError() const override
    {
        std::fprintf(stderr, "stand-in ReportError at %s\n", m_where);
        std::fflush(stderr);
        _exit(1);
    }
    // The object is thrown by pointer and made with new, so whoever catches it has to call this to
    // free it.
    void Delete() override { delete this; }
    void AddInfo(const char*) override {}
    const char* StrError() const override { return "STANDIN"; }
    const char* StrErrorDescription() const override { return ""; }
    const char* StrThrower() const override { return ""; }
    void HtmlLink(const char*) override {}
    const char* HtmlLink() const override { return ""; }

private:
    const char* m_where;
};

#ifndef ENGINE_NO_ENTRY
int s_made[7];
#endif

// Runs when the library is unloaded or the process exits normally, so the log can show whether
// that came after "exit".
__attribute__((destructor)) void Unloaded()
{
    StandInLog("unload", "engine");
}
} // namespace

extern "C"
{
#ifndef ENGINE_NO_ENTRY
    __attribute__((visibility("default"))) int EnterGantrova(unsigned create3D, unsigned flags,
                                                             CErrorDataBase** errorTable, CGraphics** graphics,
                                                             CRenderer2D** renderer2D, CRenderer3D** renderer3D,
                                                             CResrcManager** resrcManager, CWorldManager** worldManager,
                                                             CSoundManager** soundManager, std::uint32_t tag)
    {
        // The longest text is two 10-digit numbers, 8 hex digits, two spaces and the terminator,
        // 31 bytes in all.
        char line[64];
        std::snprintf(line, sizeof line, "%u %u %08X", create3D, flags, tag);
        // Logged before the variants below branch off, so a start that throws or refuses is still
        // recorded.
        StandInLog("enter", line);
#ifdef ENGINE_THROWS_AT_START
        throw static_cast<NGantrova::IBaseException*>(new CStandInException("start"));
#endif
#ifdef ENGINE_REFUSES
        // A refusal leaves all seven output pointers untouched.
        return 0;
#endif
        *errorTable = reinterpret_cast<CErrorDataBase*>(&s_made[0]);
        *graphics = reinterpret_cast<CGraphics*>(&s_made[1]);
        *renderer2D = reinterpret_cast<CRenderer2D*>(&s_made[2]);
        *renderer3D = reinterpret_cast<CRenderer3D*>(&s_made[3]);
        *resrcManager = nullptr;
        *worldManager = reinterpret_cast<CWorldManager*>(&s_made[5]);
        *soundManager = reinterpret_cast<CSoundManager*>(&s_made[6]);
        return 1;
    }
#endif

    __attribute__((visibility("default"))) void ExitGantrova()
    {
        StandInLog("exit", "engine");
#ifdef ENGINE_THROWS_AT_STOP
        throw static_cast<NGantrova::IBaseException*>(new CStandInException("stop"));
#endif
    }
}
