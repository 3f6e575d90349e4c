/*
 * Runs small programs of 32-bit words that calculate on float variables. An instruction is a
 * header word followed by indices into a variable table, destination first, and a zero word ends
 * the program. CheckProgram has to accept a program before Run sees it, because Run follows
 * indices and lengths unchecked. Run does the arithmetic itself and passes code 1 through
 * CallUserInstruction to a numbered function table, whose first ten functions are built in. A
 * result that lands in a shader variable goes straight to the effect. A separate registry maps
 * names to storage whose addresses effects keep, among them the animation time that Run sets.
 */
#include "REAInterpreter.h"

#include "ErrorId.h"
#include "GenericException.h"
#include "d3dx8.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ios>
#include <string>

namespace
{
const char* const kInterpreterSource = "Resource\\REAInterpreter";

// Programs lie in the mapped file at any alignment.
inline std::uint32_t EaWord(const std::uint8_t* at)
{
    std::uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

// The exception is thrown as a pointer to a heap object, so a handler has to catch a pointer, not
// a reference.
[[noreturn]] void EaThrow(unsigned id, unsigned line, const std::string& info)
{
    auto* error = new CGenericException(id, kInterpreterSource, line);
    error->InfoStream() << info;
    throw error;
}

// Call it with the four arithmetic codes only, as everything unlisted comes out as MUL.
// CheckProgram cuts off the two trailing characters for some of its messages, so each name must
// keep them.
const char* EaName(unsigned code)
{
    switch (code)
    {
    case CREAInterpreter::CODE_MOV:
        return "MOV: ";
    case CREAInterpreter::CODE_ADD:
        return "ADD: ";
    case CREAInterpreter::CODE_SUB:
        return "SUB: ";
    default:
        return "MUL: ";
    }
}

// The compared type bits of an instruction word: A in the lowest digit.
inline std::uint32_t EaTypeKey(std::uint32_t word, unsigned code)
{
    // The word 0x04020406 is code 6 with the key 0x040204. The upper half of each type byte is
    // ignored, and MOV ignores the third type byte altogether.
    return (word >> 8) & (code == CREAInterpreter::CODE_MOV ? 0x0F0Fu : 0x0F0F0Fu);
}

std::string EaHex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Words that D, X (or S) and Y of an accepted combination read or write; false for a combination that is not
// accepted.
bool EaTypedWords(unsigned code, std::uint32_t key, unsigned words[3])
{
    auto set = [&](unsigned d, unsigned x, unsigned y)
    {
        words[0] = d;
        words[1] = x;
        words[2] = y;
        return true;
    };
    // In three-operand keys the highest digit, c, is the destination's type. The other two have no
    // fixed order across codes: the scalar Y is the middle digit in the ADD key 0x030103 but the
    // lowest in the MUL key 0x030301.
    const unsigned a = key & 0xF, b = (key >> 8) & 0xF, c = (key >> 16) & 0xF;
    auto vectorLike = [](unsigned t) { return t == 3 || t == 4; };
    switch (code)
    {
    case CREAInterpreter::CODE_MOV:
        switch (key)
        {
        case 0x101:
            return set(1, 1, 0);
        case 0x202:
            return set(16, 16, 0);
        case 0x303:
        case 0x403:
        case 0x304:
        case 0x404:
            return set(4, 4, 0);
        default:
            return false;
        }
    case CREAInterpreter::CODE_ADD:
    case CREAInterpreter::CODE_SUB:
        if (key == 0x010101)
            return set(1, 1, 1);
        if (key == 0x030103 || key == 0x040104)
            return set(4, 4, 1);
        // Quaternions and vectors mix freely here, since both are four floats added one by one.
        if (vectorLike(a) && vectorLike(b) && vectorLike(c))
            return set(4, 4, 4);
        return false;
    case CREAInterpreter::CODE_MUL:
        switch (key)
        {
        case 0x010101:
            return set(1, 1, 1);
        // Two vectors multiply to a dot product, so the destination takes one word while both
        // sources are read as four.
        case 0x010404:
            return set(1, 4, 4);
        case 0x020202:
            return set(16, 16, 16);
        case 0x030301:
        case 0x040401:
            return set(4, 4, 1);
        case 0x030303:
            return set(4, 4, 4);
        case 0x040204:
            return set(4, 16, 4);
        default:
            return false;
        }
    default:
        return false;
    }
}

// The operand words of the built-in user instructions 1 to 10 (D first), 0 after the last operand.
const unsigned kEaBuiltInWords[11][4] = {{0, 0, 0, 0},  {1, 1, 1, 1},  {4, 4, 4, 1},  {1, 1, 1, 1},
                                         {4, 4, 4, 1},  {16, 3, 0, 0}, {16, 3, 0, 0}, {16, 4, 0, 0},
                                         {16, 4, 0, 0}, {16, 2, 0, 0}, {16, 0, 0, 0}};

// Rows with four operands have no closing 0, hence the bound on n. Row 1 gives 4, row 5 (16, 3)
// gives 2 and row 10 gives 1. The index must not exceed 10.
unsigned EaBuiltInOperands(unsigned index)
{
    unsigned n = 0;
    while (n < 4 && kEaBuiltInWords[index][n] != 0)
        ++n;
    return n;
}

// out = a × b, row by column; out may be a or b.
void EaMatrixProduct(const float* a, const float* b, float* out)
{
    float product[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            product[r * 4 + c] = sum;
        }
    std::memcpy(out, product, sizeof product);
}

void EaIdentity(float* m)
{
    // The multiples of 5, which are 0, 5, 10 and 15, are the diagonal of a 4 × 4 matrix.
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// Turns the quaternion x, y, z, w into a rotation matrix for row vectors; it has to be of unit
// length, or the result is no pure rotation. With z = w = 0.7071, a quarter turn about z, the
// first row becomes 0, 1, 0, 0, so the x axis turns to the y axis.
void EaRotation(float x, float y, float z, float w, float* m)
{
    const float r[16] = {1 - 2 * y * y - 2 * z * z,
                         2 * x * y + 2 * z * w,
                         2 * x * z - 2 * y * w,
                         0,
                         2 * x * y - 2 * z * w,
                         1 - 2 * x * x - 2 * z * z,
                         2 * y * z + 2 * x * w,
                         0,
                         2 * x * z + 2 * y * w,
                         2 * y * z - 2 * x * w,
                         1 - 2 * x * x - 2 * y * y,
                         0,
                         0,
                         0,
                         0,
                         1};
    std::memcpy(m, r, sizeof r);
}

// Operand i is an index into the variable table, with 0 as the destination. Nothing is checked
// here; CheckProgram has compared index and storage size beforehand.
float* EaValue(EffectVariable* variables, const std::uint32_t* operands, unsigned i)
{
    return variables[operands[i]].value;
}

// Blends from operand 1 to operand 2 by operand 3, which is not clamped: 2 and 6 at 0.25 give 3,
// and at 1.5 they give 8.
int EaLerp(const std::uint32_t* o, EffectVariable* v)
{
    const float p = *EaValue(v, o, 1), q = *EaValue(v, o, 2), t = *EaValue(v, o, 3);
    *EaValue(v, o, 0) = p + (q - p) * t;
    return 0;
}

int EaLerp4(const std::uint32_t* o, EffectVariable* v)
{
    const float* p = EaValue(v, o, 1);
    const float* q = EaValue(v, o, 2);
    const float t = *EaValue(v, o, 3);
    // The destination may be the same variable as a source, so the four results are gathered
    // before any is stored.
    float result[4];
    for (int i = 0; i < 4; ++i)
        result[i] = p[i] + (q[i] - p[i]) * t;
    std::memcpy(EaValue(v, o, 0), result, sizeof result);
    return 0;
}

// Eases a blend factor so that it starts and ends with zero slope: 0, 0.5 and 1 stay as they are,
// while 0.25 becomes 0.15625. Factors outside 0 to 1 are not clamped.
inline float EaSmooth(float t)
{
    return 3 * t * t - 2 * t * t * t;
}

int EaSmoothStep(const std::uint32_t* o, EffectVariable* v)
{
    const float p = *EaValue(v, o, 1), q = *EaValue(v, o, 2), s = EaSmooth(*EaValue(v, o, 3));
    *EaValue(v, o, 0) = p + s * (q - p);
    return 0;
}

int EaSmoothStep4(const std::uint32_t* o, EffectVariable* v)
{
    const float* p = EaValue(v, o, 1);
    const float* q = EaValue(v, o, 2);
    const float s = EaSmooth(*EaValue(v, o, 3));
    float result[4];
    for (int i = 0; i < 4; ++i)
        result[i] = p[i] + s * (q[i] - p[i]);
    std::memcpy(EaValue(v, o, 0), result, sizeof result);
    return 0;
}

int EaTranslate(const std::uint32_t* o, EffectVariable* v)
{
    const float* p = EaValue(v, o, 1);
    float m[16];
    EaIdentity(m);
    // With row vectors the translation lies in the last row, elements 12 to 14.
    m[12] = p[0];
    m[13] = p[1];
    m[14] = p[2];
    // The destination is read as well as written. Multiplying on the right makes the new step act
    // after those already in the matrix, so a chain of such instructions needs a defined start,
    // for instance from EaSetIdentity.
    EaMatrixProduct(EaValue(v, o, 0), m, EaValue(v, o, 0));
    return 0;
}

int EaScale(const std::uint32_t* o, EffectVariable* v)
{
    const float* p = EaValue(v, o, 1);
    float m[16];
    EaIdentity(m);
    m[0] = p[0];
    m[5] = p[1];
    m[10] = p[2];
    EaMatrixProduct(EaValue(v, o, 0), m, EaValue(v, o, 0));
    return 0;
}

int EaRotateAxis(const std::uint32_t* o, EffectVariable* v)
{
    const float* p = EaValue(v, o, 1);
    // The fourth component is the angle in radians and the first three are the axis, which must be
    // of unit length. A quaternion holds the sine and cosine of half the angle, hence the 0.5.
    const float h = p[3] * 0.5f;
    const float s = std::sin(h);
    float m[16];
    EaRotation(p[0] * s, p[1] * s, p[2] * s, std::cos(h), m);
    EaMatrixProduct(EaValue(v, o, 0), m, EaValue(v, o, 0));
    return 0;
}

int EaRotateQuaternion(const std::uint32_t* o, EffectVariable* v)
{
    const float* p = EaValue(v, o, 1);
    float m[16];
    EaRotation(p[0], p[1], p[2], p[3], m);
    EaMatrixProduct(EaValue(v, o, 0), m, EaValue(v, o, 0));
    return 0;
}

int EaShear(const std::uint32_t* o, EffectVariable* v)
{
    const float* p = EaValue(v, o, 1);
    float m[16];
    EaIdentity(m);
    // Elements 8 and 9 add multiples of z to x and y: with p[0] = 0.5 a point at z = 2 moves by 1
    // along x.
    m[8] = p[0];
    m[9] = p[1];
    EaMatrixProduct(EaValue(v, o, 0), m, EaValue(v, o, 0));
    return 0;
}

int EaSetIdentity(const std::uint32_t* o, EffectVariable* v)
{
    EaIdentity(EaValue(v, o, 0));
    return 0;
}
} // namespace

// The position in this list is the instruction number that programs use, so the order must match
// kEaBuiltInWords. Slot 0 stays empty.
CREAInterpreter::CREAInterpreter()
    : m_userInstructions{nullptr,      EaLerp,  EaLerp4,      EaSmoothStep,       EaSmoothStep4,
                         EaTranslate,  EaScale, EaRotateAxis, EaRotateQuaternion, EaShear,
                         EaSetIdentity}
{
    // The registry points at the member itself, so what Run writes to m_time is seen at once by
    // every table bound to that address.
    RegisterVariable(kTimeName, TYPE_FLOAT, &m_time);
}

CREAInterpreter::~CREAInterpreter()
{
    for (auto& [name, variable] : m_variables)
        if (variable.ownsStorage)
            delete[] variable.value;
    // Storage replaced by a later registration is released here and not earlier, so anything still
    // bound to it must be done with it by now.
    for (float* storage : m_replacedStorage)
        delete[] storage;
}

// Sizes are in floats, not bytes. An unknown type counts as 0, which makes SetVariable copy
// nothing.
unsigned CREAInterpreter::TypeSize(unsigned type)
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

// A filled slot cannot be taken over, so the built-in numbers 1 to 10 are fixed. A number beyond
// the end grows the table: 20 on the initial 11 slots makes 21 and leaves 11 to 19 null, which
// CallUserInstruction treats as doing nothing.
bool CREAInterpreter::SetUserInstruction(unsigned index, UserInstructionFunction function)
{
    if (index < m_userInstructions.size() && m_userInstructions[index])
        return false;
    if (index >= m_userInstructions.size())
        m_userInstructions.resize(std::size_t(index) + 1, nullptr);
    m_userInstructions[index] = function;
    return true;
}

bool CREAInterpreter::RegisterVariable(std::uint32_t name, std::uint32_t type, void* storage)
{
    EffectVariable entry;
    entry.name = name;
    entry.flags = type;
    if (storage)
        entry.value = static_cast<float*>(storage);
    else
    {
        // Even a type of unknown size gets one float, so the address is always usable, and the
        // trailing parentheses set the values to zero.
        entry.value = new float[std::max(1u, TypeSize(type & TYPE_MASK))]();
        entry.ownsStorage = true;
    }
    auto it = m_variables.find(name);
    if (it != m_variables.end())
    {
        // Effects loaded before bound the old storage by its address and read it until they go.
        if (it->second.ownsStorage)
            m_replacedStorage.push_back(it->second.value);
        // EffectVariable has no destructor, so overwriting the entry frees nothing; the old
        // address had to be saved first.
        it->second = entry;
    }
    else
        m_variables.emplace(name, entry);
    return true;
}

bool CREAInterpreter::SetVariable(std::uint32_t name, const void* value)
{
    auto it = m_variables.find(name);
    if (it == m_variables.end())
        return false;
    // The value must supply as many bytes as the registered type needs: 4 for a float, 16 for a
    // vector or quaternion, 64 for a matrix. The address stays the same, so bound effects read the
    // new value without being bound again.
    std::memcpy(it->second.value, value, std::size_t(TypeSize(it->second.flags & TYPE_MASK)) * 4);
    return true;
}

bool CREAInterpreter::GetVariable(std::uint32_t name, float** storage)
{
    auto it = m_variables.find(name);
    if (it == m_variables.end())
        return false;
    *storage = it->second.value;
    return true;
}

const EffectVariable* CREAInterpreter::FindVariable(std::uint32_t name) const
{
    auto it = m_variables.find(name);
    // Map nodes do not move, so the pointer stays good as further names are added, but registering
    // the same name again changes the entry behind it.
    return it == m_variables.end() ? nullptr : &it->second;
}

void CREAInterpreter::SetShaderVariable(ID3DXEffect* effect, const EffectVariable& variable, bool hexName)
{
    // Starting from a failure makes a null effect and an unknown type end in the same error as a
    // refused call.
    HRESULT result = D3DERR_INVALIDCALL;
    if (effect)
        switch (variable.flags & TYPE_MASK)
        {
        case TYPE_FLOAT:
            result = effect->SetFloat(variable.name, *variable.value);
            break;
        case TYPE_MATRIX:
            result = effect->SetMatrix(variable.name, reinterpret_cast<const D3DXMATRIX*>(variable.value));
            break;
        case TYPE_QUATERNION:
        case TYPE_VECTOR:
            result = effect->SetVector(variable.name, reinterpret_cast<const D3DXVECTOR4*>(variable.value));
            break;
        default:
            break;
        }
    if (result == 0)
        return;
    EaThrow(NGantrova::UNKNOWN, __LINE__,
            "Error setting shader variable into effect: " +
                (hexName ? EaHex(variable.name) : std::to_string(variable.name)) + "\n");
}

void CREAInterpreter::CallUserInstruction(const std::uint8_t* instruction, EffectVariable* variables)
{
    const std::uint32_t word = EaWord(instruction);
    // The count is one byte, so 255 operands are the most there can be, which sizes the array
    // below. The word 0x00010401 means code 1, four operands, instruction 1.
    const unsigned count = (word >> 8) & 0xFF;
    const unsigned index = word >> 16;
    if (index >= m_userInstructions.size())
        EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__, "Instruction Unknown: " + std::to_string(index) + "\n");
    UserInstructionFunction function = m_userInstructions[index];
    // An empty slot is skipped without an error; Run still steps over its operands.
    if (!function)
        return;
    // The operands are handed over aligned; the program's own words may not be.
    std::uint32_t operands[255];
    std::memcpy(operands, instruction + 4, std::size_t(count) * 4);
    const int result = function(operands, variables);
    if (result != 0)
        EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__,
                "UserInstruction " + std::to_string(index) + ", error: " + std::to_string(result) + "\n");
}

void CREAInterpreter::Run(const std::uint8_t* program, float seconds, unsigned durationMs, EffectVariable* variables,
                          ID3DXEffect* effect)
{
    // The time is a fraction of the duration and is set before the first instruction reads it: 0.5
    // seconds of 2000 ms gives 0.25. The duration must not be 0, and a time past the end gives
    // more than 1.
    m_time = seconds / (static_cast<float>(durationMs) * 0.001f);
    for (const std::uint8_t* at = program;;)
    {
        const std::uint32_t word = EaWord(at);
        if (word == 0)
            return;
        const unsigned code = word & 0xFF;
        unsigned length = 0;
        bool hasDestination = true;
        if (code == CODE_USER)
        {
            const unsigned count = (word >> 8) & 0xFF;
            CallUserInstruction(at, variables);
            length = 1 + count;
            // Without operands the word after the header already belongs to the next instruction,
            // so it must not be taken for a destination.
            hasDestination = count != 0;
        }
        else if (code == CODE_MOV || code == CODE_ADD || code == CODE_SUB || code == CODE_MUL)
        {
            EffectVariable& destination = variables[EaWord(at + 4)];
            // CheckProgram receives storage sizes and no flags, so a constant destination can be
            // refused only here, before anything is written.
            if (destination.flags & FLAG_CONSTANT)
                EaThrow(NGantrova::EFFECT_CONST_DEST, __LINE__, "");
            const std::uint32_t key = EaTypeKey(word, code);
            float* d = destination.value;
            const float* x = variables[EaWord(at + 8)].value;
            if (code == CODE_MOV)
            {
                length = 3;
                switch (key)
                {
                case 0x101:
                    // Source and destination may be the same variable, which memmove allows and
                    // memcpy does not.
                    std::memmove(d, x, 4);
                    break;
                case 0x202:
                    std::memmove(d, x, 64);
                    break;
                case 0x303:
                case 0x403:
                case 0x304:
                case 0x404:
                    std::memmove(d, x, 16);
                    break;
                default:
                    EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__,
                            std::string("Instruction ") + EaName(code) + EaHex(key) + "\n");
                }
            }
            else
            {
                length = 4;
                const float* y = variables[EaWord(at + 12)].value;
                unsigned words[3];
                if (!EaTypedWords(code, key, words))
                    EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__,
                            std::string("Instruction ") + EaName(code) + EaHex(key) + "\n");
                // The destination may also be X or Y, so the results are complete in here before
                // they are copied out.
                float result[16];
                if (code == CODE_ADD || code == CODE_SUB)
                {
                    if (words[0] == 1)
                        result[0] = code == CODE_ADD ? x[0] + y[0] : x[0] - y[0];
                    else
                        for (int i = 0; i < 4; ++i)
                        {
                            // A one-word Y is applied to all four components: 1, 2, 3, 4 plus 10
                            // gives 11, 12, 13, 14.
                            const float right = words[2] == 1 ? y[0] : y[i];
                            result[i] = code == CODE_ADD ? x[i] + right : x[i] - right;
                        }
                    std::memcpy(d, result, std::size_t(words[0]) * 4);
                }
                else
                {
                    switch (key)
                    {
                    case 0x010101:
                        result[0] = x[0] * y[0];
                        break;
                    case 0x010404:
                        result[0] = x[0] * y[0] + x[1] * y[1] + x[2] * y[2] + x[3] * y[3];
                        break;
                    case 0x020202:
                        EaMatrixProduct(x, y, result);
                        break;
                    case 0x030301:
                    case 0x040401:
                        for (int i = 0; i < 4; ++i)
                            result[i] = x[i] * y[0];
                        break;
                    case 0x030303:
                        // Quaternion product X times Y with the real part last. The order matters:
                        // the combined rotation applies Y first, whereas the matrix product above,
                        // used with row vectors, applies X first.
                        result[0] = x[3] * y[0] + x[0] * y[3] + x[1] * y[2] - x[2] * y[1];
                        result[1] = x[3] * y[1] - x[0] * y[2] + x[1] * y[3] + x[2] * y[0];
                        result[2] = x[3] * y[2] + x[0] * y[1] - x[1] * y[0] + x[2] * y[3];
                        result[3] = x[3] * y[3] - x[0] * y[0] - x[1] * y[1] - x[2] * y[2];
                        break;
                    // EaTypedWords has already refused every other key, so a MUL combination newly
                    // accepted there needs its own case here, or it would be computed as this one.
                    default: // 0x040204: the row vector Y times the matrix X
                        for (int c = 0; c < 4; ++c)
                            result[c] = y[0] * x[c] + y[1] * x[4 + c] + y[2] * x[8 + c] + y[3] * x[12 + c];
                        break;
                    }
                    std::memcpy(d, result, std::size_t(words[0]) * 4);
                }
            }
        }
        else
            EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__, "Unknown Instruction\n");
        // The push follows each instruction, so a shader variable written twice is sent twice. For
        // a user instruction, operand 0 alone counts as the destination.
        if (hasDestination)
        {
            const EffectVariable& destination = variables[EaWord(at + 4)];
            if (destination.flags & FLAG_SHADER)
                SetShaderVariable(effect, destination, false);
        }
        at += std::size_t(length) * 4;
    }
}

// Walks the program as Run does but calculates nothing. Entry i of storageWords is the number of
// floats that variable i really has, and variableCount is the length of that array. It returns
// normally for an acceptable program and throws otherwise.
void CREAInterpreter::CheckProgram(const std::uint8_t* program, std::size_t bytes, const unsigned* storageWords,
                                   unsigned variableCount)
{
    std::size_t offset = 0;
    for (;;)
    {
        // Testing for fewer than 4 bytes first keeps the unsigned subtraction from wrapping round.
        if (bytes < 4 || offset > bytes - 4)
            EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__, "Program without its end word\n");
        const std::uint32_t word = EaWord(program + offset);
        if (word == 0)
            return;
        const unsigned code = word & 0xFF;
        std::string name;
        unsigned operands = 0;
        unsigned words[4] = {0, 0, 0, 0};
        if (code == CODE_USER)
        {
            const unsigned index = word >> 16;
            operands = (word >> 8) & 0xFF;
            name = "UserInstruction " + std::to_string(index);
            if (operands == 0)
                EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__, name + ": no operands\n");
            // For other instruction numbers the words stay 0, so their operand indices are checked
            // but not the storage behind them; such a function must suit the variables it is
            // given.
            if (index >= 1 && index <= kBuiltInInstructions)
            {
                // Surplus operands are accepted; the built-in function does not read them.
                if (operands < EaBuiltInOperands(index))
                    EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__,
                            name + ": " + std::to_string(operands) + " operands, " +
                                std::to_string(EaBuiltInOperands(index)) + " wanted\n");
                std::memcpy(words, kEaBuiltInWords[index], sizeof words);
            }
        }
        else if (code == CODE_MOV || code == CODE_ADD || code == CODE_SUB || code == CODE_MUL)
        {
            name = std::string("Instruction ") + EaName(code);
            // Drops the colon and space that EaName appends, as the messages below add their own.
            name.resize(name.size() - 2);
            const std::uint32_t key = EaTypeKey(word, code);
            unsigned typed[3];
            if (!EaTypedWords(code, key, typed))
                EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__,
                        std::string("Instruction ") + EaName(code) + EaHex(key) + "\n");
            operands = code == CODE_MOV ? 2 : 3;
            std::memcpy(words, typed, sizeof typed);
        }
        else
            EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__, "Unknown Instruction\n");
        // The offset is at most bytes - 4 here, so this cannot wrap. With 20 bytes a MUL at 0
        // needs 12 of the 16 left, and its end word fits at 16; with 16 bytes it passes here, but
        // the next round finds no end word.
        if (std::size_t(operands) * 4 > bytes - 4 - offset)
            EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__, name + ": operands past the end of the program\n");
        for (unsigned i = 0; i < operands; ++i)
        {
            const std::uint32_t index = EaWord(program + offset + 4 + std::size_t(i) * 4);
            if (index >= variableCount)
                EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__,
                        name + ": operand " + std::to_string(i) + " is variable " + std::to_string(index) + " of " +
                            std::to_string(variableCount) + "\n");
            // The sizes are compared, not the types, so a matrix variable may serve as a vector,
            // while a one-word variable used as a matrix is refused with 16 against 1. Operands
            // past the fourth have no entry in words.
            if (i < 4 && words[i] > storageWords[index])
                EaThrow(NGantrova::EFFECT_INVALID_OPCODE, __LINE__,
                        name + ": operand " + std::to_string(i) + " uses " + std::to_string(words[i]) +
                            " words, variable " + std::to_string(index) + " holds " +
                            std::to_string(storageWords[index]) + "\n");
        }
        offset += 4 + std::size_t(operands) * 4;
    }
}
