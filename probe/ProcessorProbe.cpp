#include "ProcessorProbe.h"

#include "Modules.h"
#include "Registry.h"

#include <csetjmp>
#include <csignal>
#include <cstring>
#include <string>

namespace
{
// 0 fallback build, 1 without SSE, 2 with SSE, 3 only when the registry asks for it.
const char* const kSuffixes[4] = {"dll", "387", "sse", "3dn"};

unsigned s_processorClass = 0;

sigjmp_buf s_probeJump;

void OnProbeFault(int)
{
    siglongjmp(s_probeJump, 1);
}

// Runs the three SSE instructions the fast builds rely on; a fault on any of them means no SSE.
bool SseRuns()
{
#if defined(__x86_64__) || defined(__i386__)
    struct sigaction handler
    {
    }, oldIll{}, oldSegv{};
    handler.sa_handler = OnProbeFault;
    sigemptyset(&handler.sa_mask);
    sigaction(SIGILL, &handler, &oldIll);
    sigaction(SIGSEGV, &handler, &oldSegv);
    bool runs = false;
    if (sigsetjmp(s_probeJump, 1) == 0)
    {
        alignas(16) static float slot[4];
        __asm__ volatile("xorps %%xmm0, %%xmm0\n\t"
                         "addss %%xmm0, %%xmm0\n\t"
                         "movlps %%xmm0, %0\n\t"
                         : "=m"(slot)
                         :
                         : "xmm0");
        runs = true;
    }
    sigaction(SIGILL, &oldIll, nullptr);
    sigaction(SIGSEGV, &oldSegv, nullptr);
    return runs;
#else
    return false;
#endif
}

unsigned ReadRegistryClass()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Keltrim\\Gantrova", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG result =
        RegQueryValueExA(key, "CpuType", nullptr, nullptr, reinterpret_cast<unsigned char*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? value : 0;
}

bool EndsWithDll(const std::string& name)
{
    if (name.size() < 4)
        return false;
    const std::string ending = name.substr(name.size() - 4);
    return ending[0] == '.' && (ending[1] | 0x20) == 'd' && (ending[2] | 0x20) == 'l' && (ending[3] | 0x20) == 'l';
}
} // namespace

extern "C"
{
    int ProcessorProbe()
    {
        if (s_processorClass != 0)
            return static_cast<int>(s_processorClass);
        unsigned processorClass = ReadRegistryClass();
        if (processorClass > 3)
            processorClass = 3;
        if (processorClass == 0)
            processorClass = SseRuns() ? 2 : 1;
        s_processorClass = processorClass;
        return static_cast<int>(processorClass);
    }

    HMODULE LoadCpuLibrary(const char* name)
    {
        const int processorClass = ProcessorProbe();
        std::string base = name ? std::string(name) : std::string();
        if (EndsWithDll(base))
            base.resize(base.size() - 4);
        // A name that would not fit the loader's 260 characters with its suffix is refused, never cut
        // short into the name of another file.
        if (base.empty() || base.size() + 4 > 259)
            return nullptr;
        for (int tried = processorClass; tried >= 0; --tried)
            if (HMODULE module = LoadLibraryA((base + "." + kSuffixes[tried]).c_str()))
                return module;
        return nullptr;
    }
}
