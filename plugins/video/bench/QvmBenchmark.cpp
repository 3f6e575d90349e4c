// The video's frame update against decoding the same pictures with libjpeg-turbo alone, and a reset of a long
// video with stereo sound. Run by hand.
#include "Archiver.h"
#include "Bgra32Image.h"
#include "EngineState.h"
#include "Graphics.h"
#include "IVyrClient.h"
#include "ManualClock.h"
#include "MessageSink.h"
#include "QvmPlugIn.h"
#include "QvmStream.h"
#include "QvmWriter.h"
#include "RenderDevice.h"
#include "ResrcQvmTexture.h"
#include "ScratchPad.h"
#include "Win32Window.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr unsigned kWidth = 512;
constexpr unsigned kHeight = 384;
constexpr unsigned kPictures = 30;

class CSilentSink : public NWin32::IMessageSink
{
public:
    int MessageBox(HWND, std::string_view, std::string_view, UINT) override { return 1; }
    // The stream writes a debugger line for every read, which would otherwise disturb the timing.
    void DebugOutput(std::string_view) override {}
};

LRESULT CALLBACK BenchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The pattern depends on the picture's number, with the red gradient moving four pixels from one
// picture to the next, so the pictures differ. Both decoding benchmarks use this set, which makes
// their times comparable.
std::vector<NQvmWriter::CBytes> Pictures()
{
    std::vector<NQvmWriter::CBytes> pictures;
    for (unsigned i = 0; i < kPictures; ++i)
        pictures.push_back(NQvmWriter::Jpeg(
            kWidth, kHeight,
            [i](unsigned x, unsigned y)
            { return ((x + 4 * i) & 0xFF) << 16 | ((y * 3 + i) & 0xFF) << 8 | ((x ^ y) & 0xFF); },
            85));
    return pictures;
}

// A started engine with the plug-in entered, for as long as the benchmark runs.
struct SBenchEngine
{
    SBenchEngine()
    {
        NWin32::SetClock(&clock);
        NWin32::SetMessageSink(&sink);
        WNDCLASSEXA cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = BenchProc;
        cls.lpszClassName = "QvmBench";
        RegisterClassExA(&cls);
        window = CreateWindowExA(0, "QvmBench", "", WS_POPUP, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        graphics = new CGraphics();
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = 320;
        params.BackBufferHeight = 240;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        graphics->Initialize(D3DDEVTYPE_HAL, window, params, D3DCREATE_HARDWARE_VERTEXPROCESSING, 0, 0);
        VyrInitialize(&vyr, '2' | '0' << 8 | '2' << 16 | '0' << 24);
        EngineState().vyrClient = vyr;
        pad = new CScratchPad(64);
        EngineState().scratchPad = pad;
        // The process number keeps two runs at the same time from sharing, and deleting, one
        // folder.
        folder = fs::temp_directory_path() / ("vendral-qvm-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        archive = arc_CreateContainerEx("QvmBench", 0);
        manager = new CResrcManager(2, 0x0A000000);
        manager->SetArchive(archive);
        // The plug-in keeps the pointers it is given here, so the graphics object, manager,
        // scratch pad and client must all exist by now.
        SExtensionInfo info{
            NGantrova::kEngineVersionTag, nullptr, nullptr, graphics, nullptr, nullptr, manager, nullptr, "", pad, vyr};
        NQvm::EnterExtension(&info);
    }
    // A video resource uses the graphics object and the manager in its destructor, so benchmarks
    // must release theirs before the engine goes out of scope.
    ~SBenchEngine()
    {
        delete manager;
        delete graphics;
        ReleaseRenderObjects();
        arc_ReleaseContainer(archive);
        delete pad;
        std::error_code ignored;
        // The error_code form does not throw on a file system error, which in a destructor would
        // end the program.
        fs::remove_all(folder, ignored);
        // The sink and clock are members of this object, so they are taken out of use before they
        // are destroyed.
        NWin32::SetMessageSink(nullptr);
        NWin32::SetClock(nullptr);
    }

    NWin32::CManualClock clock{1000};
    CSilentSink sink;
    HWND window = nullptr;
    CGraphics* graphics = nullptr;
    IVyrClient* vyr = nullptr;
    CScratchPad* pad = nullptr;
    fs::path folder;
    ArcContainer* archive = nullptr;
    CResrcManager* manager = nullptr;
};

void BM_TextureUpdateFrame(benchmark::State& state)
{
    SBenchEngine engine;
    NQvmWriter::SVideo video;
    video.width = kWidth;
    video.height = kHeight;
    // The second member, the sound, stays empty, so loading these frames decodes no audio.
    for (const auto& picture : Pictures())
        video.frames.push_back({picture, {}});
    const NQvmWriter::CBytes bytes = NQvmWriter::Write(video);
    const std::string name = (engine.folder / "bench.qvm").string();
    std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    auto* texture = static_cast<CResrcQvmTexture*>(engine.manager->GetResource(name.c_str(), 252, nullptr, false));
    // Play loads every frame into the cache, which keeps the reading of the file's frames out of
    // the timed loop. Looping means the updates never run out of new pictures.
    texture->Play(1);
    // Lets the stream's start delay of 50 ms pass, so the first update falls exactly on the start
    // of frame 0.
    engine.clock.Advance(50);
    for (auto _ : state)
    {
        texture->UpdateFrame();
        // At 15 frames a second the stream gives a frame 66 ms, so one step moves to the next
        // frame. With a shorter step some updates would find nothing new and return without
        // decoding.
        engine.clock.Advance(66);
    }
    state.SetItemsProcessed(state.iterations());
    engine.manager->Release(texture);
}
BENCHMARK(BM_TextureUpdateFrame)->Unit(benchmark::kMillisecond);

// The baseline: the same JPEG pictures decoded straight into one reused buffer, without stream,
// temporary image or texture.
void BM_LibjpegDecodeAlone(benchmark::State& state)
{
    const auto pictures = Pictures();
    std::vector<std::uint8_t> pixels(kWidth * kHeight * 4);
    unsigned next = 0;
    for (auto _ : state)
    {
        const auto& picture = pictures[next++ % kPictures];
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        // The standard handler ends the process on a fatal error, so no error path is needed here.
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, picture.data(), picture.size());
        jpeg_read_header(&info, TRUE);
        // Must be set after the header is read, which fills in a default, and before decompression
        // starts. The format has four bytes a pixel, matching the buffer.
        info.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&info);
        while (info.output_scanline < info.output_height)
        {
            JSAMPROW row = pixels.data() + info.output_scanline * kWidth * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        // Nothing reads the pixels, so this keeps the compiler from treating them as unneeded.
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LibjpegDecodeAlone)->Unit(benchmark::kMillisecond);

void BM_ResetOf300StereoFrames(benchmark::State& state)
{
    CSilentSink sink;
    NWin32::CManualClock clock{1000};
    NWin32::SetMessageSink(&sink);
    NWin32::SetClock(&clock);
    NQvmWriter::SVideo video;
    video.width = 64;
    video.height = 48;
    video.soundWord = NQvmWriter::ImaSoundWord(505, true);
    const NQvmWriter::CBytes picture = NQvmWriter::SolidJpeg(64, 48, 0x336699);
    // 1470 stereo samples a frame at 15 frames a second is 22050 Hz: three blocks of 512 bytes.
    NQvmWriter::CBytes sound(3 * 512);
    for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<std::uint8_t>(i * 37 + 11);
    // Bytes 2 and 6 of a block are the step indexes of the left and right channels. The pattern
    // puts 6 * 37 + 11 = 233 in byte 6 of the first block, above the limit of 88, and decoding
    // would stop there; 40 lets all three blocks decode.
    for (std::size_t block = 0; block < 3; ++block)
        for (std::size_t channel = 0; channel < 2; ++channel)
            sound[block * 512 + channel * 4 + 2] = 40;
    video.frames.assign(300, {picture, sound});
    const NQvmWriter::CBytes bytes = NQvmWriter::Write(video);
    for (auto _ : state)
    {
        // Each iteration needs a new stream, since a second reset would find all 300 frames cached
        // and measure only lookups. Open decodes no frame, so leaving it untimed hides none of the
        // work measured.
        state.PauseTiming();
        auto stream = std::make_unique<CQvmStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        stream->Open(200);
        state.ResumeTiming();
        stream->Reset();
        // Already cached by the reset, so this is a lookup that makes the last frame's samples
        // count as used.
        benchmark::DoNotOptimize(stream->LoadFrame(299).pcm.data());
    }
    // Both objects are locals of this function, so the platform layer must let go of them before
    // it returns.
    NWin32::SetClock(nullptr);
    NWin32::SetMessageSink(nullptr);
}
BENCHMARK(BM_ResetOf300StereoFrames)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
