// A keyframe file as the keyframe resource reads it, over exactly the input's bytes: a refusal is error 4 and
// leaves nothing behind; a taken file has every track and its keys inside the image, and every track decodes into
// a curve that gives the same value for an input however it got there.
#include "BaseException.h"
#include "FuzzSupport.h"
#include "GenericException.h"
#include "KeyCurve.h"
#include "KeyWriter.h"
#include "ResrcKeyframe.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("three tracks", NKeyWriter::Write(NKeyWriter::SampleKeyFile()));
    seeds.Add("no tracks", NKeyWriter::Write(NKeyWriter::SKeyFile{}));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
    if (size)
        std::memcpy(bytes.get(), data, size);
    std::unique_ptr<CResrcKeyframe> keyframes;
    try
    {
        CByteReader cursor(bytes.get(), size);
        keyframes = std::make_unique<CResrcKeyframe>("fuzz.kfr", cursor);
    }
    catch (CBaseException* e)
    {
        const auto* generic = dynamic_cast<CGenericException*>(e);
        const bool invalid = generic && generic->ErrorCode() == 4;
        e->Delete();
        NFuzz::Check(invalid, "a refusal is not error 4");
        NFuzz::Check(!keyframes, "a refused file left a resource");
        return 0;
    }
    NFuzz::NoteAccepted();
    std::uint32_t count = 0;
    std::memcpy(&count, bytes.get() + 8, 4);
    NFuzz::Check(keyframes->TrackCount() == count, "the track table misses tracks");
    for (unsigned i = 0; i < keyframes->TrackCount(); ++i)
    {
        const auto* track = static_cast<const std::uint8_t*>(keyframes->Track(i));
        NFuzz::Check(track >= bytes.get() && track + 28 <= bytes.get() + size, "a track lies outside the image");
        std::uint32_t keys = 0;
        std::memcpy(&keys, track + 24, 4);
        const auto* first = static_cast<const std::uint8_t*>(keyframes->Keys(i));
        NFuzz::Check(first == track + 28, "the keys do not follow the track head");
        NFuzz::Check(std::uint64_t{keys} * keyframes->KeySize(i) <=
                         static_cast<std::uint64_t>(bytes.get() + size - first),
                     "a track's keys lie outside the image");
        CKeyCurve curve(track);
        NFuzz::Check(curve.KeyCount() == keys, "the curve lost keys");
        // Inputs in steady order, then the same ones again from a fresh copy in reverse: the cache changes
        // nothing but the speed.
        const float inputs[] = {-1e6f, -3.5f, -0.25f, 0.0f, 0.3f, 1.0f, 2.75f, 17.0f, 1e9f, NAN};
        float values[std::size(inputs)];
        for (std::size_t k = 0; k < std::size(inputs); ++k)
            values[k] = curve.Evaluate(inputs[k]);
        CKeyCurve fresh(track);
        for (std::size_t k = std::size(inputs); k-- > 0;)
        {
            const float again = fresh.Evaluate(inputs[k]);
            NFuzz::Check((std::isnan(again) && std::isnan(values[k])) || again == values[k],
                         "the evaluation cache changed a value");
        }
    }
    return 0;
}
