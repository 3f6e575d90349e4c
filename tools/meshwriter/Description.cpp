// The text form of a 3D object file, so that sample scenes need no code.
#include "MeshWriter.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace NMeshWriter
{
namespace
{
// Reads the line-based text form of a 3D object into an SObject. ParseDescription feeds each line
// to a CParser, which splits it into words and key=value pairs and lets Statement act on the name
// in front. Statements build on what came before: most add to the last level, batch, section, BSP
// record or split, so the order of the lines carries the structure. Once the lines are read,
// Finish works out the vertex counts, and only then does the caller's object change.
const char kUsage[] =
    R"(A description is one statement a line; '#' starts a comment. Values are integers (decimal or 0x hex)
unless they hold a '.', which makes them floats; lists are separated by commas.

  object type=T flags=F name=NAME center=X,Y,Z,W extent=X,Y,Z,W param=P
      the header: data type T (1 mesh, 2 skinned, 3 progressive, 4 BSP, 5 bump-mapped, 6 blend shape; any other
      number writes no chunk), the chunk head's parameter P
  effects ID ID ...             the effect table, one attribute id a slot
  level fvf=F size=S param=P    a new level (MESH, SKIN and BMES chunks); S bytes a vertex
  indices I I ...               indices of the level, three a triangle
  vertex W W ...                one vertex of the level (or of the BSP level): 32-bit words or floats
  attribute id=A faces=FIRST,COUNT vertices=FIRST,COUNT
  bone NAME [M11,M12,...,M44]   a bone of a skinned mesh (identity without a matrix)
  fragment faces=FIRST,COUNT vertices=FIRST,COUNT bones=B,B,...
  targets T                     the blend targets of a blend-shape mesh
  batch                         a new batch of the level's blend data (128 vertices each)
  section flags=F               the next target's section of the batch (1 positions, 2 normals, 4 diffuse,
                                8 specular, 0x10 texture)
  move V position=X,Y,Z normal=X,Y,Z diffuse=C specular=C texture=U,V
                                one vertex of the batch that the section's target moves
  bsp fvf=F size=S param1=P param2=Q   a new BSP level
  node front=R back=R plane=A,B,C,D    a node of the BSP level; R numbers the level's records from 0 in
                                       order, 0 for no child
  leaf                                 a leaf of the BSP level
  group slot=E indices=I,I,I,...       a group of the last leaf: effect slot E, three indices a face
  stream XX XX ...                     the progressive mesh's stream bytes, in hex
  progressive fvf=F size=S             the progressive mesh (type 3) in the Direct3D layer's stream form; its
                                       vertices follow, the base mesh's first, then one a split
  face I,I,I attribute=A               a face of the base mesh, or of the split above it
  split parent=V moves=F:C,F:C         a vertex split: the next vertex comes off vertex V, corner C (0 to 2) of
                                       each face F that names V names it from then on; its faces follow
)";

// The point alone decides: "1" is an integer and "1." a float, while "1e3" counts as an integer
// and is then refused by ParseWord.
bool IsFloat(const std::string& token)
{
    return token.find('.') != std::string::npos;
}

// Stores either kind of number as 32 bits. "1.0" gives the float's bit pattern 0x3F800000, "1"
// gives 1 and "-1" gives 0xFFFFFFFF. The whole token must be used up, so "12a" fails.
bool ParseWord(const std::string& token, std::uint32_t& word)
{
    if (token.empty())
        return false;
    char* end = nullptr;
    if (IsFloat(token))
    {
        const float value = std::strtof(token.c_str(), &end);
        std::memcpy(&word, &value, 4);
    }
    else if (token[0] == '-')
        word = static_cast<std::uint32_t>(std::strtol(token.c_str(), &end, 0));
    else
        word = static_cast<std::uint32_t>(std::strtoul(token.c_str(), &end, 0));
    return end && *end == 0;
}

// For values known to be floats, so no point is needed: "3" gives 3.0 here, where ParseWord would
// give the integer 3.
bool ParseFloat(const std::string& token, float& value)
{
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    return !token.empty() && end && *end == 0;
}

// An empty text gives no parts, and a separator at the very end adds none: "1,2," gives two. An
// empty part in the middle is kept, so "1,,2" gives three and the number parsers then refuse the
// empty one.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

// Holds the state that lasts from line to line: the object being built, the last error and the
// place where vertices go. The object is held by reference and must outlive the parser. After an
// error it may be left half changed, so it should be thrown away, as ParseDescription does.
class CParser
{
public:
    explicit CParser(SObject& object) : m_object(object) {}

    // Takes one line; blank and comment lines succeed without effect. The text is cut at the first
    // '#', wherever it stands, so no name or value can hold one.
    bool Line(const std::string& line, std::string& error)
    {
        std::istringstream in(line.substr(0, line.find('#')));
        std::string statement;
        if (!(in >> statement))
            return true;
        std::vector<std::string> words;
        std::map<std::string, std::string> keys;
        for (std::string token; in >> token;)
        {
            // Every token goes into the words, also those of the form key=value, so statements
            // that read words see both kinds. A key given twice keeps its last value, and keys
            // that a statement does not ask for are ignored.
            words.push_back(token);
            const auto equals = token.find('=');
            if (equals != std::string::npos)
                keys[token.substr(0, equals)] = token.substr(equals + 1);
        }
        // Cleared for each line because an empty error after a false result is what marks an
        // unknown statement. A statement that fails for another reason must therefore go through
        // Fail.
        m_error.clear();
        if (!Statement(statement, words, keys) && m_error.empty())
            m_error = "unknown statement \"" + statement + "\"";
        error = m_error;
        return m_error.empty();
    }

    // Turns the collected vertex bytes into counts, which is possible only after the last line,
    // when sizes and vertices are complete: 96 bytes at 32 a vertex make 3. Levels whose size is
    // still 0 have no division to make and keep their count.
    bool Finish(std::string& error)
    {
        for (SLevel& level : m_object.levels)
            if (level.vertexSize)
                level.vertexCount = static_cast<std::uint32_t>(level.vertices.size() / level.vertexSize);
        for (SBspLevel& level : m_object.bspLevels)
            if (level.vertexSize)
                level.vertexCount = static_cast<std::uint32_t>(level.vertices.size() / level.vertexSize);
        error.clear();
        return true;
    }

private:
    // Returns false so that a statement can record its error and leave in one step.
    bool Fail(const std::string& what)
    {
        m_error = what;
        return false;
    }

    // A missing key is no error: the value keeps what it had, which is how the defaults of the
    // structures stay in force. The helpers below treat a missing key in the same way.
    bool Number(const std::map<std::string, std::string>& keys, const char* key, std::uint32_t& value)
    {
        const auto found = keys.find(key);
        if (found == keys.end())
            return true;
        if (!ParseWord(found->second, value))
            return Fail(std::string("\"") + key + "\" is not a number");
        return true;
    }

    // The array's length sets how many numbers the key must have, four for center and three for
    // position. Each part goes through ParseFloat, so whole numbers need no point.
    template <std::size_t N>
    bool Floats(const std::map<std::string, std::string>& keys, const char* key, std::array<float, N>& values)
    {
        const auto found = keys.find(key);
        if (found == keys.end())
            return true;
        const auto parts = Split(found->second, ',');
        if (parts.size() != N)
            return Fail(std::string("\"") + key + "\" wants " + std::to_string(N) + " numbers");
        for (std::size_t i = 0; i < N; ++i)
            if (!ParseFloat(parts[i], values[i]))
                return Fail(std::string("\"") + key + "\" is not a list of numbers");
        return true;
    }

    // Appends to the list without clearing it and takes any number of parts, so callers that need
    // a fixed count check it themselves.
    bool Words(const std::map<std::string, std::string>& keys, const char* key, std::vector<std::uint32_t>& values)
    {
        const auto found = keys.find(key);
        if (found == keys.end())
            return true;
        for (const std::string& part : Split(found->second, ','))
        {
            std::uint32_t word = 0;
            if (!ParseWord(part, word))
                return Fail(std::string("\"") + key + "\" is not a list of numbers");
            values.push_back(word);
        }
        return true;
    }

    // Reads FIRST,COUNT: faces=4,2 gives first 4 and count 2. A missing key or an empty value
    // leaves both as they were; any other number of parts is an error.
    bool Pair(const std::map<std::string, std::string>& keys, const char* key, std::uint32_t& first,
              std::uint32_t& count)
    {
        std::vector<std::uint32_t> values;
        if (!Words(keys, key, values))
            return false;
        if (values.empty())
            return true;
        if (values.size() != 2)
            return Fail(std::string("\"") + key + "\" wants a first and a count");
        first = values[0];
        count = values[1];
        return true;
    }

    // The level that statements add to is the last one. A null result has already set the error,
    // so callers just return false. The pointer holds until another level is added.
    SLevel* Level()
    {
        if (m_object.levels.empty())
        {
            Fail("no level");
            return nullptr;
        }
        return &m_object.levels.back();
    }

    // One branch for each statement, each returning true or failing with a message. Entries are
    // often added before their keys are read; a failure then leaves a partial entry, which does no
    // harm because ParseDescription drops the whole object.
    bool Statement(const std::string& statement, const std::vector<std::string>& words,
                   const std::map<std::string, std::string>& keys)
    {
        if (statement == "object")
        {
            // Only the keys that are present change the header, so a second object line can add to
            // the first. A name ends at the first space, as the line is split there.
            if (keys.count("name"))
                m_object.name = keys.at("name");
            return Number(keys, "type", m_object.dataType) && Number(keys, "flags", m_object.flags) &&
                   Number(keys, "param", m_object.headerParam) && Floats(keys, "center", m_object.center) &&
                   Floats(keys, "extent", m_object.extent);
        }
        if (statement == "effects")
        {
            for (const std::string& word : words)
            {
                std::uint32_t id = 0;
                if (!ParseWord(word, id))
                    return Fail("an effect id is not a number");
                m_object.effects.push_back(id);
            }
            return true;
        }
        if (statement == "level")
        {
            // The new level is added first and filled in place; from here on, vertices go to it,
            // also after a BSP level or a progressive mesh.
            m_object.levels.emplace_back();
            m_vertexTarget = EVertexTarget::Level;
            SLevel& level = m_object.levels.back();
            return Number(keys, "fvf", level.fvf) && Number(keys, "size", level.vertexSize) &&
                   Number(keys, "param", level.param);
        }
        if (statement == "indices")
        {
            SLevel* level = Level();
            if (!level)
                return false;
            for (const std::string& word : words)
            {
                std::uint32_t index = 0;
                // The limit also catches most values written with a point: 1.0 arrives as
                // 0x3F800000.
                if (!ParseWord(word, index) || index > 0xFFFF)
                    return Fail("an index is not a 16-bit number");
                level->indices.push_back(static_cast<std::uint16_t>(index));
            }
            return true;
        }
        if (statement == "vertex")
        {
            Bytes* vertices = nullptr;
            std::uint32_t* size = nullptr;
            // The target is Progressive only after the progressive statement has made the mesh, so
            // the optional holds a value here. With no level at all, the last case fails with the
            // error that Level has set.
            if (m_vertexTarget == EVertexTarget::Progressive)
            {
                vertices = &m_object.progressive->vertices;
                size = &m_object.progressive->vertexSize;
            }
            else if (m_vertexTarget == EVertexTarget::Bsp && !m_object.bspLevels.empty())
            {
                vertices = &m_object.bspLevels.back().vertices;
                size = &m_object.bspLevels.back().vertexSize;
            }
            else if (SLevel* level = Level())
            {
                vertices = &level->vertices;
                size = &level->vertexSize;
            }
            else
                return false;
            for (const std::string& word : words)
            {
                std::uint32_t value = 0;
                if (!ParseWord(word, value))
                    return Fail("a vertex word is not a number");
                // The low byte goes first: 1.0, or 0x3F800000, is stored as 00 00 80 3F.
                for (int i = 0; i < 4; ++i)
                    vertices->push_back(static_cast<std::uint8_t>(value >> (8 * i)));
            }
            // A size that was not given is taken from the first vertex line: 8 words make 32
            // bytes. Finish later divides by it.
            if (*size == 0)
                *size = static_cast<std::uint32_t>(4 * words.size());
            return true;
        }
        if (statement == "attribute")
        {
            SLevel* level = Level();
            if (!level)
                return false;
            SAttribute attribute;
            level->attributes.push_back(attribute);
            // Taken after the push, so the keys are written into the stored attribute and not into
            // the local one.
            SRange& range = level->attributes.back().range;
            return Number(keys, "id", range.attributeId) && Pair(keys, "faces", range.faceStart, range.faceCount) &&
                   Pair(keys, "vertices", range.vertexStart, range.vertexCount);
        }
        if (statement == "bone")
        {
            // The name is the first word and the matrix, if there is one, the second, so its 16
            // numbers must be joined by commas without spaces. They are stored in the order given.
            if (words.empty())
                return Fail("a bone without a name");
            SBone bone;
            bone.name = words[0];
            if (words.size() > 1)
            {
                const auto parts = Split(words[1], ',');
                if (parts.size() != 16)
                    return Fail("a bone matrix wants 16 numbers");
                for (std::size_t i = 0; i < 16; ++i)
                    if (!ParseFloat(parts[i], bone.matrix[i]))
                        return Fail("a bone matrix is not a list of numbers");
            }
            m_object.bones.push_back(bone);
            return true;
        }
        // Adds a fragment to the last level. Its bones list may have any length, and a fragment
        // without the key has an empty one.
        if (statement == "fragment")
        {
            SLevel* level = Level();
            if (!level)
                return false;
            level->fragments.emplace_back();
            SFragment& fragment = level->fragments.back();
            return Pair(keys, "faces", fragment.range.faceStart, fragment.range.faceCount) &&
                   Pair(keys, "vertices", fragment.range.vertexStart, fragment.range.vertexCount) &&
                   Words(keys, "bones", fragment.bones);
        }
        if (statement == "targets")
        {
            if (words.size() != 1 || !ParseWord(words[0], m_object.targetCount))
                return Fail("targets wants one number");
            return true;
        }
        // Blend data nests by order alone: a batch belongs to the last level, a section to the
        // last batch and a move to the last section.
        if (statement == "batch")
        {
            SLevel* level = Level();
            if (!level)
                return false;
            level->blend.batches.emplace_back();
            return true;
        }
        if (statement == "section")
        {
            SLevel* level = Level();
            if (!level)
                return false;
            if (level->blend.batches.empty())
                return Fail("a section outside a batch");
            // Sections carry no target number; their place in the batch says which target they
            // belong to, so a section line cannot be left out without shifting those after it.
            level->blend.batches.back().sections.emplace_back();
            return Number(keys, "flags", level->blend.batches.back().sections.back().flags);
        }
        if (statement == "move")
        {
            SLevel* level = Level();
            if (!level)
                return false;
            if (level->blend.batches.empty() || level->blend.batches.back().sections.empty())
                return Fail("a move outside a section");
            SBlendSection& section = level->blend.batches.back().sections.back();
            std::uint32_t vertex = 0;
            // The number counts within the batch of 128 vertices, hence 127 as the highest, and
            // fits the byte it is stored in.
            if (words.empty() || !ParseWord(words[0], vertex) || vertex > 127)
                return Fail("a move wants the vertex of its batch");
            section.vertices.push_back(static_cast<std::uint8_t>(vertex));
            std::array<float, 3> position{}, normal{};
            std::array<float, 2> texture{};
            std::uint32_t diffuse = 0, specular = 0;
            if (!Floats(keys, "position", position) || !Floats(keys, "normal", normal) ||
                !Floats(keys, "texture", texture) || !Number(keys, "diffuse", diffuse) ||
                !Number(keys, "specular", specular))
                return false;
            // All five lists get an entry, whatever the section's flags say, with zeros for keys
            // not given. Entry i of each list thus belongs to vertex i of the section, and the
            // lists keep the same length.
            section.positions.push_back(position);
            section.normals.push_back(normal);
            section.diffuse.push_back(diffuse);
            section.specular.push_back(specular);
            section.texture.push_back(texture);
            return true;
        }
        // Starts a BSP level and sends the vertex lines that follow to it. Statements such as
        // indices or attribute still go to the last ordinary level.
        if (statement == "bsp")
        {
            m_object.bspLevels.emplace_back();
            m_vertexTarget = EVertexTarget::Bsp;
            SBspLevel& level = m_object.bspLevels.back();
            return Number(keys, "fvf", level.fvf) && Number(keys, "size", level.vertexSize) &&
                   Number(keys, "param1", level.param1) && Number(keys, "param2", level.param2);
        }
        // Nodes and leaves share one list, and their place in it is the number that front and back
        // use. A node followed by two leaves names them as front=1 back=2; number 0, the first
        // record, can never be a child because 0 means none.
        if (statement == "node" || statement == "leaf")
        {
            if (m_object.bspLevels.empty())
                return Fail("a BSP record outside a BSP level");
            SBspRecord record;
            record.leaf = statement == "leaf";
            std::uint32_t front = 0, back = 0;
            if (!Number(keys, "front", front) || !Number(keys, "back", back) || !Floats(keys, "plane", record.plane))
                return false;
            record.front = front;
            record.back = back;
            m_object.bspLevels.back().records.push_back(record);
            return true;
        }
        if (statement == "group")
        {
            // Groups belong to the last record only, so they must follow their leaf before the
            // next node or leaf.
            if (m_object.bspLevels.empty() || m_object.bspLevels.back().records.empty() ||
                !m_object.bspLevels.back().records.back().leaf)
                return Fail("a group outside a leaf");
            SBspGroup group;
            std::uint32_t slot = 0;
            std::vector<std::uint32_t> indices;
            if (!Number(keys, "slot", slot) || !Words(keys, "indices", indices))
                return false;
            // Six indices make two faces; seven are refused. A group without indices passes, as
            // zero divides by three.
            if (slot > 0xFFFF || indices.size() % 3)
                return Fail("a group wants a 16-bit slot and three indices a face");
            group.slot = static_cast<std::uint16_t>(slot);
            for (std::uint32_t index : indices)
                group.indices.push_back(static_cast<std::uint16_t>(index));
            m_object.bspLevels.back().records.back().groups.push_back(group);
            return true;
        }
        if (statement == "progressive")
        {
            // Starts a fresh mesh: a second progressive line drops the faces, splits and vertices
            // of the first.
            m_object.progressive.emplace();
            m_vertexTarget = EVertexTarget::Progressive;
            return Number(keys, "fvf", m_object.progressive->fvf) &&
                   Number(keys, "size", m_object.progressive->vertexSize);
        }
        if (statement == "face" || statement == "split")
        {
            if (!m_object.progressive)
                return Fail("a " + statement + " outside a progressive mesh");
            SProgressive& mesh = *m_object.progressive;
            if (statement == "split")
            {
                SProgressiveSplit split;
                if (!Number(keys, "parent", split.parent))
                    return false;
                // A split without moves is accepted. Otherwise each part is cut at its colon, so
                // moves=3:1,5:2 gives face 3 with corner 1 and face 5 with corner 2.
                const auto moves = keys.find("moves");
                if (moves != keys.end())
                    for (const std::string& move : Split(moves->second, ','))
                    {
                        const auto colon = move.find(':');
                        std::uint32_t face = 0, corner = 0;
                        if (colon == std::string::npos || !ParseWord(move.substr(0, colon), face) ||
                            !ParseWord(move.substr(colon + 1), corner))
                            return Fail("a move wants its face and corner as F:C");
                        split.moves.push_back({face, corner});
                    }
                mesh.splits.push_back(split);
                return true;
            }
            SProgressiveFace face;
            std::vector<std::uint32_t> indices;
            // The indices come first and without a key, so a line that starts with attribute= is
            // caught here rather than reported as a bad number.
            if (words.empty() || words[0].find('=') != std::string::npos)
                return Fail("a face wants its three indices");
            // Wraps the first word in a map of its own so that Words can split and check it like
            // any keyed list.
            std::map<std::string, std::string> corners{{"i", words[0]}};
            if (!Words(corners, "i", indices) || !Number(keys, "attribute", face.attribute))
                return false;
            if (indices.size() != 3)
                return Fail("a face wants three indices");
            // Before the first split line a face belongs to the base mesh, after it to the last
            // split. All base faces must therefore come before the splits.
            face.indices = {indices[0], indices[1], indices[2]};
            (mesh.splits.empty() ? mesh.faces : mesh.splits.back().faces).push_back(face);
            return true;
        }
        // Bytes from several stream lines are joined in order. The base is 16 without a prefix, so
        // "10" is 16, and anything above FF is refused.
        if (statement == "stream")
        {
            for (const std::string& word : words)
            {
                char* end = nullptr;
                const unsigned long byte = std::strtoul(word.c_str(), &end, 16);
                if (word.empty() || *end || byte > 0xFF)
                    return Fail("a stream byte is not two hex digits");
                m_object.stream.push_back(static_cast<std::uint8_t>(byte));
            }
            return true;
        }
        // No branch matched. The error is still empty, from which Line makes its unknown statement
        // message.
        return false;
    }

    // Where "vertex" lines go: the last level, the last BSP level or the progressive mesh.
    enum class EVertexTarget
    {
        Level,
        Bsp,
        Progressive,
    };

    SObject& m_object;
    std::string m_error;
    // Set by the level, bsp and progressive statements. Starting at Level makes a vertex before
    // any of them fail with "no level".
    EVertexTarget m_vertexTarget = EVertexTarget::Level;
};
} // namespace

// The text is a raw string that ends at the first closing parenthesis followed by a double quote,
// so an edit must not bring that pair into it.
const char* Usage()
{
    return kUsage;
}

// Parses into a local object and moves it out at the end, so a refused text leaves the caller's
// object as it was. Parsing stops at the first bad line, whose number, counted from 1 with blank
// and comment lines included, is put before the message. On success the error is empty.
bool ParseDescription(const std::string& text, SObject& object, std::string& error)
{
    SObject parsed;
    CParser parser(parsed);
    std::istringstream in(text);
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number)
        if (!parser.Line(line, error))
        {
            error = "line " + std::to_string(number) + ": " + error;
            return false;
        }
    if (!parser.Finish(error))
        return false;
    object = std::move(parsed);
    return true;
}
} // namespace NMeshWriter
