// An effect body in the Direct3D layer's effect format, read from exactly its length as D3DXCreateEffect
// reads it. A refused body gives a reason and leaves the effect as it was.
#include "EffectData.h"
#include "FuzzSupport.h"

#include <cstring>
#include <memory>

namespace
{
// Compares parameters in full, and techniques and passes by name and order; of a pass's entries it
// compares the number.
bool Same(const SEffectData& a, const SEffectData& b)
{
    // Equal sizes come first, since the loops index both effects by the first one's counts.
    if (a.parameters.size() != b.parameters.size() || a.techniques.size() != b.techniques.size())
        return false;
    for (std::size_t i = 0; i < a.parameters.size(); ++i)
    {
        // The values are compared as stored bits, so a NaN equals itself, while 0 and -0 count as
        // different.
        if (a.parameters[i].name != b.parameters[i].name || a.parameters[i].type != b.parameters[i].type ||
            std::memcmp(a.parameters[i].value, b.parameters[i].value, sizeof a.parameters[i].value) != 0)
            return false;
    }
    for (std::size_t t = 0; t < a.techniques.size(); ++t)
    {
        const auto& x = a.techniques[t];
        const auto& y = b.techniques[t];
        if (x.name != y.name || x.passes.size() != y.passes.size())
            return false;
        for (std::size_t p = 0; p < x.passes.size(); ++p)
        {
            if (x.passes[p].name != y.passes[p].name || x.passes[p].entries.size() != y.passes[p].entries.size())
                return false;
        }
    }
    return true;
}

// An effect that already holds a parameter and a technique with one pass and one entry. With an
// empty one, a refusal that cleared the effect could not be told from one that left it alone. Each
// call builds it anew, so a second call serves as the untouched reference.
SEffectData Prepared()
{
    SEffectData effect;
    SEffectParameter parameter;
    parameter.name = 0x43414654;
    parameter.value[0] = 0.5f;
    effect.parameters.push_back(parameter);
    effect.techniques.push_back({0x304C4F53, {{0x53524946, {SEffectEntry{}}}}});
    return effect;
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    // The one text covers many line forms: comments on their own line and after a value, blank
    // lines, decimal and hexadecimal numbers, and parameters with no, one, four or sixteen values.
    // Constants come both as a parameter's name (ROWS) and as four plain numbers. The parameters
    // stand before the techniques that name them.
    seeds.Add("two techniques", std::string("vendral-effect 1\n"
                                            "# parameters\n"
                                            "parameter TFAC vector 1 0.5 0.25 1\n"
                                            "parameter BASE texture\n"
                                            "parameter WRLD matrix\n"
                                            "parameter ROWS matrix 1 2 3 4  5 6 7 8  9 10 11 12  13 14 15 16\n"
                                            "parameter FOGS float 0.25\n"
                                            "\n"
                                            "technique BIG_\n"
                                            "pass P0\n"
                                            "stage 9 COLOROP 4\n"
                                            "\n"
                                            "technique SOL0\n"
                                            "pass FIRS\n"
                                            "render TEXTUREFACTOR TFAC\n"
                                            "render LIGHTING 0\n"
                                            "render FOGSTART FOGS\n"
                                            "texture 0 BASE\n"
                                            "stage 0 COLOROP 4          # modulate\n"
                                            "stage 0 COLORARG2 0x3      # texture factor\n"
                                            "transform WORLD WRLD\n"
                                            "constant 4 ROWS\n"
                                            "pass SECO\n"
                                            "constant 10 0.5 0.25 0 1\n"
                                            "stage 1 BUMPENVMAT00 0.5\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Exactly the input's length with no closing zero, so the parser has to stop by the size it is
    // given; searching for a terminator would leave the block.
    std::unique_ptr<char[]> body(new char[size]);
    std::memcpy(body.get(), data, size);
    // Filled before the parse, so that a refusal has something it could damage.
    SEffectData effect = Prepared();
    std::string why;
    // False means refused, and two things must then hold: a reason was written, and the effect
    // still matches a freshly prepared one. Parsing straight into the effect and failing halfway
    // would break the second.
    if (!NEffectFormat::Parse(body.get(), size, effect, why))
    {
        NFuzz::Check(!why.empty(), "a refused effect gives no reason");
        NFuzz::Check(Same(effect, Prepared()), "a refused effect changed the effect");
        return 0;
    }
    // Reached only by bodies the parser took. Nothing more is asked of their contents here; the
    // parse itself is what is being exercised.
    NFuzz::NoteAccepted();
    return 0;
}
