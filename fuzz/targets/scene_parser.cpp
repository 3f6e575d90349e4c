// A scene text of the engine's XML dialect, parsed in place and walked as the scene readers walk it. A text
// that is refused throws error 4 (INVALID_FILE) and builds nothing.
#include "ErrorId.h"
#include "Float.h"
#include "FuzzSupport.h"
#include "GanSceneParser.h"
#include "GenericException.h"
#include "Matrix4x4.h"
#include "Quaternion.h"
#include "Vector.h"

#include <cstring>
#include <memory>

namespace
{
void Walk(CXMLINode& node, unsigned depth)
{
    int number = 7;
    unsigned count = 3;
    float weight = 0.5f;
    CFloat scale;
    CVector position;
    CQuaternion rotation;
    char name[16] = "default";
    node.Attribute(number, "Id").Attribute(count, "Anzahl").Attribute(weight, "w").Attribute(scale, "Scale");
    node.Attribute(position, "Position").Attribute(rotation, "Rotation").Attribute(name, "Name");
    NFuzz::Check(std::strlen(name) < sizeof name, "an attribute is not cut to its buffer");
    for (unsigned i = 0; i <= node.AttributeNumber(); ++i)
        node.Attribute(i);
    char item[8];
    CBaseMatrix matrix;
    node >> number >> count >> weight >> item >> scale >> position >> rotation >> matrix;
    NFuzz::Check(std::strlen(item) < sizeof item, "an item is not cut to its buffer");
    node.Node("Object");
    // The readers go no deeper than a scene's objects nest.
    if (depth == 32)
        return;
    for (unsigned i = 0; i < node.NodeNumber(); ++i)
        Walk(*node.Node(i), depth + 1);
}
} // namespace

void NFuzz::Seeds(CSeeds& seeds)
{
    seeds.Add("scene", std::string("<?xml version=\"1.0\"?>\r\n"
                                   "<Scene Name=\"Hafen\" Anzahl=\"2\">\r\n"
                                   "  <Object Id=\"1\" Position=\"1.5 2 -3\" Rotation=\"0 0 0 1\">12 0.25 Mast\r\n"
                                   "    <Object Id=\"2\" Scale=\"2\"/>\r\n"
                                   "  </Object>\r\n"
                                   "  <Light w=\"0.75\">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</Light>\r\n"
                                   "</Scene>\r\n"));
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // A text of exactly its length, as a mapped file is, so that a read past it is one past the allocation.
    std::unique_ptr<char[]> text(new char[size]);
    std::memcpy(text.get(), data, size);
    std::unique_ptr<CXMLINode> root;
    try
    {
        root = std::make_unique<CXMLINode>(text.get(), size);
    }
    catch (CGenericException* e)
    {
        const unsigned id = e->ErrorCode();
        e->Delete();
        NFuzz::Check(id == NGantrova::INVALID_FILE, "a refused scene text throws another error than INVALID_FILE");
        return 0;
    }
    NFuzz::NoteAccepted();
    Walk(*root, 0);
    return 0;
}
