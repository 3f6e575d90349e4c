/*
 * Reads a small subset of XML into a tree of elements and writes such a tree back as text.
 * CXMLINode copies nothing while parsing: its tokens point into the caller's text, which must
 * outlive the tree. Token 0 is the element's name, token 1 its body text and the rest its
 * attributes, converted only when asked for. Body items are taken in file order through one read
 * position per element. CXMLONode gathers header, body text and children separately, and Save
 * joins them. Both sides share the number routines, so the writer can tell how a value will read
 * back.
 */
#include "GanSceneParser.h"

#include "BaseMatrix.h"
#include "ErrorId.h"
#include "Float.h"
#include "GenericException.h"
#include "Quaternion.h"
#include "SafeWrite.h"
#include "Vector.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
const char kGanSceneParserSource[] = "Interfaces\\GanSceneParser";
constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>";
// Without the terminating zero, which the scene text does not hold at that place.
constexpr std::size_t kDeclarationLength = sizeof kDeclaration - 1;

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* SkipSpace(const char* at, const char* end)
{
    while (at != end && IsSpace(*at))
        ++at;
    return at;
}

// The name asked for, compared over its own length, and only as far as the text goes.
bool BeginsWith(const char* at, const char* end, const char* name)
{
    if (at == nullptr || name == nullptr)
        return false;
    // A prefix is enough: asking for "Pos" also finds "Position". The length test comes first so
    // that memcmp stays inside the text.
    const std::size_t length = std::strlen(name);
    return static_cast<std::size_t>(end - at) >= length && std::memcmp(at, name, length) == 0;
}

// The name and nothing more: what follows it in the text cannot continue a name.
bool IsWholeName(const char* at, const char* end, const char* name)
{
    if (!BeginsWith(at, end, name))
        return false;
    const char* after = at + std::strlen(name);
    if (after == end)
        return true;
    // "Pos" is whole in front of "=" or a blank, but not in "Position" or "Pos-x". The cast is
    // needed because isalnum takes no negative character values.
    const unsigned char c = static_cast<unsigned char>(*after);
    return !(std::isalnum(c) || c == '_' || c == '-' || c == ':' || c == '.');
}

// Raised for text that cannot be read; the line is the caller's own, passed as __LINE__, and tells
// the refusals apart.
[[noreturn]] void Refuse(unsigned line, const char* what)
{
    auto* e = new CGenericException(NGantrova::INVALID_FILE, kGanSceneParserSource, line);
    e->AddInfo(what);
    throw e;
}

// Raised for a value the writer will not put into a file, as it could not be read back; the name
// is added to the message.
[[noreturn]] void RefuseValue(unsigned line, const char* what, const char* name)
{
    auto* e = new CGenericException(NGantrova::INVALIDPARAM, kGanSceneParserSource, line);
    e->AddInfo(what);
    e->AddInfo(name ? name : "");
    throw e;
}

// Decimal with an optional sign after leading whitespace, up to the first other character; the 32 bits
// are kept, so the unsigned values written as negative numbers come back whole.
std::uint32_t ParseWord(const char* text)
{
    while (IsSpace(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    std::uint32_t value = 0;
    // Overflow wraps modulo 2 to the power 32, so "4294967295" and "-1" give the same word.
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10u + static_cast<std::uint32_t>(*text - '0');
    return negative ? 0u - value : value;
}

// Any locale: the files always hold a decimal point.
float ParseFloat(const char* text, const char* end)
{
    text = SkipSpace(text, end);
    // from_chars accepts no leading plus, yet AppendFloat writes one, so it is stepped over here.
    // In "+-1" it stays, and the conversion fails.
    if (text != end && *text == '+' && (text + 1 == end || text[1] != '-'))
        ++text;
    float value = 0.0f;
    const auto [rest, error] = std::from_chars(text, end, value);
    (void)rest;
    // Text without a number, or one out of a float's range, reads as 0 and raises nothing.
    return error == std::errc() ? value : 0.0f;
}

float ParseFloat(const char* text)
{
    return ParseFloat(text, text + std::strlen(text));
}

int ParseInt(const char* text)
{
    return static_cast<int>(ParseWord(text));
}

// "%+.6f" in the classic locale, whatever the process's locale is.
void AppendFloat(std::string& out, float value)
{
    // Room enough for the largest float: 39 digits, a sign, the point and six decimals.
    char digits[64];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
    (void)error;
    // 1.5 becomes "+1.500000", while a negative zero keeps its minus as "-0.000000".
    if (digits[0] != '-')
        out += '+';
    out.append(digits, end);
}

std::string FloatText(float value)
{
    std::string out;
    AppendFloat(out, value);
    return out;
}

// Four numbers; a value of an attribute ends each with a blank, an element text puts blanks between them.
std::string RowText(const float (&values)[4], bool attribute)
{
    std::string out;
    for (int i = 0; i < 4; ++i)
    {
        if (i != 0 && !attribute)
            out += ' ';
        AppendFloat(out, values[i]);
        if (attribute)
            out += ' ';
    }
    return out;
}

template <class T> std::string FourText(const T& value, bool attribute)
{
    return RowText({value.x, value.y, value.z, value.w}, attribute);
}

// Splits a copied vector value into its four items: each runs to the next blank or carriage return, and
// the reader steps one character past it.
void ParseFour(const char* text, float (&values)[4])
{
    for (float& value : values)
    {
        std::size_t length = 0;
        while (text[length] != '\0' && text[length] != ' ' && text[length] != '\r')
            ++length;
        value = ParseFloat(text, text + length);
        // At the end of the text the position stays, so missing items read as 0: "1 2" gives (1,
        // 2, 0, 0). Exactly one separator is passed, so two blanks in a row hold an empty item
        // between them, which is 0 too.
        text += text[length] == '\0' ? length : length + 1;
    }
}

// A copied value or item into each type that is read.
void Convert(const char* text, int& value)
{
    value = ParseInt(text);
}

void Convert(const char* text, unsigned& value)
{
    value = ParseWord(text);
}

void Convert(const char* text, float& value)
{
    value = ParseFloat(text);
}

void Convert(const char* text, CFloat& value)
{
    value = ParseFloat(text);
}

template <class T> void ConvertFour(const char* text, T& value)
{
    float four[4];
    ParseFour(text, four);
    value = T(four[0], four[1], four[2], four[3]);
}

void Convert(const char* text, CVector& value)
{
    ConvertFour(text, value);
}

void Convert(const char* text, CQuaternion& value)
{
    ConvertFour(text, value);
}

void CopyText(const char* text, char* value, std::size_t size)
{
    // A null or zero-sized buffer is left alone; otherwise the text is cut to fit and always
    // terminated.
    if (value == nullptr || size == 0)
        return;
    const std::size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(value, text, length);
    value[length] = '\0';
}

// Number by number, as a negative zero beside a zero and another number a hair off reads back alike.
template <class T> bool FourWrittenAlike(const T& a, const T& b)
{
    return CXMLONode::WrittenAlike(a.x, b.x) && CXMLONode::WrittenAlike(a.y, b.y) &&
           CXMLONode::WrittenAlike(a.z, b.z) && CXMLONode::WrittenAlike(a.w, b.w);
}
} // namespace

// ---- reading ---------------------------------------------------------------------------------------------

CXMLINode::CXMLINode(const char* text, std::size_t length) : m_end(text ? text + length : nullptr)
{
    // A destructor does not run for an object whose constructor throws, so the children made so
    // far are freed here.
    try
    {
        Parse(text);
    }
    catch (...)
    {
        DeleteChildren();
        throw;
    }
}

CXMLINode::CXMLINode(const char* text) : CXMLINode(text, text ? std::strlen(text) : 0) {}

// Gives a child only the end of the text; Parse has ReadStartTag fill in the tokens.
CXMLINode::CXMLINode(SChild, const char* end) : m_end(end) {}

CXMLINode::~CXMLINode()
{
    DeleteChildren();
}

// Without recursion: a hostile text may nest as deep as it is long.
void CXMLINode::DeleteChildren()
{
    std::vector<CXMLINode*> pending;
    pending.swap(m_children);
    while (!pending.empty())
    {
        CXMLINode* node = pending.back();
        pending.pop_back();
        // The children move to the pending list and the node's own list is cleared before the
        // delete, so its destructor finds nothing left and does not call itself down the tree.
        pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
        node->m_children.clear();
        delete node;
    }
}

// One pass over the text: a start tag adds a child to the innermost open element, an end tag
// closes that element. A refusal throws, and the constructor then drops the partial tree.
void CXMLINode::Parse(const char* text)
{
    // The match is byte for byte, so a declaration with an encoding, or anything ahead of it, is
    // refused. A null text is caught first.
    if (text == nullptr || static_cast<std::size_t>(m_end - text) < kDeclarationLength ||
        std::memcmp(text, kDeclaration, kDeclarationLength) != 0)
        Refuse(__LINE__, "Scene text without the XML declaration");
    const char* at = SkipSpace(text + kDeclarationLength, m_end);
    if (at == m_end || *at != '<')
        Refuse(__LINE__, "Scene text without a root element");

    // The elements whose body is being read, innermost last; a loop, not recursion, for the same reason
    // as DeleteChildren.
    std::vector<CXMLINode*> open;
    bool hasBody = false;
    at = ReadStartTag(at + 1, hasBody);
    if (hasBody)
        open.push_back(this);
    // Ends when the root closes, so what follows the root is not looked at. A root without a body
    // skips the loop.
    while (!open.empty())
    {
        CXMLINode& node = *open.back();
        // Leading whitespace goes first, so a run of text starts at its first visible character,
        // and mere indentation between children does not replace an earlier run.
        at = SkipSpace(at, m_end);
        if (at == m_end)
            Refuse(__LINE__, "Scene text ends inside an element");
        if (*at != '<')
        {
            // Of several runs of text between the children, the last one counts.
            node.m_tokens[1] = at;
            while (at != m_end && *at != '<')
                ++at;
            continue;
        }
        if (at + 1 == m_end)
            Refuse(__LINE__, "Scene text ends inside a tag");
        if (at[1] == '/')
        {
            // The name in the end tag is not compared.
            while (at != m_end && *at != '>')
                ++at;
            if (at == m_end)
                Refuse(__LINE__, "Scene text ends inside an end tag");
            ++at;
            open.pop_back();
            continue;
        }
        // The unique_ptr owns the child until the list has taken it, as push_back may throw. The
        // child joins the tree before its tag is read, so a refusal in ReadStartTag frees it with
        // the others.
        std::unique_ptr<CXMLINode> made(new CXMLINode(SChild(), m_end));
        node.m_children.push_back(made.get());
        CXMLINode* child = made.release();
        at = child->ReadStartTag(at + 1, hasBody);
        if (hasBody)
            open.push_back(child);
    }
}

// Reads the start tag whose name begins at the position; returns the position after its ">".
const char* CXMLINode::ReadStartTag(const char* at, bool& hasBody)
{
    if (at == m_end || IsSpace(*at) || *at == '>' || *at == '/' || *at == '<' || *at == '"')
        Refuse(__LINE__, "Element without a name");
    // Attributes start at token 2; token 1 stays null until Parse meets body text.
    m_tokens = {at, nullptr};
    while (true)
    {
        if (at == m_end)
            Refuse(__LINE__, "Scene text ends inside a start tag");
        const char c = *at;
        if (c == '>')
            break;
        if (c == '<')
            Refuse(__LINE__, "Start tag holds a \"<\"");
        // Only a blank leads to an attribute; further whitespace after it is skipped. A blank just
        // before the closing bracket falls through and is passed like any other character.
        if (c == ' ' && (at + 1 == m_end || at[1] != '>'))
        {
            at = SkipSpace(at, m_end);
            if (at != m_end && *at != '>' && *at != '/')
            {
                // The token marks the start of the attribute's name. It is kept only if both
                // quotes follow, since a missing one throws, and Value relies on that.
                m_tokens.push_back(at);
                while (at != m_end && *at != '"')
                {
                    if (*at == '>' || *at == '<')
                        Refuse(__LINE__, "Attribute without a value in double quotes");
                    ++at;
                }
                if (at == m_end)
                    Refuse(__LINE__, "Scene text ends inside an attribute");
                ++at;
                // Within the quotes only a double quote counts, so a closing bracket in a value
                // does not end the tag.
                while (at != m_end && *at != '"')
                    ++at;
                if (at == m_end)
                    Refuse(__LINE__, "Scene text ends inside an attribute value");
                ++at;
            }
            continue;
        }
        ++at;
    }
    // The position now lies behind the bracket, so at[-2] is the character before it. The check on
    // the name's first character keeps that inside the tag even when the name is one letter long.
    ++at;
    // A start tag that ends in "/>" is the whole element.
    hasBody = at[-2] != '/';
    return at;
}

const char* CXMLINode::Attribute(unsigned index) const
{
    // Skips the name and body tokens. The result points at the attribute's name inside the scene
    // text and is not terminated after the attribute.
    return index < AttributeNumber() ? m_tokens[index + 2] : nullptr;
}

CXMLINode* CXMLINode::Node(unsigned index) const
{
    return index < m_children.size() ? m_children[index] : nullptr;
}

CXMLINode* CXMLINode::Node(const char* name) const
{
    // The first child in file order wins, so asking for "Light" returns a "LightGroup" that stands
    // ahead of it; ExactNode tells them apart.
    for (CXMLINode* child : m_children)
        if (BeginsWith(child->Name(), m_end, name))
            return child;
    return nullptr;
}

CXMLINode* CXMLINode::ExactNode(const char* name) const
{
    for (CXMLINode* child : m_children)
        if (IsWholeName(child->Name(), m_end, name))
            return child;
    return nullptr;
}

bool CXMLINode::IsNamed(const char* name) const
{
    return IsWholeName(Name(), m_end, name);
}

// Copies the value of the first attribute that matches. Without a match it returns false and
// leaves the buffer as it was.
bool CXMLINode::Value(const char* name, char (&value)[kCopySize], bool exact) const
{
    for (std::size_t i = 2; i < m_tokens.size(); ++i)
    {
        if (!(exact ? IsWholeName(m_tokens[i], m_end, name) : BeginsWith(m_tokens[i], m_end, name)))
            continue;
        // The start tag was read whole, so the value's quotes lie inside the text.
        const char* at =
            static_cast<const char*>(std::memchr(m_tokens[i], '"', static_cast<std::size_t>(m_end - m_tokens[i]))) + 1;
        // A value longer than the buffer is cut to kCopySize - 1 characters; a carriage return
        // ends it early.
        std::size_t length = 0;
        while (length < kCopySize - 1 && at + length != m_end && at[length] != '"' && at[length] != '\r')
            ++length;
        std::memcpy(value, at, length);
        value[length] = '\0';
        return true;
    }
    return false;
}

template <class T> CXMLINode& CXMLINode::ReadAttribute(T& value, const char* name, bool exact)
{
    char text[kCopySize];
    // A missing attribute leaves the caller's variable alone. Callers therefore set the default
    // first, which fits AddAttribute leaving defaults out of the file.
    if (Value(name, text, exact))
        Convert(text, value);
    return *this;
}

CXMLINode& CXMLINode::Attribute(int& value, const char* name)
{
    return ReadAttribute(value, name);
}

CXMLINode& CXMLINode::Attribute(unsigned& value, const char* name)
{
    return ReadAttribute(value, name);
}

CXMLINode& CXMLINode::Attribute(float& value, const char* name)
{
    return ReadAttribute(value, name);
}

CXMLINode& CXMLINode::Attribute(CFloat& value, const char* name)
{
    return ReadAttribute(value, name);
}

CXMLINode& CXMLINode::Attribute(CVector& value, const char* name)
{
    return ReadAttribute(value, name);
}

CXMLINode& CXMLINode::Attribute(CQuaternion& value, const char* name)
{
    return ReadAttribute(value, name);
}

CXMLINode& CXMLINode::Attribute(char* value, std::size_t size, const char* name)
{
    // Goes through a buffer of its own, so a missing attribute keeps the caller's text, and a long
    // one is cut by the smaller of the two sizes.
    char text[kCopySize];
    if (Value(name, text))
        CopyText(text, value, size);
    return *this;
}

CXMLINode& CXMLINode::ExactAttribute(int& value, const char* name)
{
    return ReadAttribute(value, name, true);
}

CXMLINode& CXMLINode::ExactAttribute(unsigned& value, const char* name)
{
    return ReadAttribute(value, name, true);
}

CXMLINode& CXMLINode::ExactAttribute(float& value, const char* name)
{
    return ReadAttribute(value, name, true);
}

CXMLINode& CXMLINode::ExactAttribute(CFloat& value, const char* name)
{
    return ReadAttribute(value, name, true);
}

CXMLINode& CXMLINode::ExactAttribute(CVector& value, const char* name)
{
    return ReadAttribute(value, name, true);
}

CXMLINode& CXMLINode::ExactAttribute(CQuaternion& value, const char* name)
{
    return ReadAttribute(value, name, true);
}

CXMLINode& CXMLINode::ExactAttribute(char* value, std::size_t size, const char* name)
{
    char text[kCopySize];
    if (Value(name, text, true))
        CopyText(text, value, size);
    return *this;
}

bool CXMLINode::HasExactAttribute(const char* name) const
{
    // The copy is thrown away; only the result counts. It tells a missing attribute from one that
    // holds the default, which the readers above do not report.
    char text[kCopySize];
    return Value(name, text, true);
}

// An item runs to the next blank or carriage return; the read position moves past it and the whitespace
// after it. A text that runs straight into its end tag gives the tag's characters to its last item.
void CXMLINode::NextItem(char (&item)[kCopySize])
{
    const char* text = m_tokens[1];
    std::size_t length = 0;
    if (text != nullptr)
    {
        // The position is an offset from the body text, so successive reads continue where the
        // last one stopped. Without body text the item is empty, which converts to 0.
        const char* at = text + m_readPosition;
        const char* start = at;
        while (at != m_end && !IsSpace(*at))
            ++at;
        // Only the copy is cut: the position still moves past the whole item, so the tail of a
        // long one is not taken for the next.
        length = std::min(static_cast<std::size_t>(at - start), kCopySize - 1);
        std::memcpy(item, start, length);
        at = SkipSpace(at, m_end);
        m_readPosition = static_cast<unsigned>(at - text);
    }
    item[length] = '\0';
}

template <class T> CXMLINode& CXMLINode::ReadItem(T& value)
{
    char item[kCopySize];
    NextItem(item);
    Convert(item, value);
    return *this;
}

template <class T> CXMLINode& CXMLINode::ReadFourItems(T& value)
{
    float four[4];
    // Read one after another into an array, not as constructor arguments, because C++ leaves the
    // order in which arguments are evaluated open.
    for (float& f : four)
        ReadItem(f);
    value = T(four[0], four[1], four[2], four[3]);
    return *this;
}

CXMLINode& CXMLINode::operator>>(int& value)
{
    return ReadItem(value);
}

CXMLINode& CXMLINode::operator>>(unsigned& value)
{
    return ReadItem(value);
}

CXMLINode& CXMLINode::operator>>(float& value)
{
    return ReadItem(value);
}

CXMLINode& CXMLINode::operator>>(CFloat& value)
{
    return ReadItem(value);
}

CXMLINode& CXMLINode::operator>>(CVector& value)
{
    // Unlike the attribute form, which steps over one separator, this takes any run of whitespace
    // between the numbers, line ends included.
    return ReadFourItems(value);
}

CXMLINode& CXMLINode::operator>>(CQuaternion& value)
{
    return ReadFourItems(value);
}

CXMLINode& CXMLINode::operator>>(CBaseMatrix& value)
{
    // Row by row, in the order operator<< writes them; the line end after each row counts as
    // whitespace.
    for (auto& row : value.m)
        for (float& f : row)
            ReadItem(f);
    return *this;
}

CXMLINode& CXMLINode::ReadText(char* value, std::size_t size)
{
    // Unlike a missing attribute, a missing item still overwrites the caller's buffer, with an
    // empty text.
    char item[kCopySize];
    NextItem(item);
    CopyText(item, value, size);
    return *this;
}

// Reads a text that may itself hold blanks, followed on its line by a known number of items. With
// itemsLeft 2, "Big Red Box 3 4" gives "Big Red Box" and the next read starts at the 3.
CXMLINode& CXMLINode::ReadLine(char* value, std::size_t size, unsigned itemsLeft)
{
    const char* text = m_tokens[1];
    const char* start = nullptr;
    std::size_t length = 0;
    if (text != nullptr)
    {
        const auto blank = [](char c) { return c == ' ' || c == '\t'; };
        const char* at = text + m_readPosition;
        start = at;
        while (at != m_end && *at != '\r' && *at != '\n' && *at != '<')
            ++at;
        // Trailing blanks and tabs belong neither to the text nor to an item.
        const char* last = at;
        while (last != start && blank(last[-1]))
            --last;
        // Item by item from the end, while one is left before them.
        const char* cut = last;
        for (unsigned left = 0; left < itemsLeft; ++left)
        {
            const char* item = cut;
            while (item != start && blank(item[-1]))
                --item;
            const char* begin = item;
            while (begin != start && !blank(begin[-1]))
                --begin;
            const char* before = begin;
            while (before != start && blank(before[-1]))
                --before;
            // Stops before the last remaining item would be taken, so the text is not emptied:
            // "Box 3" with itemsLeft 2 still gives "Box".
            if (before == start)
                break;
            cut = before;
        }
        length = static_cast<std::size_t>(cut - start);
        // With items cut off, the next read begins at the first of them; otherwise it begins after
        // the line end and any whitespace behind it.
        if (cut != last)
            at = SkipSpace(cut, m_end);
        else if (at != m_end && *at != '<')
            at = SkipSpace(at, m_end);
        m_readPosition = static_cast<unsigned>(at - text);
    }
    // Tested only after the position has moved, so a call without a buffer skips the line.
    if (value == nullptr || size == 0)
        return *this;
    length = std::min(length, size - 1);
    // Without body text the start is null, which memcpy may not be given even for no bytes.
    if (length > 0)
        std::memcpy(value, start, length);
    value[length] = '\0';
    return *this;
}

// ---- writing ---------------------------------------------------------------------------------------------

CXMLONode::CXMLONode(const char* name) : m_header(name ? name : "") {}

CXMLONode::~CXMLONode() = default;

bool CXMLONode::HasAttribute(const std::string& name) const
{
    // After the element name, each attribute is a blank, its name, "=" and a value in double quotes that
    // holds no double quote.
    std::size_t at = m_header.find(' ');
    while (at != std::string::npos)
    {
        // Assumes that neither the element name nor an attribute name holds a blank or an equals
        // sign.
        const std::size_t equals = m_header.find('=', at + 1);
        if (equals == std::string::npos)
            return false;
        if (m_header.compare(at + 1, equals - at - 1, name) == 0)
            return true;
        // Starts behind the equals sign and the opening quote. The next blank is sought only after
        // the closing one, so blanks within a vector's value are not taken for separators.
        const std::size_t close = m_header.find('"', equals + 2);
        if (close == std::string::npos)
            return false;
        at = m_header.find(' ', close + 1);
    }
    return false;
}

bool CXMLONode::AppendAttribute(const char* name, const std::string& value)
{
    const std::string attribute = name ? name : "";
    // The reader stops at the first match, so a second value under the same name would be lost on
    // reading.
    if (HasAttribute(attribute))
        RefuseValue(__LINE__, "Attribute written twice: ", attribute.c_str());
    m_header += ' ';
    m_header += attribute;
    m_header += "=\"";
    m_header += value;
    m_header += '"';
    // Constant, so that the callers' && yields true when the attribute was written and false when
    // the default was left out.
    return true;
}

bool CXMLONode::AddAttribute(const char* name, int value, int defaultValue)
{
    return value != defaultValue && AppendAttribute(name, std::to_string(value));
}

bool CXMLONode::AddAttribute(const char* name, unsigned value, unsigned defaultValue)
{
    // Written as a signed number, so 4294967295 appears as -1; ParseWord turns it back into the
    // same 32 bits.
    return value != defaultValue && AppendAttribute(name, std::to_string(static_cast<int>(value)));
}

// A value that differs from the default by less than the text shows would read back as the default: it is
// left out like the default, so a saved scene read and saved again gives the same text.
bool CXMLONode::AddAttribute(const char* name, float value, float defaultValue)
{
    return !WrittenAlike(value, defaultValue) && AppendAttribute(name, FloatText(value));
}

bool CXMLONode::AddAttribute(const char* name, CFloat value, CFloat defaultValue)
{
    return AddAttribute(name, static_cast<float>(value), static_cast<float>(defaultValue));
}

bool CXMLONode::AddAttribute(const char* name, const CVector& value, const CVector& defaultValue)
{
    // All four numbers are written or none: one that differs visibly from its default brings the
    // other three along.
    return !WrittenAlike(value, defaultValue) && AppendAttribute(name, FourText(value, true));
}

bool CXMLONode::AddAttribute(const char* name, const CQuaternion& value, const CQuaternion& defaultValue)
{
    return !WrittenAlike(value, defaultValue) && AppendAttribute(name, FourText(value, true));
}

bool CXMLONode::AddAttribute(const char* name, int value)
{
    // Without a default to compare with, the attribute is written whatever its value.
    return AppendAttribute(name, std::to_string(value));
}

bool CXMLONode::AddAttribute(const char* name, float value)
{
    return AppendAttribute(name, FloatText(value));
}

bool CXMLONode::AddAttribute(const char* name, const char* value, const char* defaultValue)
{
    // Null counts as the empty text on both sides, so a null value with a null default writes
    // nothing.
    const std::string text = value ? value : "";
    if (text == (defaultValue ? defaultValue : ""))
        return false;
    // The reader's copy of a value ends at either.
    if (text.find_first_of("\"\r") != std::string::npos)
        RefuseValue(__LINE__, "Attribute value holds a double quote or a carriage return: ", name);
    return AppendAttribute(name, text);
}

CVector CXMLONode::AsWritten(const CVector& value)
{
    // The value a reader will get back after six decimals: a third comes back as 0.333333.
    const auto written = [](float v) { return ParseFloat(FloatText(v).c_str()); };
    return CVector(written(value.x), written(value.y), written(value.z), written(value.w));
}

// Compared as read back, where a negative zero (as "-0.000000" is read) equals a zero.
bool CXMLONode::WrittenAlike(float a, float b)
{
    // 0.1234561 and 0.1234564 are alike, as both are written "+0.123456". The plain comparison
    // first spares equal values the trip through text.
    return a == b || ParseFloat(FloatText(a).c_str()) == ParseFloat(FloatText(b).c_str());
}

bool CXMLONode::WrittenAlike(const CVector& a, const CVector& b)
{
    return FourWrittenAlike(a, b);
}

bool CXMLONode::WrittenAlike(const CQuaternion& a, const CQuaternion& b)
{
    return FourWrittenAlike(a, b);
}

CXMLONode& CXMLONode::AddNode(const char* name)
{
    // Each child has its own allocation, so the returned reference holds while more children are
    // added, until the child is deleted or this node goes.
    m_children.push_back(std::make_unique<CXMLONode>(name));
    return *m_children.back();
}

void CXMLONode::DeleteNode(unsigned index)
{
    // An index past the end is ignored. Deleting takes the child's whole subtree, and later
    // children move down by one index.
    if (index < m_children.size())
        m_children.erase(m_children.begin() + index);
}

void CXMLONode::DeleteNode(CXMLONode* child)
{
    // Found by address; a pointer that is no direct child changes nothing. The return is needed
    // because erase invalidates the iterator.
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (it->get() == child)
        {
            m_children.erase(it);
            return;
        }
}

CXMLONode& CXMLONode::operator<<(int value)
{
    // No separator is added: 1 followed by 2 would read back as 12, so the caller writes a blank
    // or a line end between items.
    m_text += std::to_string(value);
    return *this;
}

CXMLONode& CXMLONode::operator<<(unsigned value)
{
    return *this << static_cast<int>(value);
}

CXMLONode& CXMLONode::operator<<(float value)
{
    AppendFloat(m_text, value);
    return *this;
}

CXMLONode& CXMLONode::operator<<(CFloat value)
{
    return *this << static_cast<float>(value);
}

CXMLONode& CXMLONode::operator<<(const CVector& value)
{
    // Blanks stand only between the four numbers, so the caller must separate the last from
    // whatever comes next.
    m_text += FourText(value, false);
    return *this;
}

CXMLONode& CXMLONode::operator<<(const CQuaternion& value)
{
    m_text += FourText(value, false);
    return *this;
}

CXMLONode& CXMLONode::operator<<(const CBaseMatrix& value)
{
    for (const auto& row : value.m)
    {
        m_text += RowText(row, false);
        m_text += "\r\n";
    }
    return *this;
}

CXMLONode& CXMLONode::operator<<(char value)
{
    // Passed on as text so that the check there covers single characters too; a zero character
    // adds nothing.
    const char text[2] = {value, '\0'};
    return *this << text;
}

CXMLONode& CXMLONode::operator<<(const char* text)
{
    if (text == nullptr)
        return *this;
    // The reader ends body text at this character, and neither side knows an escape for it.
    if (std::strchr(text, '<') != nullptr)
        RefuseValue(__LINE__, "Element text holds a \"<\": ", m_header.substr(0, m_header.find(' ')).c_str());
    m_text += text;
    return *this;
}

CXMLONode& CXMLONode::operator<<(SLineEnd)
{
    m_text += "\r\n";
    return *this;
}

// Writes the element and its subtree, one tab deeper per level.
void CXMLONode::Write(std::string& out, unsigned depth) const
{
    const bool empty = m_text.empty() && m_children.empty();
    out.append(depth, '\t');
    out += '<';
    out += m_header;
    // The slash makes the start tag the whole element; ReadStartTag then reports no body and no
    // end tag is written below.
    if (empty)
        out += '/';
    out += ">\r\n";
    if (!m_text.empty())
    {
        // Completes the last line in the node's own text, so a second Save finds it done. The line
        // end keeps the last item apart from the end tag for NextItem. The loop below needs it
        // too: without a match, npos + 1 would be 0 and the loop would start over forever.
        if (m_text.back() != '\n')
            m_text += "\r\n";
        for (std::size_t line = 0; line < m_text.size();)
        {
            const std::size_t next = m_text.find('\n', line) + 1;
            out.append(depth + 1, '\t');
            out.append(m_text, line, next - line);
            line = next;
        }
    }
    // Children follow all body text, whatever the order in which both were added.
    for (const auto& child : m_children)
        child->Write(out, depth + 1);
    if (!empty)
    {
        out.append(depth, '\t');
        out += "</";
        // The name is the header up to its first blank; without attributes find gives npos and the
        // whole header is taken.
        out.append(m_header, 0, m_header.find(' '));
        out += ">\r\n";
    }
}

bool CXMLONode::Save(const char* path) const
{
    // The whole document is put together in memory before the file is written; a null path gives
    // false.
    std::string text = std::string(kDeclaration) + "\r\n";
    Write(text, 0);
    return path != nullptr && NWin32::WriteFileSafely(path, text.data(), text.size());
}
