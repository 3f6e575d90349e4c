#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class CBaseMatrix;
class CFloat;
class CQuaternion;
class CVector;

// One element of a scene text, read in place: the name, the text and the attributes are positions in the
// caller's text, which must outlive the tree unchanged. This is the engine's own dialect, not XML at large:
// names are compared over the length of the name asked for, and there are no comments, entities or
// character-data sections. The root owns the whole tree.
class CXMLINode
{
public:
    // The text must begin with the XML declaration. A text that does not, that is cut short or that is
    // not in the dialect throws CGenericException INVALID_FILE and builds nothing; nothing past its end is
    // read. A mapped file is not terminated, hence the length.
    CXMLINode(const char* text, std::size_t length);
    explicit CXMLINode(const char* text);
    ~CXMLINode();
    CXMLINode(const CXMLINode&) = delete;
    CXMLINode& operator=(const CXMLINode&) = delete;

    // Positions in the text, followed by the rest of it; not terminated.
    const char* Name() const { return m_tokens[0]; }
    unsigned AttributeNumber() const { return static_cast<unsigned>(m_tokens.size() - 2); }
    // Null for an index past the last attribute.
    const char* Attribute(unsigned index) const;

    // The first attribute whose name begins with the given one is converted into the value; without one
    // the value keeps what the caller put there, which is how defaults are given. Values are cut at 1023
    // characters.
    CXMLINode& Attribute(int& value, const char* name);
    CXMLINode& Attribute(unsigned& value, const char* name);
    CXMLINode& Attribute(float& value, const char* name);
    CXMLINode& Attribute(CFloat& value, const char* name);
    CXMLINode& Attribute(CVector& value, const char* name);
    CXMLINode& Attribute(CQuaternion& value, const char* name);
    // Keeps at most size - 1 characters and terminates.
    CXMLINode& Attribute(char* value, std::size_t size, const char* name);
    template <std::size_t N> CXMLINode& Attribute(char (&value)[N], const char* name)
    {
        return Attribute(value, N, name);
    }

    // As above, but the attribute's whole name must be the one asked for: "RotatePivot" does not find
    // "RotatePivotTranslate". Scene objects read their elements this way.
    CXMLINode& ExactAttribute(int& value, const char* name);
    CXMLINode& ExactAttribute(unsigned& value, const char* name);
    CXMLINode& ExactAttribute(float& value, const char* name);
    CXMLINode& ExactAttribute(CFloat& value, const char* name);
    CXMLINode& ExactAttribute(CVector& value, const char* name);
    CXMLINode& ExactAttribute(CQuaternion& value, const char* name);
    CXMLINode& ExactAttribute(char* value, std::size_t size, const char* name);
    template <std::size_t N> CXMLINode& ExactAttribute(char (&value)[N], const char* name)
    {
        return ExactAttribute(value, N, name);
    }
    bool HasExactAttribute(const char* name) const;

    unsigned NodeNumber() const { return static_cast<unsigned>(m_children.size()); }
    // Null for an index past the last child.
    CXMLINode* Node(unsigned index) const;
    // The first child whose name begins with the given one, or null.
    CXMLINode* Node(const char* name) const;
    // The first child of exactly that name, or null.
    CXMLINode* ExactNode(const char* name) const;
    // Whether the element's whole name is the one given, to walk the children of one name by index.
    bool IsNamed(const char* name) const;

    // The next items of the element's text; an item ends at a blank, a tab or a line end and is cut at
    // 1023 characters; the last one runs on into the markup after the text. An element without text reads
    // as empty items.
    CXMLINode& operator>>(int& value);
    CXMLINode& operator>>(unsigned& value);
    CXMLINode& operator>>(float& value);
    CXMLINode& operator>>(CFloat& value);
    CXMLINode& operator>>(CVector& value);
    CXMLINode& operator>>(CQuaternion& value);
    CXMLINode& operator>>(CBaseMatrix& value);
    template <std::size_t N> CXMLINode& operator>>(char (&value)[N]) { return ReadText(value, N); }
    // Keeps at most size - 1 characters of the next item and terminates.
    CXMLINode& ReadText(char* value, std::size_t size);
    // The rest of the text's current line, blanks inside it kept and those at its end dropped: for texts that
    // hold names, which may have blanks. It ends at a line end or at the markup after the text, where every
    // further line reads as empty. The line's last items, as many as asked for but never its first, are left
    // for the reads that follow. Keeps at most size - 1 characters and terminates.
    CXMLINode& ReadLine(char* value, std::size_t size, unsigned itemsLeft = 0);

private:
    struct SChild
    {
    };
    // Values and items are copied into buffers of this size, terminator included, before conversion.
    static constexpr std::size_t kCopySize = 1024;
    CXMLINode(SChild, const char* end);
    void Parse(const char* text);
    const char* ReadStartTag(const char* at, bool& hasBody);
    void DeleteChildren();
    // The value of the named attribute, cut at 1023 characters; false when there is none.
    bool Value(const char* name, char (&value)[kCopySize], bool exact = false) const;
    void NextItem(char (&item)[kCopySize]);
    template <class T> CXMLINode& ReadAttribute(T& value, const char* name, bool exact = false);
    template <class T> CXMLINode& ReadItem(T& value);
    template <class T> CXMLINode& ReadFourItems(T& value);

    // [0] the name, [1] the text or null, [2…] one per attribute, at its name.
    std::vector<const char*> m_tokens;
    std::vector<CXMLINode*> m_children;
    // Where the next read of the text starts, counted from the text's position.
    unsigned m_readPosition = 0;
    const char* m_end;
};

// One element of a scene text being built; Save writes the tree below it. Nodes are never copied: a copy
// would share the children of the node it came from.
class CXMLONode
{
public:
    struct SLineEnd
    {
    };
    // Appended to a text, ends its line.
    static constexpr SLineEnd endl{};

    explicit CXMLONode(const char* name);
    ~CXMLONode();
    CXMLONode(const CXMLONode&) = delete;
    CXMLONode& operator=(const CXMLONode&) = delete;

    // Writes nothing and returns false when the value equals the default that a reader assumes, or numbers
    // would be written as the default's text, so files hold only what differs from it. A name the header
    // already has, or a text value holding a double quote or a carriage return (it would not read back the
    // same), throws CGenericException INVALIDPARAM and leaves the node as it was.
    bool AddAttribute(const char* name, int value, int defaultValue);
    bool AddAttribute(const char* name, unsigned value, unsigned defaultValue);
    bool AddAttribute(const char* name, float value, float defaultValue);
    bool AddAttribute(const char* name, CFloat value, CFloat defaultValue);
    bool AddAttribute(const char* name, const CVector& value, const CVector& defaultValue);
    bool AddAttribute(const char* name, const CQuaternion& value, const CQuaternion& defaultValue);
    bool AddAttribute(const char* name, const char* value, const char* defaultValue);
    // Writes the value whatever it is: for a number whose reader takes, without it, another value than the one
    // the format leaves out.
    bool AddAttribute(const char* name, int value);
    bool AddAttribute(const char* name, float value);
    // The value as a saved file holds it, its places past the sixth gone.
    static CVector AsWritten(const CVector& value);
    // Whether the two, written and read back, are the same numbers.
    static bool WrittenAlike(float a, float b);
    static bool WrittenAlike(const CVector& a, const CVector& b);
    static bool WrittenAlike(const CQuaternion& a, const CQuaternion& b);

    // The parent owns the new child, appended after the others.
    CXMLONode& AddNode(const char* name);
    // Past the last child, nothing happens.
    void DeleteNode(unsigned index);
    // A node that is not a child is ignored.
    void DeleteNode(CXMLONode* child);

    // Appends to the element's text with nothing in between: callers add blanks and line ends. A text
    // holding "<" would end the element early and throws CGenericException INVALIDPARAM, leaving the text
    // as it was.
    CXMLONode& operator<<(int value);
    CXMLONode& operator<<(unsigned value);
    CXMLONode& operator<<(float value);
    CXMLONode& operator<<(CFloat value);
    CXMLONode& operator<<(const CVector& value);
    CXMLONode& operator<<(const CQuaternion& value);
    CXMLONode& operator<<(const CBaseMatrix& value);
    CXMLONode& operator<<(char value);
    CXMLONode& operator<<(const char* text);
    CXMLONode& operator<<(SLineEnd);

    // Writes the tree with this node as the root, replacing an older file only once the whole text is written;
    // false when it cannot be, the older file then left as it was. A text that does not end its line gets a line
    // end, which its node keeps.
    bool Save(const char* path) const;

private:
    bool HasAttribute(const std::string& name) const;
    bool AppendAttribute(const char* name, const std::string& value);
    void Write(std::string& out, unsigned depth) const;

    // The name, then per attribute a blank, the name, "=" and the value in double quotes.
    std::string m_header;
    mutable std::string m_text;
    std::vector<std::unique_ptr<CXMLONode>> m_children;
};
