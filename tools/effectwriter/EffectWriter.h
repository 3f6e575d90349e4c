#pragma once

// Writes the engine's effect files field by field, for tests, fuzz seeds and sample scenes. Everything is
// written as the description gives it (tags, counts, flags, program words), so a test can write sound files
// and files broken in exactly one place.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace NEffectWriter
{
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kFileTag = 0x20204658;
constexpr std::uint32_t kVersion = 0x312E3032;
constexpr std::uint32_t kVariableListTag = 0x5641524C;
constexpr std::uint32_t kAnimatorTag = 0x20414E49;
constexpr std::uint32_t kTriggerTag = 0x54524947;
constexpr std::uint32_t kInitTag = 0x494E4954;
constexpr std::uint32_t kMainTag = 0x4D41494E;

enum : std::uint32_t
{
    TYPE_FLOAT = 1,
    TYPE_MATRIX = 2,
    TYPE_QUATERNION = 3,
    TYPE_VECTOR = 4,
    FLAG_INLINE = 0x10000000,
    FLAG_ENGINE = 0x20000000,
    FLAG_SHADER = 0x40000000,
    FLAG_CONSTANT = 0x80000000,
};

enum : unsigned
{
    CODE_USER = 1,
    CODE_MOV = 2,
    CODE_ADD = 4,
    CODE_SUB = 5,
    CODE_MUL = 6,
};

// A name of the Direct3D layer's effects: one to four characters, the first in the lowest byte.
constexpr std::uint32_t Code(const char* text)
{
    std::uint32_t code = 0;
    for (int i = 0; i < 4 && text[i]; ++i)
        code |= std::uint32_t(std::uint8_t(text[i])) << (8 * i);
    return code;
}

unsigned TypeSize(std::uint32_t type);

struct SVariable
{
    std::uint32_t name = 0;
    // The flag word as written: type code in bits 0-15 and the flags.
    std::uint32_t flags = 0;
    // Written after the record when the flags ask for an inline value, as many words as given.
    std::vector<float> value;
};

struct STrigger
{
    std::uint32_t id = 0;
    std::uint32_t time = 0;
};

struct SAnimator
{
    std::uint32_t id = 1;
    std::uint32_t duration = 1000;
    std::vector<std::uint32_t> techniques;
    std::vector<STrigger> triggers;
    // Program words without the end word, which the writer adds unless endWords is false.
    std::vector<std::uint32_t> init;
    std::vector<std::uint32_t> main;
    bool endWords = true;
};

struct SEffect
{
    std::uint32_t tag = kFileTag;
    std::uint32_t version = kVersion;
    std::uint32_t restartGap = 1000;
    std::vector<std::uint32_t> textures;
    // The count word at 0x0C; the number of names when not given.
    std::optional<std::uint32_t> textureCount;
    // The body in the Direct3D layer's effect format.
    std::string body;
    bool variableList = true;
    std::vector<SVariable> variables;
    std::vector<SAnimator> animators;
};

Bytes Write(const SEffect& effect);

// Instruction words.
std::uint32_t Instruction(unsigned code, unsigned a, unsigned b, unsigned c = 0);
std::uint32_t UserInstruction(unsigned index, unsigned operands);

// Appends one line of the assembly ("MOV D S", "ADD D X Y", "SUB D X Y", "MUL D X Y", "CALL n D P Q T") to the
// words; operands are variable names, the type fields come from their types.
bool Assemble(const std::string& line, const std::vector<SVariable>& variables, std::vector<std::uint32_t>& words,
              std::string& error);

// Reads a description; a body file is found relative to the folder.
bool ParseDescription(const std::string& text, const std::filesystem::path& folder, SEffect& effect,
                      std::string& error);
const char* Usage();

// A small sound effect: a body with technique "SOL0" and the vector parameter "COLR", the constant colours "RED "
// and "BLUE", fTIM, and one animator of 1000 ms that lerps COLR from red to blue.
SEffect SampleEffect();

// The body text of one pass "P0" without lighting, culling or depth: the texture of T0 times the vertex colour,
// alpha likewise; with blending, over what the target holds.
std::string UnlitPass(bool blend);
} // namespace NEffectWriter
