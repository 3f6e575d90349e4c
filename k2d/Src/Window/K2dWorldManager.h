#pragma once

#include "k2d/Src/Object.h"

#include <string>
#include <vector>

class CTransformationNode;
class ITransformationNode;

namespace NK2dLib
{
// Lets 2D screens show 3D scenes of the engine's one world, each under a base node of its own named after the
// scene with "_base" appended; activating a scene shows the visible objects below its base and hides those
// below every other base.
class CK2dWorldManager : public CObject
{
public:
    // Names of engine objects hold at most this many characters, so a scene name holds at most 15; a longer
    // one would make the engine throw while the base is made.
    static constexpr std::size_t kMaxBaseNameLength = 20;

    CK2dWorldManager() : CObject("", nullptr) {}

    // Takes the engine world's root as world root and current scene base; false when there is none (or no
    // engine world manager was handed over).
    bool Init();
    // Resets the engine world, forgets the scene bases and takes the engine's new root.
    void Reset();

    // Loads the file under a new base for the name, once: a name whose base exists is already loaded and
    // gives true at once. False for a name too long and for a file the engine cannot read, which leaves no
    // base behind, so a later call tries the file again.
    bool LoadScene(const std::string& file, const std::string& name);
    // Shows the scene of the name (an empty name stands for "no_cam_specified") and hides every other; a name
    // without a base changes nothing.
    void ActivateScene(const std::string& name);
    // A node under the world root with identity transforms, appended to the bases; false for a name longer
    // than the engine's names.
    bool CreateSceneBase(const std::string& baseName);
    // The visible objects below the node, through nested nodes, shown or hidden; other objects are left alone.
    static void SetSubtreeVisible(ITransformationNode* node, bool visible);

    CTransformationNode* GetWorldRoot() const { return m_worldRoot; }
    CTransformationNode* GetCurrentSceneBase() const { return m_currentSceneBase; }
    const std::vector<CTransformationNode*>& GetSceneBases() const { return m_sceneBases; }

private:
    CTransformationNode* FindSceneBase(const std::string& baseName) const;

    CTransformationNode* m_worldRoot = nullptr;
    CTransformationNode* m_currentSceneBase = nullptr;
    std::vector<CTransformationNode*> m_sceneBases;
};
} // namespace NK2dLib
