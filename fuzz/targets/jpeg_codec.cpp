// The library's JPEG codec in memory: a stream's parameters, then the whole stream decoded into rows of the
// chosen layout. Parameters that are taken are of no more pixels than the ceiling; rows of another size than the
// stream's are left as they were, a stream that fails part way writes nothing past the rows' width, and what
// decodes codes and decodes again at its size.
#include "ImageSupport.h"
#include "JpegCodec.h"

#include <cstring>
#include <vector>

namespace
{
constexpr std::uint32_t kMostPixels = 1 << 18;
constexpr NJpeg::ELayout kLayouts[] = {NJpeg::ELayout::Bgr, NJpeg::ELayout::Bgra, NJpeg::ELayout::Raw4};

NFuzz::Bytes Coded(NJpeg::ELayout layout, std::uint32_t width, std::uint32_t height, int quality)
{
    const std::uint32_t pixel = layout == NJpeg::ELayout::Bgr ? 3 : 4;
    std::vector<std::uint8_t> rows(std::size_t(width) * height * pixel);
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::uint8_t>(i * 29 + i / 7);
    return NFuzz::BytesOf(*NFuzz::Own(NJpeg::Encode(rows.data(), width * pixel, width, height, layout, quality)));
}

// Every byte 0xA5: the first is, and each equals the one after it (one pass of memcmp instead of a loop the
// fuzzer's coverage counts at every byte).
bool Untouched(const std::vector<std::uint8_t>& rows)
{
    return rows.empty() || (rows[0] == 0xA5 && std::memcmp(rows.data(), rows.data() + 1, rows.size() - 1) == 0);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    SilenceImageLibrary();
    seeds.Add("colour", WithOptions({0}, Coded(NJpeg::ELayout::Bgr, 9, 5, 80)));
    seeds.Add("colour as 32 bits", WithOptions({1}, Coded(NJpeg::ELayout::Bgr, 16, 16, 100)));
    seeds.Add("colour and alpha", WithOptions({2}, Coded(NJpeg::ELayout::Raw4, 7, 11, 60)));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    NFuzz::SilenceImageLibrary();
    NFuzz::CInput input(data, size);
    const NJpeg::ELayout layout = kLayouts[input.Choice(std::size(kLayouts))];
    const std::uint8_t* stream = input.Rest();
    const auto length = static_cast<std::uint32_t>(input.RestSize());
    NJpeg::SParameters parameters{};
    if (NFuzz::ErrorOf([&] { parameters = NJpeg::ReadParameters(stream, length); }) != -1)
        return 0;
    const std::uint64_t pixels = std::uint64_t(parameters.width) * parameters.height;
    NFuzz::Check(pixels <= NJpeg::kMostPixels, "a stream past the ceiling was taken");
    if (pixels == 0 || pixels > kMostPixels)
        return 0;
    const std::uint32_t pitch = parameters.width * (layout == NJpeg::ELayout::Bgr ? 3 : 4) + 1;
    std::vector<std::uint8_t> rows(std::size_t(pitch) * (parameters.height + 1), 0xA5);
    NFuzz::Check(NFuzz::ErrorOf(
                     [&] {
                         NJpeg::Decode(stream, length, layout, rows.data(), pitch, parameters.width + 1,
                                       parameters.height);
                     }) != -1 &&
                     Untouched(rows),
                 "a stream was decoded into rows of another size");
    const int error = NFuzz::ErrorOf(
        [&] { NJpeg::Decode(stream, length, layout, rows.data(), pitch, parameters.width, parameters.height); });
    if (error != -1)
    {
        for (std::uint32_t y = 0; y < parameters.height; ++y)
            NFuzz::Check(rows[std::size_t(y) * pitch + pitch - 1] == 0xA5, "a refused stream wrote past a row's width");
        NFuzz::Check(Untouched(std::vector<std::uint8_t>(rows.end() - pitch, rows.end())),
                     "a refused stream wrote past its last row");
        return 0;
    }
    NFuzz::NoteAccepted();
    for (std::uint32_t y = 0; y < parameters.height; ++y)
        NFuzz::Check(rows[std::size_t(y) * pitch + pitch - 1] == 0xA5, "a row was written past its width");
    const NJpeg::ELayout coding = layout == NJpeg::ELayout::Raw4 ? NJpeg::ELayout::Raw4 : NJpeg::ELayout::Bgr;
    if (layout == NJpeg::ELayout::Bgra)
        return 0; // 32-bit rows of a colour stream are not a layout the coder takes
    CRef<CBuffer> again;
    NFuzz::ErrorOf(
        [&]
        { again = NFuzz::Own(NJpeg::Encode(rows.data(), pitch, parameters.width, parameters.height, coding, 90)); });
    NFuzz::Check(again.Get() != nullptr, "decoded rows do not code again");
    const NJpeg::SParameters back = NJpeg::ReadParameters(again->Data(), again->Size());
    NFuzz::Check(back.width == parameters.width && back.height == parameters.height,
                 "decoded rows code to another size");
    return 0;
}
