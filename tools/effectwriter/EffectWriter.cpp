/*
 * Turns a line-based text description into the binary form of an effect. ParseDescription splits
 * each line into words, fills an SEffect and hands instruction lines to Assemble, which resolves
 * operand names to positions among the variables declared so far. Write then lays the finished
 * SEffect out as little-endian words: a fixed header, the body text, the variable list, four
 * chunks per animator and a closing zero. Ranges and required values are enforced while parsing,
 * not while writing, so an SEffect filled by hand can hold combinations that a description could
 * not express.
 */
#include "EffectWriter.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace NEffectWriter
{
namespace
{
// The statements have to stay in step with the keywords in ParseDescription, and the instructions
// with the names in Assemble; nothing ties this text to them.
const char kUsage[] =
    R"(A description is one statement a line; '#' starts a comment. Names are one to four characters (the
Direct3D layer's names: variables, shader parameters, techniques); numbers are decimal.

  gap MS                  the restart gap: after a pause of MS milliseconds the animation starts again
  texture NAME            a texture parameter name (at most eight)
  body FILE               the effect body, a file in the Direct3D layer's effect format (relative to the
                          description's folder)
  novariables             writes no variable list and no animators
  variable NAME TYPE [engine] [shader] [const] [= V...]
                          TYPE is float, matrix, quaternion or vector; engine binds an engine variable of that
                          name, shader pushes the value into the effect parameter of that name, const forbids
                          writing it; values after '=' are written inline (a matrix row by row)
  animator ID DURATION    starts an animator of that id and duration in milliseconds; the lines below belong to it
  technique NAME...       the techniques it may draw with, the first that validates is chosen
  trigger ID TIME         starts animator ID at TIME milliseconds after this animator's start
  init                    the following instructions form the INIT program (stored, never run)
  main                    the following instructions form the MAIN program (run at every update)

Instructions (operands are variable names; the type fields come from their types):
  MOV D S                 D = S
  ADD D X Y               D = X + Y (Y may be a float added to every component)
  SUB D X Y               D = X - Y
  MUL D X Y               D = X * Y (floats, matrices, quaternions, a vector times a float, the dot product of
                          two vectors into a float, the row vector Y times the matrix X)
  CALL n D P Q T          user instruction n with the operands given (1 lerp, 2 vector lerp, 3 smoothstep,
                          4 vector smoothstep, 5 translate, 6 scale, 7 rotate about an axis, 8 rotate by a
                          quaternion, 9 shear, 10 identity)
)";

// Shifting the bytes out one by one, lowest first, keeps the file's byte order independent of the
// host's.
void Put(Bytes& out, std::uint32_t word)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}

// Goes through the float's bit pattern, so 0.5 is stored as the word 0x3F000000 and not converted
// to an integer.
void PutFloat(Bytes& out, float value)
{
    std::uint32_t word;
    std::memcpy(&word, &value, 4);
    Put(out, word);
}

// The size word counts the tag and itself as well as the payload, so an empty payload gives 8.
void PutChunk(Bytes& out, std::uint32_t tag, const Bytes& payload)
{
    Put(out, tag);
    Put(out, static_cast<std::uint32_t>(payload.size() + 8));
    out.insert(out.end(), payload.begin(), payload.end());
}

// The length is checked before Code is called because Code stops after four characters and would
// silently cut a longer name. "RED" becomes 0x00444552, with the unused top byte left zero.
bool NameOf(const std::string& word, std::uint32_t& code, std::string& error)
{
    if (word.empty() || word.size() > 4)
    {
        error = "a name is one to four characters: " + word;
        return false;
    }
    code = Code(word.c_str());
    return true;
}

// A '#' cuts the line wherever it stands, even inside a word, so no name or file name can contain
// one. Without a '#', find gives npos and substr keeps the whole line. Splitting at white space
// also drops the carriage return of a line ended by CR LF.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line.substr(0, line.find('#')));
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The whole word has to be consumed, so "12ms" is refused although stoul would accept its first
// two digits. The value is assigned only on success.
bool Number(const std::string& word, std::uint32_t& value, std::string& error)
{
    try
    {
        std::size_t used = 0;
        const unsigned long parsed = std::stoul(word, &used, 10);
        // Thrown into the handler below, so a partly read word, an overflow and a word without
        // digits all end in the same message.
        if (used != word.size() || parsed > 0xFFFFFFFFul)
            throw std::invalid_argument(word);
        value = static_cast<std::uint32_t>(parsed);
        return true;
    }
    catch (const std::exception&)
    {
        error = "not a number: " + word;
        return false;
    }
}

// The index found here is what the program words store as an operand, so the order of the
// variables is part of the format. With duplicate names the first one wins. On a miss the result
// is null and the index equals the number of variables.
const SVariable* FindVariable(const std::vector<SVariable>& variables, const std::string& name, unsigned& index)
{
    const std::uint32_t code = Code(name.c_str());
    // Code reads only four characters, so without the length test "COLRX" would match the variable
    // "COLR".
    for (index = 0; index < variables.size(); ++index)
        if (variables[index].name == code && name.size() <= 4)
            return &variables[index];
    return nullptr;
}
} // namespace

// Counts floats, not bytes. An unknown type gives 0, and callers pass only the low 16 bits of the
// flag word, since the flags above them would match no case.
unsigned TypeSize(std::uint32_t type)
{
    switch (type)
    {
    case TYPE_FLOAT:
        return 1;
    case TYPE_MATRIX:
        return 16;
    case TYPE_QUATERNION:
    case TYPE_VECTOR:
        return 4;
    default:
        return 0;
    }
}

// Packs the operation into the low byte and three type codes into the low four bits of the bytes
// above it. A MOV from vector to vector is 2 | 4 << 8 | 4 << 16 = 0x00040402.
std::uint32_t Instruction(unsigned code, unsigned a, unsigned b, unsigned c)
{
    return code | (a & 0xF) << 8 | (b & 0xF) << 16 | (c & 0xF) << 24;
}

// Here the second byte holds the operand count and the upper half the instruction number: number 2
// with four operands gives 0x00020401. Larger values are masked off without notice, which is why
// Assemble checks both ranges first.
std::uint32_t UserInstruction(unsigned index, unsigned operands)
{
    return CODE_USER | (operands & 0xFF) << 8 | (index & 0xFFFF) << 16;
}

// Every length and terminator is produced here, so callers supply only the contents. The header
// takes 13 words: four leading words, eight texture slots and the body size, which puts the body
// at 0x34.
Bytes Write(const SEffect& effect)
{
    Bytes out;
    Put(out, effect.tag);
    Put(out, effect.version);
    Put(out, effect.restartGap);
    // A given count replaces the real one without changing the names written, so the two can be
    // made to disagree on purpose.
    Put(out, effect.textureCount ? *effect.textureCount : static_cast<std::uint32_t>(effect.textures.size()));
    // The slots are always eight, filled up with zeros, so the body size stays at 0x30 whatever
    // the number of textures.
    for (unsigned i = 0; i < 8; ++i)
        Put(out, i < effect.textures.size() ? effect.textures[i] : 0);
    // The body follows without a terminator or padding, so the words after it need not be aligned
    // to four bytes.
    Put(out, static_cast<std::uint32_t>(effect.body.size()));
    out.insert(out.end(), effect.body.begin(), effect.body.end());
    // Animators sit inside this condition too: without a variable list none of them is written,
    // even if the effect holds some.
    if (effect.variableList)
    {
        Bytes list;
        for (const SVariable& variable : effect.variables)
        {
            Put(list, variable.name);
            Put(list, variable.flags);
            // Either flag brings the values in, so a constant needs no FLAG_INLINE here. The
            // number of values is not compared with the type; whoever fills the SVariable has to
            // keep them in agreement.
            if (variable.flags & (FLAG_INLINE | FLAG_CONSTANT))
                for (float value : variable.value)
                    PutFloat(list, value);
        }
        // A zero in place of the next name ends the list.
        Put(list, 0);
        PutChunk(out, kVariableListTag, list);
        for (const SAnimator& animator : effect.animators)
        {
            Bytes ani;
            Put(ani, animator.id);
            Put(ani, animator.duration);
            for (std::uint32_t technique : animator.techniques)
                Put(ani, technique);
            // Ends the technique names, whose number is not stored anywhere else in the chunk.
            Put(ani, 0);
            PutChunk(out, kAnimatorTag, ani);
            Bytes triggers;
            for (const STrigger& trigger : animator.triggers)
            {
                Put(triggers, trigger.id);
                Put(triggers, trigger.time);
            }
            // The trigger list ends with a whole record of zeros, an id and a time, and is written
            // even when the animator has no triggers.
            Put(triggers, 0);
            Put(triggers, 0);
            PutChunk(out, kTriggerTag, triggers);
            // Both programs get a chunk even when empty; with endWords set such a chunk holds just
            // the end word and has size 12. The tag is chosen by comparing addresses, so the list
            // must hold pointers to the members and not copies.
            for (const auto* program : {&animator.init, &animator.main})
            {
                Bytes words;
                for (std::uint32_t word : *program)
                    Put(words, word);
                if (animator.endWords)
                    Put(words, 0);
                PutChunk(out, program == &animator.init ? kInitTag : kMainTag, words);
            }
        }
    }
    Put(out, 0);
    return out;
}

// Words are appended only after the entire line has been accepted, so a refused line leaves the
// program as it was. A blank or comment line is accepted and adds nothing.
bool Assemble(const std::string& line, const std::vector<SVariable>& variables, std::vector<std::uint32_t>& words,
              std::string& error)
{
    const std::vector<std::string> parts = Words(line);
    if (parts.empty())
        return true;
    const std::string& op = parts[0];
    std::vector<std::uint32_t> operands;
    std::vector<std::uint32_t> types;
    // CALL has its instruction number in parts[1], so its operands start one word later than those
    // of the other instructions.
    const std::size_t first = op == "CALL" ? 2 : 1;
    if (op == "CALL" && parts.size() < 3)
    {
        error = "CALL needs an instruction number and at least one operand";
        return false;
    }
    // Operands are resolved before the operation is recognised, so a line with both an unknown
    // instruction and an unknown variable reports the variable.
    for (std::size_t i = first; i < parts.size(); ++i)
    {
        unsigned index = 0;
        const SVariable* variable = FindVariable(variables, parts[i], index);
        if (!variable)
        {
            error = "no variable " + parts[i];
            return false;
        }
        operands.push_back(index);
        // Only the type code goes into the instruction word; the flags above bit 15 would spill
        // into the other fields.
        types.push_back(variable->flags & 0xFFFF);
    }
    std::uint32_t word = 0;
    if (op == "MOV")
    {
        if (operands.size() != 2)
        {
            error = "MOV takes D S";
            return false;
        }
        word = Instruction(CODE_MOV, types[0], types[1]);
    }
    else if (op == "ADD" || op == "SUB" || op == "MUL")
    {
        if (operands.size() != 3)
        {
            error = op + " takes D X Y";
            return false;
        }
        // MUL lists the type of Y before that of X, the reverse of ADD and SUB, while the operands
        // keep the order D X Y. For a vector D and X and a float Y, MUL gives 0x04040106 and ADD
        // gives 0x04010404.
        if (op == "MUL")
            word = Instruction(CODE_MUL, types[2], types[1], types[0]);
        else
            word = Instruction(op == "ADD" ? CODE_ADD : CODE_SUB, types[1], types[2], types[0]);
    }
    else if (op == "CALL")
    {
        std::uint32_t index = 0;
        if (!Number(parts[1], index, error))
            return false;
        // The limits are the widths of the fields in UserInstruction, 16 bits for the number and 8
        // for the count.
        if (index > 0xFFFF || operands.size() > 255)
        {
            error = "CALL number above 65535 or more than 255 operands";
            return false;
        }
        word = UserInstruction(index, static_cast<unsigned>(operands.size()));
    }
    else
    {
        error = "unknown instruction " + op;
        return false;
    }
    words.push_back(word);
    words.insert(words.end(), operands.begin(), operands.end());
    return true;
}

// Works line by line on a local SEffect and hands it over at the end, so the caller's effect is
// unchanged when any line fails. Order matters: a variable must be declared before an instruction
// uses it, and an animator must come before its techniques, triggers and programs.
bool ParseDescription(const std::string& text, const std::filesystem::path& folder, SEffect& effect, std::string& error)
{
    SEffect parsed;
    // Points to the program of the last animator that instruction lines go to, or is null before
    // an "init" or "main".
    std::vector<std::uint32_t>* program = nullptr;
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number)
    {
        // Returns false so that each caller can report and leave in one statement. The line number
        // starts at 1 and counts blank and comment lines as well.
        auto fail = [&](const std::string& what)
        {
            error = "line " + std::to_string(number) + ": " + what;
            return false;
        };
        const std::vector<std::string> w = Words(line);
        if (w.empty())
            continue;
        const std::string& key = w[0];
        std::string why;
        if (key == "gap" && w.size() == 2)
        {
            if (!Number(w[1], parsed.restartGap, why))
                return fail(why);
        }
        else if (key == "texture" && w.size() == 2)
        {
            std::uint32_t code = 0;
            if (!NameOf(w[1], code, why))
                return fail(why);
            // Matches the eight slots that Write lays down; a ninth name would be counted in the
            // header but have no place there.
            if (parsed.textures.size() == 8)
                return fail("more than eight texture parameters");
            parsed.textures.push_back(code);
        }
        else if (key == "body" && w.size() == 2)
        {
            // Binary mode keeps the body's bytes and therefore its size as they are on disk. If
            // the name is an absolute path, the path operator drops the folder.
            std::ifstream in(folder / w[1], std::ios::binary);
            if (!in)
                return fail("cannot read the body " + w[1]);
            std::stringstream body;
            body << in.rdbuf();
            parsed.body = body.str();
        }
        else if (key == "novariables" && w.size() == 1)
            parsed.variableList = false;
        else if (key == "variable" && w.size() >= 3)
        {
            SVariable variable;
            if (!NameOf(w[1], variable.name, why))
                return fail(why);
            const std::string& type = w[2];
            if (type == "float")
                variable.flags = TYPE_FLOAT;
            else if (type == "matrix")
                variable.flags = TYPE_MATRIX;
            else if (type == "quaternion")
                variable.flags = TYPE_QUATERNION;
            else if (type == "vector")
                variable.flags = TYPE_VECTOR;
            else
                return fail("unknown type " + type);
            std::size_t i = 3;
            // The "=" has to stand alone as a word: in "float =1" the last word would be taken for
            // a flag and refused.
            for (; i < w.size() && w[i] != "="; ++i)
            {
                if (w[i] == "engine")
                    variable.flags |= FLAG_ENGINE;
                else if (w[i] == "shader")
                    variable.flags |= FLAG_SHADER;
                else if (w[i] == "const")
                    variable.flags |= FLAG_CONSTANT;
                else
                    return fail("unknown flag " + w[i]);
            }
            // Being short of the end means that an "=" was found; the inner loop steps over it
            // first.
            if (i < w.size())
            {
                for (++i; i < w.size(); ++i)
                {
                    try
                    {
                        variable.value.push_back(std::stof(w[i]));
                    }
                    catch (const std::exception&)
                    {
                        return fail("not a value: " + w[i]);
                    }
                }
                // Exactly the type's number of values is required, so an "=" with nothing after it
                // fails as well.
                if (variable.value.size() != TypeSize(variable.flags & 0xFFFF))
                    return fail("variable " + w[1] + " needs " + std::to_string(TypeSize(variable.flags & 0xFFFF)) +
                                " values");
                if (variable.flags & FLAG_ENGINE)
                    return fail("an engine variable has no inline value");
                // A constant with its value thus carries both flags: "variable RED vector const =
                // 1 0 0 1" gets 0x90000004.
                variable.flags |= FLAG_INLINE;
            }
            else if (variable.flags & FLAG_CONSTANT)
                return fail("a constant needs its value");
            parsed.variables.push_back(variable);
        }
        else if (key == "animator" && w.size() == 3)
        {
            SAnimator animator;
            if (!Number(w[1], animator.id, why) || !Number(w[2], animator.duration, why))
                return fail(why);
            // Id 0 is kept free because a zero id marks the end of a trigger list.
            if (animator.id == 0)
                return fail("an animator id is not 0");
            parsed.animators.push_back(animator);
            // Makes the new animator open its own program. The old pointer must not be kept in any
            // case, since push_back may have moved the animators.
            program = nullptr;
        }
        else if (parsed.animators.empty())
            return fail("unknown statement " + key + " (or it belongs to an animator)");
        else if (key == "technique" && w.size() >= 2)
        {
            for (std::size_t i = 1; i < w.size(); ++i)
            {
                std::uint32_t code = 0;
                if (!NameOf(w[i], code, why))
                    return fail(why);
                parsed.animators.back().techniques.push_back(code);
            }
        }
        else if (key == "trigger" && w.size() == 3)
        {
            STrigger trigger;
            if (!Number(w[1], trigger.id, why) || !Number(w[2], trigger.time, why))
                return fail(why);
            if (trigger.id == 0)
                return fail("a trigger names an animator id, not 0");
            // The id is not looked up, so a trigger may name an animator that is described further
            // down.
            parsed.animators.back().triggers.push_back(trigger);
        }
        else if (key == "init" && w.size() == 1)
            program = &parsed.animators.back().init;
        else if (key == "main" && w.size() == 1)
            program = &parsed.animators.back().main;
        else if (program)
        {
            // Statement keywords are tried first, so a line reaches the assembler only if it
            // matches none of them.
            if (!Assemble(line, parsed.variables, *program, why))
                return fail(why);
        }
        else
            return fail("unknown statement " + key);
    }
    effect = parsed;
    return true;
}

const char* Usage()
{
    return kUsage;
}

// The operands of the program are positions in the variable list: 0, 1, 2, 3 stand for COLR, RED,
// BLUE and fTIM, so reordering the variables changes what the instruction works on. The two
// constants lack FLAG_INLINE, yet Write stores their values because FLAG_CONSTANT is set.
SEffect SampleEffect()
{
    SEffect effect;
    effect.restartGap = 2000;
    effect.textures = {Code("BASE")};
    effect.body = "vendral-effect 1\n"
                  "parameter COLR vector 1 1 1 1\n"
                  "parameter BASE texture\n"
                  "technique SOL0\n"
                  "pass P0\n"
                  "render TEXTUREFACTOR COLR\n"
                  "stage 0 COLOROP 2\n"
                  "stage 0 COLORARG1 3\n";
    effect.variables = {{Code("COLR"), TYPE_VECTOR | FLAG_SHADER, {}},
                        {Code("RED"), TYPE_VECTOR | FLAG_CONSTANT, {1, 0, 0, 1}},
                        {Code("BLUE"), TYPE_VECTOR | FLAG_CONSTANT, {0, 0, 1, 1}},
                        {Code("fTIM"), TYPE_FLOAT | FLAG_ENGINE, {}}};
    SAnimator animator;
    animator.id = 1;
    animator.duration = 1000;
    animator.techniques = {Code("SOL0")};
    animator.main = {UserInstruction(2, 4), 0, 1, 2, 3};
    effect.animators = {animator};
    return effect;
}

// Gives only the pass; the lines that come before a pass, as in the body of SampleEffect, are up
// to the caller, including the one for the parameter T0. Every line ends in a newline, so more
// text can be appended directly.
std::string UnlitPass(bool blend)
{
    std::string pass = "pass P0\n"
                       "render LIGHTING 0\n"
                       "render CULLMODE 1\n"
                       "render ZENABLE 0\n"
                       "texture 0 T0\n"
                       "stage 0 COLOROP 4\n"
                       "stage 0 COLORARG1 2\n"
                       "stage 0 COLORARG2 0\n"
                       "stage 0 ALPHAOP 4\n"
                       "stage 0 ALPHAARG1 2\n"
                       "stage 0 ALPHAARG2 0\n";
    if (blend)
        pass += "render ALPHABLENDENABLE 1\nrender SRCBLEND 5\nrender DESTBLEND 6\n";
    return pass;
}
} // namespace NEffectWriter
