// The effect interpreter alone: its registries, every accepted instruction by value, its refusals, and runs
// that allocate nothing, over a variable table and a recording effect made here.
#include "REAInterpreter.h"
#include "BaseException.h"
#include "GenericException.h"
#include "d3dx8.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define EA_TEST_NO_NEW_COUNT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EA_TEST_NO_NEW_COUNT 1
#endif
#endif

#ifndef EA_TEST_NO_NEW_COUNT
namespace
{
std::atomic<bool> s_countNew{false};
std::atomic<long> s_newCalls{0};

void* CountedNew(std::size_t size)
{
    if (s_countNew.load())
        ++s_newCalls;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
} // namespace

// Counts the program's allocations, the engine library's included, while a run is watched.
void* operator new(std::size_t size)
{
    return CountedNew(size);
}
void* operator new[](std::size_t size)
{
    return CountedNew(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}
#endif

namespace
{
constexpr std::uint32_t kTime = 0x4D495466;

enum : std::uint32_t
{
    F = 1,
    M = 2,
    Q = 3,
    V = 4
};
constexpr std::uint32_t kShader = 0x40000000;
constexpr std::uint32_t kConstant = 0x80000000;

std::uint32_t Op(unsigned code, unsigned a, unsigned b, unsigned c = 0)
{
    return code | a << 8 | b << 16 | c << 24;
}

std::uint32_t User(unsigned index, unsigned operands)
{
    return 1 | operands << 8 | index << 16;
}

// What the interpreter pushed into the effect.
struct SPush
{
    char kind; // 'f', 'v' or 'm'
    DWORD name;
    std::array<float, 16> values;
};

class CRecordingEffect : public ID3DXEffect
{
public:
    CRecordingEffect() { pushes.reserve(4096); }

    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetDesc(D3DXEFFECT_DESC*) override { return E_NOTIMPL; }
    HRESULT GetTechniqueDesc(UINT, D3DXTECHNIQUE_DESC*) override { return E_NOTIMPL; }
    HRESULT SetFloat(DWORD name, float value) override { return Record('f', name, &value, 1); }
    HRESULT SetVector(DWORD name, const D3DXVECTOR4* value) override { return Record('v', name, &value->x, 4); }
    HRESULT SetMatrix(DWORD name, const D3DXMATRIX* value) override
    {
        return Record('m', name, reinterpret_cast<const float*>(value), 16);
    }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture8*) override { return E_NOTIMPL; }
    HRESULT GetTechnique(DWORD, ID3DXTechnique**) override { return E_NOTIMPL; }

    std::vector<SPush> pushes;
    DWORD failing = 0;

private:
    HRESULT Record(char kind, DWORD name, const float* values, int count)
    {
        if (name == failing)
            return D3DERR_INVALIDCALL;
        SPush push{kind, name, {}};
        std::memcpy(push.values.data(), values, std::size_t(count) * 4);
        pushes.push_back(push);
        return D3D_OK;
    }
};

struct SCaughtError
{
    bool thrown = false;
    long id = -1;
    std::string info;
};

SCaughtError CatchError(const std::function<void()>& action)
{
    SCaughtError caught;
    try
    {
        action();
    }
    catch (CBaseException* e)
    {
        caught.thrown = true;
        if (auto* generic = dynamic_cast<CGenericException*>(e))
            caught.id = static_cast<long>(generic->ErrorCode());
        caught.info = e->InfoText();
        e->Delete();
    }
    return caught;
}

// A variable table over storage of the test, sixteen words a variable.
class REAInterpreterTest : public ::testing::Test
{
protected:
    unsigned Add(std::uint32_t flags, std::vector<float> value = {}, std::uint32_t name = 0)
    {
        const unsigned index = static_cast<unsigned>(m_table.size());
        EffectVariable variable;
        variable.name = name ? name : 0x41000000u + index;
        variable.flags = flags;
        variable.value = m_storage.data() + 16 * index;
        std::copy(value.begin(), value.end(), variable.value);
        m_table.push_back(variable);
        return index;
    }
    unsigned AddTime()
    {
        EffectVariable variable;
        variable.name = kTime;
        variable.flags = F | 0x20000000;
        EXPECT_TRUE(m_interpreter.GetVariable(kTime, &variable.value));
        m_table.push_back(variable);
        return static_cast<unsigned>(m_table.size() - 1);
    }
    float* Value(unsigned index) { return m_table[index].value; }

    void Run(std::vector<std::uint32_t> program, float seconds = 0.0f, unsigned duration = 1000)
    {
        program.push_back(0);
        m_interpreter.Run(reinterpret_cast<const std::uint8_t*>(program.data()), seconds, duration, m_table.data(),
                          &m_effect);
    }
    SCaughtError Refusal(std::vector<std::uint32_t> program)
    {
        return CatchError([&] { Run(std::move(program)); });
    }
    float Time()
    {
        float* time = nullptr;
        EXPECT_TRUE(m_interpreter.GetVariable(kTime, &time));
        return *time;
    }

    CREAInterpreter m_interpreter;
    CRecordingEffect m_effect;
    std::vector<float> m_storage = std::vector<float>(16 * 32, 0.0f);
    std::vector<EffectVariable> m_table;
};

// Reference product of 4 × 4 matrices stored row by row, in double precision.
std::array<float, 16> Product(const float* a, const float* b)
{
    std::array<float, 16> out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += double(a[r * 4 + k]) * double(b[k * 4 + c]);
            out[r * 4 + c] = static_cast<float>(sum);
        }
    return out;
}

std::vector<float> Sequence(float first, int count)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(first + float(i));
    return values;
}

void ExpectNear(const float* expected, const float* actual, int count, float tolerance, const std::string& what)
{
    for (int i = 0; i < count; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << what << " [" << i << "]";
}
} // namespace

TEST_F(REAInterpreterTest, TheEmptyProgramStillSetsTheTime)
{
    Run({}, 0.25f, 1000);
    EXPECT_FLOAT_EQ(0.25f, Time());
    Run({}, 0.25f, 500);
    EXPECT_FLOAT_EQ(0.5f, Time());
    EXPECT_TRUE(m_effect.pushes.empty());
    const EffectVariable* time = m_interpreter.FindVariable(kTime);
    ASSERT_NE(nullptr, time);
    EXPECT_EQ(1u, time->flags);
    EXPECT_FALSE(time->ownsStorage);
}

TEST_F(REAInterpreterTest, MoveCopiesBetweenQuaternionsAndVectorsAndRefusesAFloatSource)
{
    const unsigned q = Add(Q), v = Add(V, {1, 2, 3, 4}), f = Add(F, {9});
    Run({Op(2, 3, 4), q, v});
    ExpectNear(Value(v), Value(q), 4, 0, "(3, 4)");
    const unsigned w = Add(V);
    Run({Op(2, 4, 3), w, q});
    ExpectNear(Value(v), Value(w), 4, 0, "(4, 3)");
    const SCaughtError refused = Refusal({Op(2, 3, 1), q, f});
    EXPECT_EQ(26, refused.id);
    EXPECT_EQ("Instruction MOV: 103\n", refused.info);
}

TEST_F(REAInterpreterTest, ScalarIsAddedToEveryComponentAndMultipliesOnlyWithFieldA)
{
    const unsigned d = Add(V), x = Add(V, {1, 2, 3, 4}), y = Add(F, {10});
    Run({Op(4, 4, 1, 4), d, x, y});
    const float sum[] = {11, 12, 13, 14};
    ExpectNear(sum, Value(d), 4, 0, "ADD");
    Run({Op(5, 4, 1, 4), d, x, y});
    const float difference[] = {-9, -8, -7, -6};
    ExpectNear(difference, Value(d), 4, 0, "SUB");
    Run({Op(6, 1, 4, 4), d, x, y});
    const float product[] = {10, 20, 30, 40};
    ExpectNear(product, Value(d), 4, 0, "MUL (1, 4, 4)");
    const SCaughtError refused = Refusal({Op(6, 4, 1, 4), d, x, y});
    EXPECT_EQ(26, refused.id);
    EXPECT_EQ("Instruction MUL: 40104\n", refused.info);
}

TEST_F(REAInterpreterTest, EveryAcceptedCombinationByValue)
{
    const std::vector<float> mx = Sequence(1, 16), my = Sequence(-3, 16);
    const float qx[] = {0.5f, -1, 2, 3}, qy[] = {-2, 0.25f, 1, -1.5f};
    const float vy[] = {2, -1, 0.5f, 3};
    // Expected values of the formulas, worked out here.
    const float xw = qx[3], xx = qx[0], xy = qx[1], xz = qx[2];
    const float yw = qy[3], yx = qy[0], yy = qy[1], yz = qy[2];
    const std::vector<float> quaternion = {xw * yx + xx * yw + xy * yz - xz * yy, xw * yy - xx * yz + xy * yw + xz * yx,
                                           xw * yz + xx * yy - xy * yx + xz * yw,
                                           xw * yw - xx * yx - xy * yy - xz * yz};
    std::vector<float> rowTimesMatrix(4);
    for (int c = 0; c < 4; ++c)
        rowTimesMatrix[c] = vy[0] * mx[c] + vy[1] * mx[4 + c] + vy[2] * mx[8 + c] + vy[3] * mx[12 + c];
    const std::array<float, 16> matrix = Product(mx.data(), my.data());
    struct SCase
    {
        const char* what;
        unsigned code, a, b, c;
        std::uint32_t dType, xType, yType;
        std::vector<float> x, y, expected;
    } cases[] = {
        {"MOV (1,1)", 2, 1, 1, 0, F, F, 0, {7}, {}, {7}},
        {"MOV (2,2)", 2, 2, 2, 0, M, M, 0, mx, {}, mx},
        {"MOV (3,3)", 2, 3, 3, 0, Q, Q, 0, {1, 2, 3, 4}, {}, {1, 2, 3, 4}},
        {"MOV (4,4)", 2, 4, 4, 0, V, V, 0, {1, 2, 3, 4}, {}, {1, 2, 3, 4}},
        {"ADD (1,1,1)", 4, 1, 1, 1, F, F, F, {2}, {3}, {5}},
        {"ADD (3,1,3)", 4, 3, 1, 3, Q, Q, F, {1, 2, 3, 4}, {1}, {2, 3, 4, 5}},
        {"ADD (3,4,4)", 4, 3, 4, 4, V, Q, V, {1, 2, 3, 4}, {4, 3, 2, 1}, {5, 5, 5, 5}},
        {"ADD (4,3,3)", 4, 4, 3, 3, Q, V, Q, {1, 2, 3, 4}, {0.5f, 0, 0, -4}, {1.5f, 2, 3, 0}},
        {"SUB (1,1,1)", 5, 1, 1, 1, F, F, F, {2}, {3}, {-1}},
        {"SUB (4,1,4)", 5, 4, 1, 4, V, V, F, {1, 2, 3, 4}, {1}, {0, 1, 2, 3}},
        {"SUB (3,3,3)", 5, 3, 3, 3, Q, Q, Q, {1, 2, 3, 4}, {4, 3, 2, 1}, {-3, -1, 1, 3}},
        {"MUL (1,1,1)", 6, 1, 1, 1, F, F, F, {2}, {-3}, {-6}},
        {"MUL (4,4,1)", 6, 4, 4, 1, F, V, V, {1, 2, 3, 4}, {2, -1, 0.5f, 3}, {1 * 2 - 2 + 1.5f + 12}},
        {"MUL (2,2,2)", 6, 2, 2, 2, M, M, M, mx, my, {matrix.begin(), matrix.end()}},
        {"MUL (1,3,3)", 6, 1, 3, 3, Q, Q, F, {1, 2, 3, 4}, {-2}, {-2, -4, -6, -8}},
        {"MUL (3,3,3)", 6, 3, 3, 3, Q, Q, Q, {qx, qx + 4}, {qy, qy + 4}, quaternion},
        {"MUL (4,2,4)", 6, 4, 2, 4, V, M, V, mx, {vy, vy + 4}, rowTimesMatrix},
    };
    for (const SCase& c : cases)
    {
        m_table.clear();
        const unsigned d = Add(c.dType), x = Add(c.xType, c.x), y = Add(c.yType ? c.yType : F, c.y);
        std::fill(Value(d), Value(d) + 16, -100.0f);
        if (c.code == 2)
            Run({Op(c.code, c.a, c.b), d, x});
        else
            Run({Op(c.code, c.a, c.b, c.c), d, x, y});
        ExpectNear(c.expected.data(), Value(d), static_cast<int>(c.expected.size()), 1e-4f, c.what);
        if (c.expected.size() < 16)
        {
            EXPECT_EQ(-100.0f, Value(d)[c.expected.size()]) << c.what << " writes no more than its result";
        }
    }
}

TEST_F(REAInterpreterTest, MatrixProductMayWriteOverItsOwnOperand)
{
    const std::vector<float> a = Sequence(1, 16), b = Sequence(-2, 16);
    const unsigned x = Add(M, a), y = Add(M, b);
    Run({Op(6, 2, 2, 2), x, x, y});
    const std::array<float, 16> expected = Product(a.data(), b.data());
    ExpectNear(expected.data(), Value(x), 16, 1e-3f, "D = D × Y");
}

TEST_F(REAInterpreterTest, RefusalsOfConstantsCodesAndUserInstructions)
{
    const unsigned constant = Add(F | kConstant, {1}), f = Add(F, {2});
    EXPECT_EQ(27, Refusal({Op(2, 1, 1), constant, f}).id);
    EXPECT_EQ(27, Refusal({Op(4, 1, 1, 1), constant, f, f}).id);
    EXPECT_EQ(1.0f, *Value(constant));
    for (unsigned code : {3u, 7u, 0x20u})
    {
        const SCaughtError unknown = Refusal({Op(code, 1, 1, 1), f, f, f});
        EXPECT_EQ(26, unknown.id) << code;
        EXPECT_EQ("Unknown Instruction\n", unknown.info) << code;
    }
    const SCaughtError beyond = Refusal({User(25, 1), f});
    EXPECT_EQ(26, beyond.id);
    EXPECT_EQ("Instruction Unknown: 25\n", beyond.info);

    ASSERT_TRUE(m_interpreter.SetUserInstruction(11, [](const std::uint32_t*, EffectVariable*) { return 3; }));
    const SCaughtError failing = Refusal({User(11, 1), f});
    EXPECT_EQ(26, failing.id);
    EXPECT_EQ("UserInstruction 11, error: 3\n", failing.info);
}

TEST_F(REAInterpreterTest, EmptyUserEntryIsSkippedAndItsDestinationStillPushed)
{
    ASSERT_TRUE(m_interpreter.SetUserInstruction(20, [](const std::uint32_t*, EffectVariable*) { return 0; }));
    const unsigned colour = Add(V | kShader, {0.25f, 0.5f, 0.75f, 1}, 0x524C4F43);
    const unsigned f = Add(F, {1});
    Run({User(15, 2), colour, f, User(0, 1), colour});
    ASSERT_EQ(2u, m_effect.pushes.size());
    for (const SPush& push : m_effect.pushes)
    {
        EXPECT_EQ('v', push.kind);
        EXPECT_EQ(0x524C4F43u, push.name);
        EXPECT_EQ(0.75f, push.values[2]);
    }
}

TEST_F(REAInterpreterTest, UserInstructionTableGrowsAndKeepsItsEntries)
{
    ASSERT_EQ(11u, m_interpreter.UserInstructionCount());
    EXPECT_EQ(nullptr, m_interpreter.UserInstruction(0));
    for (unsigned i = 1; i <= 10; ++i)
        EXPECT_NE(nullptr, m_interpreter.UserInstruction(i)) << i;
    const UserInstructionFunction lerp = m_interpreter.UserInstruction(1);
    EXPECT_FALSE(m_interpreter.SetUserInstruction(1, [](const std::uint32_t*, EffectVariable*) { return 0; }));
    EXPECT_EQ(lerp, m_interpreter.UserInstruction(1));
    EXPECT_EQ(11u, m_interpreter.UserInstructionCount());

    UserInstructionFunction mine = [](const std::uint32_t*, EffectVariable*) { return 0; };
    EXPECT_TRUE(m_interpreter.SetUserInstruction(20, mine));
    EXPECT_EQ(21u, m_interpreter.UserInstructionCount());
    for (unsigned i = 11; i < 20; ++i)
        EXPECT_EQ(nullptr, m_interpreter.UserInstruction(i)) << i;
    EXPECT_EQ(mine, m_interpreter.UserInstruction(20));
    EXPECT_FALSE(m_interpreter.SetUserInstruction(20, mine));
    EXPECT_TRUE(m_interpreter.SetUserInstruction(12, mine));
    EXPECT_EQ(21u, m_interpreter.UserInstructionCount());
}

TEST_F(REAInterpreterTest, RegisteredVariablesWithAndWithoutStorage)
{
    const std::uint32_t name = 0x45495649; // IVIE
    ASSERT_TRUE(m_interpreter.RegisterVariable(name, M, nullptr));
    const EffectVariable* entry = m_interpreter.FindVariable(name);
    ASSERT_NE(nullptr, entry);
    EXPECT_TRUE(entry->ownsStorage);
    const std::vector<float> matrix = Sequence(1, 16);
    EXPECT_TRUE(m_interpreter.SetVariable(name, matrix.data()));
    float* storage = nullptr;
    ASSERT_TRUE(m_interpreter.GetVariable(name, &storage));
    ExpectNear(matrix.data(), storage, 16, 0, "allocated storage");

    float outside[4] = {0, 0, 0, 0};
    ASSERT_TRUE(m_interpreter.RegisterVariable(name, V, outside));
    float* again = nullptr;
    ASSERT_TRUE(m_interpreter.GetVariable(name, &again));
    EXPECT_EQ(outside, again);
    const float vector[4] = {1, 2, 3, 4};
    EXPECT_TRUE(m_interpreter.SetVariable(name, vector));
    ExpectNear(vector, outside, 4, 0, "the second registration's storage");
    EXPECT_FALSE(m_interpreter.FindVariable(name)->ownsStorage);

    float* untouched = outside + 1;
    EXPECT_FALSE(m_interpreter.GetVariable(0x58495466, &untouched));
    EXPECT_EQ(outside + 1, untouched);
    EXPECT_FALSE(m_interpreter.SetVariable(0x58495466, vector));
}

// An effect binds an engine variable by its storage's address when it is loaded: a later registration of the
// name gives later effects new storage, and the effects loaded before go on reading the old one, which stays.
TEST_F(REAInterpreterTest, AReplacedRegistrationLeavesTheStorageOfEffectsLoadedBefore)
{
    const std::uint32_t name = 0x45495649; // IVIE
    ASSERT_TRUE(m_interpreter.RegisterVariable(name, V, nullptr));
    EffectVariable bound;
    bound.name = name;
    bound.flags = V | 0x20000000;
    ASSERT_TRUE(m_interpreter.GetVariable(name, &bound.value));
    m_table.push_back(bound);
    const unsigned engine = static_cast<unsigned>(m_table.size() - 1), copy = Add(V);
    const float first[4] = {1, 2, 3, 4};
    ASSERT_TRUE(m_interpreter.SetVariable(name, first));

    ASSERT_TRUE(m_interpreter.RegisterVariable(name, V, nullptr));
    float* fresh = nullptr;
    ASSERT_TRUE(m_interpreter.GetVariable(name, &fresh));
    EXPECT_NE(bound.value, fresh);
    const float second[4] = {5, 6, 7, 8};
    ASSERT_TRUE(m_interpreter.SetVariable(name, second));
    Run({Op(2, 4, 4), copy, engine});
    ExpectNear(first, Value(copy), 4, 0, "the storage the effect was loaded with");
    ExpectNear(second, fresh, 4, 0, "the new storage");
}

TEST_F(REAInterpreterTest, BuiltInInstructionsByValue)
{
    const float pi = 3.14159265358979f;
    const std::vector<float> a = Sequence(1, 16);
    auto matrixOf = [](std::initializer_list<std::pair<int, float>> entries)
    {
        std::vector<float> m = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (const auto& [at, value] : entries)
            m[at] = value;
        return m;
    };
    const std::array<float, 16> translated = Product(a.data(), matrixOf({{12, 1}, {13, 2}, {14, 3}}).data());
    const std::array<float, 16> scaled = Product(a.data(), matrixOf({{0, 2}, {5, 3}, {10, 4}}).data());
    const std::array<float, 16> sheared = Product(a.data(), matrixOf({{8, 0.5f}, {9, -2}}).data());
    struct SCase
    {
        const char* what;
        unsigned index;
        std::vector<std::uint32_t> types;
        std::vector<std::vector<float>> values;
        std::vector<float> expected;
    } cases[] = {
        {"lerp", 1, {F, F, F, F}, {{}, {2}, {6}, {0.25f}}, {3}},
        {"vector lerp", 2, {V, V, V, F}, {{}, {0, 1, 2, 3}, {4, 5, 6, 7}, {0.5f}}, {2, 3, 4, 5}},
        {"smoothstep", 3, {F, F, F, F}, {{}, {0}, {1}, {0.25f}}, {0.15625f}},
        {"vector smoothstep",
         4,
         {V, V, V, F},
         {{}, {0, 0, 0, 1}, {1, 2, 4, 9}, {0.25f}},
         {0.15625f, 0.3125f, 0.625f, 2.25f}},
        {"translate", 5, {M, V}, {a, {1, 2, 3, 99}}, {translated.begin(), translated.end()}},
        {"scale", 6, {M, V}, {a, {2, 3, 4, 99}}, {scaled.begin(), scaled.end()}},
        {"shear", 9, {M, V}, {a, {0.5f, -2, 99, 99}}, {sheared.begin(), sheared.end()}},
        {"identity", 10, {M}, {a}, matrixOf({})},
        // A half turn about z: (1, 0, 0) becomes (-1, 0, 0), and the quarter turn by quaternion makes it (0, 1, 0).
        {"axis rotation", 7, {M, V}, {matrixOf({}), {0, 0, 1, pi}}, matrixOf({{0, -1}, {5, -1}})},
        {"quaternion rotation",
         8,
         {M, Q},
         {matrixOf({}), {0, 0, std::sin(pi / 4), std::cos(pi / 4)}},
         matrixOf({{0, 0}, {1, 1}, {4, -1}, {5, 0}})},
    };
    for (const SCase& c : cases)
    {
        m_table.clear();
        std::vector<std::uint32_t> program = {User(c.index, static_cast<unsigned>(c.types.size()))};
        for (std::size_t i = 0; i < c.types.size(); ++i)
            program.push_back(Add(c.types[i], c.values[i]));
        Run(program);
        ExpectNear(c.expected.data(), Value(0), static_cast<int>(c.expected.size()), 1e-5f, c.what);
    }

    // The row vector (1, 0, 0, 1) through the half turn, as MUL (4, 2, 4) takes it.
    m_table.clear();
    const unsigned rotation = Add(M, matrixOf({})), axis = Add(V, {0, 0, 1, pi}), point = Add(V, {1, 0, 0, 1});
    const unsigned turned = Add(V);
    Run({User(7, 2), rotation, axis, Op(6, 4, 2, 4), turned, rotation, point});
    const float expected[] = {-1, 0, 0, 1};
    ExpectNear(expected, Value(turned), 4, 1e-6f, "turned point");
}

TEST_F(REAInterpreterTest, ShaderDestinationsArePushedByTypeAndAFailedPushNamesTheVariable)
{
    const unsigned f = Add(F | kShader, {}, 0x31414C46), v = Add(V | kShader, {}, 0x32414C46);
    const unsigned m = Add(M | kShader, {}, 0x33414C46), q = Add(Q | kShader, {}, 0x34414C46);
    const unsigned s = Add(F, {5}), vs = Add(V, {1, 2, 3, 4}), ms = Add(M, Sequence(1, 16));
    Run({Op(2, 1, 1), f, s, Op(2, 4, 4), v, vs, Op(2, 2, 2), m, ms, Op(2, 3, 4), q, vs, Op(2, 1, 1), s, s});
    ASSERT_EQ(4u, m_effect.pushes.size());
    EXPECT_EQ('f', m_effect.pushes[0].kind);
    EXPECT_EQ(5.0f, m_effect.pushes[0].values[0]);
    EXPECT_EQ('v', m_effect.pushes[1].kind);
    EXPECT_EQ(4.0f, m_effect.pushes[1].values[3]);
    EXPECT_EQ('m', m_effect.pushes[2].kind);
    EXPECT_EQ(16.0f, m_effect.pushes[2].values[15]);
    EXPECT_EQ('v', m_effect.pushes[3].kind);
    EXPECT_EQ(0x34414C46u, m_effect.pushes[3].name);

    m_effect.failing = 0x32414C46;
    const SCaughtError failed = Refusal({Op(2, 4, 4), v, vs});
    EXPECT_EQ(9, failed.id);
    EXPECT_EQ("Error setting shader variable into effect: " + std::to_string(0x32414C46u) + "\n", failed.info);
    const unsigned none = Add(0 | kShader, {}, 0x35414C46);
    const SCaughtError typeless = Refusal({User(0, 1), none});
    EXPECT_EQ(9, typeless.id);
}

TEST_F(REAInterpreterTest, ProgramsAreCheckedAgainstTheirBytesAndOperandStorage)
{
    const unsigned storage[] = {1, 4, 16, 4, 1};
    auto check = [&](std::vector<std::uint32_t> program, std::size_t cut = 0)
    {
        return CatchError(
            [&]
            {
                CREAInterpreter::CheckProgram(reinterpret_cast<const std::uint8_t*>(program.data()),
                                              program.size() * 4 - cut, storage, 5);
            });
    };
    struct SCase
    {
        const char* what;
        std::vector<std::uint32_t> program;
        std::size_t cut;
        bool refused;
    } cases[] = {
        {"empty", {0}, 0, false},
        {"no end word", {Op(2, 1, 1), 0, 4}, 0, true},
        {"nothing at all", {0}, 4, true},
        {"float into vector", {Op(2, 1, 1), 1, 0, 0}, 0, false},
        {"operand index = count", {Op(2, 1, 1), 0, 5, 0}, 0, true},
        {"cut instruction", {Op(4, 1, 1, 1), 0, 0}, 0, true},
        {"matrix product over floats", {Op(6, 2, 2, 2), 0, 4, 0, 0}, 0, true},
        {"matrix product", {Op(6, 2, 2, 2), 2, 2, 2, 0}, 0, false},
        {"vector times matrix", {Op(6, 4, 2, 4), 1, 2, 3, 0}, 0, false},
        {"vector times matrix, matrix a vector", {Op(6, 4, 2, 4), 1, 3, 3, 0}, 0, true},
        {"type fields refused", {Op(6, 4, 1, 4), 1, 1, 0, 0}, 0, true},
        {"unknown code", {Op(3, 1, 1, 1), 0, 0, 0, 0}, 0, true},
        {"lerp into a vector", {User(2, 4), 1, 3, 1, 0, 0}, 0, false},
        {"lerp missing an operand", {User(2, 3), 1, 3, 1, 0}, 0, true},
        {"translate of a float", {User(5, 2), 0, 1, 0}, 0, true},
        {"user instruction without operands", {User(12, 0), 0}, 0, true},
        {"registered instruction, index only", {User(40, 3), 0, 0, 4, 0}, 0, false},
        {"registered instruction past the count", {User(40, 1), 5, 0}, 0, true},
    };
    for (const SCase& c : cases)
    {
        const SCaughtError result = check(c.program, c.cut);
        EXPECT_EQ(c.refused, result.thrown) << c.what << ": " << result.info;
        if (c.refused)
        {
            EXPECT_EQ(26, result.id) << c.what;
        }
    }
    EXPECT_EQ("Instruction MUL: 40104\n", check({Op(6, 4, 1, 4), 1, 1, 0, 0}).info);
    EXPECT_EQ("Unknown Instruction\n", check({Op(7, 0, 0, 0), 0, 0, 0, 0}).info);
    EXPECT_EQ(0u, check({Op(6, 2, 2, 2), 0, 4, 0, 0}).info.find("Instruction MUL"));
}

#ifndef EA_TEST_NO_NEW_COUNT
TEST_F(REAInterpreterTest, RunsAllocateNothing)
{
    const unsigned world = Add(M | kShader, Sequence(1, 16), 0x444C5257);
    const unsigned axis = Add(V, {0, 1, 0, 0.5f}), colour = Add(V | kShader, {}, 0x524C4F43);
    const unsigned red = Add(V, {1, 0, 0, 1}), blue = Add(V, {0, 0, 1, 1}), time = AddTime();
    const unsigned other = Add(M, Sequence(2, 16)), dot = Add(F);
    const std::vector<std::uint32_t> program = {
        User(7, 2), world,          axis, User(2, 4), colour, red,         blue,  time, Op(6, 2, 2, 2), world, world,
        other,      Op(6, 4, 4, 1), dot,  colour,     red,    User(10, 1), other, 0};
    s_newCalls = 0;
    s_countNew = true;
    for (int i = 0; i < 100; ++i)
        m_interpreter.Run(reinterpret_cast<const std::uint8_t*>(program.data()), 0.001f * float(i), 1000,
                          m_table.data(), &m_effect);
    s_countNew = false;
    EXPECT_EQ(0, s_newCalls.load());
    // The count does see the engine library's allocations: a registration with its own storage makes some.
    s_countNew = true;
    m_interpreter.RegisterVariable(0x45495649, M, nullptr);
    s_countNew = false;
    EXPECT_GT(s_newCalls.load(), 0);
    EXPECT_EQ(300u, m_effect.pushes.size());
    EXPECT_NEAR(0.901f, Value(colour)[0], 1e-5f);
}
#endif
