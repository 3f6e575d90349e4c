// A media file as the stream layer's filter graph renders it: libsndfile's formats first, then FFmpeg's.
#include "DShowLayer.h"
#include "FilterGraph.h"
#include "FuzzSupport.h"
#include "OpenAl.h"
#include "SampleWorld.h"
#include "ToneFiles.h"
#include "dshow.h"
#include "platform/openal/FileStream.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

// Hands the input to a filter graph under a made-up file name, renders it, and asks a taken file
// for its duration and, if it has a picture, for one decoded frame. Both ways out release the
// graph first and only then count live graphs, open sound streams and users of the sound device,
// which must all be back at zero. The file reader is installed at the start of a run and taken
// away again before it returns.
void NFuzz::Seeds(CSeeds& seeds)
{
    const std::filesystem::path video = WorkFolder() / "seed.wmv";
    NSampleWorld::WriteVideo(video, 1, 32, 32, true);
    std::ifstream in(video, std::ios::binary);
    seeds.Add("short video", Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    seeds.Add("wav tone", NToneFiles::Wav(22050, 2000, 440.0, 0.5));
    seeds.Add("ogg tone", NToneFiles::Ogg(22050, 4000, 440.0, 0.5));
}

namespace
{
// Never a real sound device.
const bool kMediaNullDriver = setenv("ALSOFT_DRIVERS", "null", 1) == 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The variable is set while the globals are initialised, before any input runs, and replaces a
    // value already in the environment.
    NFuzz::Check(kMediaNullDriver, "no null sound driver");
    const NFuzz::Bytes bytes(data, data + size);
    // The reader keeps a reference to the local bytes, so it must be removed before this function
    // returns.
    NDShow::SetFileReader(
        [&bytes](const std::string& name, std::vector<std::uint8_t>& out)
        {
            if (name != "fuzz.media")
                return false;
            out = bytes;
            return true;
        });
    CoInitialize(nullptr);
    IGraphBuilder* graph = nullptr;
    NFuzz::Check(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&graph)) == S_OK,
                 "no filter graph");
    const HRESULT rendered = graph->RenderFile(u"fuzz.media", nullptr);
    // Success codes other than S_OK come here as well, and fail the check below.
    if (rendered != S_OK)
    {
        NFuzz::Check(rendered == VFW_E_UNSUPPORTED_STREAM, "a refusal other than an unsupported stream");
        graph->Release();
        NFuzz::Check(NDShowTest::LiveGraphs() == 0, "a refused file leaves its graph behind");
        NFuzz::Check(NOpenAl::CFileStream::OpenCount() == 0, "a refused file leaves a sound stream behind");
        NFuzz::Check(NOpenAl::Users() == 0, "a refused file keeps the sound device");
        NDShow::SetFileReader(nullptr);
        return 0;
    }
    NFuzz::NoteAccepted();
    IMediaPosition* position = nullptr;
    IVideoWindow* window = nullptr;
    graph->QueryInterface(IID_IMediaPosition, reinterpret_cast<void**>(&position));
    graph->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&window));
    REFTIME duration = -1.0;
    // Duration starts at -1, so a call that reports success without writing it fails too.
    NFuzz::Check(position->get_Duration(&duration) == S_OK && std::isfinite(duration) && duration >= 0.0,
                 "a taken file has no finite duration");
    LONG width = 0;
    LONG height = 0;
    // A file without an image size, such as plain sound, skips the picture checks and is still a
    // taken file.
    if (window->GetMaxIdealImageSize(&width, &height) == S_OK)
    {
        NFuzz::Check(width > 0 && height > 0, "a video of no size");
        // The window draws only over an owner; any handle will do, nothing presents to it here.
        window->put_Owner(1);
        window->put_Visible(OATRUE);
        // A first frame that does not arrive is no failure; only a frame that is handed out is
        // compared.
        if (NDShowTest::WaitUntilDecoded(graph, 0.0))
        {
            RECT where{};
            int w = 0;
            int h = 0;
            const std::uint32_t* bgra = nullptr;
            // The cast adds no reference, so source is not released.
            auto* source = dynamic_cast<IOverlaySource*>(graph);
            if (source && source->Frame(where, w, h, bgra))
                NFuzz::Check(w == width && h == height && bgra, "a decoded frame is not of the ideal size");
        }
        window->put_Owner(0);
    }
    // QueryInterface took a reference for each of these, so the graph can only go once all three
    // are released.
    window->Release();
    position->Release();
    graph->Release();
    NFuzz::Check(NDShowTest::LiveGraphs() == 0, "a released graph stays alive");
    NFuzz::Check(NOpenAl::CFileStream::OpenCount() == 0, "a released graph leaves its sound stream");
    NFuzz::Check(NOpenAl::Users() == 0, "a released graph keeps the sound device");
    NDShow::SetFileReader(nullptr);
    return 0;
}
