#pragma once

#include "Drawable.h"

#include <d3d8.h>

#include <cstdint>
#include <string>

class CCamera;

namespace NK2dLib
{
// Shows a part of the engine's 3D world inside its rectangle: it names a scene, which the library's world
// manager loads into the engine world once, and a camera in that world, from which it renders the world each
// time it is drawn, between the 2D drawables before and after it.
class C3DScene : public CDrawable
{
public:
    static constexpr std::uint32_t kRecordSize = 524;
    static constexpr std::uint32_t kSceneNameSize = 256;
    static constexpr std::uint32_t kCameraNameSize = 264;
    // The near distance the camera's projection is made with.
    static constexpr float kNearDistance = 0.1f;

    C3DScene(const std::string& name, CObject* parent, std::int32_t definitionId);
    ~C3DScene() override;

    static CDrawable* LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file);
    // The control made empty closes the 2D block before it draws, as a loaded one does.
    static CDrawable* CreateInstance(const std::string& windowName, CObject* parent);

    const std::string& GetClassName() const override;
    bool LoadProperties(const char* iniFile) override;
    // False when the engine world cannot have the scene; a record without a scene name loads nothing.
    bool Load(CChunkStream& stream) override;
    bool Save(CChunkStream& stream) override;
    void CopyTo(CDrawable* other) override;
    // Activates the camera's scene and renders it into the rectangle over a cleared depth buffer; the device's
    // viewport is given back afterwards, whatever happens.
    void OnDraw(CDrawMessage& message) override;

    const std::string& GetSceneName() const { return m_sceneName; }
    const std::string& GetCameraName() const { return m_cameraName; }
    void SetSceneName(const std::string& name) { m_sceneName = name; }
    void SetCameraName(const std::string& name) { m_cameraName = name; }
    // The camera found at the last draw (null when there was none).
    CCamera* GetCamera() const { return m_camera; }
    const D3DVIEWPORT8& GetViewport() const { return m_viewport; }

private:
    std::string m_sceneName;
    std::string m_cameraName;
    CCamera* m_camera = nullptr;
    D3DVIEWPORT8 m_viewport{};
};
} // namespace NK2dLib
