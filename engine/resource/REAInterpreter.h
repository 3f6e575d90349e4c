#pragma once

// The one interpreter of the effect animators' programs, with the engine variables that effect files bind by
// name and the numbered user instructions that programs call.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class ID3DXEffect;

// One variable of an effect's table or of the interpreter's registry.
struct EffectVariable
{
    std::uint32_t name = 0;
    // Bits 0-15 the type code, the higher bits the flags below.
    std::uint32_t flags = 0;
    float* value = nullptr;
    bool ownsStorage = false;
};

// Returns 0 or an error code; reads and writes the variables through the table's storage and checks nothing.
using UserInstructionFunction = int (*)(const std::uint32_t* operands, EffectVariable* variables);

class CREAInterpreter
{
public:
    enum : std::uint32_t
    {
        TYPE_MASK = 0x0000FFFF,
        FLAG_INLINE = 0x10000000,
        FLAG_ENGINE = 0x20000000,
        FLAG_SHADER = 0x40000000,
        FLAG_CONSTANT = 0x80000000,
    };
    enum : unsigned
    {
        TYPE_NONE = 0,
        TYPE_FLOAT = 1,
        TYPE_MATRIX = 2,
        TYPE_QUATERNION = 3,
        TYPE_VECTOR = 4,
    };
    enum : unsigned
    {
        CODE_USER = 1,
        CODE_MOV = 2,
        CODE_ADD = 4,
        CODE_SUB = 5,
        CODE_MUL = 6,
    };
    // fTIM, the animation time from 0 at an animator's start to 1 at its end.
    static constexpr std::uint32_t kTimeName = 0x4D495466;
    static constexpr unsigned kBuiltInInstructions = 10;

    CREAInterpreter();
    virtual bool SetUserInstruction(unsigned index, UserInstructionFunction function);
    // A null storage makes the interpreter own storage of the type's size; a name registered before is replaced,
    // and storage it owned stays until the interpreter ends, as effects bound to it keep its address.
    virtual bool RegisterVariable(std::uint32_t name, std::uint32_t type, void* storage);
    virtual bool SetVariable(std::uint32_t name, const void* value);
    // Leaves the out value alone when no variable has that name.
    virtual bool GetVariable(std::uint32_t name, float** storage);
    virtual ~CREAInterpreter();

    CREAInterpreter(const CREAInterpreter&) = delete;
    CREAInterpreter& operator=(const CREAInterpreter&) = delete;

    // Runs a program that passed CheckProgram over the variables, for an animator of that duration at t
    // seconds after its start, pushing every shader-variable destination into the effect. Allocates nothing.
    void Run(const std::uint8_t* program, float seconds, unsigned durationMs, EffectVariable* variables,
             ID3DXEffect* effect);
    // Executes the one code-1 instruction at that address.
    void CallUserInstruction(const std::uint8_t* instruction, EffectVariable* variables);

    // Refuses (error 26) a program that would reach outside its bytes or outside its operands' storage: every
    // operand index below the count and every operand's storage at least the words its instruction uses.
    static void CheckProgram(const std::uint8_t* program, std::size_t bytes, const unsigned* storageWords,
                             unsigned variableCount);

    // The registry entry of that name, or null.
    const EffectVariable* FindVariable(std::uint32_t name) const;
    unsigned UserInstructionCount() const { return static_cast<unsigned>(m_userInstructions.size()); }
    UserInstructionFunction UserInstruction(unsigned index) const
    {
        return index < m_userInstructions.size() ? m_userInstructions[index] : nullptr;
    }

    static unsigned TypeSize(unsigned type);
    // Pushes a variable's value into the effect by its type (error 9 when that fails).
    static void SetShaderVariable(ID3DXEffect* effect, const EffectVariable& variable, bool hexName);

private:
    float m_time = 0.0f;
    std::vector<UserInstructionFunction> m_userInstructions;
    std::map<std::uint32_t, EffectVariable> m_variables;
    std::vector<float*> m_replacedStorage;
};
