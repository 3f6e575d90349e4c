#include "Application.h"
#include "Haendler.h"
#include "Konvoi.h"
#include "LibraryGlobals.h"
#include "MissionTestSupport.h"
#include "NPC.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Stadt.h"
#include "TextIds.h"

#include <cstdarg>
#include <map>

namespace
{
constexpr std::uint32_t Reference = 0x10000000;

std::u16string Ascii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// On a text request the program writes the given variables; every other entry ends at once.
CMissionAssembler TextProgram(std::uint32_t id, const std::vector<std::pair<std::int32_t, std::int64_t>>& answer)
{
    CMissionAssembler p;
    p.Id(id).Variables(28).Event("event").Main("main");
    p.Label("event").Op(0, {Var(3), Imm(2), Imm(5), Imm(27)}).Op(10, {Var(27), To("done")});
    for (const auto& [variable, value] : answer)
        p.Op(2, {Imm(value), Imm(variable)});
    p.Label("done").Op(9);
    p.Label("main").Op(9);
    return p;
}
} // namespace

class MissionTextTest : public MissionTest
{
protected:
    void SetUp() override
    {
        MissionTest::SetUp();
        NK2dLib::g_pApplication = &table;
        table.texts = {{100, u"plain"},   {101, u"to @Z5!"},       {102, u"count @I"},     {103, u"@I12 and @a3"},
                       {104, u"bad @I28"}, {105, u"@"},            {106, u"digits @I0012x"}};
    }
    void TearDown() override
    {
        NK2dLib::g_pApplication = nullptr;
        MissionTest::TearDown();
    }

    MissionInstance* Started(std::uint32_t id, const std::vector<std::pair<std::int32_t, std::int64_t>>& answer)
    {
        Add(TextProgram(id, answer));
        return At(handler.StartMission(0, 255, static_cast<std::uint16_t>(id)));
    }

    CTextTable table;
};

TEST_F(MissionTextTest, Placeholders)
{
    MissionInstance* instance = Started(1, {});
    ASSERT_NE(instance, nullptr);
    instance->variables[0] = 42;
    instance->variables[12] = 3;
    instance->variables[3] = -7;
    struct Row
    {
        std::uint32_t id;
        std::u16string text;
    };
    const Row rows[] = {
        {100, u"plain"},
        {101, u"to ???!"},
        {102, u"count #5366:42"},
        {103, u"#5366:3 and #5367:-7"},
        {104, u"INVALID VARIABLE NUMBER ENCOUNTERED!"},
        {105, u"???"},
        {106, u"digits #5366:3x"},
        {999, u"ERROR LOADING STRING!"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(instance->MissionText(r.id), r.text) << r.id;
    const int before = table.lookups;
    EXPECT_EQ(instance->MissionText(4982), u"");
    EXPECT_EQ(table.lookups, before) << "the empty text is not looked up";
}

TEST_F(MissionTextTest, ThePlaceholdersUseTheGamesSharedTextIds)
{
    MissionInstance* instance = Started(1, {});
    ASSERT_NE(instance, nullptr);
    instance->variables[0] = 5;
    table.texts[200] = u"@I0 @a0 @g0";
    const auto formatted = [](std::uint32_t id) { return u"#" + Ascii(std::to_string(id)) + u":5"; };
    EXPECT_EQ(instance->MissionText(200),
              formatted(NTextIds::NumberI) + u' ' + formatted(NTextIds::NumberA) + u' ' + formatted(NTextIds::AmountA));
    table.texts[NTextIds::EmptyText] = u"never shown";
    EXPECT_EQ(instance->MissionText(NTextIds::EmptyText), u"");
}

TEST_F(MissionTextTest, TextRequests)
{
    MissionInstance* none = Started(1, {{4, 0}, {5, 3}});
    ASSERT_NE(none, nullptr);
    std::u16string out = u"old";
    EXPECT_EQ(none->BuildText(0, 10, 20, out), 3);
    EXPECT_EQ(out, u"");
    EXPECT_EQ(none->variables[2], -1) << "variable 2 is restored";

    MissionInstance* other = Started(2, {{4, 1}, {6, 100}, {5, 9}});
    ASSERT_NE(other, nullptr);
    const std::int64_t otherRef = Reference | other->slotId | (1 << 16);
    const std::int64_t freeRef = Reference | 7;
    MissionInstance* parts = Started(3, {{4, 3}, {6, 101}, {7, freeRef}, {8, 4982}, {5, 1}});
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->BuildText(0, 0, 0, out), 1) << "a free slot leaves the result byte";
    EXPECT_EQ(out, u"to ???!");

    MissionInstance* nested = Started(4, {{4, 2}, {6, 100}, {7, otherRef}, {5, 2}});
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->BuildText(0, 0, 0, out), 9) << "the referenced mission's result byte";
    EXPECT_EQ(out, u"plainplain");
    EXPECT_EQ(other->variables[4], 1);

    // A request that refers back to itself adds nothing for the reference.
    const std::uint16_t selfSlot = handler.GetFreeHead();
    MissionInstance* self = Started(5, {{4, 2}, {6, 100}, {7, Reference | selfSlot}, {5, 4}});
    ASSERT_NE(self, nullptr);
    ASSERT_EQ(self->slotId, selfSlot);
    EXPECT_EQ(self->BuildText(0, 0, 0, out), 4);
    EXPECT_EQ(out, u"plain");

    // A count past the variables stops at the last one.
    MissionInstance* greedy = Started(6, {{4, 1000}, {5, 6}});
    ASSERT_NE(greedy, nullptr);
    EXPECT_EQ(greedy->BuildText(0, 0, 0, out), 6);
    std::u16string expected;
    for (int i = 0; i < 28 - 6; ++i)
        expected += u"ERROR LOADING STRING!";
    EXPECT_EQ(out, expected);
}

TEST_F(MissionTextTest, DialogTextFollowsTheState)
{
    // The request kind comes back as the dialog kind.
    MissionInstance* instance = Started(1, {{4, 1}, {6, 100}});
    ASSERT_NE(instance, nullptr);
    struct Row
    {
        std::int32_t state;
        std::uint8_t kind;
        std::u16string text;
    };
    const Row rows[] = {{0, 0, u"plain"}, {1, 2, u"plain"}, {2, 3, u"plain"},
                        {3, 4, u"plain"}, {4, 0, u""},      {5, 0, u""}};
    CMissionAssembler echo;
    echo.Id(9).Variables(28).Event("event").Main("main");
    echo.Label("event").Op(2, {Var(4), Imm(5)}).Op(2, {Imm(1), Imm(4)}).Op(2, {Imm(100), Imm(6)}).Op(9);
    echo.Label("main").Op(9);
    Add(echo);
    instance = At(handler.StartMission(0, 255, 9));
    ASSERT_NE(instance, nullptr);
    for (const Row& r : rows)
    {
        instance->variables[0] = r.state;
        std::u16string out = u"old";
        EXPECT_EQ(instance->BuildDialogText(0, 0, out), r.kind) << r.state;
        EXPECT_EQ(out, r.text) << r.state;
    }
}

// Each letter turns its variable into a name of the registry, a title or a date of the text table.
TEST_F(MissionTextTest, NamesTitlesAndDates)
{
    MissionInstance* instance = Started(1, {});
    ASSERT_NE(instance, nullptr);
    table.texts.insert(
        {{200, u"@T12"},   {201, u"@N13."},   {202, u"name @F"},   {203, u"@L14"},     {204, u"@B15"},
         {205, u"@U16"},   {206, u"@O17"},    {207, u"@n18"},      {208, u"@G19"},     {209, u"@G20"},
         {210, u"@G21"},   {211, u"@R22"},    {212, u"@R23"},      {213, u"@A22"},     {214, u"[@A24]"},
         {215, u"@D25"},   {216, u"@C26"},    {217, u"[@C27]"},    {6930, u"Havana"},  {7063, u"Ana"},
         {6246, u"Cruz"},  {7062, u"Jan"},    {6241, u"Smit"},     {5150, u"Red Ned"}, {6446, u"Black Bart"},
         {5461, u"Cocoa"}, {6224, u"France"}, {7070, u"Pedro"},    {6251, u"Diaz"},    {6524, u"Merchant"},
         {7061, u"Tom"},   {6244, u"Lee"},    {6146, u"February"}, {4504, u"Pirates"}});

    const std::uint8_t governed = World::AddStadt(new CStadt);
    const std::uint8_t ungoverned = World::AddStadt(new CStadt);
    const std::uint16_t governor = World::AddNPC();
    World::GetNPC(governor)->firstName = 10;
    World::GetNPC(governor)->familyName = 10;
    World::GetStadt(governed)->governor = governor;
    const std::uint16_t trader = World::AddHaendler();
    World::GetHaendler(trader)->firstName = 1;
    World::GetHaendler(trader)->familyName = 3;
    const std::uint16_t convoy = World::AddKonvoi(10, 10, 255, 255, 0xFFFF, CONVOY_PIRATE);
    World::GetKonvoi(convoy)->flags = KONVOI_FLAG_OWNER_CLASS_8;

    instance->variables[0] = 2;
    instance->variables[12] = 3;
    instance->variables[13] = 0x0305;
    instance->variables[14] = 0;
    instance->variables[15] = 0x10004; // only the low 16 bits count
    instance->variables[16] = 7;
    instance->variables[17] = 12;
    instance->variables[18] = 2;
    instance->variables[19] = governed;
    instance->variables[20] = ungoverned;
    instance->variables[21] = -1;
    instance->variables[22] = trader;
    instance->variables[23] = trader + 1;
    instance->variables[24] = 0x100 | (trader + 1); // only the low byte counts, and there is no such trader
    instance->variables[25] = static_cast<std::int32_t>(FirstTickOfYear(1650) + (31 + 14) * TicksPerDay);
    instance->variables[26] = 0x10000 | convoy;
    instance->variables[27] = convoy + 1;
    struct Row
    {
        std::uint32_t id;
        std::u16string text;
    };
    const Row rows[] = {
        {200, u"Havana"},    {201, u"Ana Cruz."},
        {202, u"name Jan"},  {203, u"Smit"},
        {204, u"Red Ned"},   {205, u"Black Bart"},
        {206, u"Cocoa"},     {207, u"France"},
        {208, u"PedroDiaz"}, {209, u"???"},
        {210, u"???"},       {211, u"Merchant"},
        {212, u"???"},       {213, u"#6219:Merchant,Tom,Lee"},
        {214, u"[]"},        {215, u"#5335:15,February,1650"},
        {216, u"Pirates"},   {217, u"[]"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(instance->MissionText(r.id), r.text) << r.id;
}

TEST_F(MissionTextTest, LogMessagesCarryTwoMissionTexts)
{
    CNachrichtenListe& book = CNachrichtenListe::Get();
    book.Reset();
    MissionInstance* instance = Started(1, {});
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->PostLogMessage(0, 0, 100, 100), 65535) << "no trader";

    const std::uint16_t player = World::AddHaendler();
    const std::uint16_t computer = World::AddHaendler();
    World::GetHaendler(computer)->kind = 1;
    instance->variables[0] = 12;
    const std::uint32_t value = 0x7F0203E8;
    const std::uint16_t index = instance->PostLogMessage(static_cast<std::uint8_t>(player), value, 102, 100);
    ASSERT_NE(index, 65535);
    EXPECT_EQ(World::GetHaendler(player)->logBookHead, index);
    const CNachricht* record = book.GetRecord(index);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->type, 100);
    EXPECT_EQ(record->owner, player);
    EXPECT_EQ(record->GetU32(0), value);
    EXPECT_EQ(record->senderKind, 2) << "bits 16 to 23 of the value";
    EXPECT_EQ(record->text1, u"count #5366:12");
    EXPECT_EQ(record->text2, u"plain");
    // The log book shows the second text as the headline and the first as the body.
    std::u16string headline, body;
    record->FormatHeadline(headline);
    record->FormatText(body);
    EXPECT_EQ(headline, u"plain");
    EXPECT_EQ(body, u"count #5366:12");

    EXPECT_EQ(instance->PostLogMessage(static_cast<std::uint8_t>(computer), value, 100, 100), 65535)
        << "a computer house keeps no log book";
    EXPECT_EQ(instance->PostLogMessage(static_cast<std::uint8_t>(player), 0x50000, 100, 100), 65535)
        << "a category the log book does not take";
    EXPECT_EQ(World::GetHaendler(player)->logBookHead, index);
    book.Reset();
}

// The month names' texts are not in the calendar's order.
TEST_F(MissionTextTest, DatesNameTheirMonth)
{
    MissionInstance* instance = Started(1, {});
    ASSERT_NE(instance, nullptr);
    table.texts[300] = u"@D20";
    for (std::uint32_t id = 6143; id <= 6154; ++id)
        table.texts[id] = u"M" + Ascii(std::to_string(id));
    const std::uint32_t monthTexts[] = {6147, 6146, 6150, 6143, 6151, 6149, 6148, 6144, 6154, 6153, 6152, 6145};
    const std::uint32_t monthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    GameTime first = FirstTickOfYear(1600);
    for (std::uint32_t month = 0; month < 12; ++month)
    {
        instance->variables[20] = static_cast<std::int32_t>(first + monthDays[month] * TicksPerDay - 1);
        const std::string expected = "#5335:" + std::to_string(monthDays[month]) + ",M" +
                                     std::to_string(monthTexts[month]) + ",1600";
        EXPECT_EQ(instance->MissionText(300), Ascii(expected)) << month + 1;
        first += monthDays[month] * TicksPerDay;
    }
}
