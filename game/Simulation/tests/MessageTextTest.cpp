// The three texts of every log-book and chronicle message: headline, body and sender, from the text table with
// the names, amounts, dates and levels the record's bytes name.
#include "ByteReader.h"
#include "ByteWriter.h"
#include "FakeTextApplication.h"
#include "GameTime.h"
#include "Haendler.h"
#include "Nachricht.h"
#include "NachrichtenListe.h"
#include "Namensregister.h"
#include "Stadt.h"
#include "TextTable.h"
#include "TradeWorld.h"
#include "UPReport.h"
#include "World.h"
#include "WorldState.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Compares formatted messages with texts of a fake table, in which an entry shows its own number
// and the arguments it was filled with. The expected values therefore name text numbers and no
// real wording. A wrong number, a missing argument or a changed order makes the strings differ.
class MessageTextTest : public ::testing::Test
{
protected:
    using Text = std::u16string;

    static Text T(std::uint32_t id) { return FakeText(id); }

    // The fake table's rendering of a text filled with the given arguments.
    static Text F(std::uint32_t id, std::initializer_list<Text> arguments)
    {
        // For example, text 5334 with the arguments 7, 3 and 1580 becomes T5334(7,3,1580).
        Text out = CFakeTextApplication::Ascii("T" + std::to_string(id) + "(");
        bool first = true;
        for (const Text& a : arguments)
        {
            // The comma depends on the position and not on the text so far, so an empty argument
            // keeps its place between two commas.
            if (!first)
                out += u',';
            out += a;
            first = false;
        }
        return out + u")";
    }

    // A first name, a blank and a family name, as the registry's texts give them.
    static Text Person(std::uint32_t first, std::uint32_t family) { return T(7060 + first) + u" " + T(6241 + family); }

    // The caller counts the days before the month, a leap day included. For 12 May 1602 that is
    // 120, so the result lies 120 + 12 - 1 = 131 days after the year's first tick.
    static constexpr GameTime Ticks(std::uint32_t day, std::uint32_t daysBeforeMonth, std::uint32_t year)
    {
        return FirstTickOfYear(year) + (daysBeforeMonth + day - 1) * TicksPerDay;
    }

    // Parameter bytes given by position, either singly or as four-byte values starting at an
    // offset. Positions not listed keep what a new message has there.
    struct SBytes
    {
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        std::vector<std::pair<std::size_t, std::uint32_t>> words; // byte offset, value
    };

    // One record to build and the two texts expected from it. The sender bytes belong to the input
    // because some types take names from them.
    struct SMessageCase
    {
        std::uint16_t type;
        SBytes parameters;
        std::uint8_t senderKind;
        std::uint8_t senderA;
        std::uint8_t senderB;
        Text headline;
        Text body;
    };

    // The trader the tax and loan messages name: rank 0, first name 1, family name 2.
    static Text Title() { return F(6219, {T(6524), T(7061), T(6243)}); }

    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }

    // Pool, world and name register outlive a test, so all three are emptied before and after each
    // one; a leftover town or name would change the expected texts.
    static void Clean()
    {
        CNachrichtenListe::Get().Reset();
        World::Reset();
        CNamensregister::Get().Clear();
    }

    // One trader and one registered name, no towns.
    static void MakeWorld()
    {
        // The cases that name a trader expect exactly these two name numbers, as texts 7060 + 1
        // and 6241 + 2.
        CHaendler* trader = World::GetHaendler(World::AddHaendler());
        trader->firstName = 1;
        trader->familyName = 2;
        // The index must be 0, because the cases with sender kind 1 reach the name through two
        // zero bytes.
        ASSERT_EQ(CNamensregister::Get().AddName(2, u"Sea Hawk"), 0);
    }

    static CNachricht Message(const SMessageCase& c)
    {
        CNachricht m;
        m.type = c.type;
        m.senderKind = c.senderKind;
        m.senderA = c.senderA;
        m.senderB = c.senderB;
        m.day = 7;
        // The unread mark sits in the month's byte. The expected dates show month 3, so formatting
        // has to mask the mark out.
        m.month = 3 | CNachricht::UnreadMark;
        m.year = 1580;
        // The four-byte values go in first, so a single byte given for the same place would win.
        for (const auto& [offset, value] : c.parameters.words)
            m.SetU32(offset, value);
        for (const auto& [index, value] : c.parameters.bytes)
            m.parameters[index] = value;
        return m;
    }

    static Text Headline(const CNachricht& m)
    {
        // The text starts with other contents so that a formatter which leaves it untouched fails;
        // types without a text must empty it. The two helpers below do the same.
        Text out = u"stale";
        m.FormatHeadline(out);
        return out;
    }
    static Text Body(const CNachricht& m)
    {
        Text out = u"stale";
        m.FormatText(out);
        return out;
    }
    static Text Sender(const CNachricht& m)
    {
        Text out = u"stale";
        m.FormatSender(out);
        return out;
    }

    static std::vector<SMessageCase> TypeTable();

    CFakeTextApplication texts;
};

// The expected numbers are a base plus the record's byte: a first name adds to 7060, a family name
// to 6241, a town to 6927. In the first row bytes 3 and 7 give 7063 and 6248. A type stands in
// several rows where a byte picks another text, as byte 13 does in type 600 between 5498 and 5501.
// In the type 601 rows the last amount is the value at 4 less the value at 0: 1500 - 1000 = 500,
// and -500 with the two exchanged.
std::vector<MessageTextTest::SMessageCase> MessageTextTest::TypeTable()
{
    // For the rows with sender kind 2 and the bytes 5 and 6: the texts 7065 and 6247.
    const Text sender = Person(5, 6);
    return {
        {0, {{{4, 3}, {5, 7}}, {}}, 0, 0, 0, T(5609), F(5610, {T(7063), T(6248)})},
        {1, {{{1, 0}}, {}}, 0, 2, 0, T(5626), T(5627) + u" " + F(5625, {T(6929)})},
        {1, {{{1, 1}}, {}}, 0, 2, 0, T(5626), F(5628, {T(6929)}) + u" " + F(5625, {T(6929)})},
        {2, {{{9, 0}, {8, 4}}, {{4, 1500}}}, 0, 0, 0, T(5642), F(5643, {Title(), F(5368, {u"1500"}), T(6931)})},
        {3,
         {{{8, 0}, {9, 1}}, {{0, Ticks(7, 59, 1580)}, {4, static_cast<std::uint32_t>(-20)}}},
         0,
         0,
         0,
         T(5599),
         F(5600, {Title(), F(5368, {u"-20"}), F(5335, {u"7", T(6150), u"1580"}), T(6928)})},
        {4, {}, 2, 5, 6, T(4128), F(4129, {sender})},
        {4, {}, 1, 0, 0, T(4128), F(4129, {u"Sea Hawk"})},
        {5, {{{0, 2}, {1, 255}}, {}}, 0, 0, 0, F(5618, {T(6551)}), T(5619)},
        {5,
         {{{0, 11}, {1, 4}, {2, 9}, {3, 200}}, {}},
         0,
         0,
         0,
         F(5618, {T(4226)}),
         F(5620, {T(7064), T(6250), u"200"})},
        {6, {}, 0, 0, 0, T(5641), u""},
        {7, {{{0, 3}}, {}}, 0, 0, 0, T(5630), T(5635)},
        {7, {{{0, 9}}, {}}, 0, 0, 0, T(5630), u""},
        {8,
         {{{0, 10}, {1, 11}, {8, 5}}, {{4, Ticks(1, 0, 1600)}}},
         0,
         0,
         0,
         T(5647),
         F(6382, {T(7070), T(6252), T(6932), F(5335, {u"1", T(6147), u"1600"})})},
        {9, {}, 0, 0, 0, T(5629), u""},
        {10, {}, 0, 0, 0, T(5644), u""},
        {11, {}, 0, 0, 0, u"", u""},
        {12, {{}, {{0, 4129}}}, 0, 0, 0, T(4129), u""},
        {13,
         {{{0, 0}, {1, 6}, {2, 3}, {3, 2}, {4, 1}, {5, 2}}, {}},
         0,
         5,
         0,
         T(5621),
         F(5622, {T(6676), T(7061), T(6243), T(6223), T(6224), T(6930)})},
        {13,
         {{{0, 1}, {1, 6}, {2, 3}, {3, 2}, {4, 1}, {5, 2}}, {}},
         0,
         5,
         0,
         T(5621),
         F(5623, {T(6676), T(7061), T(6243), T(6223), T(6224), T(6224), T(6930)})},
        {14, {{}, {{0, 777}}}, 2, 5, 6, T(5645), F(5646, {sender, F(5368, {u"777"})})},
        {14, {{}, {{0, 777}}}, 1, 0, 0, T(5645), F(5646, {u"Sea Hawk", F(5368, {u"777"})})},
        {15, {{{0, 1}, {2, 4}}, {}}, 0, 0, 0, T(5606), T(5601) + F(5603, {T(5150)})},
        {16, {{{1, 60}, {2, 0}}, {}}, 0, 0, 0, T(5608), F(5607, {T(5753), T(6927)})},
        {17, {{{0, 1}}, {}}, 0, 2, 0, T(5611), T(5613)},
        {17, {{{0, 3}}, {}}, 0, 2, 0, T(5611), F(5615, {T(6929)})},
        {18, {{{0, 3}, {1, 4}, {2, 5}}, {}}, 0, 0, 0, T(5648), F(5649, {T(6930), T(6930), T(7064), T(6246), T(6930)})},
        {19, {{}, {{0, static_cast<std::uint32_t>(-300)}}}, 0, 0, 0, T(7226), F(7227, {F(5368, {u"-300"})})},
        {20, {{{0, 1}}, {}}, 0, 0, 0, u"", u""},
        {99, {{{0, 1}}, {}}, 0, 0, 0, u"", u""},
        {103, {{{0, 1}}, {}}, 0, 0, 0, u"", u""},
        {299, {{{0, 1}}, {}}, 0, 0, 0, u"", u""},
        {300, {{{0, 1}, {1, 2}}, {}}, 0, 0, 0, u"", F(5212, {T(6928)})},
        {301, {{{0, 2}, {1, 3}}, {}}, 0, 0, 0, u"", F(5203, {T(6929)})},
        {302, {{{0, 4}}, {}}, 0, 0, 0, u"", F(5219, {T(6931)})},
        {303,
         {{{1, 12}, {2, 0}, {3, 1}, {4, 5}, {5, 6}}, {}},
         0,
         0,
         0,
         u"",
         F(5221, {F(6534, {u"3"}), T(7065), T(6247), T(6927)})},
        {304, {{{0, 0}, {1, 3}, {2, 1}}, {}}, 0, 0, 0, u"", F(5209, {T(6222), T(6225)})},
        {304, {{{0, 0}, {1, 3}, {2, 0}}, {}}, 0, 0, 0, u"", F(5208, {T(6222), T(6225)})},
        {304, {{{0, 2}, {1, 1}, {2, 2}}, {}}, 0, 0, 0, u"", F(5208, {T(6224), T(6223)})},
        {305, {{{0, 7}, {1, 8}, {2, 4}}, {}}, 0, 0, 0, u"", F(5224, {T(7067), T(6249), T(6678)})},
        {306, {{{0, 2}, {1, 1}, {2, 3}, {3, 4}}, {}}, 0, 0, 0, u"", F(4486, {T(6441), T(6675), T(7063), T(6245)})},
        {307, {{{0, 5}, {1, 6}}, {}}, 0, 0, 0, u"", F(5217, {T(6444)})},
        {308, {{{0, 1}, {1, 3}}, {}}, 0, 0, 0, u"", F(5207, {T(6928)})},
        {309, {{{0, 2}, {1, 3}, {2, 1}}, {}}, 0, 0, 0, u"", F(5229, {T(6930), T(6223)})},
        {310, {{{0, 0}, {1, 2}}, {}}, 0, 0, 0, u"", F(5225, {T(6929)})},
        {310, {{{0, 5}, {1, 2}}, {}}, 0, 0, 0, u"", F(5226, {T(6929)})},
        {311, {{{0, 0}, {1, 2}}, {}}, 0, 0, 0, u"", F(4663, {T(6927)})},
        {312, {{{0, 1}, {1, 3}}, {}}, 0, 0, 0, u"", F(4668, {T(6928)})},
        {313, {{{0, 19}, {1, 2}}, {}}, 0, 0, 0, u"", F(4669, {T(6458), T(6929)})},
        {314, {{{0, 3}}, {}}, 0, 0, 0, u"", F(4660, {T(6930)})},
        // No town 0 in this world: the raid names no nation, only its closing words.
        {315, {{{0, 0}}, {}}, 0, 0, 0, T(4654), T(4659)},
        {316, {{{0, 2}}, {}}, 0, 0, 0, T(4654), T(4652)},
        {317, {{{0, 1}}, {}}, 0, 0, 0, u"", u""},
        {599, {{{0, 1}}, {}}, 0, 0, 0, u"", u""},
        {600,
         {{{10, 3}, {11, 4}, {12, 2}, {13, 1}}, {{4, 4500}}},
         2,
         1,
         1,
         Person(3, 4),
         F(5500, {u"2", F(5385, {u"4500"}), F(5334, {u"7", u"3", u"1580"}), T(5498)})},
        {600,
         {{{10, 3}, {11, 4}, {12, 2}, {13, 0}}, {{4, static_cast<std::uint32_t>(-111111)}}},
         2,
         1,
         1,
         Person(3, 4),
         F(5500, {u"2", F(5385, {u"-111111"}), u"", T(5501)})},
        {600,
         {{{10, 3}, {11, 4}, {12, 2}, {13, 0}}, {{4, 500}}},
         2,
         1,
         1,
         Person(3, 4),
         F(5500, {u"2", F(5385, {u"500"}), F(5334, {u"7", u"3", u"1580"}), T(5501)})},
        {601,
         {{{12, 0}, {13, 0}, {14, 2}, {15, 3}}, {{0, 1000}, {4, 1500}, {8, 12}}},
         1,
         0,
         0,
         u"Sea Hawk",
         F(5494, {u"12", F(5385, {u"1500"}), F(5385, {u"1000"}), F(5385, {u"500"})})},
        {601,
         {{{12, 1}, {13, 0}, {14, 2}, {15, 3}}, {{0, 1500}, {4, 1000}, {8, 3}}},
         2,
         2,
         3,
         Person(2, 3),
         F(5494, {u"3", F(5385, {u"1000"}), F(5385, {u"1500"}), F(5385, {u"-500"})})},
        {602, {{{0, 1}}, {}}, 0, 0, 0, u"", u""},
        {65535, {{{0, 1}}, {}}, 0, 0, 0, u"", u""},
    };
}
} // namespace

TEST_F(MessageTextTest, EveryTypeHasTheHeadlineAndBodyOfItsTexts)
{
    // The world has to stand before the texts are formatted, since several rows look up the trader
    // or the registered name.
    MakeWorld();
    for (const SMessageCase& c : TypeTable())
    {
        const CNachricht m = Message(c);
        // Both texts come from the same record, and the type in the failure message tells which
        // rows to look at.
        EXPECT_EQ(Headline(m), c.headline) << "type " << c.type;
        EXPECT_EQ(Body(m), c.body) << "type " << c.type;
    }
}

// Types 100 to 102 carry their wording in the record and take nothing from the text table, so no
// world is needed here.
TEST_F(MessageTextTest, TheTextTypesShowTheirOwnTextsTheSecondAsHeadline)
{
    for (std::uint16_t type : {100, 101, 102})
    {
        CNachricht m;
        m.type = type;
        m.SetText1(u"The letter is delivered.");
        m.SetText2(u"A letter");
        EXPECT_EQ(Headline(m), u"A letter") << type;
        EXPECT_EQ(Body(m), u"The letter is delivered.") << type;
    }
}

TEST_F(MessageTextTest, SenderByKind)
{
    MakeWorld();
    struct SCase
    {
        std::uint8_t kind, a, b;
        Text sender;
    };
    // Kind 0 adds the first byte to 6927 and ignores the second, so 3 gives 6930 although no such
    // town was added. Kind 1 looks up the registered name, kind 2 joins a first and a family name,
    // and kind 3 adds the first byte to 6222. Kind 4 is one fixed text whatever the bytes say, and
    // the kinds 5 and 255 give an empty text.
    const SCase cases[] = {
        {0, 3, 9, T(6930)}, {1, 0, 0, u"Sea Hawk"}, {2, 5, 6, Person(5, 6)}, {3, 2, 0, T(6224)},
        {4, 7, 7, T(4956)}, {5, 1, 1, u""},         {255, 1, 1, u""},
    };
    for (const SCase& c : cases)
    {
        CNachricht m;
        m.type = 5;
        m.senderKind = c.kind;
        m.senderA = c.a;
        m.senderB = c.b;
        EXPECT_EQ(Sender(m), c.sender) << int{c.kind};
    }
}

TEST_F(MessageTextTest, SetTextChangesOnlyTheTextTypes)
{
    CNachricht ship;
    ship.type = 5;
    // Checked again after the calls: setting a text on a type that has none must leave the
    // parameters as they were.
    ship.parameters[0] = 4;
    ship.SetText1(u"abcd");
    ship.SetText2(u"efgh");
    EXPECT_TRUE(ship.text1.empty());
    EXPECT_TRUE(ship.text2.empty());
    EXPECT_EQ(ship.parameters[0], 4);

    CNachricht text;
    text.type = 101;
    text.SetText1(u"abcd");
    // Set first so that the empty text after it has something to replace.
    text.SetText2(u"old");
    text.SetText2(u"");
    EXPECT_EQ(text.text1, u"abcd");
    EXPECT_EQ(text.text1.size(), 4u) << "the string's own end stands for the terminator";
    EXPECT_TRUE(text.text2.empty());
    // A given text ends at its first zero, as a terminated text does.
    text.SetText1(std::u16string_view(u"ab\0cd", 5));
    // The length 5 puts the zero and the letters after it into the view. Without it the view would
    // end at the zero by itself, and the cut would not be tested.
    EXPECT_EQ(text.text1, u"ab");
}

TEST_F(MessageTextTest, ALoadedTextWithAZeroIsShownUpToIt)
{
    CNachricht m;
    m.type = 100;
    // Written straight into the fields, because SetText1 would already cut at the zero. The
    // lengths count it: 6 + 1 + 5 = 12.
    m.text1 = Text(u"before\0after", 12);
    m.text2 = Text(u"\0head", 5);
    EXPECT_EQ(Body(m), u"before");
    // The zero is the first character, so nothing is left to show.
    EXPECT_EQ(Headline(m), u"");
}

TEST_F(MessageTextTest, ArrivalTakesItsSecondPartFromTheTownsColonialBit)
{
    for (int i = 0; i < 3; ++i)
        World::AddStadt(new CStadt());
    // Both towns have the bit 0x10 and only town 1 has the colonial one as well, so a test for any
    // set bit would treat them alike.
    World::GetStadt(1)->situation = STADT_SITUATION_COLONIAL | 0x10;
    World::GetStadt(2)->situation = 0x10;
    CNachricht m;
    m.type = 1;
    // This byte picks text 5628 for the first part. The second part is 5624 for a colonial town
    // and 5625 otherwise.
    m.parameters[1] = 1;
    m.senderA = 1;
    EXPECT_EQ(Body(m), F(5628, {T(6928)}) + u" " + F(5624, {T(6928)}));
    m.senderA = 2;
    EXPECT_EQ(Body(m), F(5628, {T(6929)}) + u" " + F(5625, {T(6929)}));
}

TEST_F(MessageTextTest, ARaidNamesTheNationOfItsTown)
{
    // Town 0 gets nation 0 and town 1 gets nation 2, so a mix-up of town and nation numbers would
    // show.
    for (std::uint8_t nation : {0, 2})
    {
        auto* town = new CStadt();
        town->nation = nation;
        World::AddStadt(town);
    }
    CNachricht m;
    m.type = 315;
    m.parameters[0] = 1;
    // The nation's text is 4655 plus the nation, here 4655 + 2 = 4657, and takes the town's name;
    // the closing words follow without a blank.
    EXPECT_EQ(Body(m), F(4657, {T(6928)}) + T(4659));
    m.parameters[0] = 0;
    EXPECT_EQ(Body(m), F(4655, {T(6927)}) + T(4659));
}

// A crafted save can name any town index in the record's bytes; one past the table reads as no town.
TEST_F(MessageTextTest, ATownIndexPastTheTableReadsAsNoTown)
{
    // All thirty towns are colonial and have a nation. If index 200 ended up at one of them, the
    // arrival would use text 5624 and the raid would name a nation.
    for (int i = 0; i < 30; ++i)
    {
        auto* town = new CStadt();
        town->situation = STADT_SITUATION_COLONIAL;
        town->nation = 1;
        World::AddStadt(town);
    }
    ASSERT_EQ(World::GetTownCount(), 30);
    // The registry names town 200 by its fallback text.
    const Text town200 = T(6927);

    CNachricht arrival;
    arrival.type = 1;
    arrival.senderA = 200;
    arrival.parameters[1] = 1;
    EXPECT_EQ(Body(arrival), F(5628, {town200}) + u" " + F(5625, {town200}));

    CNachricht raid;
    raid.type = 315;
    raid.parameters[0] = 200;
    // Only the closing words, as for a world without towns.
    EXPECT_EQ(Body(raid), T(4659));
    EXPECT_EQ(Headline(raid), T(4654));
}

TEST_F(MessageTextTest, ATextMessageFormatsTheSameAfterASaveAndLoadOfThePool)
{
    CNachrichtenListe& pool = CNachrichtenListe::Get();
    CNachricht m;
    m.type = 101;
    // Sender kind 4 is a fixed text, so the sender can be compared without any towns or names.
    m.senderKind = 4;
    m.SetText1(u"abc");
    m.SetText2(u"");
    const std::uint16_t index = pool.Add(CNachrichtenListe::Chronicle, m);
    ASSERT_NE(index, CNachrichtenListe::NoRecord);
    const CNachricht& stored = *pool.GetRecord(index);
    // Copies, because the reference points into the pool, which is reset before the second look.
    const Text headline = Headline(stored), body = Body(stored), sender = Sender(stored);
    EXPECT_EQ(body, u"abc");
    EXPECT_EQ(headline, u"");
    EXPECT_EQ(sender, T(4956));

    CByteWriter out;
    pool.Save(out);
    // The texts' characters and no terminator: 20 bytes of record and 2 bytes for each of the three characters.
    EXPECT_EQ(out.Data().size(), 8u + 26 + 199 * 28);
    pool.Reset();
    CByteReader in(out.Data());
    pool.Load(in, 502);
    ASSERT_TRUE(in.AtEnd());
    // The record is found under its old index; saving and loading does not renumber the pool.
    const CNachricht& loaded = *pool.GetRecord(index);
    EXPECT_EQ(Headline(loaded), headline);
    EXPECT_EQ(Body(loaded), body);
    EXPECT_EQ(Sender(loaded), sender);
}

TEST_F(MessageTextTest, ALoadedTextWithAZeroInItsMiddleIsShownUpToIt)
{
    // The part is written by hand because SetText1 and SetText2 would cut the texts before they
    // could be saved.
    CNachrichtenListe& pool = CNachrichtenListe::Get();
    CByteWriter out;
    for (std::uint16_t word : {1, 1, 0, 0}) // capacity, free head, chronicle head, reserve
        out.U16(word);
    out.U8(5);
    out.U8(3);
    out.I16(1600);
    out.U16(100);
    // Sender kind 4, two zero sender bytes and 255 for the chronicle as owner.
    for (std::uint8_t byte : {4, 0, 0, 255})
        out.U8(byte);
    out.U16(65535);
    // The length counts all characters, the zero and those after it included, so the reader must
    // take five here and three below to end exactly at the second text's end.
    out.U32(5);
    for (char16_t c : {u'a', u'b', u'\0', u'c', u'd'})
        out.U16(c);
    out.U32(3);
    for (char16_t c : {u'x', u'\0', u'y'})
        out.U16(c);
    CByteReader in(out.Data());
    pool.Load(in, 502);
    ASSERT_TRUE(in.AtEnd());
    const CNachricht& m = *pool.GetRecord(0);
    EXPECT_EQ(m.text1.size(), 5u) << "the pool keeps what it loaded";
    // The cut happens when the message is shown and not when it is loaded, so the pool can write
    // the same text back.
    EXPECT_EQ(Body(m), u"ab");
    EXPECT_EQ(Headline(m), u"x");
}

// The report records are checked by the world's own steps on every machine; a machine whose player reads the
// chronicle must not change them, or the worlds of a network game part.
TEST_F(MessageTextTest, APirateReportNewsLeavesTheWorldAlone)
{
    // The log file looked for below has a relative name, so the test works in a folder of its own,
    // where a file left by another run cannot be taken for a result.
    const std::filesystem::path old = std::filesystem::current_path();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("message_texts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);

    TradeWorld::AddTown();
    const std::uint16_t pirate = TradeWorld::AddConvoy(255, 255, {1}, CONVOY_UNIQUE_PIRATE).index;
    // With a count of 6 the last counted report is number 5, and number 7 lies beyond.
    TheWorldState().upReportCount = 6;
    // A reward above the limit and a town that does not exist: the check would draw the one and move the other.
    CUPReport& report = *World::GetUPReportRecord(5);
    report.state = 2;
    report.konvoi = pirate;
    report.town = 40;
    report.reward = 500000;
    // Makes sure that report 5 is one the world hands out, so that reading it while formatting
    // could have run into the check.
    ASSERT_NE(World::GetUPReport(5), nullptr);
    // In use beyond the count: the check would log it and empty it.
    CUPReport& beyond = *World::GetUPReportRecord(7);
    beyond.state = 2;
    beyond.konvoi = pirate;
    beyond.reward = 5000;
    CByteWriter before;
    World::Save(before);

    CNachricht m;
    m.type = 306;
    // The first byte is the report's number: 5 gives text 6439 + 5 = 6444, and 7 below gives 6446,
    // for the report beyond the count as well.
    m.parameters = {5, 1, 3, 4};
    const Text body = Body(m);
    m.parameters[0] = 7;
    const Text beyondBody = Body(m);

    // The whole world is saved again, so a change anywhere in its saved state would show, not just
    // one in the two reports.
    CByteWriter after;
    World::Save(after);
    // Looked up while the folder is still the current one; after the next two steps the file would
    // be gone in any case.
    const bool logged = std::filesystem::exists("PR_UPRError.txt");
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);

    EXPECT_EQ(body, F(4486, {T(6444), T(6675), T(7063), T(6245)}));
    EXPECT_EQ(beyondBody, F(4486, {T(6446), T(6675), T(7063), T(6245)}));
    EXPECT_EQ(after.Data(), before.Data());
    // Both values are still the impossible ones set above, so formatting neither drew a new reward
    // nor moved the report to another town.
    EXPECT_EQ(report.reward, 500000u);
    EXPECT_EQ(report.town, 40);
    EXPECT_FALSE(beyond.IsEmpty());
    EXPECT_FALSE(logged);
}

// Two houses, each with its own log book: a captain's shares merge into one message per captain and key, whose
// text gives the number of battles and the summed amount; a message to every house reads the same in both.
TEST_F(MessageTextTest, MessagesInTheLogBooksOfTwoHousesReadAsTheyWereAdded)
{
    for (int i = 0; i < 3; ++i)
        TradeWorld::AddTown();
    const std::uint16_t first = TradeWorld::AddPlayer(0).ownIndex;
    const std::uint16_t second = TradeWorld::AddPlayer(0).ownIndex;
    WorldState& w = TheWorldState();
    w.clock = Ticks(12, 120, 1602); // 12 May 1602
    // New messages take their date from the world's day, month and year, so setting the clock
    // alone would not give the 12.5.1602 expected below.
    GameTimeToDate(w.clock, w.day, w.month, w.year);
    CNachrichtenListe& pool = CNachrichtenListe::Get();

    // The three shares add up to 300 + 450 + 1250 = 2000, and their counts of 1 to 3.
    for (std::int32_t amount : {300, 450, 1250})
    {
        CNachricht share;
        share.type = 600;
        share.senderKind = 2;
        share.senderA = 5;
        share.senderB = 6;
        share.SetU32(4, static_cast<std::uint32_t>(amount));
        // Key and sender are the same in each share; a difference in either would leave separate
        // messages.
        share.SetU16(8, 42);
        // The headline takes its names from these two bytes, the sender line from the sender's
        // bytes; both name the same person here.
        share.parameters[10] = 5;
        share.parameters[11] = 6;
        share.parameters[12] = 1;
        pool.AddMerged(second, share);
    }
    const CNachricht* merged = pool.GetRecord(World::GetHaendler(second)->logBookHead);
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->next, CNachrichtenListe::NoRecord) << "one message for the three shares";
    EXPECT_EQ(Headline(*merged), Person(5, 6));
    EXPECT_EQ(Body(*merged), F(5500, {u"3", F(5385, {u"2000"}), F(5334, {u"12", u"5", u"1602"}), T(5501)}));
    EXPECT_EQ(Sender(*merged), Person(5, 6));
    // The first house got no share, so its log book is still empty.
    EXPECT_EQ(World::GetHaendler(first)->logBookHead, CNachrichtenListe::NoRecord);

    CNachricht news;
    news.type = 1;
    news.senderKind = 0;
    news.senderA = 2;
    news.parameters[1] = 1;
    // Adds the bit and keeps the others. The arrival's second part then comes from text 5624.
    World::GetStadt(2)->situation |= STADT_SITUATION_COLONIAL;
    pool.Add(CNachrichtenListe::AllTraders, news);
    for (std::uint16_t house : {first, second})
    {
        // The news stands at the head of both chains, in the second house before the merged
        // message. Each house has a record of its own, as the differing owner shows.
        const CNachricht* m = pool.GetRecord(World::GetHaendler(house)->logBookHead);
        ASSERT_NE(m, nullptr) << house;
        EXPECT_EQ(m->owner, house);
        EXPECT_EQ(Headline(*m), T(5626));
        EXPECT_EQ(Body(*m), F(5628, {T(6929)}) + u" " + F(5624, {T(6929)}));
        EXPECT_EQ(Sender(*m), T(6929));
    }
}

TEST_F(MessageTextTest, TheTextTableTakesAListOfArgumentTexts)
{
    std::vector<Text> arguments;
    Text expected = u"T5623(";
    // Sixteen arguments, 0 to 15, are the most that the table takes; the one added at the end
    // makes it throw.
    for (int i = 0; i < 16; ++i)
    {
        arguments.push_back(CFakeTextApplication::Ascii(std::to_string(i)));
        expected += (i == 0 ? u"" : u",") + arguments.back();
    }
    EXPECT_EQ(NTextTable::Format(5623, arguments), expected + u")");
    // With an empty list the text comes back as it stands, without the brackets of a filled one.
    EXPECT_EQ(NTextTable::Format(5623, std::vector<Text>{}), T(5623));
    // An empty argument is passed as an empty text, not as the end of the list.
    EXPECT_EQ(NTextTable::Format(5622, std::vector<Text>{u"a", u"", u"c"}), u"T5622(a,,c)");
    arguments.push_back(u"16");
    EXPECT_THROW(NTextTable::Format(5623, arguments), std::length_error);
}
