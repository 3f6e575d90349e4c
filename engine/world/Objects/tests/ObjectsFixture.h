#pragma once

// A world manager of the test's own, the text of what an object saves, and elements read from such texts.

#include "EngineState.h"
#include "GanSceneParser.h"
#include "MeshFixture.h"
#include "ScratchPad.h"
#include "TempFolder.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

// The text an object's Save writes, as a file holds it.
inline std::string ObjectsSavedText(const CBaseObject& object)
{
    CCurrentTempFolder folder("saved");
    CXMLONode node("Object");
    object.Save(node);
    EXPECT_TRUE(node.Save("object.xml"));
    std::ifstream in("object.xml", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A parsed element that lives as long as the holder; a text without the declaration gets it.
struct SObjectsElement
{
    explicit SObjectsElement(const std::string& element)
        : text(element.rfind("<?xml", 0) == 0 ? element : "<?xml version=\"1.0\"?>\r\n" + element),
          node(std::make_unique<CXMLINode>(text.c_str()))
    {
    }
    std::string text;
    std::unique_ptr<CXMLINode> node;
};

// The resources over the test's own archive, a scratch pad of 512 KB as the engine's, and a world.
class CObjectsWorld
{
public:
    CObjectsWorld() : m_savedPad(EngineState().scratchPad)
    {
        EngineState().scratchPad = &m_pad;
        m_world = new CWorldManager();
    }
    ~CObjectsWorld()
    {
        delete m_world;
        EngineState().scratchPad = m_savedPad;
    }
    CArchiveFiles& Files() { return m_files; }
    CObjectsWorld(const CObjectsWorld&) = delete;
    CObjectsWorld& operator=(const CObjectsWorld&) = delete;

    CWorldManager& World() { return *m_world; }
    CTransformationNode* Root() { return m_world->WorldRoot(); }

private:
    CScratchPad m_pad{CScratchPad::kEngineKilobytes};
    CScratchPad* m_savedPad;
    CArchiveFiles m_files;
    CWorldManager* m_world;
};
