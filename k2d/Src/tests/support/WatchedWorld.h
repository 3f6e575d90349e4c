#pragma once

// The engine's world manager writing down the look-ups, scene loads, updates and resets the library asks of it;
// its root can be withheld, as a world without one would.

#include "WorldManager.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

class CWatchedWorld : public CWorldManager
{
public:
    CTransformationNode* WorldRoot() override { return hasRoot ? CWorldManager::WorldRoot() : nullptr; }
    IBaseObject* FindObject(const char* path, ITransformationNode* start, NGantrova::RTTI kind) override
    {
        finds.push_back(path ? path : "null");
        return CWorldManager::FindObject(path, start, kind);
    }
    void LoadScene(const char* file, ITransformationNode* parent) override
    {
        calls.push_back(std::string("LoadScene ") + file);
        CWorldManager::LoadScene(file, parent);
    }
    void Update() override
    {
        calls.push_back("Update");
        CWorldManager::Update();
    }
    void Reset() override
    {
        calls.push_back("Reset");
        if (onReset)
            onReset();
        CWorldManager::Reset();
    }
    int Resets() const { return static_cast<int>(std::count(calls.begin(), calls.end(), "Reset")); }

    std::vector<std::string> calls;
    // The paths looked for.
    std::vector<std::string> finds;
    std::function<void()> onReset;
    bool hasRoot = true;
};
