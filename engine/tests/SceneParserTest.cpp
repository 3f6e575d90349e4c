/*
 * Checks both directions of the scene XML code: CXMLINode parses a text into a tree of elements,
 * and CXMLONode builds a tree and saves it to a file. Reader cases use literal texts, with
 * malformed ones going through a helper that turns the thrown engine error into an id. Writer
 * cases save into a temporary folder and compare the file's exact text, and several parse it back
 * to prove the round trip. Together they fix the rules the two sides share, such as six decimal
 * places, unsigned numbers written as signed, and values that may not contain characters the
 * reader takes as markup.
 */
#include "CommaLocale.h"
#include "ErrorId.h"
#include "Float.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "Launcher.h"
#include "Matrix4x4.h"
#include "Quaternion.h"
#include "TempFolder.h"
#include "Vector.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace
{
const std::string kDeclaration = "<?xml version=\"1.0\"?>";
// All bits set, so it can stand beside the error ids in one return value.
constexpr unsigned kNoThrow = ~0u;

// The error id the call throws, or kNoThrow; the exception must name the scene parser as its source.
unsigned ErrorOf(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (CGenericException* e)
    {
        // Copied out first, because the exception is not to be touched after Delete.
        const unsigned id = e->ErrorCode();
        EXPECT_EQ(0u, e->Thrower().rfind("Interfaces\\GanSceneParser L", 0)) << e->Thrower();
        e->Delete();
        return id;
    }
    return kNoThrow;
}

// Parses a copy that ends exactly where the text ends, so a read past it is a read outside the block.
unsigned ParseErrorOf(const std::string& text)
{
    // Has no terminating zero, so the parser has to go by the length it is given. An empty text
    // still gives a valid pointer, to a block of no bytes.
    std::unique_ptr<char[]> copy(new char[text.size()]);
    std::memcpy(copy.get(), text.data(), text.size());
    return ErrorOf([&] { CXMLINode root(copy.get(), text.size()); });
}

// Compares as many characters as the expected name has, so a longer element name with the same
// beginning passes too. A null node gives false.
bool NameIs(const CXMLINode* node, const char* name)
{
    return node != nullptr && std::strncmp(node->Name(), name, std::strlen(name)) == 0;
}

class SceneWriterTest : public ::testing::Test
{
protected:
    // Writes the tree to the same file at each call and returns its contents, so a test can save,
    // change the tree and save again.
    std::string Saved(const CXMLONode& root)
    {
        const std::string path = (m_folder.Path() / "scene.xml").string();
        // An ASSERT would need a function returning void, so a failed save is reported here and
        // the read goes on.
        EXPECT_TRUE(root.Save(path.c_str()));
        return m_folder.Read("scene.xml");
    }

    CTempFolder m_folder{"scene"};
};
} // namespace

TEST(SceneReaderTest, EmptyRootWithOneAttribute)
{
    const std::string text = kDeclaration + "\r\n<A x=\"1\"/>\r\n";
    CXMLINode root(text.c_str(), text.size());
    EXPECT_TRUE(NameIs(&root, "A"));
    ASSERT_EQ(1u, root.AttributeNumber());
    // The raw attribute text has the form name="value"; its five characters are compared by
    // length, without relying on a terminator behind them.
    EXPECT_EQ(0, std::strncmp(root.Attribute(0u), "x=\"1\"", 5));
    EXPECT_EQ(nullptr, root.Attribute(1u));
    EXPECT_EQ(0u, root.NodeNumber());
    // The unsigned suffix picks the index overload; a plain 0 could also be a null name. An index
    // past the end gives null.
    EXPECT_EQ(nullptr, root.Node(0u));
    int x = 0;
    root.Attribute(x, "x");
    EXPECT_EQ(1, x);
    // Filled beforehand to show that reading a missing item overwrites the buffer with an empty
    // text.
    char item[8] = "keep";
    root >> item;
    EXPECT_STREQ("", item) << "an element without text reads as empty items";
}

// A child is found by the beginning of its name, so "Obj" finds Object, but "Objects" is longer
// than the name and finds nothing. Only children are searched, not the node itself.
TEST(SceneReaderTest, NodeByNamePrefix)
{
    const char* text = "<?xml version=\"1.0\"?><Scene><Object/><Other/></Scene>";
    // Without a length the text has to end with a zero.
    CXMLINode root(text);
    ASSERT_EQ(2u, root.NodeNumber());
    EXPECT_EQ(root.Node(0u), root.Node("Obj"));
    EXPECT_EQ(root.Node(0u), root.Node("Object"));
    EXPECT_EQ(nullptr, root.Node("Objects"));
    EXPECT_EQ(root.Node(1u), root.Node("Oth"));
    EXPECT_EQ(nullptr, root.Node("Scene"));
}

TEST(SceneReaderTest, AbsentAttributesKeepTheDefaults)
{
    const char* text = "<?xml version=\"1.0\"?><A Position=\"3\"></A>";
    CXMLINode root(text);
    int missing = 42;
    float alsoMissing = 2.5f;
    char name[8] = "none";
    int position = 0;
    // The calls chain because Attribute returns the node. A missing attribute leaves the variable
    // alone, so defaults are set before reading.
    root.Attribute(missing, "Size").Attribute(alsoMissing, "Scale").Attribute(name, "Name").Attribute(position, "Pos");
    EXPECT_EQ(42, missing);
    EXPECT_EQ(2.5f, alsoMissing);
    EXPECT_STREQ("none", name);
    EXPECT_EQ(3, position) << "the first attribute whose name begins with the asked one";
}

TEST(SceneReaderTest, TypedAttributes)
{
    const char* text =
        "<?xml version=\"1.0\"?>\r\n"
        "<A i=\"-12x\" u=\"-1\" f=\"+1.250000\" c=\"-0.5\" v=\"+1.000000 -2.500000 +0.000000 +4.000000 \""
        " q=\"0 0 1 0 \" s=\"Main Mast\" n=\"abc\"/>";
    CXMLINode root(text);
    int i = 0;
    unsigned u = 0;
    float f = 0;
    CFloat c;
    CVector v;
    CQuaternion q;
    char s[16] = "";
    // Room for two characters and the terminator, so "abc" is cut to "ab".
    char shortBuffer[3] = "";
    root.Attribute(i, "i").Attribute(u, "u").Attribute(f, "f").Attribute(c, "c").Attribute(v, "v").Attribute(q, "q");
    root.Attribute(s, "s").Attribute(shortBuffer, "n");
    EXPECT_EQ(-12, i);
    EXPECT_EQ(4294967295u, u);
    EXPECT_EQ(1.25f, f);
    EXPECT_EQ(-0.5f, static_cast<float>(c));
    EXPECT_EQ(1.0f, v.x);
    EXPECT_EQ(-2.5f, v.y);
    EXPECT_EQ(0.0f, v.z);
    EXPECT_EQ(4.0f, v.w);
    EXPECT_EQ(0.0f, q.x);
    EXPECT_EQ(1.0f, q.z);
    EXPECT_EQ(0.0f, q.w);
    EXPECT_STREQ("Main Mast", s);
    EXPECT_STREQ("ab", shortBuffer) << "a buffer keeps what fits and its terminator";
}

TEST(SceneReaderTest, ElementTextItems)
{
    const char* text = "<?xml version=\"1.0\"?><A>7 8\r\n</A>";
    CXMLINode root(text);
    int first = 0, second = 0;
    // Items are separated by blanks or line ends, and a read carries on where the one before
    // stopped.
    root >> first >> second;
    EXPECT_EQ(7, first);
    EXPECT_EQ(8, second);

    // Of two runs of text, the last counts; a text running into its end tag gives the tag's characters to
    // its last item.
    const char* runs = "<?xml version=\"1.0\"?><A>1 2<B/>3 end</A>";
    CXMLINode later(runs);
    ASSERT_EQ(1u, later.NodeNumber());
    int three = 0;
    char last[16] = "";
    later >> three >> last;
    EXPECT_EQ(3, three);
    EXPECT_STREQ("end</A>", last);
    // Unlike a missing attribute, a missing item does not keep the old value: the 5 becomes 0.
    int past = 5;
    later >> past;
    EXPECT_EQ(0, past) << "reads past the text give empty items";
}

// The declaration must stand at the very first byte and match exactly; a leading blank, another
// case, single quotes or version 1.1 are refused. A null text gives the same error.
TEST(SceneReaderTest, MissingOrWrongDeclarationIsAnInvalidFile)
{
    const char* cases[] = {
        "",
        "<A/>",
        "<?xml version=\"1.0\"?",
        " <?xml version=\"1.0\"?><A/>",
        "<?XML version=\"1.0\"?><A/>",
        "<?xml version='1.0'?><A/>",
        "<?xml version=\"1.1\"?><A/>",
    };
    for (const char* text : cases)
        EXPECT_EQ(NGantrova::INVALID_FILE, ParseErrorOf(text)) << text;
    EXPECT_EQ(NGantrova::INVALID_FILE, ErrorOf([] { CXMLINode root(nullptr); }));
}

TEST(SceneReaderTest, MalformedTextIsAnInvalidFile)
{
    const char* cases[] = {
        "<?xml version=\"1.0\"?>",              // no root
        "<?xml version=\"1.0\"?>A/>",           // no "<"
        "<?xml version=\"1.0\"?><>",            // no name
        "<?xml version=\"1.0\"?>< A/>",         // no name
        "<?xml version=\"1.0\"?><A x/>",        // attribute without a value
        "<?xml version=\"1.0\"?><A x=1></A>",   // value without quotes
        "<?xml version=\"1.0\"?><A x=\"1></A>", // value never closed
        "<?xml version=\"1.0\"?><A <B/></A>",   // start tag never closed
        "<?xml version=\"1.0\"?><A><B></A>",    // A never closed
        "<?xml version=\"1.0\"?><A>text",       // body never closed
        "<?xml version=\"1.0\"?><A></A",        // end tag never closed
    };
    for (const char* text : cases)
        EXPECT_EQ(NGantrova::INVALID_FILE, ParseErrorOf(text)) << text;
}

// A scene text that ends with its root's end tag, so no shorter piece of it is a whole scene.
TEST(SceneReaderTest, EveryTruncationIsAnInvalidFileAndReadsNothingPastTheEnd)
{
    const std::string text = kDeclaration + "\r\n"
                                            "<Scene Date=\"1/2/03\" Version=\"2.00\">\r\n"
                                            "\t<Object n=\"1\" v=\"+1.000000 +2.000000 +3.000000 +4.000000 \">\r\n"
                                            "\t\t7 8\r\n"
                                            "\t\t<Leaf/>\r\n"
                                            "\t</Object>\r\n"
                                            "</Scene>";
    // The whole text has to parse first, or the failures below would prove nothing about the cut.
    ASSERT_EQ(kNoThrow, ParseErrorOf(text));
    // Tries every shorter length from 0 up, each in a block of just that size.
    for (std::size_t length = 0; length < text.size(); ++length)
        EXPECT_EQ(NGantrova::INVALID_FILE, ParseErrorOf(text.substr(0, length))) << length;
}

TEST(SceneReaderTest, LongValuesAndItemsAreCutAt1023)
{
    // Twice 2000 characters, well over the reader's limit of 1023.
    const std::string value(2000, 'v');
    const std::string item(2000, 'i');
    const std::string text = kDeclaration + "<A v=\"" + value + "\">" + item + " 5\r\n</A>";
    CXMLINode root(text.c_str(), text.size());
    // Larger than the limit and the value, so the cut at 1023 comes from the reader and not from
    // this buffer.
    char read[2048] = "";
    root.Attribute(read, "v");
    EXPECT_EQ(std::string(1023, 'v'), read);
    root >> read;
    EXPECT_EQ(std::string(1023, 'i'), read);
    int next = 0;
    root >> next;
    EXPECT_EQ(5, next) << "the rest of a long item is passed over with it";
}

TEST(SceneReaderTest, DeepNestingIsReadAndFreed)
{
    std::string text = kDeclaration;
    // Deep enough that one stack frame per level, in parsing or in freeing, could exhaust the
    // stack.
    const int depth = 200000;
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    for (int i = 0; i < depth; ++i)
        text += "</a>";
    CXMLINode root(text.c_str(), text.size());
    const CXMLINode* node = &root;
    int levels = 1;
    // Walks down without recursion for the same reason, and ends at the innermost element, which
    // has no child. The root counts as the first level.
    while (node->NodeNumber() == 1)
    {
        node = node->Node(0u);
        ++levels;
    }
    EXPECT_EQ(depth, levels);
    // Leaves off the last character, so the parse fails with almost the whole tree built, and the
    // error path has to free that depth too.
    EXPECT_EQ(NGantrova::INVALID_FILE, ParseErrorOf(text.substr(0, text.size() - 1)));
}

// AddAttribute takes a value and its default and returns whether it wrote anything; equal values
// are left out. An element without attributes, text or children is saved in the short form.
TEST_F(SceneWriterTest, EmptyElementsAndDefaults)
{
    CXMLONode root("A");
    EXPECT_FALSE(root.AddAttribute("i", 3, 3));
    EXPECT_FALSE(root.AddAttribute("f", 0.5f, 0.5f));
    EXPECT_FALSE(root.AddAttribute("v", CVector(1, 2, 3, 4), CVector(1, 2, 3, 4)));
    EXPECT_FALSE(root.AddAttribute("q", CQuaternion(), CQuaternion(0, 0, 0, 1)));
    EXPECT_FALSE(root.AddAttribute("s", "same", "same"));
    EXPECT_EQ(kDeclaration + "\r\n<A/>\r\n", Saved(root));
}

// A value nearer the default than the six places show would read back as the default, so a second save would
// leave out what the first wrote.
TEST_F(SceneWriterTest, ValuesWrittenAsTheDefaultAreLeftOut)
{
    CXMLONode root("A");
    // With six places 2.5e-7 is written as 0.000000, the same as the default. The lines below
    // repeat this for the other types, where a lone minus sign on a zero makes no difference
    // either.
    EXPECT_FALSE(root.AddAttribute("f", 2.5e-7f, 0.0f));
    EXPECT_FALSE(root.AddAttribute("c", CFloat(1.0000001f), CFloat(1.0f)));
    EXPECT_FALSE(root.AddAttribute("v", CVector(0, 2.5e-7f, 0, 1), CVector(0, 0, 0, 1)));
    EXPECT_FALSE(root.AddAttribute("q", CQuaternion(-1e-7f, 0, 0, 1), CQuaternion()));
    EXPECT_FALSE(root.AddAttribute("m", CVector(-0.0f, 2.5e-7f, 0, 0), CVector()));
    EXPECT_EQ(kDeclaration + "\r\n<A/>\r\n", Saved(root));
    // One place away from the default is written, and a negative zero as before.
    EXPECT_TRUE(root.AddAttribute("g", 1e-6f, 0.0f));
    EXPECT_TRUE(root.AddAttribute("w", CVector(0, 0, 0, 0.999999f), CVector(0, 0, 0, 1)));
    EXPECT_FALSE(root.AddAttribute("z", -0.0f, 0.0f));
    EXPECT_EQ(kDeclaration + "\r\n<A g=\"+0.000001\" w=\"+0.000000 +0.000000 +0.000000 +0.999999 \"/>\r\n",
              Saved(root));
}

// Unsigned values are written as signed numbers of the same 32 bits: 4294967295 becomes -1 and
// 2147483648 becomes -2147483648. Reading wraps them back.
TEST_F(SceneWriterTest, UnsignedRoundTripsThroughItsSignedText)
{
    CXMLONode root("A");
    EXPECT_TRUE(root.AddAttribute("u", 4294967295u, 0u));
    EXPECT_TRUE(root.AddAttribute("h", 2147483648u, 0u));
    const std::string saved = Saved(root);
    EXPECT_EQ(kDeclaration + "\r\n<A u=\"-1\" h=\"-2147483648\"/>\r\n", saved);
    CXMLINode read(saved.c_str(), saved.size());
    unsigned u = 0, h = 0;
    read.Attribute(u, "u").Attribute(h, "h");
    EXPECT_EQ(4294967295u, u);
    EXPECT_EQ(2147483648u, h);
}

TEST_F(SceneWriterTest, NumberFormats)
{
    CXMLONode root("A");
    // Integers have a sign only when negative, while floats carry one in either case and show six
    // places.
    EXPECT_TRUE(root.AddAttribute("i", -7, 0));
    EXPECT_TRUE(root.AddAttribute("f", 0.1f, 0.0f));
    EXPECT_TRUE(root.AddAttribute("c", CFloat(-2.0f), CFloat(0.0f)));
    EXPECT_TRUE(root.AddAttribute("v", CVector(1.5f, -2.25f, 0.0f, 1.0f), CVector()));
    EXPECT_TRUE(root.AddAttribute("q", CQuaternion(0.0f, 0.0f, 0.0f, -1.0f), CQuaternion()));
    EXPECT_TRUE(root.AddAttribute("s", "Main Mast", ""));
    root << 12 << ' ' << 4294967295u << ' ' << 0.1f << ' ' << CFloat(3.0f) << CXMLONode::endl;
    // As text a vector has no blank after its last number, unlike in an attribute, so the bar
    // follows directly.
    root << CVector(1.0f, 2.0f, 3.0f, 4.0f) << "|" << CQuaternion() << CXMLONode::endl;
    // 0.1f is 0.100000001490116…, which rounds to six places as 0.100000.
    EXPECT_EQ(kDeclaration +
                  "\r\n"
                  "<A i=\"-7\" f=\"+0.100000\" c=\"-2.000000\" v=\"+1.500000 -2.250000 +0.000000 +1.000000 \""
                  " q=\"+0.000000 +0.000000 +0.000000 -1.000000 \" s=\"Main Mast\">\r\n"
                  "\t12 -1 +0.100000 +3.000000\r\n"
                  "\t+1.000000 +2.000000 +3.000000 +4.000000|+0.000000 +0.000000 +0.000000 +1.000000\r\n"
                  "</A>\r\n",
              Saved(root));
}

TEST_F(SceneWriterTest, VectorAttributeRoundTrips)
{
    CXMLONode root("A");
    // These values are exact in binary and need no more than six places, so the comparison after
    // the round trip may be exact.
    const CVector written(0.25f, -1024.5f, 3.0f, -0.125f);
    ASSERT_TRUE(root.AddAttribute("Center", written, CVector()));
    const std::string saved = Saved(root);
    EXPECT_NE(std::string::npos, saved.find("-0.125000 \"")) << "a blank before the closing quote";
    CXMLINode read(saved.c_str(), saved.size());
    CVector v;
    read.Attribute(v, "Center");
    EXPECT_EQ(written.x, v.x);
    EXPECT_EQ(written.y, v.y);
    EXPECT_EQ(written.z, v.z);
    EXPECT_EQ(written.w, v.w);
}

TEST_F(SceneWriterTest, TextAndChildren)
{
    CXMLONode root("Scene");
    // Without a line end of its own; saving completes the line.
    root << "1 2";
    // The reference leads to the child inside the tree, so later additions to it appear when the
    // root is saved.
    CXMLONode& object = root.AddNode("Object");
    object.AddAttribute("n", 3, 0);
    // A line end inside the text starts a new line at the same indentation, one level deeper than
    // the tag.
    object.AddNode("Leaf") << "x" << CXMLONode::endl << "y";
    EXPECT_EQ(kDeclaration + "\r\n"
                             "<Scene>\r\n"
                             "\t1 2\r\n"
                             "\t<Object n=\"3\">\r\n"
                             "\t\t<Leaf>\r\n"
                             "\t\t\tx\r\n"
                             "\t\t\ty\r\n"
                             "\t\t</Leaf>\r\n"
                             "\t</Object>\r\n"
                             "</Scene>\r\n",
              Saved(root));
    // The completed line end stays with the node's text.
    root << "3";
    EXPECT_NE(std::string::npos, Saved(root).find("<Scene>\r\n\t1 2\r\n\t3\r\n\t<Object")) << Saved(root);
}

TEST_F(SceneWriterTest, DeleteNode)
{
    CXMLONode root("A");
    root.AddNode("B");
    CXMLONode& c = root.AddNode("C");
    CXMLONode stranger("D");
    // Children have the indexes 0 and 1 here, so 2 is out of range. That and a node from outside
    // the tree are ignored without an error.
    root.DeleteNode(2u);
    root.DeleteNode(&stranger);
    EXPECT_EQ(kDeclaration + "\r\n<A>\r\n\t<B/>\r\n\t<C/>\r\n</A>\r\n", Saved(root));
    // Removes B, and C moves up to index 0. The reference c stays good until C itself is deleted
    // below.
    root.DeleteNode(0u);
    EXPECT_EQ(kDeclaration + "\r\n<A>\r\n\t<C/>\r\n</A>\r\n", Saved(root));
    root.DeleteNode(&c);
    EXPECT_EQ(kDeclaration + "\r\n<A/>\r\n", Saved(root));
}

TEST_F(SceneWriterTest, MatrixRoundTrips)
{
    CMatrix4x4 written;
    // Exact in binary and within six places, so the values can be compared directly.
    const float values[16] = {1.0f, -0.5f, 0.25f, 0.0f, 2.0f,  3.125f, -4.0f,  0.0f,
                              0.0f, 0.0f,  1.0f,  0.0f, 10.5f, -20.0f, 30.75f, 1.0f};
    for (int i = 0; i < 16; ++i)
        written.m[i / 4][i % 4] = values[i];
    CXMLONode root("Transform");
    root << written;
    const std::string saved = Saved(root);
    // The last row stands on a line of its own, without a blank after its last number.
    EXPECT_NE(std::string::npos, saved.find("\t+10.500000 -20.000000 +30.750000 +1.000000\r\n</Transform>")) << saved;
    CXMLINode read(saved.c_str(), saved.size());
    CMatrix4x4 back;
    read >> back;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(values[i], back.m[i / 4][i % 4]) << i;
}

TEST_F(SceneWriterTest, DecimalCommaLocaleStillWritesPoints)
{
    CCommaLocale comma(m_folder);
    ASSERT_TRUE(comma.active) << "the test's comma locale could not be made";
    // Shows that the C library really prints a decimal comma now; otherwise the test would pass
    // without testing anything.
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ("1,5", probe);
    CXMLONode root("A");
    root.AddAttribute("f", 1.5f, 0.0f);
    root << 2.25f;
    const std::string saved = Saved(root);
    EXPECT_EQ(kDeclaration + "\r\n<A f=\"+1.500000\">\r\n\t+2.250000\r\n</A>\r\n", saved);
    CXMLINode read(saved.c_str(), saved.size());
    float f = 0, g = 0;
    // Read under the same locale, so the reader too must take the point as decimal sign.
    read.Attribute(f, "f") >> g;
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(2.25f, g);
}

TEST_F(SceneWriterTest, DuplicateAttributeIsRefused)
{
    CXMLONode root("A");
    // The value contains "x=", which a plain search of the written text would mistake for an
    // attribute x.
    ASSERT_TRUE(root.AddAttribute("s", "a x=", ""));
    ASSERT_TRUE(root.AddAttribute("x", 1, 0)) << "a name inside another attribute's value is no duplicate";
    ASSERT_TRUE(root.AddAttribute("xy", 2, 0));
    // A name may be used once, whatever the type of the second value. The saved text shows that
    // the refused calls changed nothing, and that xy does not clash with x.
    EXPECT_EQ(NGantrova::INVALIDPARAM, ErrorOf([&] { root.AddAttribute("x", 2, 0); }));
    EXPECT_EQ(NGantrova::INVALIDPARAM, ErrorOf([&] { root.AddAttribute("s", 2.0f, 0.0f); }));
    EXPECT_EQ(kDeclaration + "\r\n<A s=\"a x=\" x=\"1\" xy=\"2\"/>\r\n", Saved(root));
}

TEST_F(SceneWriterTest, ValuesThatWouldNotReadBackAreRefused)
{
    CXMLONode root("A");
    root << "kept";
    // A quote would end the value early, a carriage return is refused as well, and "<" in text
    // would begin a tag.
    EXPECT_EQ(NGantrova::INVALIDPARAM, ErrorOf([&] { root.AddAttribute("s", "say \"hi\"", ""); }));
    EXPECT_EQ(NGantrova::INVALIDPARAM, ErrorOf([&] { root.AddAttribute("s", "two\rlines", ""); }));
    EXPECT_EQ(NGantrova::INVALIDPARAM, ErrorOf([&] { root << "a<b"; }));
    EXPECT_EQ(NGantrova::INVALIDPARAM, ErrorOf([&] { root << '<'; }));
    // Nothing of the refused values was added, not even the "a" before the bracket.
    EXPECT_EQ(kDeclaration + "\r\n<A>\r\n\tkept\r\n</A>\r\n", Saved(root));
}

// Save reports a file it cannot open by returning false; it does not create the missing folder.
TEST_F(SceneWriterTest, SaveToAFolderThatIsMissingFails)
{
    CXMLONode root("A");
    const std::string path = (m_folder.Path() / "missing" / "scene.xml").string();
    EXPECT_FALSE(root.Save(path.c_str()));
}
