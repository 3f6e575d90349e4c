#pragma once

// What the sea-battle view needs of the sea scene and the engine, for tests: recording stand-ins of the sea
// scene's ships, water and coast behind the facade, of the 3D and 2D renderers and of the resources, each writing
// its calls into one log, and a rig that puts them in place over a hidden window's Direct3D device.

#include "BattleServices.h"
#include "D3D8Testing.h"
#include "DrawableFactory.h"
#include "EngineRenderers.h"
#include "GantrovaExtension.h"
#include "LibraryGlobals.h"
#include "Renderer2D.h"
#include "Renderer3D.h"
#include "ResrcManager.h"
#include "SceneFacade.h"
#include "SeaBattleView.h"
#include "ShipSelectionOverlays.h"

#include <array>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace NBattleViewRig
{
// The calls in order; a quiet log keeps none and makes nothing, for the frames that are measured.
class Log : public std::vector<std::string>
{
public:
    using std::vector<std::string>::vector;
    // Hides the vector's own method, which is not virtual, so the quiet check works on calls made
    // through Log and not through a reference to the vector. The arguments are forwarded unbuilt:
    // a literal passed to a quiet log allocates no string.
    template <class... Arguments> void emplace_back(Arguments&&... arguments)
    {
        if (!quiet)
            std::vector<std::string>::emplace_back(std::forward<Arguments>(arguments)...);
    }
    // The line is taken by value, so the caller has built it before quiet is looked at. Callers
    // that join strings therefore test quiet themselves first.
    void push_back(std::string line)
    {
        if (!quiet)
            std::vector<std::string>::push_back(std::move(line));
    }
    bool quiet = false;
};

// Four decimals give floats a stable text: 0.25 under the name "water.SetAmplitude" becomes
// "water.SetAmplitude 0.2500". Integers and flags passed through here get decimals too, so a flag
// of 1 reads "1.0000".
inline std::string Call(const char* name, double a)
{
    // snprintf cuts a longer line to 95 characters and the terminator instead of running over the
    // buffer.
    char text[96];
    std::snprintf(text, sizeof text, "%s %.4f", name, a);
    return text;
}

inline std::string Call(const char* name, double a, double b)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %.4f %.4f", name, a, b);
    return text;
}

// Tests quiet before Call formats the text, so a quiet frame pays for neither the formatting nor
// the string.
inline void Note(Log& log, const char* name, double a)
{
    if (!log.quiet)
        log.push_back(Call(name, a));
}

inline void Note(Log& log, const char* name, double a, double b)
{
    if (!log.quiet)
        log.push_back(Call(name, a, b));
}

// One call of the view into the scene's ships: the operation, the key and the values in their order.
struct SSceneCall
{
    std::string op;
    // Stays 0 for a call that concerns no single ship, such as a pick.
    std::uint32_t key = 0;
    // A double holds any 32-bit integer and any float exactly, so nothing is lost here. A float
    // keeps its float value, though: 0.1f must be compared with double(0.1f), not with 0.1.
    std::vector<double> values;
};

// Keeps two records. Scene-wide calls become log lines, and ship calls that pass through Record
// land in calls, so the order between a ship call and a log line is not kept. Several ship
// operations have empty bodies and leave no trace in either.
class CRecShips : public CShips
{
public:
    explicit CRecShips(Log& log) : m_log(log) {}
    // The calls of one key, in order.
    std::vector<SSceneCall> CallsOf(std::uint32_t key) const
    {
        std::vector<SSceneCall> of;
        for (const SSceneCall& call : calls)
            if (call.key == key)
                of.push_back(call);
        return of;
    }
    // Matches the bare operation name over all keys, "AddShip" and not "ships.AddShip", since
    // Record stores it without the prefix the log lines carry. The result is a copy and does not
    // grow with later calls.
    std::vector<SSceneCall> CallsNamed(const std::string& op) const
    {
        std::vector<SSceneCall> of;
        for (const SSceneCall& call : calls)
            if (call.op == op)
                of.push_back(call);
        return of;
    }
    void LoadScene(CWater*, const std::int32_t*, std::int32_t, const D3DMATRIX*, const D3DMATRIX*, std::uint32_t coast,
                   std::uint32_t towers) override
    {
        char text[64];
        // The coast value is padded to eight hex digits and the towers value is not: 0xFF and 0x1F
        // give "ships.LoadScene 000000FF 1F". The pointers are left out of the line.
        std::snprintf(text, sizeof text, "ships.LoadScene %08X %X", coast, towers);
        m_log.emplace_back(text);
    }
    void SetListener(IShipsListener* listener) override
    {
        // Compares addresses with the overlays' one shared instance, so the line tells whether the
        // view registered that object. A null listener is logged as "other" too.
        m_log.emplace_back(listener == &ShipSelectionOverlays::Get() ? "ships.SetListener overlays"
                                                                     : "ships.SetListener other");
    }
    void SetViewDistances(float a, float b) override { Note(m_log, "ships.SetViewDistances", a, b); }
    std::uint8_t SetBallOption(std::uint8_t flag) override
    {
        // The answer is 0 whatever was set before, so a caller that saves it and sets it back will
        // log a 0.
        Note(m_log, "ships.SetBallOption", flag);
        return 0;
    }
    void SetAutoRemove(std::uint8_t flag) override { Note(m_log, "ships.SetAutoRemove", flag); }
    void SetTimeSource(float angle) override { Note(m_log, "ships.SetTimeSource", angle); }
    void SetShotParams(std::int32_t shot, float gravity, float speed) override
    {
        // The shot number becomes part of the name to keep it a plain integer: shot 2 with 9.8 and
        // 30 gives "ships.SetShotParams 2 9.8000 30.0000". The temporary string lives until Note
        // returns, so its c_str() stays valid.
        Note(m_log, ("ships.SetShotParams " + std::to_string(shot)).c_str(), gravity, speed);
    }
    void Clear() override
    {
        // Asks at the moment of the call whether GetShipsScene still answers with this object,
        // which makes the order of clearing and uninstalling visible in the log.
        m_log.emplace_back(GetShipsScene() == this ? "ships.Clear while installed" : "ships.Clear");
    }
    void SetAnimatorFloat(float value) override { Note(m_log, "ships.SetAnimatorFloat", value); }
    void SetShipValue(std::uint32_t key, std::intptr_t) override
    {
        // Keeps the key and drops the value. This call shows up in keys alone, not in calls or the
        // log.
        if (!m_log.quiet)
            keys.push_back(key);
    }
    void SetMatrices(const D3DMATRIX* normal, const D3DMATRIX* mirror) override
    {
        if (m_log.quiet)
            return;
        // Samples two diagonal elements and the x translation rather than comparing the whole
        // matrix. A null matrix counts as "other".
        const bool identity = normal && normal->m[0][0] == 1.0f && normal->m[1][1] == 1.0f && normal->m[3][0] == 0.0f;
        m_log.emplace_back(std::string("ships.SetMatrices ") + (identity ? "identity" : "other") +
                           (mirror ? " mirror" : " none"));
    }
    void RenderCoast() override { m_log.emplace_back("ships.RenderCoast"); }
    void RenderMirror() override
    {
        m_log.emplace_back("ships.RenderMirror");
        // Runs after the log line and also when the log is quiet, so whatever the callback logs
        // comes behind "ships.RenderMirror". An unset std::function would throw when called, hence
        // the test.
        if (onMirror)
            onMirror();
    }
    void RenderShips() override
    {
        m_log.emplace_back("ships.RenderShips");
        // The place for a test to draw its own picture of the ships, between what the view does
        // before and after this call.
        if (onRender)
            onRender();
    }
    void AddShip(std::uint32_t key, std::int32_t type, std::int32_t x, std::int32_t z, std::int32_t player,
                 std::uint32_t cannonsA, std::uint32_t cannonsB) override
    {
        // Kept even under a quiet log, whereas Record below then stores nothing.
        added.push_back(key);
        // The integers are converted by hand because a braced list refuses the narrowing from
        // int32 to double. Floats, as in SetShipPose, widen without a cast.
        Record("AddShip", key,
               {double(type), double(x), double(z), double(player), double(cannonsA), double(cannonsB)});
    }
    void RemoveShip(std::uint32_t) override {}
    void SetShipPose(std::uint32_t key, const std::array<float, 3>& at, float heading, float speed) override
    {
        Record("SetShipPose", key, {at[0], at[1], at[2], heading, speed});
    }
    void SetCannonCount(std::uint32_t, std::int32_t, std::int32_t) override {}
    void SetBarrelTurn(std::uint32_t, float) override {}
    void SetBarrelTilt(std::uint32_t, float) override {}
    void FireCannons(std::uint32_t, std::int32_t, std::int32_t) override {}
    void Update() override {}
    void SinkShip(std::uint32_t key) override { Record("SinkShip", key, {}); }
    // Answers four zeros for any key, so code that asks for a position sees the origin and not the
    // pose last given to SetShipPose.
    std::array<float, 4> ShipPosition(std::uint32_t) override { return {}; }
    void SetupSailors(std::uint32_t key, std::int32_t sailors, std::int32_t layout) override
    {
        Record("SetupSailors", key, {double(sailors), double(layout)});
    }
    void SetShipParamA(std::uint32_t key, std::int32_t index, float value) override
    {
        Record("SetShipParamA", key, {double(index), value});
    }
    void SetShipParamB(std::uint32_t key, std::int32_t index, float value) override
    {
        Record("SetShipParamB", key, {double(index), value});
    }
    void SetShipAnimValueA(std::uint32_t key, float value) override { Record("SetShipAnimValueA", key, {value}); }
    void SetShipAnimValueB(std::uint32_t key, float value) override { Record("SetShipAnimValueB", key, {value}); }
    void SetShipAnimValueC(std::uint32_t key, std::int32_t value) override
    {
        Record("SetShipAnimValueC", key, {double(value)});
    }
    void SetShipAnimValueD(std::uint32_t key, float value) override { Record("SetShipAnimValueD", key, {value}); }
    void SetCannonValue(std::uint32_t key, std::int32_t cannon, float value) override
    {
        Record("SetCannonValue", key, {double(cannon), value});
    }
    void SetSailLevel(std::uint32_t key, std::int32_t level) override { Record("SetSailLevel", key, {double(level)}); }
    void SetHullTexture(std::uint32_t key, std::int32_t level) override
    {
        Record("SetHullTexture", key, {double(level)});
    }
    void SetFireCount(std::uint32_t key, std::int32_t fires) override { Record("SetFireCount", key, {double(fires)}); }
    bool SetShipLag(std::uint32_t key, float lag) override
    {
        Record("SetShipLag", key, {lag});
        return true;
    }
    std::int32_t PickShips(float x1, float y1, float x2, float y2, std::uint32_t* keys, std::int32_t capacity, float e,
                           float f) override
    {
        // Stored under key 0, so CallsOf(0) finds the picks.
        Record("PickShips", 0, {x1, y1, x2, y2, double(capacity), e, f});
        const auto count = static_cast<std::int32_t>(picked.size());
        // Writes at most capacity keys but returns the full count: with five keys in picked and a
        // capacity of 3, three are written and 5 is returned. With null keys nothing is written
        // and the count still comes back.
        for (std::int32_t i = 0; keys && i < count && i < capacity; ++i)
            keys[i] = picked[static_cast<std::size_t>(i)];
        return count;
    }
    void ExplodeAtSail(std::uint32_t, std::int32_t) override {}
    void ExplodeAtFireSpot(std::uint32_t, std::int32_t) override {}
    void CollideBalls(std::uint32_t, std::array<std::int32_t, 4>&, std::array<std::int32_t, 4>&) override {}
    const CCanon* CannonRecord(std::uint32_t, std::int32_t) override { return nullptr; }

    std::vector<std::uint32_t> keys;
    std::vector<std::uint32_t> added;
    std::vector<SSceneCall> calls;
    // The keys a pick answers with.
    std::vector<std::uint32_t> picked;
    std::function<void()> onRender;
    std::function<void()> onMirror;

private:
    // The single way into calls. The values arrive as an initializer list and are copied into a
    // vector after the quiet check, so a quiet frame makes no vector.
    void Record(const char* op, std::uint32_t key, std::initializer_list<double> values)
    {
        if (!m_log.quiet)
            calls.push_back({op, key, std::vector<double>(values)});
    }
    // A reference to the rig's log, which must outlive this object.
    Log& m_log;
};

// Logs the water calls and also keeps the last detail, flags, area and textures as plain members.
// Those members are updated even while the log is quiet, so a test can read the state after frames
// that were not logged.
class CRecWater : public CWater
{
public:
    explicit CRecWater(Log& log) : m_log(log) {}
    void SetScrollAngle(float angle) override { Note(m_log, "water.SetScrollAngle", angle); }
    void SetTime(int time) override { Note(m_log, "water.SetTime", time); }
    void Render() override { m_log.emplace_back("water.Render"); }
    void ReleaseDeviceObjects() override { m_log.emplace_back("water.ReleaseDeviceObjects"); }
    void SetDevice(IDirect3DDevice8* device) override
    {
        m_log.emplace_back(device ? "water.SetDevice device" : "water.SetDevice null");
    }
    void SetAmplitude(float amplitude) override { Note(m_log, "water.SetAmplitude", amplitude); }
    void Build(int nx, int nz, int sizeX, int sizeZ) override
    {
        // The line is put together from several strings, so quiet is tested before any of them is
        // made.
        if (!m_log.quiet)
            m_log.push_back("water.Build " + std::to_string(nx) + " " + std::to_string(nz) + " " +
                            std::to_string(sizeX) + " " + std::to_string(sizeZ));
    }
    void SetDetail(int detail) override
    {
        if (!m_log.quiet)
            m_log.push_back("water.SetDetail " + std::to_string(detail));
        lastDetail = detail;
    }
    void SetBumpMapping(BYTE on) override
    {
        // to_string promotes the BYTE to int, so the line ends in a number such as 1 and not in a
        // raw character.
        if (!m_log.quiet)
            m_log.push_back("water.SetBumpMapping " + std::to_string(on));
        bumpMapping = on;
    }
    void SetDot3Pass(BYTE on) override
    {
        if (!m_log.quiet)
            m_log.push_back("water.SetDot3Pass " + std::to_string(on));
        dot3Pass = on;
    }
    void SetArea(float x, float z) override
    {
        Note(m_log, "water.SetArea", x, z);
        area = {x, z};
    }
    void SetTextures(IDirect3DTexture8* base, IDirect3DTexture8* dot3, IDirect3DTexture8* bump) override
    {
        // Plain pointers with no reference added: they serve for comparison and stay usable as
        // long as the test keeps the textures alive.
        textures = {base, dot3, bump};
        if (!m_log.quiet)
            m_log.push_back("water.SetTextures " + Name(base) + " " + Name(dot3) + " " + Name(bump));
    }
    // Turns a pointer into text that is the same from run to run: "none" for null, the test's name
    // when textureNames has one, and "texture" otherwise. Register the names before the call that
    // should show them, as the line is written at once.
    std::string Name(const void* texture) const
    {
        if (!texture)
            return "none";
        const auto named = textureNames.find(texture);
        return named == textureNames.end() ? "texture" : named->second;
    }

    // Names for the textures the test knows, in the log.
    std::map<const void*, std::string> textureNames;
    std::array<IDirect3DTexture8*, 3> textures{};
    std::array<float, 2> area{};
    int lastDetail = 0;
    BYTE bumpMapping = 0;
    BYTE dot3Pass = 0;

private:
    Log& m_log;
};

class CRecCoast : public CCoast
{
public:
    explicit CRecCoast(Log& log) : m_log(log) {}
    void SetDevice(IDirect3DDevice8* device) override
    {
        m_log.emplace_back(device ? "coast.SetDevice device" : "coast.SetDevice null");
    }
    void Build(const char* name) override { m_log.emplace_back(std::string("coast.Build ") + name); }
    void Release() override { m_log.emplace_back("coast.Release"); }
    void SetClock(int clock) override { Note(m_log, "coast.SetClock", clock); }
    void Render() override { m_log.emplace_back("coast.Render"); }

private:
    Log& m_log;
};

// Hands out the recording objects it holds by value, so they live exactly as long as the facade
// and share its log.
class CRecFacade : public CGantrovaExtension
{
public:
    explicit CRecFacade(Log& log) : ships(log), water(log), coast(log) {}
    CShips* Ships() override { return &ships; }
    // Setting sea redirects later calls to Water; pointers fetched before that still lead to the
    // recording water. The facade does not own sea, so the test must keep it alive.
    CWater* Water() override { return sea ? sea : &water; }
    CCoast* Coast() override { return &coast; }
    // The engine is not bound: the sea chart goes without its map view.
    CKView* KView() override { return nullptr; }
    CRecShips ships;
    CRecWater water;
    CRecCoast coast;
    // The real sea in place of the recording one, when set.
    CWater* sea = nullptr;
};

// Logs first and then passes flags and matrices on to the real base class, so the renderer's state
// still changes as the view asks. The LOD scale is logged and not passed on.
class CRecRenderer3D : public CRenderer3D
{
public:
    explicit CRecRenderer3D(Log& log, IDirect3DDevice8* device = nullptr) : m_log(log), m_device(device) {}
    // Without a device of its own it falls back to the base class's answer, so it can also be used
    // without the rig's device.
    IDirect3DDevice8* Device() const override { return m_device ? m_device : CRenderer3D::Device(); }
    void SetRenderFlags(std::uint32_t flags) override
    {
        Note(m_log, "r3d.SetRenderFlags", flags);
        CRenderer3D::SetRenderFlags(flags);
    }
    void SetLODScale(float scale) override { Note(m_log, "r3d.SetLODScale", scale); }
    void SetProjectionMatrix(const CMatrix4x4& matrix) override
    {
        // Logs the two diagonal elements that scale x and y, enough to tell projections of
        // different width, height or zoom apart.
        Note(m_log, "r3d.SetProjectionMatrix", matrix.m[0][0], matrix.m[1][1]);
        CRenderer3D::SetProjectionMatrix(matrix);
    }
    void SetViewMatrix(const CMatrix4x4& matrix) override
    {
        m_log.emplace_back("r3d.SetViewMatrix");
        // Keeps the whole matrix, since the log line carries no numbers; a later call overwrites
        // it.
        view = matrix;
        CRenderer3D::SetViewMatrix(matrix);
    }
    CMatrix4x4 view;

private:
    Log& m_log;
    IDirect3DDevice8* m_device;
};

// Draws nothing. Calls become log lines, and colours and line lists are also kept as data for
// tests that check them point by point.
class CRecRenderer2D : public CRenderer2D
{
public:
    explicit CRecRenderer2D(Log& log) : m_log(log) {}
    void Begin() override { m_log.emplace_back("r2d.Begin"); }
    void End() override { m_log.emplace_back("r2d.End"); }
    int SetRenderMode(int mode) override
    {
        Note(m_log, "r2d.SetRenderMode", mode);
        return 0;
    }
    std::uint32_t SetColor(std::uint32_t colour) override
    {
        char text[40];
        std::snprintf(text, sizeof text, "r2d.SetColor %08X", colour);
        m_log.emplace_back(text);
        // Feeds DrawLines, which takes the last entry as the current colour. A colour set under a
        // quiet log is not seen there.
        if (!m_log.quiet)
            colours.push_back(colour);
        return 0;
    }
    int SetTextureFilter(int filter) override
    {
        Note(m_log, "r2d.SetTextureFilter", filter);
        // Returns the former filter, starting from 0, so that code which saves and restores it
        // works: setting 2 first returns 0, and setting that 0 again returns 2.
        const int previous = m_filter;
        m_filter = filter;
        return previous;
    }
    void SetSourceTexture(CResrcStaticTexture* texture) override
    {
        m_log.emplace_back(texture ? "r2d.SetSourceTexture texture" : "r2d.SetSourceTexture none");
    }
    void SetSourceImage(CResrcStaticImage* image) override
    {
        m_log.emplace_back(image ? "r2d.SetSourceImage image" : "r2d.SetSourceImage none");
    }
    void BlitRect(int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight) override
    {
        // Eight integers of up to 11 characters, with the words and spaces, need at most 113
        // characters and the terminator, so 120 holds any values.
        char text[120];
        std::snprintf(text, sizeof text, "r2d.BlitRect %d %d %d %d from %d %d %d %d", x, y, width, height, sourceX,
                      sourceY, sourceWidth, sourceHeight);
        m_log.emplace_back(text);
    }
    // Each line list with the colour set last before it.
    void DrawLines(const POINT* points, int count) override
    {
        if (m_log.quiet)
            return;
        m_log.emplace_back("r2d.DrawLines " + std::to_string(count));
        // Copies the points, so the caller's array may go away after the call. Entry i of lines
        // belongs to entry i of lineColours; both are filled together, with colour 0 when none was
        // set yet.
        lines.emplace_back(points, points + count);
        lineColours.push_back(colours.empty() ? 0 : colours.back());
    }

    std::vector<std::uint32_t> colours;
    std::vector<std::vector<POINT>> lines;
    std::vector<std::uint32_t> lineColours;

private:
    Log& m_log;
    int m_filter = 0;
};

class CRecResources : public CResrcManager
{
public:
    explicit CRecResources(Log& log) : CResrcManager(2, 0x0A000000), m_log(log) {}
    CBaseResrc* GetResource(const char* name, unsigned type, void* parameters, bool) override
    {
        // Reads the first int behind parameters, so a caller that passes a block must start it
        // with one. Null is logged as -1.
        const int parameter = parameters ? *static_cast<const int*>(parameters) : -1;
        m_log.push_back(std::string("res.Get ") + name + " " + std::to_string(type) + " " + std::to_string(parameter));
        // No resource is ever handed out here, so the view is tested on its path without loaded
        // resources while the requests are still logged.
        return nullptr;
    }
    void SetTypePath(unsigned type, const char* folder) override
    {
        // Folders of type 0 alone reach the log; for other types the number in lastType is what
        // remains.
        if (type == 0)
            m_log.push_back(std::string("res.SetTypePath ") + folder);
        lastType = type;
    }
    unsigned lastType = 0;

private:
    Log& m_log;
};

// A white square of twice the half size at the sea scene's point (x, 0, z), seen from the battle's tilt: what the
// view's pictures draw in place of a ship.
inline void DrawSquareAt(IDirect3DDevice8* device, float x, float z, float half)
{
    struct SVertex
    {
        float x, y, z;
        D3DCOLOR colour;
    };
    // The ground is seen at 45 degrees, which shortens depth by 0.7071, so the quad is made longer
    // to look square. With half 10, depth is 14.14: 20 wide and 28.28 deep, and 28.28 * 0.7071 is
    // 20 again.
    const float depth = half / 0.70710678f;
    const SVertex quad[4] = {{x - half, 0.0f, z - depth, 0xFFFFFFFF},
                             {x - half, 0.0f, z + depth, 0xFFFFFFFF},
                             {x + half, 0.0f, z - depth, 0xFFFFFFFF},
                             {x + half, 0.0f, z + depth, 0xFFFFFFFF}};
    // Unlit, untextured and without culling or depth test, the quad shows its plain vertex colour
    // whatever was drawn before. These states are not put back, so drawing that follows must set
    // its own. The position comes from the transforms the device holds at that moment.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTexture(0, nullptr);
    // In Direct3D 8 this call also takes a vertex format code. The code must match SVertex: three
    // floats and then the colour.
    device->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SVertex));
}

// The stand-ins in place of the engine's and the sea scene's objects, over a device of a hidden window, with the
// view's class in the drawable factory when there is one; everything goes back as it was.
class CBattleViewRig
{
public:
    // The device comes before the globals are touched: if the window, Direct3D or the device is
    // lacking, the constructor throws with the globals as they were.
    explicit CBattleViewRig(int width = 1024, int height = 768) : facade(log), resources(log), renderer2D(log)
    {
        m_window = ND3D8Test::CreateWindow(width, height);
        m_d3d = Direct3DCreate8(D3D_SDK_VERSION);
        if (!m_window || !m_d3d)
            throw std::runtime_error("The battle view's rig has no window or no Direct3D");
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = static_cast<UINT>(width);
        params.BackBufferHeight = static_cast<UINT>(height);
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.BackBufferCount = 1;
        // With this swap effect the back buffer's content is undefined after Present, so a picture
        // must be read before presenting.
        params.SwapEffect = D3DSWAPEFFECT_DISCARD;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = TRUE;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        // Asks for hardware vertex processing, so an adapter that lacks it ends in the exception
        // below.
        if (FAILED(m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, ND3D8Test::HandleOf(m_window),
                                       D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &m_device)))
            throw std::runtime_error("The battle view's rig has no device");
        renderer3D = std::make_unique<CRecRenderer3D>(log, m_device);
        m_renderer3D = std::exchange(NK2dLib::g_pRenderer3D, renderer3D.get());
        m_resources = std::exchange(NK2dLib::g_pResrcManager, &resources);
        m_facade = std::exchange(g_pSceneFacade, &facade);
        // The factory is optional: without one the view cannot be made by class name through it,
        // and the rest of the rig works the same.
        if (NK2dLib::g_pDrawableFactory)
            NK2dLib::g_pDrawableFactory->RegisterDrawableClass("CSeaBattleView", 114,
                                                               &NK2dLib::LoadDrawableInstance<CSeaBattleView>,
                                                               &NK2dLib::CreateDrawableInstance<CSeaBattleView>);
    }
    ~CBattleViewRig()
    {
        g_pSceneFacade = m_facade;
        NK2dLib::g_pResrcManager = m_resources;
        NK2dLib::g_pRenderer3D = m_renderer3D;
        renderer3D.reset();
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
        if (m_window)
            ND3D8Test::DestroyWindow(m_window);
    }
    // The globals point at members of this very object, so it must stay at one address. Deleting
    // the copy also leaves it without a move.
    CBattleViewRig(const CBattleViewRig&) = delete;
    CBattleViewRig& operator=(const CBattleViewRig&) = delete;

    // Adds no reference: the rig releases the device, and the caller must not.
    IDirect3DDevice8* Device() const { return m_device; }

    // Declared first because the members below take a reference to it when constructed; it is also
    // destroyed after them.
    Log log;
    CRecFacade facade;
    CRecResources resources;
    CRecRenderer2D renderer2D;
    // A pointer because it needs the device, which exists only once the constructor body has run
    // that far.
    std::unique_ptr<CRecRenderer3D> renderer3D;

private:
    SDL_Window* m_window = nullptr;
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    // The pointers found in the globals, possibly null, kept to be put back and not owned.
    CRenderer3D* m_renderer3D = nullptr;
    CResrcManager* m_resources = nullptr;
    CGantrovaExtension* m_facade = nullptr;
};
} // namespace NBattleViewRig
