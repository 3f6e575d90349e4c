// A file opened as a stream of the sound system on the null device: libsndfile's formats play, anything else is
// refused, and a refusal keeps neither a stream, nor a source, nor the file's image.
#include "Archiver.h"
#include "FuzzSupport.h"
#include "Miles.h"
#include "OpenAl.h"
#include "ToneFiles.h"
#include "platform/openal/FileStream.h"

#include <cstdlib>

namespace
{
// Never a real sound device.
const bool kStreamNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;

// The device is started by the first call only and the same handle serves all later inputs,
// because the static is initialised once.
HDIGDRIVER Driver()
{
    static HDIGDRIVER driver = []
    {
        NFuzz::Check(AIL_quick_startup(1, 0, 22050, 16, 2) == 1, "the null sound device does not start");
        HDIGDRIVER d = nullptr;
        AIL_quick_handles(&d, nullptr, nullptr);
        return d;
    }();
    return driver;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("wav tone", NToneFiles::Wav(22050, 2205, 440.0, 0.5));
    seeds.Add("ogg tone", NToneFiles::Ogg(22050, 4410, 440.0, 0.5));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The variable is set while the program's statics are initialised, before Driver() can start
    // the sound system. This check has to come before that call.
    NFuzz::Check(kStreamNullDriver, "no null sound driver");
    HDIGDRIVER driver = Driver();
    const std::string name = (NFuzz::WorkFolder() / "fuzz.snd").string();
    NFuzz::WriteFile(NFuzz::WorkFolder() / "fuzz.snd", data, size);
    // Counted after Driver() has run, so the device's own start is already in the number and only
    // what the open adds can make a difference.
    const int users = NOpenAl::Users();
    HSTREAM stream = AIL_open_stream(driver, name.c_str(), 0);
    if (!stream)
    {
        // A refused open must undo all it did: no open stream, the same user count as before and
        // no mapped image left under the file's name.
        NFuzz::Check(NOpenAl::CFileStream::OpenCount() == 0, "a refused file leaves a stream open");
        NFuzz::Check(NOpenAl::Users() == users, "a refused file keeps a count of the device");
        NFuzz::Check(arc_MappedName(nullptr, name.c_str()) == nullptr, "a refused file keeps its image");
        return 0;
    }
    NFuzz::NoteAccepted();
    S32 total = -1;
    S32 current = -1;
    // Asked before the start, so the position must still be 0. Both variables begin at -1, which
    // fails the check if the call leaves them alone.
    AIL_stream_ms_position(stream, &total, &current);
    NFuzz::Check(total >= 0 && current == 0, "a new stream's times are off");
    NFuzz::Check(AIL_stream_status(stream) == static_cast<S32>(SMP_STOPPED), "a new stream plays before its start");
    AIL_set_stream_volume(stream, 0);
    AIL_set_stream_loop_count(stream, 0);
    AIL_start_stream(stream);
    const S32 status = AIL_stream_status(stream);
    // Both answers are right, since a file with little or no sound may be over by the time its
    // status is asked.
    NFuzz::Check(status == static_cast<S32>(SMP_PLAYING) || status == static_cast<S32>(SMP_DONE),
                 "a started stream neither plays nor is done");
    AIL_close_stream(stream);
    NFuzz::Check(NOpenAl::CFileStream::OpenCount() == 0, "a closed stream stays open");
    NFuzz::Check(arc_MappedName(nullptr, name.c_str()) == nullptr, "a closed stream keeps its image");
    // The closed handle is passed on purpose: it must be recognised as closed and answered with
    // -1.
    NFuzz::Check(AIL_stream_status(stream) == -1, "a closed handle still answers");
    return 0;
}
