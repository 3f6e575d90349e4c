/*
 * Checks the particle pools: those filled by the program, in four record layouts, and those read
 * from PDA text. The helpers Dynamic and Pda get a pool by name from the resource manager, which
 * hands out a counted reference that the test has to release. Marked particles with distinct field
 * values are written, and the stored bytes or the particles read back are compared with them. Two
 * parameterised suites run the same check over a table of layouts and a table of PDA texts. Errors
 * are caught and compared by their id.
 */
#include "CommaLocale.h"
#include "ErrorId.h"
#include "Particle.h"
#include "ParticleCreationRecords.h"
#include "ParticleFixture.h"
#include "PdaWriter.h"
#include "ResrcDynamicParticlePool.h"
#include "ResrcPdaParticlePool.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using NGantrova::SCreateDynamicParticlePool;

// A particle whose every field holds a value of its own, so that a moved field shows where it went.
SParticle MarkedParticle(float base)
{
    SParticle p;
    float* f = reinterpret_cast<float*>(&p);
    // The floats count up from the base: 100 gives 100, 101, 102 and so on. The flags are then
    // replaced by 0x100 plus the base, and the spare words by zero.
    for (unsigned i = 0; i < sizeof(SParticle) / 4; ++i)
        f[i] = base + float(i);
    p.flags = 0x100u + unsigned(base);
    p.spare[0] = p.spare[1] = 0;
    return p;
}

// Takes a byte offset into the record. Copying the four bytes asks for no alignment of the stored
// record.
float StoredFloat(const std::uint8_t* record, unsigned offset)
{
    float f;
    std::memcpy(&f, record + offset, 4);
    return f;
}

class PoolTest : public ParticleTest
{
protected:
    // Note the order: the stride comes before the layout. The caller owns one reference to the
    // pool returned.
    CResrcDynamicParticlePool* Dynamic(const char* name, unsigned count, unsigned stride, unsigned layout)
    {
        SCreateDynamicParticlePool record{count, stride, layout};
        return static_cast<CResrcDynamicParticlePool*>(Get(name, CResrcDynamicParticlePool::kTypeId, &record));
    }
    // Mounts an archive holding the text as its one file and loads it from there. No creation
    // record is needed, as the count comes from the text.
    CResrcPdaParticlePool* Pda(const std::string& text)
    {
        MountArchive({{"fx\\cloud.pda", text}});
        return static_cast<CResrcPdaParticlePool*>(Get("fx\\cloud.pda", CResrcPdaParticlePool::kTypeId));
    }
    // The stored positions of a PDA pool, four floats a record.
    static std::vector<float> Positions(CResrcBaseParticlePool* pool)
    {
        std::vector<float> out;
        for (unsigned i = 0; i < pool->ParticleCount(); ++i)
            for (unsigned c = 0; c < 4; ++c)
                out.push_back(StoredFloat(pool->Record(i), c * 4));
        return out;
    }
};

TEST_F(PoolTest, ReadOfLayoutZeroFillsOnlyPositions)
{
    // The stride of 20 leaves four bytes after the 16 of the position. The particle read into
    // starts with other marks, so a byte written beyond the position would show.
    CResrcDynamicParticlePool* pool = Dynamic("p0", 4, 20, 0);
    const SParticle source = MarkedParticle(1000);
    pool->Write(&source, 2, 1);
    SParticle read = MarkedParticle(5000);
    const SParticle before = read;
    pool->Read(&read, 2, 1);
    EXPECT_EQ(0, std::memcmp(&read.position, &source.position, 16));
    EXPECT_EQ(0, std::memcmp(reinterpret_cast<const char*>(&read) + 16, reinterpret_cast<const char*>(&before) + 16,
                             sizeof(SParticle) - 16));
    m_manager->Release(pool);
}

// One row of the layout table. The stride may be larger than the fields need.
struct SLayoutCase
{
    unsigned layout;
    unsigned stride;
    // The SParticle byte ranges the layout keeps, and where each lies in the stored record.
    std::vector<std::array<unsigned, 3>> fields; // particle offset, stored offset, bytes
};

class PoolLayoutTest : public PoolTest, public ::testing::WithParamInterface<SLayoutCase>
{
};

TEST_P(PoolLayoutTest, WriteThenReadMovesExactlyTheLayoutsFields)
{
    const SLayoutCase& c = GetParam();
    CResrcDynamicParticlePool* pool = Dynamic("layout", 3, c.stride, c.layout);
    // Two particles go to records 1 and 2, so record 0 shows a write that starts too early, and
    // the second particle shows a wrong step between records.
    const SParticle written[2] = {MarkedParticle(100), MarkedParticle(200)};
    pool->Write(written, 1, 2);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(written);
    // For layout 2 the field {64, 32, 16} means that bytes 64 to 79 of the particle lie at bytes
    // 32 to 47 of its record.
    for (unsigned r = 0; r < 2; ++r)
        for (const auto& [from, to, size] : c.fields)
            EXPECT_EQ(0, std::memcmp(pool->Record(1 + r) + to, bytes + r * sizeof(SParticle) + from, size))
                << "record " << r << " field at " << from;
    // The rest of the stride and the record not written stay zero.
    unsigned used = 0;
    // The stored fields follow each other without gaps, so the sum of their sizes is where the
    // unused tail begins: 56 for layout 2, leaving 8 bytes of its stride of 64.
    for (const auto& f : c.fields)
        used += f[2];
    for (unsigned b = used; b < c.stride; ++b)
        EXPECT_EQ(0, pool->Record(1)[b]) << b;
    for (unsigned b = 0; b < c.stride; ++b)
        EXPECT_EQ(0, pool->Record(0)[b]) << b;

    // The targets carry marks different from those written, so that a byte the layout does not
    // keep can be told from one that was copied.
    SParticle read[2] = {MarkedParticle(7000), MarkedParticle(8000)};
    const SParticle before[2] = {read[0], read[1]};
    pool->Read(read, 1, 2);
    for (unsigned r = 0; r < 2; ++r)
    {
        // One flag for each byte of the particle: set where a field of the layout covers it. A
        // flagged byte must come from the particle written, any other must keep its old mark.
        std::vector<bool> kept(sizeof(SParticle), false);
        for (const auto& [from, to, size] : c.fields)
            for (unsigned b = from; b < from + size; ++b)
                kept[b] = true;
        const auto* got = reinterpret_cast<const std::uint8_t*>(&read[r]);
        const auto* src = reinterpret_cast<const std::uint8_t*>(&written[r]);
        const auto* old = reinterpret_cast<const std::uint8_t*>(&before[r]);
        for (unsigned b = 0; b < sizeof(SParticle); ++b)
            EXPECT_EQ(kept[b] ? src[b] : old[b], got[b]) << "record " << r << " byte " << b;
    }
    m_manager->Release(pool);
}

// The strides are larger than the 32, 56 and 104 bytes used, so that the tail is checked too.
// Layout 3 stores its last three fields in a different order from the particle's, which a plain
// copy of the particle would get wrong.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PoolLayoutTest,
    ::testing::Values(SLayoutCase{1, 40, {{0, 0, 16}, {16, 16, 16}}},
                      SLayoutCase{2, 64, {{0, 0, 16}, {16, 16, 16}, {64, 32, 16}, {96, 48, 4}, {100, 52, 4}}},
                      SLayoutCase{3,
                                  108,
                                  {{0, 0, 16},
                                   {16, 16, 16},
                                   {64, 32, 16},
                                   {96, 48, 4},
                                   {100, 52, 4},
                                   {80, 56, 16},
                                   {48, 72, 16},
                                   {32, 88, 16}}}));

TEST_F(PoolTest, CreatorsRefuseWhatTheyCannotMake)
{
    // A dynamic pool that does not exist yet needs the creation record; without one the creator
    // throws.
    SParticleCaught none = CatchParticleError([&] { Get("nothing", CResrcDynamicParticlePool::kTypeId); });
    EXPECT_TRUE(none.thrown);
    EXPECT_EQ(NGantrova::NULL_POINTER_USAGE, none.id);

    SParticleCaught base = CatchParticleError([&] { Get("fx\\cloud.pda", CResrcBaseParticlePool::kTypeId); });
    EXPECT_EQ(NGantrova::INVALID_OPERATION, base.id);
    EXPECT_EQ("This resource type must not be constructed directly\n", base.info);

    SParticleCaught missing = CatchParticleError([&] { Get("fx\\missing.pda", CResrcPdaParticlePool::kTypeId); });
    EXPECT_EQ(NGantrova::RESRC_NOT_FOUND, missing.id);
    // Found at position 0: the text must begin with the file's name.
    EXPECT_EQ(0u, missing.info.find("File: fx\\missing.pda\n")) << missing.info;

    // Every reader takes the layout's bytes from a record, so a shorter record is refused.
    SCreateDynamicParticlePool shortRecord{4, 52, 2};
    EXPECT_EQ(NGantrova::INVALIDPARAM,
              CatchParticleError([&] { Get("short", CResrcDynamicParticlePool::kTypeId, &shortRecord); }).id);
    // A stride of 200 would hold the largest layout, so the refusal can come only from the layout
    // number 4.
    SCreateDynamicParticlePool badLayout{4, 200, 4};
    EXPECT_EQ(NGantrova::INVALIDPARAM,
              CatchParticleError([&] { Get("layout4", CResrcDynamicParticlePool::kTypeId, &badLayout); }).id);
    // A refused creation must not leave an entry behind under its name.
    EXPECT_FALSE(m_manager->IsLoaded("short"));
}

TEST_F(PoolTest, DynamicPoolIsZeroFilledAtItsFirstAccess)
{
    CResrcDynamicParticlePool* pool = Dynamic("zero", 5, 56, 2);
    // The order matters here: _Data looks without loading and gives null, while ParticleCount is
    // the access that wakes the pool.
    EXPECT_TRUE(pool->IsSuspended()) << "created not loaded";
    EXPECT_EQ(nullptr, pool->_Data());
    EXPECT_EQ(5u, pool->ParticleCount());
    EXPECT_FALSE(pool->IsSuspended());
    for (unsigned b = 0; b < 5 * 56; ++b)
        ASSERT_EQ(0, pool->_Data()[b]) << b;
    EXPECT_EQ(pool->_Data() + 3 * 56, pool->Record(3));
    EXPECT_EQ(56u, pool->Stride());
    EXPECT_STREQ("zero", pool->ResrcName());
    // Shared by name and type.
    EXPECT_EQ(pool, Get("zero", CResrcDynamicParticlePool::kTypeId));
    // The second Get needs no creation record because the pool exists. It adds a reference, so the
    // pool goes at the second release and not at the first.
    EXPECT_EQ(2u, pool->RefCount());
    m_manager->Release(pool);
    m_manager->Release(pool);
    EXPECT_FALSE(m_manager->IsLoaded("zero"));
}

TEST_F(PoolTest, WriteRecordCopiesTheStride)
{
    // Layout 1 uses 32 bytes, so bytes 32 to 35 show that a raw write copies the whole stride and
    // not just the layout's fields. No source byte is zero, which tells them from the pool's zero
    // fill.
    CResrcDynamicParticlePool* pool = Dynamic("raw", 3, 36, 1);
    std::uint8_t bytes[36];
    for (unsigned i = 0; i < 36; ++i)
        bytes[i] = std::uint8_t(i + 1);
    pool->WriteRecord(2, bytes);
    EXPECT_EQ(0, std::memcmp(bytes, pool->Record(2), 36));
    // The byte just before record 2 must stay untouched.
    EXPECT_EQ(0, pool->Record(1)[35]);
    m_manager->Release(pool);
}

// The index checks: nothing beyond the particle count is read or written.
TEST_F(PoolTest, IndicesBeyondTheCountAreRefusedAndTouchNothing)
{
    CResrcDynamicParticlePool* pool = Dynamic("range", 4, 56, 2);
    SParticle particles[3] = {MarkedParticle(1), MarkedParticle(2), MarkedParticle(3)};
    pool->Write(particles, 0, 3);
    // Taken after the valid write, so that a refused call which clears or changes a record is
    // noticed.
    const std::vector<std::uint8_t> before(pool->_Data(), pool->_Data() + 4 * 56);
    const SParticle kept = MarkedParticle(9);
    SParticle into[3] = {kept, kept, kept};
    std::uint8_t raw[56] = {1};
    struct SCase
    {
        const char* what;
        std::function<void()> call;
    };
    // Besides plain overruns such as 2 + 3 = 5 of 4, some cases wrap in 32 bits: ~0 + 2 gives 1
    // and 1 + ~0 gives 0. A check of the sum alone would let both through.
    const SCase cases[] = {
        {"Record(4)", [&] { pool->Record(4); }},
        {"Record(~0)", [&] { pool->Record(~0u); }},
        {"Read(2, 3)", [&] { pool->Read(into, 2, 3); }},
        {"Read(~0, 2)", [&] { pool->Read(into, ~0u, 2); }},
        {"Write(3, 2)", [&] { pool->Write(particles, 3, 2); }},
        {"Write(1, ~0)", [&] { pool->Write(particles, 1, ~0u); }},
        {"WriteRecord(4)", [&] { pool->WriteRecord(4, raw); }},
    };
    // The pool and the targets are compared after each call, so a partial copy before the error is
    // caught too.
    for (const SCase& c : cases)
    {
        SParticleCaught caught = CatchParticleError(c.call);
        EXPECT_EQ(NGantrova::INDEX_OUT_OF_RANGE, caught.id) << c.what;
        EXPECT_EQ(0, std::memcmp(before.data(), pool->_Data(), before.size())) << c.what;
        for (const SParticle& p : into)
            EXPECT_EQ(0, std::memcmp(&p, &kept, sizeof p)) << c.what;
    }
    // The last index and an empty range at the end are within the pool.
    EXPECT_EQ(pool->_Data() + 3 * 56, pool->Record(3));
    // A start equal to the count is allowed when nothing is to be read.
    pool->Read(into, 4, 0);
    m_manager->Release(pool);
}

TEST_F(PoolTest, UniquePoolsAreNamedByThePlugInsCounter)
{
    // The counter is set to a known value; each pool takes the current number for its name and
    // moves the counter on, so two pools leave it at 9.
    NParticleSystem::UniquePoolCounter() = 7;
    CResrcDynamicParticlePool* a = NParticleSystem::CreateUniquePool(100, 56, 2);
    CResrcDynamicParticlePool* b = NParticleSystem::CreateUniquePool(30, 108, 3);
    EXPECT_STREQ("UniquePool7", a->ResrcName());
    EXPECT_STREQ("UniquePool8", b->ResrcName());
    EXPECT_EQ(1u, a->RefCount());
    EXPECT_EQ(100u, a->ParticleCount());
    EXPECT_EQ(56u, a->Stride());
    EXPECT_EQ(2u, a->Layout());
    EXPECT_EQ(3u, b->Layout());
    EXPECT_EQ(108u, b->Stride());
    EXPECT_EQ(9u, NParticleSystem::UniquePoolCounter());
    m_manager->Release(a);
    m_manager->Release(b);
}

TEST_F(PoolTest, PdaExampleGivesTheMirroredPositions)
{
    CResrcPdaParticlePool* pool = Pda("ATTRIBUTES\nposition\nTYPES\nV\nNUMBER_OF_PARTICLES: 2\nBEGIN DATA\n"
                                      "0.0 1.5 2.0\n-1.0 0.0 0.5\n");
    EXPECT_FALSE(pool->IsSuspended()) << "loaded at creation";
    EXPECT_EQ(2u, pool->ParticleCount());
    EXPECT_EQ(16u, pool->Stride());
    EXPECT_EQ(0u, pool->Layout());
    // The z of each line is negated and a fourth component of 1 is added: 0.0 1.5 2.0 is stored as
    // 0, 1.5, -2, 1.
    EXPECT_EQ((std::vector<float>{0, 1.5f, -2, 1, -1, 0, -0.5f, 1}), Positions(pool));
    // Read-only: a write leaves the records.
    const SParticle p = MarkedParticle(40);
    // The marked particle's x is 40, so a write that got through would replace the stored 0.
    pool->Write(&p, 0, 1);
    EXPECT_EQ(0.0f, StoredFloat(pool->Record(0), 0));
    SParticle read;
    pool->Read(&read, 1, 1);
    EXPECT_EQ(-0.5f, read.position.z);
    EXPECT_EQ(0.0f, read.velocity.x);
    m_manager->Release(pool);
}

TEST_F(PoolTest, PdaPoolGivesItsMappingsBackWhenItGoes)
{
    CResrcPdaParticlePool* pool = Pda(NPdaWriter::Write({{1, 2, 3}}));
    // This compares the two pointers, not the characters: the pool keeps no copy of the name, so
    // the mapping has to live as long as the pool.
    EXPECT_EQ(pool->ResrcName(), arc_MappedName(m_archive, "fx\\cloud.pda")) << "the name is the mapping's text";
    EXPECT_EQ(pool, Get("fx\\cloud.pda", CResrcPdaParticlePool::kTypeId));
    m_manager->Release(pool);
    // The second Get holds the pool, so the first release must leave the mapping in place.
    EXPECT_NE(nullptr, arc_MappedName(m_archive, "fx\\cloud.pda"));
    m_manager->Release(pool);
    EXPECT_EQ(nullptr, arc_MappedName(m_archive, "fx\\cloud.pda"));
}

// One PDA text and what it must give. The description also becomes the test's name, and positions
// holds four floats for each particle counted.
struct SPdaCase
{
    const char* what;
    std::string text;
    unsigned count;
    std::vector<float> positions;
};

class PdaFormatTest : public PoolTest, public ::testing::WithParamInterface<SPdaCase>
{
};

TEST_P(PdaFormatTest, ReadsAsTheTokenRulesSay)
{
    const SPdaCase& c = GetParam();
    CResrcPdaParticlePool* pool = Pda(c.text);
    EXPECT_EQ(c.count, pool->ParticleCount());
    EXPECT_EQ(c.positions, Positions(pool));
    m_manager->Release(pool);
}

// The header lines before the count, shared by the cases that vary what follows them.
const std::string kPdaHead = "ATTRIBUTES\nposition\nTYPES\nV\n";

std::string LongPdaLine()
{
    // Characters 1,020 to 1,022 are "2.2"; the '5' at 1,023 and everything after lies beyond the line's reach.
    std::string line = "1.5" + std::string(1017, ' ') + "2.25 3.0";
    // Padded to 2,000 characters, so that what remains of the line after the cut must not be taken
    // for another line.
    line += std::string(2000 - line.size(), ' ');
    return line;
}

// Once a data line is read, missing numbers become 0 and the fourth component 1; a declared record
// without a line is zero in all four. A space separates numbers but a tab does not, so 6, 7 and 8
// between tabs give 6 alone. Quotes join, so 2"5" is 25, while "3 4" is one token read as 3.
// Carriage returns are dropped, even inside a number. The count 4294967297 is 2^32 + 1 and would
// wrap to 1; it must give no particles.
INSTANTIATE_TEST_SUITE_P(
    Cases, PdaFormatTest,
    ::testing::Values(
        SPdaCase{"lower-case keywords",
                 "attributes\nPosition\ntypes\nv\nnumber_of_particles: 1\nbegin data\n1 2 3\n",
                 1,
                 {1, 2, -3, 1}},
        SPdaCase{"begin before types",
                 "ATTRIBUTES\nposition\nNUMBER_OF_PARTICLES: 1\nBEGIN DATA\nTYPES\nV\n1 2 3\n",
                 1,
                 {0, 0, 0, 0}},
        SPdaCase{"begin without data", kPdaHead + "NUMBER_OF_PARTICLES: 1\nBEGIN STUFF\n1 2 3\n", 1, {0, 0, 0, 0}},
        SPdaCase{"no count", kPdaHead + "BEGIN DATA\n1 2 3\n", 0, {}},
        SPdaCase{"wrong attribute", "ATTRIBUTES\ncolour\nTYPES\nV\nNUMBER_OF_PARTICLES: 1\nBEGIN DATA\n1 2 3\n", 0, {}},
        SPdaCase{"two numbers", kPdaHead + "NUMBER_OF_PARTICLES: 1\nBEGIN DATA\n4 5\n", 1, {4, 5, 0, 1}},
        SPdaCase{"quotes",
                 kPdaHead + "\"NUMBER_OF_PARTICLES:\" \"2\"\nBEGIN DATA\n\"1.5\" 2\"5\" \"3 4\"\n\"\"\"7\" 1\n",
                 2,
                 {1.5f, 25, -3, 1, 0, 7, -1, 1}},
        SPdaCase{"carriage returns",
                 kPdaHead + "NUMBER_OF_PARTICLES: 1\r\nBEGIN DATA\r\n1.\r5 2 3\r\n",
                 1,
                 {1.5f, 2, -3, 1}},
        SPdaCase{"tabs", kPdaHead + "NUMBER_OF_PARTICLES: 1\nBEGIN DATA\n6\t7\t8\n", 1, {6, 0, 0, 1}},
        SPdaCase{"empty lines and unknown headers",
                 "\n\nCOMMENT x\n" + kPdaHead + "\nNUMBER_OF_PARTICLES: 1\n\nBEGIN DATA\n\n9 8 7\n",
                 1,
                 {9, 8, -7, 1}},
        SPdaCase{"lines of blanks are empty lines",
                 "ATTRIBUTES\n   \nposition\nTYPES\n \nV\nNUMBER_OF_PARTICLES: 2\nBEGIN DATA\n  \n1 2 3\n    \n4 5 6\n",
                 2,
                 {1, 2, -3, 1, 4, 5, -6, 1}},
        SPdaCase{"nul ends a line",
                 kPdaHead + "NUMBER_OF_PARTICLES: 2\nBEGIN DATA\n1 2 3" + std::string(1, '\0') + "4 5 6\n",
                 2,
                 {1, 2, -3, 1, 4, 5, -6, 1}},
        SPdaCase{"long line",
                 kPdaHead + "NUMBER_OF_PARTICLES: 1\nBEGIN DATA\n" + LongPdaLine() + "\n",
                 1,
                 {1.5f, 2.2f, 0, 1}},
        SPdaCase{"fewer lines than declared",
                 kPdaHead + "NUMBER_OF_PARTICLES: 3\nBEGIN DATA\n1 2 3\n4 5 6\n",
                 3,
                 {1, 2, -3, 1, 4, 5, -6, 1, 0, 0, 0, 0}},
        SPdaCase{"more lines than declared",
                 kPdaHead + "NUMBER_OF_PARTICLES: 1\nBEGIN DATA\n1 2 3\n4 5 6\n",
                 1,
                 {1, 2, -3, 1}},
        SPdaCase{"negative count", kPdaHead + "NUMBER_OF_PARTICLES: -5\nBEGIN DATA\n1 2 3\n", 0, {}},
        SPdaCase{"count that wraps 32 bits", kPdaHead + "NUMBER_OF_PARTICLES: 4294967297\nBEGIN DATA\n1 2 3\n", 0, {}}),
    [](const ::testing::TestParamInfo<SPdaCase>& info)
    {
        // GoogleTest takes letters, digits and underscores in these names, so "lower-case
        // keywords" becomes lower_case_keywords. Names must stay distinct after this change. The
        // cast is needed because isalnum is undefined for negative values.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(PoolTest, PdaCountAboveTheCeilingIsAFormatErrorWithOneDebuggerLine)
{
    // The ceiling is 1048576, which is 2^20; one more gives an empty pool and a message instead of
    // an exception.
    CResrcPdaParticlePool* pool = Pda(kPdaHead + "NUMBER_OF_PARTICLES: 1048577\nBEGIN DATA\n1 2 3\n");
    EXPECT_EQ(0u, pool->ParticleCount());
    EXPECT_EQ(1, std::count(m_debug.lines.begin(), m_debug.lines.end(), '\n')) << m_debug.lines;
    EXPECT_NE(std::string::npos, m_debug.lines.find("1048577")) << m_debug.lines;
    m_manager->Release(pool);

    // Cleared so that the last check sees only what the accepted count writes, which must be
    // nothing.
    m_debug.lines.clear();
    // Made directly and not through the manager, so that Parse can be called with a length of its
    // own; there is no reference to release.
    CResrcPdaParticlePool pad("ceiling", m_archive);
    // The length counts, not the terminating nul: with 0 the text is not looked at.
    pad.Parse((kPdaHead + "NUMBER_OF_PARTICLES: 1048576\nBEGIN DATA\n1 2 3\n").c_str(), 0);
    EXPECT_EQ(0u, pad._ParticleCount()) << "nothing read from an empty text";
    const std::string ceiling = kPdaHead + "NUMBER_OF_PARTICLES: 1048576\nBEGIN DATA\n1 2 3\n";
    pad.Parse(ceiling.c_str(), ceiling.size());
    EXPECT_EQ(1048576u, pad._ParticleCount());
    // Byte 8 of the first record is its z, 3 stored as -3.
    EXPECT_EQ(-3.0f, StoredFloat(pad._Data(), 8));
    // Byte 12 of the last record is its fourth component, which would be 1 had a line been read
    // for it.
    EXPECT_EQ(0.0f, StoredFloat(pad._Data(), 16 * 1048575 + 12)) << "records without a line are zero";
    EXPECT_EQ("", m_debug.lines);
}

TEST_F(PoolTest, PdaNumbersDoNotFollowTheProcessLocale)
{
    // The text is written before the locale changes, because the writer's snprintf follows the
    // locale and would put 1,25 for 1.25.
    const std::string text = NPdaWriter::Write({{1.25f, -2.5f, 0.75f}});
    CCommaLocale comma(*m_folder);
    // Without the comma locale in force the test would pass without checking anything.
    ASSERT_TRUE(comma.active) << "the test's comma locale could not be made";
    CResrcPdaParticlePool* pool = Pda(text);
    EXPECT_EQ((std::vector<float>{1.25f, -2.5f, -0.75f, 1}), Positions(pool));
    m_manager->Release(pool);
}
} // namespace
