// An effect file as the effect resource checks it before loading, over exactly the input's bytes and with an
// interpreter of its own: a refusal is one of the effect's errors and names the file; a taken file has every
// variable record, list and program inside the image and every operand inside the storage the check computed.
#include "BaseException.h"
#include "EffectWriter.h"
#include "FuzzSupport.h"
#include "GenericException.h"
#include "REAInterpreter.h"
#include "ResrcEffect.h"

#include <cstring>
#include <memory>
#include <string>

namespace
{
// Copies the four bytes out because a chunk offset taken from the file need not be a multiple of
// four. The bounds are the caller's duty: at least four readable bytes must lie at the pointer.
std::uint32_t FuzzEffectWord(const std::uint8_t* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// Walks a taken program by its own reading of the instruction lengths: every word inside the program's bytes,
// every operand a variable of the table.
void FuzzEffectProgram(const std::uint8_t* image, std::size_t at, std::size_t size, const CResrcEffect::SLayout& layout)
{
    // Every bound below is measured against this chunk's end, not the image's, so a program that
    // runs on into the next chunk is caught as well.
    const std::size_t end = at + size;
    for (;;)
    {
        // Checked before the word is read. A program without its closing zero word ends up here
        // once the walk reaches the chunk's end.
        NFuzz::Check(at + 4 <= end, "a taken program runs past its chunk");
        const std::uint32_t word = FuzzEffectWord(image + at);
        if (word == 0)
            return;
        // The low byte picks the instruction. Only code 1 carries its own operand count, in the
        // next byte: 0x0301 has three operands and so takes 4 + 4 * 3 = 16 bytes.
        const unsigned code = word & 0xFF;
        std::size_t operands = 0;
        if (code == 1)
            operands = (word >> 8) & 0xFF;
        else if (code == 2)
            operands = 2;
        else if (code >= 4 && code <= 6)
            operands = 3;
        else
            NFuzz::Fail("a taken program holds an unknown instruction");
        // Only code 1 can fail this, with a zero in its count byte; the other codes have a fixed
        // count.
        NFuzz::Check(operands > 0, "a taken instruction has no destination");
        NFuzz::Check(at + 4 + 4 * operands <= end, "a taken instruction runs past its chunk");
        for (std::size_t i = 0; i < operands; ++i)
        {
            const std::uint32_t index = FuzzEffectWord(image + at + 4 + 4 * i);
            // Has to come before the table is indexed below. Engine variables then skip the
            // storage test, as they take no words of the block.
            NFuzz::Check(index < layout.variables.size(), "an operand names no variable");
            const auto& variable = layout.variables[index];
            if (!(variable.flags & CREAInterpreter::FLAG_ENGINE))
                NFuzz::Check(variable.storage + variable.words <= layout.storageWords,
                             "an operand's storage lies outside the block");
        }
        at += 4 + 4 * operands;
    }
}
} // namespace

// Each variant starts from a fresh copy of the sample, so a seed differs from it only by the
// changes named here.
void NFuzz::Seeds(CSeeds& seeds)
{
    using namespace NEffectWriter;
    seeds.Add("sample", Write(SampleEffect()));
    SEffect plain = SampleEffect();
    plain.variableList = false;
    seeds.Add("no variables", Write(plain));
    SEffect still = SampleEffect();
    still.animators.clear();
    seeds.Add("no animators", Write(still));
    SEffect busy = SampleEffect();
    // Appended at the end, because operands are indexes into this table: the sample's own programs
    // keep naming the same variables.
    busy.variables.push_back({Code("WRLD"), TYPE_MATRIX, {}});
    busy.variables.push_back({Code("AXIS"), TYPE_VECTOR | FLAG_INLINE, {0, 0, 1, 0.5f}});
    busy.variables.push_back({Code("QUAT"), TYPE_QUATERNION, {}});
    // A copy and not a reference, since the push_back further down may move the vector's elements.
    SAnimator second = busy.animators[0];
    second.id = 2;
    second.duration = 250;
    second.techniques = {Code("SOL0"), Code("SOL1")};
    second.triggers = {{1, 0}, {2, 100}};
    second.init = {UserInstruction(10, 1), 4};
    // Fifteen words: a user instruction with operands 4 and 5, then two multiplications and an
    // addition with three operands each. Each count must match the words that follow it, or the
    // walk would take an operand for an instruction.
    second.main = {UserInstruction(7, 2),
                   4,
                   5,
                   Instruction(CODE_MUL, 2, 2, 2),
                   4,
                   4,
                   4,
                   Instruction(CODE_MUL, 3, 3, 3),
                   6,
                   6,
                   6,
                   Instruction(CODE_ADD, 4, 1, 4),
                   0,
                   0,
                   3};
    busy.animators.push_back(second);
    seeds.Add("two animators", Write(busy));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The block ends where the input ends, so a read past the input also leaves the allocation. An
    // empty input gets one byte, but the check is still told size 0.
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size ? size : 1]);
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size)
        std::memcpy(bytes.get(), data, size);
    CREAInterpreter interpreter;
    CResrcEffect::SLayout layout;
    try
    {
        layout = CResrcEffect::CheckImage(bytes.get(), size, interpreter, "fuzz.fx");
    }
    catch (CBaseException* e)
    {
        // Code and text are taken out before Delete, after which the exception may not be touched.
        // An exception of another class leaves known false and so fails the check below.
        const auto* generic = dynamic_cast<CGenericException*>(e);
        const unsigned id = generic ? generic->ErrorCode() : 0;
        const bool known = generic && (id == 3 || id == 4 || id == 25 || id == 26);
        // The name must stay the one handed to CheckImage above.
        const bool named = e->InfoText().find("File: fuzz.fx\n") != std::string::npos;
        e->Delete();
        NFuzz::Check(known, "a refusal is not one of the effect's errors");
        NFuzz::Check(named, "a refusal does not name the file");
        return 0;
    }
    NFuzz::NoteAccepted();
    const std::uint8_t* image = bytes.get();
    // Must stay first: the header words read next end at 0x30 + 4 = 0x34, and size - 0x34 would
    // wrap around for a shorter file. A file of 100 bytes leaves at most 48 for the body.
    NFuzz::Check(size >= 0x34, "a taken file is shorter than its header");
    NFuzz::Check(FuzzEffectWord(image + 0x0C) <= 8, "a taken file has more than eight texture parameters");
    NFuzz::Check(FuzzEffectWord(image + 0x30) <= size - 0x34, "a taken effect body runs past the file");
    // Running sum of the words of all variables the engine does not supply. One of 4 words
    // followed by one of 16 must start at 0 and 4, and the block then has 20.
    unsigned storage = 0;
    for (const auto& variable : layout.variables)
    {
        NFuzz::Check(variable.record + 8 <= size, "a variable record lies outside the image");
        NFuzz::Check((variable.flags & 0xFFFF) <= 4, "a taken variable has a type without a size");
        // An offset of 0 stands for no inline value.
        if (variable.value)
            NFuzz::Check(variable.value + 4 * std::size_t(variable.words) <= size,
                         "an inline value lies outside the image");
        if (!(variable.flags & CREAInterpreter::FLAG_ENGINE))
        {
            NFuzz::Check(variable.storage == storage, "the storage block is not laid out in file order");
            storage += variable.words;
        }
    }
    NFuzz::Check(storage == layout.storageWords, "the storage block's size is not the sum of its variables");
    for (const auto& animator : layout.animators)
    {
        // Once a chunk is known to lie inside the image, the walks below need only compare with
        // the chunk's own end.
        for (auto [at, length] : {std::pair{animator.ani, animator.aniSize},
                                  {animator.triggers, animator.triggersSize},
                                  {animator.init, animator.initSize},
                                  {animator.main, animator.mainSize}})
            NFuzz::Check(at >= 8 && at + length <= size, "an animator chunk lies outside the image");
        // The list starts eight bytes into the chunk and ends with a zero word. Two techniques put
        // that zero at offset 16, so the chunk needs at least 20 bytes.
        std::size_t at = animator.ani + 8;
        while (true)
        {
            NFuzz::Check(at + 4 <= animator.ani + animator.aniSize, "a technique list runs past its chunk");
            if (FuzzEffectWord(image + at) == 0)
                break;
            at += 4;
        }
        // Triggers take eight bytes each, up to one whose first word is zero. Testing only the
        // first word is enough: the next turn's test lies beyond the second word of the trigger
        // before.
        at = animator.triggers;
        while (true)
        {
            NFuzz::Check(at + 4 <= animator.triggers + animator.triggersSize, "a trigger list runs past its chunk");
            if (FuzzEffectWord(image + at) == 0)
                break;
            at += 8;
        }
        FuzzEffectProgram(image, animator.init, animator.initSize, layout);
        FuzzEffectProgram(image, animator.main, animator.mainSize, layout);
    }
    return 0;
}
