#pragma once

// What the scene benchmarks share: a 320 × 240 offscreen device on the Direct3D layer, the resources over an
// archive of the benchmark's own files, the effect interpreter, a 3D renderer and a world with fixed timing; and
// the box meshes and one-pass lit effects the scenes are made of.

#include "Archiver.h"
#include "CprPack.h"
#include "EffectWriter.h"
#include "EngineState.h"
#include "Graphics.h"
#include "MeshWriter.h"
#include "REAInterpreter.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "ScratchPad.h"
#include "Win32Window.h"
#include "WorldManager.h"
#include "engine/tests/BenchDevice.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace NSceneBench
{
inline void PutFloat(NMeshWriter::Bytes& out, float value)
{
    std::uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// A box of half size s with outward normals, 24 vertices, 12 faces, one range of attribute 21.
inline NMeshWriter::SObject Box(float s, const std::string& name)
{
    NMeshWriter::SLevel level;
    level.fvf = 0x012;
    level.vertexSize = 24;
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : normals)
    {
        const int axis = n[0] != 0 ? 0 : n[1] != 0 ? 1 : 2;
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        const auto first = static_cast<std::uint16_t>(level.vertexCount);
        for (const auto& c : corners)
        {
            float p[3];
            p[axis] = n[axis] * s;
            p[u] = c[0] * s;
            p[v] = c[1] * s;
            for (float f : p)
                PutFloat(level.vertices, f);
            for (float f : n)
                PutFloat(level.vertices, f);
            ++level.vertexCount;
        }
        for (std::uint16_t i : {0, 2, 1, 0, 3, 2})
            level.indices.push_back(static_cast<std::uint16_t>(first + i));
    }
    NMeshWriter::SAttribute range;
    range.range = {21, 0, 12, 0, 24};
    level.attributes = {range};
    NMeshWriter::SObject object;
    object.dataType = 1;
    object.name = name;
    object.center = {0, 0, 0, 1};
    object.extent = {s, s, s, 0};
    object.effects = {21};
    object.levels = {level};
    return object;
}

inline NEffectWriter::SEffect Effect(const std::string& technique)
{
    NEffectWriter::SEffect effect;
    effect.body = "vendral-effect 1\ntechnique " + technique +
                  "\npass P0\nrender LIGHTING 1\nstage 0 COLOROP 2\nstage 0 COLORARG1 0\n";
    NEffectWriter::SAnimator animator;
    animator.techniques = {NEffectWriter::Code(technique.c_str())};
    effect.animators = {animator};
    return effect;
}

struct SEngine
{
    HWND window = nullptr;
    CScratchPad* pad = nullptr;
    CResrcManager* manager = nullptr;
    CGraphics* graphics = nullptr;
    CREAInterpreter* interpreter = nullptr;
    CRenderer3D* renderer = nullptr;
    CWorldManager* world = nullptr;
    // Removed by the caller once the scene has opened its resources.
    std::filesystem::path folder;
};

// The engine over an archive of the files (name, bytes), which lives as long as the process.
inline SEngine Start(const char* name, const std::vector<std::pair<std::string, NMeshWriter::Bytes>>& files,
                     D3DFORMAT depth = D3DFMT_D16)
{
    SEngine engine;
    engine.window = NBenchDevice::OpenWindow(name);
    engine.pad = new CScratchPad(2048);
    EngineState().scratchPad = engine.pad;
    engine.manager = new CResrcManager(2, 0x0A000000);

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (std::string("vendral-") + name + "-" + std::to_string(::getpid()));
    for (const auto& [file, bytes] : files)
    {
        const std::filesystem::path path = folder / "files" / file;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string error;
    NCprPack::PackFolder(folder / "files", folder / "bench.cpr", error);
    ArcContainer* archive = arc_CreateContainerEx(name, 0);
    arc_AppendArchive(archive, (folder / "bench.cpr").string().c_str());
    engine.manager->SetArchive(archive);

    engine.graphics = NBenchDevice::OpenGraphics(engine.window, depth);
    EngineState().effectInterpreter = engine.interpreter = new CREAInterpreter();
    engine.renderer = new CRenderer3D();
    engine.world = new CWorldManager();
    engine.world->SetFixedTiming(40, 40);
    engine.folder = folder;
    return engine;
}
} // namespace NSceneBench
