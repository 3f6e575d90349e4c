// A soak run's script, read as a replay reads it: a taken script writes back to lines that read to the same
// steps; a refused one leaves the steps as they were and names a line of the input.
#include "FuzzSupport.h"
#include "SoakScript.h"

#include <string>
#include <vector>

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("every step", std::string("# vendral_soak seed 17\nstart\n12 click 512 384 1\n12 drag 0 767 1023 0 3\n"
                                        "15 wheel 10 20 -1\n16 key 41\n17 text Anna9Z\nstart\n3 click 1 2 2\n"));
    seeds.Add("two starts of one step", std::string("start\n5 key 41\nstart\n1 text x\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const NSoak::SSoakStep marker{NSoak::SSoakStep::EKind::Key, 9, 0, 0, 0, 0, 7, {}};
    std::vector<NSoak::SSoakStep> steps = {marker};
    std::string error;
    if (!NSoak::ReadSoakScript(text, steps, error))
    {
        NFuzz::Check(steps.size() == 1 && steps[0] == marker, "a refused script changed the steps");
        NFuzz::Check(error.rfind("line ", 0) == 0, "a refusal names no line");
        return 0;
    }
    NFuzz::NoteAccepted();
    std::vector<NSoak::SSoakStep> again;
    std::string second;
    NFuzz::Check(NSoak::ReadSoakScript(NSoak::WriteSoakScript({}, steps), again, second),
                 "a written script is refused");
    NFuzz::Check(again == steps, "a written script reads back to other steps");
    return 0;
}
