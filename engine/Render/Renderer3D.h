#pragma once

#include "DXAPDirect3DX.h"
#include "Float.h"
#include "Matrix4x4.h"
#include "OcclusionCuller.h"
#include "ScratchVector.h"
#include "Vector.h"
#include "d3d8.h"

#include <cstdint>
#include <memory>
#include <vector>

class CBaseAABB;
class CBase3DObject;
class CBaseLight;
class CBaseModifier;
class CCamera;
class CLODSelector;
class CResrcDynIndexBuffer;
class CResrcDynVertexBuffer;
class CTransformationNode;
class CVisible3DObject;

// Draws the 3D world seen from a camera: gathers the objects in the view volume from the world's box tree,
// optionally drops those hidden behind occluders, draws solid objects near to far and the rest far to near in
// runs of equal priority, gives each its lights, lets the modifiers add their passes and updates the levels of
// detail. Made once by the engine entry, which makes it the engine's current renderer.
class CRenderer3D
{
public:
    enum : std::uint32_t
    {
        // Occlusion culling; the camera's collection then hands over the tree nodes as well.
        RENDER_OCCLUSION = 2,
        // Only the global lights, and no box-tree query per object: no local lights or modifiers.
        RENDER_GLOBAL_ONLY = 4,
    };
    enum : unsigned
    {
        MAX_LOCAL_LIGHTS = 8,
        BATCH_OBJECTS = 1024,
        MAX_BATCHES = 32,
    };
    // The engine variable (I, V, I, E in memory) through which effect programs read the inverse view.
    static constexpr std::uint32_t kInverseViewVariable = 0x45495649;

    CRenderer3D();
    CRenderer3D(const CRenderer3D&) = delete;
    CRenderer3D& operator=(const CRenderer3D&) = delete;

    virtual void AddLight(CBaseLight* light);
    virtual void AddModifier(CBaseModifier* modifier);
    virtual IDirect3DDevice8* Device() const;
    virtual void SetRenderFlags(std::uint32_t flags);
    virtual std::uint32_t RenderFlags() const;
    virtual CBaseLight* Light(unsigned index) const;
    virtual CBaseModifier* Modifier(unsigned index) const;
    virtual unsigned LightCount() const;
    virtual unsigned ModifierCount() const;
    virtual const CMatrix4x4* InverseViewMatrix() const;
    virtual int PrimitiveCount() const;
    virtual void SetProjectionMatrix(const CMatrix4x4& matrix);
    virtual const CMatrix4x4* ProjectionMatrix() const;
    virtual void RenderInBox(const CVector& center, const CVector& extent);
    virtual void RenderNode(CTransformationNode* node);
    virtual void RenderObject(CVisible3DObject* object);
    virtual void Render(CCamera* camera);
    virtual void RenderBox(const CBase3DObject* object, D3DCOLOR colour);
    virtual void SetViewMatrix(const CMatrix4x4& matrix);
    virtual const CMatrix4x4* ViewMatrix() const;
    virtual void RemoveLight(CBaseLight* light);
    virtual void RemoveModifier(CBaseModifier* modifier);
    virtual void ResetPrimitiveCount();
    virtual void RenderWireframe(CVisible3DObject* object, D3DCOLOR colour);
    virtual void SetTextureFilter(DWORD filter);
    virtual void SetAmbient(D3DCOLOR colour);
    virtual void SetLODScale(float scale);
    // Gives back its shared buffers and stops being the current renderer.
    virtual ~CRenderer3D();

    // The shadow volumes' shared dynamic buffers, fetched on the first call; one reference held to each.
    void SharedShadowBuffers();
    CResrcDynVertexBuffer* ShadowVertexBuffer() const { return m_shadowVertexBuffer; }
    CResrcDynIndexBuffer* ShadowIndexBuffer() const { return m_shadowIndexBuffer; }

    // The occlusion buffer follows the viewport, a quarter of it in each direction, while occlusion culling is on.
    void ViewportChanged(const D3DVIEWPORT8& viewport);
    const COcclusionCuller& OcclusionCuller() const { return m_culler; }
    const CMatrix4x4& ProjectionViewportMatrix() const { return m_projectionViewport; }
    const CMatrix4x4& ViewProjectionMatrix() const { return m_viewProjection; }
    CCamera* LastCamera() const { return m_camera; }
    // A pass that renders the scene from a camera of its own gives the frame's camera back afterwards.
    void _LastCamera(CCamera* camera) { m_camera = camera; }
    // The nearest view depth of the box, but at least 1.0: the key that orders the objects.
    float SortKey(const CBaseAABB& box) const;
    float LODScale() const { return m_lodScale; }

    // Level-of-detail selectors enter and leave the list themselves.
    void _AddLODSelector(CLODSelector* selector);
    void _RemoveLODSelector(CLODSelector* selector);
    const std::vector<CLODSelector*>& _LODSelectors() const { return m_lodSelectors; }

    static CRenderer3D* Current();

    // A modifier with the objects it meets, gathered while drawing: at most BATCH_OBJECTS of them.
    struct SModifierBatch
    {
        CBaseModifier* modifier = nullptr;
        std::vector<CVisible3DObject*> objects;
    };

private:
    struct SSortEntry
    {
        CBaseAABB* box;
        float key;
        unsigned order;
    };
    // The lists of one drawing call that grow with the objects it draws. The renderer keeps them from call to
    // call, so that after the first frames nothing is allocated, and keeps one set for each call made inside
    // another (a modifier's pass may render the scene again). The batches in use are the first batchCount.
    struct SCallLists
    {
        std::vector<SSortEntry> entries;
        std::vector<CVisible3DObject*> drawn;
        std::vector<CVisible3DObject*> putAside;
        std::vector<SModifierBatch> batches;
        unsigned batchCount = 0;
    };
    // Holds the lists of its depth for one call.
    class CCall;

    void UpdateViewDerived();
    // The entries to draw, sorted; returns their number.
    unsigned BuildRenderList(const scratchvector<CBaseAABB*>& visible, SSortEntry* entries);
    bool PassesOcclusion(CBaseAABB& box);
    void DrawWithLights(SCallLists& lists, CVisible3DObject& object);
    void JoinBatch(SCallLists& lists, CBaseModifier* modifier, CVisible3DObject* object);
    void RunBatches(const SCallLists& lists);
    void DrawAlone(CVisible3DObject& object);

    std::uint32_t m_renderFlags = 0;
    int m_primitiveCount = 0;
    float m_lodScale = 0.0f;
    CMatrix4x4 m_view;
    CMatrix4x4 m_inverseView;
    CMatrix4x4 m_projection;
    CMatrix4x4 m_projectionViewport;
    CMatrix4x4 m_viewProjection;
    CDXAutoPtrD3DXMesh m_boxMesh;
    COcclusionCuller m_culler;
    CCamera* m_camera = nullptr;
    std::vector<CBaseModifier*> m_modifiers;
    std::vector<CBaseLight*> m_lights;
    std::vector<CLODSelector*> m_lodSelectors;
    CResrcDynVertexBuffer* m_shadowVertexBuffer = nullptr;
    CResrcDynIndexBuffer* m_shadowIndexBuffer = nullptr;
    std::vector<std::unique_ptr<SCallLists>> m_callLists;
    unsigned m_callDepth = 0;
};
