#include "PlaySound.h"

#include "Miles.h"
#include "Paths.h"
#include "RegularFile.h"
#include "platform/win32/Messages.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// The output, its one sample and the file image it plays, which must live as long as the sample plays it.
struct SPlaySoundOutput
{
    bool started = false;
    HSAMPLE sample = nullptr;
    void* image = nullptr;
};

SPlaySoundOutput g_playSoundOutput;

// A minute and a half of CD-quality sound.
constexpr std::size_t kMaxPlaySoundBytes = 16u << 20;

void PlaySoundDebugLine(const std::string& text)
{
    OutputDebugStringA(("PlaySoundA: " + text + "\n").c_str());
}

bool StartPlaySoundOutput()
{
    SPlaySoundOutput& output = g_playSoundOutput;
    if (!output.started)
    {
        if (!AIL_quick_startup(1, 0, 22050, 16, 2))
        {
            PlaySoundDebugLine("the sound output cannot be opened");
            return false;
        }
        output.started = true;
    }
    if (output.sample == nullptr)
    {
        HDIGDRIVER driver = nullptr;
        AIL_quick_handles(&driver, nullptr, nullptr);
        output.sample = AIL_allocate_sample_handle(driver);
        if (output.sample == nullptr)
        {
            PlaySoundDebugLine("no sample handle is free");
            return false;
        }
    }
    return true;
}
} // namespace

BOOL PlaySoundA(LPCSTR sound, HMODULE /*module*/, DWORD flags)
{
    if (flags != (SND_ASYNC | SND_FILENAME))
    {
        char text[96];
        std::snprintf(text, sizeof text, "the flags 0x%08X are not offered, only SND_ASYNC | SND_FILENAME",
                      static_cast<unsigned>(flags));
        PlaySoundDebugLine(text);
        return FALSE;
    }
    if (sound == nullptr || *sound == '\0')
    {
        PlaySoundDebugLine("no file is named");
        return FALSE;
    }
    // The name comes from outside (a crash report names its sound): only a regular file of a few seconds'
    // worth is read.
    if (!NWin32::IsRegularFileWithin(sound, kMaxPlaySoundBytes))
    {
        std::error_code ec;
        if (std::filesystem::exists(NWin32::ResolveReadPath(sound), ec))
            PlaySoundDebugLine(std::string("\"") + sound + "\" is no sound file that can be played");
        return FALSE;
    }
    if (!StartPlaySoundOutput())
        return FALSE;
    void* image = AIL_file_read(sound, nullptr);
    if (image == nullptr)
        return FALSE;
    SPlaySoundOutput& output = g_playSoundOutput;
    // The sample lets go of the image it played before it takes the next.
    AIL_init_sample(output.sample);
    if (output.image != nullptr)
        AIL_mem_free_lock(output.image);
    output.image = nullptr;
    if (!AIL_set_sample_file(output.sample, image, 0))
    {
        AIL_mem_free_lock(image);
        PlaySoundDebugLine(std::string("\"") + sound + "\" is no sound that can be played");
        return FALSE;
    }
    output.image = image;
    AIL_start_sample(output.sample);
    return TRUE;
}

namespace NWinMM
{
void ShutdownSound()
{
    SPlaySoundOutput& output = g_playSoundOutput;
    if (output.sample != nullptr)
        AIL_release_sample_handle(output.sample);
    if (output.image != nullptr)
        AIL_mem_free_lock(output.image);
    if (output.started)
        AIL_quick_shutdown();
    output = SPlaySoundOutput{};
}
} // namespace NWinMM
