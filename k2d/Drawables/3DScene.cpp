/*
 * Renders a camera's view of the engine's 3D world into the rectangle of a 2D control. Load reads
 * the scene and camera names from a fixed record and has the library's world manager load the
 * scene. OnDraw activates the camera's scene, looks the camera up by name, narrows the device's
 * viewport to the control, clears the depth and renders. A scoped keeper saves the viewport first
 * and restores it on the way out, also after an exception.
 */
#include "3DScene.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "Camera.h"
#include "ControlResources.h"
#include "ErrorLog.h"
#include "FixedField.h"
#include "Graphics.h"
#include "IBaseException.h"
#include "K2dWorldManager.h"
#include "LibraryGlobals.h"
#include "RenderData.h"
#include "Renderer3D.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <cstdio>
#include <cstdlib>

namespace NK2dLib
{
namespace
{
const char k3DSceneSource[] = "K2d\\3DScene.cpp";
constexpr unsigned long kClearDepth = 2;

// Writes exactly size bytes: the name cut to size - 1 characters, then zeros. A 300-character
// scene name is stored as its first 255.
void WriteSceneField(CByteWriter& out, const std::string& name, std::size_t size)
{
    std::vector<char> field(size, 0);
    std::snprintf(field.data(), size, "%s", name.c_str());
    out.Bytes(field.data(), size);
}

// Gives the device the viewport it had before the control drew.
class CViewportKeeper
{
public:
    CViewportKeeper()
    {
        if (g_pGraphics)
            g_pGraphics->GetViewport(m_saved);
    }
    CViewportKeeper(const CViewportKeeper&) = delete;
    CViewportKeeper& operator=(const CViewportKeeper&) = delete;
    // An engine failure on the way back goes to the caller; while another one travels it is dropped, as the
    // first one tells more.
    ~CViewportKeeper() noexcept(false)
    {
        // Without a Set the device was not touched, so an early return from OnDraw writes nothing
        // back.
        if (!g_pGraphics || !m_changed)
            return;
        if (std::uncaught_exceptions() == 0)
        {
            g_pGraphics->Viewport(m_saved);
            return;
        }
        // A second exception leaving a destructor during unwinding would end the program, so it is
        // caught here; it was thrown by pointer and has to be deleted.
        try
        {
            g_pGraphics->Viewport(m_saved);
        }
        catch (NGantrova::IBaseException* exception)
        {
            exception->Delete();
        }
    }
    void Set(const D3DVIEWPORT8& viewport)
    {
        // Marked before the call, so that the old viewport is restored even when this call throws.
        m_changed = true;
        g_pGraphics->Viewport(viewport);
    }

private:
    D3DVIEWPORT8 m_saved{};
    bool m_changed = false;
};
} // namespace

C3DScene::C3DScene(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

C3DScene::~C3DScene() = default;

CDrawable* C3DScene::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<C3DScene>(windowName, parent, file);
}

CDrawable* C3DScene::CreateInstance(const std::string& windowName, CObject* parent)
{
    auto* scene = static_cast<C3DScene*>(CreateDrawableInstance<C3DScene>(windowName, parent));
    // Drawn inside the open 2D block, the world would lie under the 2D output queued before it.
    scene->m_rawDrawing = 1;
    return scene;
}

const std::string& C3DScene::GetClassName() const
{
    static const std::string name = "C3DScene";
    return name;
}

bool C3DScene::LoadProperties(const char*)
{
    return true;
}

bool C3DScene::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    if (!ReadOwnRecord(stream, record, kRecordSize, k3DSceneSource, m_windowName, "3D scene"))
        return false;
    CByteReader reader(record, kRecordSize);
    // A wrong size word is logged and no more: the names are still read from their fixed places, 4
    // + 256 + 264 = 524 bytes in total.
    if (reader.U32() != kRecordSize)
        DebugPrint(g_pErrorLog, k3DSceneSource, __LINE__, "(%s): 3D scene record of the wrong size\n",
                   m_windowName.c_str());
    m_sceneName = FixedFieldText(record + 4, kSceneNameSize);
    m_cameraName = FixedFieldText(record + 4 + kSceneNameSize, kCameraNameSize);
    if (m_sceneName.empty())
    {
        DebugPrint(g_pErrorLog, k3DSceneSource, __LINE__, "(%s): 3D scene without a scene name\n",
                   m_windowName.c_str());
        // A control without a scene still counts as loaded and can still draw, as OnDraw asks just
        // for the camera name.
        m_rawDrawing = 1;
        return true;
    }
    if (!g_pK2dWorldManager || !g_pWorldManager || !g_pK2dWorldManager->LoadScene(m_sceneName, m_cameraName))
        return false;
    g_pWorldManager->Update();
    m_rawDrawing = 1;
    return true;
}

bool C3DScene::Save(CChunkStream& stream)
{
    CByteWriter out;
    out.U32(kRecordSize);
    WriteSceneField(out, m_sceneName, kSceneNameSize);
    WriteSceneField(out, m_cameraName, kCameraNameSize);
    return SaveWithOwnRecord(*this, stream, out.Data());
}

void C3DScene::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    auto* target = dynamic_cast<C3DScene*>(other);
    // Another drawable type gets the base part alone. The camera pointer and viewport are not
    // copied, since drawing sets them.
    if (!target || target == this)
        return;
    target->m_sceneName = m_sceneName;
    target->m_cameraName = m_cameraName;
}

void C3DScene::OnDraw(CDrawMessage& message)
{
    CRenderData* context = message.GetRenderData();
    if (!context || !g_pK2dWorldManager || !g_pWorldManager || !g_pGraphics)
        return;
    CViewportKeeper keeper;
    g_pK2dWorldManager->ActivateScene(m_cameraName);
    IBaseObject* found =
        g_pWorldManager->FindObject(m_cameraName.c_str(), g_pWorldManager->WorldRoot(), NGantrova::RTTI_CAMERA);
    // Null for a name not found as well as for an object that is no camera; GetCamera then reports
    // null too.
    m_camera = dynamic_cast<CCamera*>(found);
    if (!m_camera)
    {
        DebugPrint(g_pErrorLog, k3DSceneSource, __LINE__, "(%s): 3D scene without its camera %s\n",
                   m_windowName.c_str(), m_cameraName.c_str());
        return;
    }
    CRenderer3D* renderer = context->GetRenderer3D();
    if (!renderer)
        return;
    m_viewport.X = static_cast<DWORD>(context->GetOrigin().x);
    m_viewport.Y = static_cast<DWORD>(context->GetOrigin().y);
    // The rectangle may have swapped edges; a width of -320 cast straight to DWORD would become
    // 4294966976.
    m_viewport.Width = static_cast<DWORD>(std::abs(m_rect.Width()));
    m_viewport.Height = static_cast<DWORD>(std::abs(m_rect.Height()));
    m_viewport.MinZ = 0.0f;
    m_viewport.MaxZ = 1.0f;
    keeper.Set(m_viewport);
    // Clears the depth but not the colour: the 2D picture drawn earlier stays behind the world,
    // and old depth values cannot hide it.
    g_pGraphics->Clear(kClearDepth, 0, nullptr, 0, 1.0f, 0);
    CMatrix4x4 projection;
    m_camera->Frustum()->ProjectionMatrix(projection, kNearDistance);
    renderer->SetProjectionMatrix(projection);
    renderer->Render(m_camera);
}
} // namespace NK2dLib
