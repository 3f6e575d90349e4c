/*
 * The exported entry point: it compares the host's tag with the accepted ones and hands out the
 * shared client.
 */
#include "IVyrClient.h"
#include "VyrClient.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr std::uint32_t TagOf(const char (&text)[5])
{
    // The first character lands in the lowest byte: "2020" gives 0x30323032.
    return std::uint32_t(std::uint8_t(text[0])) | std::uint32_t(std::uint8_t(text[1])) << 8 |
           std::uint32_t(std::uint8_t(text[2])) << 16 | std::uint32_t(std::uint8_t(text[3])) << 24;
}

constexpr std::uint32_t kAcceptedTags[] = {TagOf("2020"), TagOf("1020"), TagOf("0020")};
} // namespace

extern "C" __attribute__((visibility("default"))) int VyrInitialize(IVyrClient** result, std::uint32_t tag)
{
    bool accepted = false;
    for (std::uint32_t known : kAcceptedTags)
        accepted = accepted || tag == known;
    if (!accepted)
    {
        // A host built for another interface would call slots that are not there: end before it can.
        MessageBoxA(nullptr, "VYR-Version does not match", "Version Conflict", MB_ICONERROR);
        // _Exit skips the usual flushing of streams, so it is done first.
        std::fflush(nullptr);
        std::_Exit(1);
    }
    // A null result is allowed and just checks the tag.
    if (result != nullptr)
        *result = &CVyrClient::Instance();
    return 1;
}
