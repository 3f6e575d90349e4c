/*
 * Carries the shared state of a fuzz target: one flag saying whether the last input was accepted,
 * and one work folder per process. A target sets the flag through NoteAccepted, and TakeAccepted
 * reads and clears it, so an acceptance is not counted for the next input. Broken contracts and
 * failed writes end in Fail, which aborts.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace NFuzz
{
namespace
{
bool g_accepted = false;

// In memory where the machine has such a folder, unless TMPDIR says otherwise: the targets that read their
// input by name spend most of a run writing and reading it.
std::filesystem::path Root()
{
    if (const char* chosen = std::getenv("TMPDIR"); chosen && *chosen)
        return chosen;
    if (::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

struct SWorkFolder
{
    std::filesystem::path path;
    SWorkFolder()
    {
        path = Root() / ("vendral_fuzz_" + std::to_string(::getpid()));
        // Process ids are reused, so a folder of this name may remain from an earlier process.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~SWorkFolder()
    {
        std::error_code ignored;
        // The error code overload keeps a failed removal from throwing out of a destructor at
        // exit.
        std::filesystem::remove_all(path, ignored);
    }
};
} // namespace

void CSeeds::Add(const std::string& name, Bytes bytes)
{
    m_seeds.push_back(SSeed{name, std::move(bytes)});
}

void CSeeds::Add(const std::string& name, const std::string& text)
{
    Add(name, BytesOf(text));
}

void NoteAccepted()
{
    g_accepted = true;
}

bool TakeAccepted()
{
    const bool accepted = g_accepted;
    g_accepted = false;
    return accepted;
}

void Fail(const std::string& what)
{
    std::fprintf(stderr, "fuzz contract broken: %s\n", what.c_str());
    std::fflush(stderr);
    // Abort runs no static destructors, so the work folder stays behind after a failure.
    std::abort();
}

std::uint8_t CInput::Option()
{
    // Past the end the offset stays put, so RestSize remains 0 instead of wrapping around.
    return m_offset < m_size ? m_data[m_offset++] : 0;
}

Bytes WithOptions(std::initializer_list<std::uint8_t> options, const Bytes& rest)
{
    Bytes bytes(options);
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

Bytes BytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

const std::filesystem::path& WorkFolder()
{
    static const SWorkFolder folder;
    return folder.path;
}

void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        Fail("cannot write " + path.string());
}
} // namespace NFuzz
