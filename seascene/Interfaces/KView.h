#pragma once

class CRotationAnimator;

// The large sea and island map drawn from square image tiles through the engine's 2D renderer, with its
// lit modes, the treasure-map picture and the arrow marker of the 3D scene.
class CKView
{
public:
    CKView() = default;
    CKView(const CKView&) = delete;
    CKView& operator=(const CKView&) = delete;
    virtual ~CKView() = default;

    virtual void Load(const char* basePath, int viewWidth, int viewHeight, int cacheSize);
    virtual void Render(int x, int y);
    virtual void RenderTreasureMap(int x, int y);
    virtual void SetPosition(int x, int y);
    virtual void SetMode(int mode);
    // The four arguments are not used.
    virtual CRotationAnimator* CreateArrow(int, int, int, int);
};
