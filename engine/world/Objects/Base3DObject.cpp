/*
 * Turns each object's own-space box into the axis-aligned world box that the tree files and
 * cameras cull by. Transform rebuilds that box from the parent node's final matrix and, during a
 * step, queues its address with the world manager. A change to the centre or extent alone
 * therefore leaves the world box stale until the next Transform. Constructors and the destructor
 * keep the manager's object count, and loading and saving share one pair of defaults. RenderIcon
 * is separate from this path and draws line icons straight to the device.
 */
#include "Base3DObject.h"

#include "GanSceneParser.h"
#include "Matrix4x3.h"
#include "RenderDevice.h"
#include "RenderStateSaver.h"
#include "TextureStageStateSaver.h"
#include "TransformationNode.h"
#include "WorldManager.h"

#include <cmath>

namespace
{
// Save leaves out values equal to these and loading starts from them, so both must use the same
// pair or an omitted box would read back changed. The w of 1 lets the parent's translation move
// the centre.
const CVector kBase3DDefaultCenter(0, 0, 0, 1);
const CVector kBase3DDefaultExtent(1, 1, 1, 0);
} // namespace

CBase3DObject::CBase3DObject(const char* name, CTransformationNode* parent, std::uint32_t flags, const CVector& center,
                             const CVector& extent, CBaseCrashHandler* handler)
    : CBaseObject(name, parent, flags), m_center(center), m_extent(extent),
      m_worldBox(static_cast<CBase3DObject*>(this)), m_crashHandler(handler)
{
    CountIn();
}

// The source's world box is not taken over, because the new parent may stand elsewhere; the copy
// needs a Transform before its world box means anything.
CBase3DObject::CBase3DObject(const CBase3DObject& source, CTransformationNode* parent, const char* name)
    : CBaseObject(source, parent, name), m_center(source.m_center), m_extent(source.m_extent),
      m_worldBox(static_cast<CBase3DObject*>(this)), m_crashHandler(source.m_crashHandler)
{
    CountIn();
}

CBase3DObject::CBase3DObject(const CBase3DObject& source)
    : CBaseObject(source, SUnlisted{}), m_center(source.m_center), m_extent(source.m_extent),
      m_worldBox(source.m_worldBox), m_crashHandler(source.m_crashHandler)
{
    // Copied links would make the copy look filed in a list it is not in, and its destructor would bridge the
    // source's neighbours.
    m_worldBox.userData = static_cast<CBase3DObject*>(this);
    m_worldBox.next = nullptr;
    m_worldBox.previous = nullptr;
    CountIn();
}

CBase3DObject& CBase3DObject::operator=(const CBase3DObject& source)
{
    if (this == &source)
        return *this;
    _AssignBaseObject(source);
    m_center = source.m_center;
    m_extent = source.m_extent;
    // Copied field by field: assigning the whole box would also overwrite the user data and the
    // list links, leaving this object's neighbours linked to a box that no longer points back.
    m_worldBox.center = source.m_worldBox.center;
    m_worldBox.extent = source.m_worldBox.extent;
    m_worldBox.occluded = source.m_worldBox.occluded;
    m_crashHandler = source.m_crashHandler;
    return *this;
}

CBase3DObject::CBase3DObject(CXMLINode& element, CTransformationNode* parent, std::uint32_t flags,
                             CBaseCrashHandler* handler)
    : CBaseObject(element, parent, flags), m_center(kBase3DDefaultCenter), m_extent(kBase3DDefaultExtent),
      m_worldBox(static_cast<CBase3DObject*>(this)), m_crashHandler(handler)
{
    if (CXMLINode* box = element.ExactNode("AABB"))
        box->ExactAttribute(m_center, "Center").ExactAttribute(m_extent, "SpcExt");
    CountIn();
}

// Last in every constructor: an element that cannot be read leaves the count as it was.
void CBase3DObject::CountIn()
{
    // Without a current manager nothing is counted. The destructor looks the manager up again, so
    // the count balances only while the same one is current at both ends of the object's life.
    if (CWorldManager* world = CWorldManager::Current())
        ++world->m_objectCount;
}

CBase3DObject::~CBase3DObject()
{
    // A box still filed in a tree would leave the tree pointing at freed memory.
    m_worldBox.Remove();
    if (CWorldManager* world = CWorldManager::Current())
        --world->m_objectCount;
}

void CBase3DObject::_AdjustAABB()
{
    // Without a parent node the object's own space serves as world space.
    static const CMatrix4x3 identity;
    const D3DMATRIX& w = m_parent ? m_parent->FinalTrfm() : identity;
    const CVector& c = m_center;
    const CVector& e = m_extent;
    float position[3];
    float half[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        // Row vector times matrix: row 3 holds the translation and is scaled by the centre's w.
        // Centre (0, 0, 2, 1) under an unturned node at (5, 0, 0) lands at (5, 0, 2).
        position[axis] = c.x * w.m[0][axis] + c.y * w.m[1][axis] + c.z * w.m[2][axis] + c.w * w.m[3][axis];
        // Summing absolute values gives the smallest axis-aligned box around the turned one;
        // signed terms could cancel and shrink it. Extent (1, 2, 3) under a quarter turn about z
        // becomes (2, 1, 3).
        half[axis] = std::fabs(e.x * w.m[0][axis]) + std::fabs(e.y * w.m[1][axis]) + std::fabs(e.z * w.m[2][axis]);
    }
    m_worldBox.center = CVector(position[0], position[1], position[2], c.w);
    m_worldBox.extent = CVector(half[0], half[1], half[2], 0.0f);
}

void CBase3DObject::Transform()
{
    _AdjustAABB();
    _ReportMovedBox();
}

void CBase3DObject::_ReportMovedBox()
{
    CWorldManager* world = CWorldManager::Current();
    // Outside a step the two times differ and nothing is queued. The list gets the box's address,
    // not a copy, so the object must outlive its entry, and two transforms in one step push it
    // twice.
    if (world && world->m_currentTime == world->m_stepTime)
        world->m_movedBoxes.push_back(&m_worldBox);
}

bool CBase3DObject::WhoAreYou(NGantrova::RTTI kind) const
{
    // Each class answers for its own kind and then asks its base, so an object also says yes to
    // the kinds it derives from.
    return kind == NGantrova::RTTI_BASE3DOBJECT || CBaseObject::WhoAreYou(kind);
}

void CBase3DObject::Save(CXMLONode& element) const
{
    CBaseObject::Save(element);
    CXMLONode& box = element.AddNode("AABB");
    box.AddAttribute("Center", m_center, kBase3DDefaultCenter);
    box.AddAttribute("SpcExt", m_extent, kBase3DDefaultExtent);
}

void CBase3DObject::RenderIcon(float* vertices, int vertexCount, unsigned short* indices, int lineCount) const
{
    static const CMatrix4x3 identity;
    RenderIcon(m_parent ? m_parent->FinalTrfm() : identity, vertices, vertexCount, indices, lineCount);
}

// Each state is written only where it differs from what the device holds, and the savers put them back in the
// reverse order of their making as they go out of scope.
void CBase3DObject::RenderIcon(const CMatrix4x3& world, float* vertices, int vertexCount, unsigned short* indices,
                               int lineCount) const
{
    IDirect3DDevice8* device = RenderDevice();
    // Bad input leaves before the first saver is made, so no device state is touched.
    if (!device || !vertices || !indices || vertexCount <= 0 || lineCount <= 0)
        return;
    CRenderStateSaver lighting(D3DRS_LIGHTING);
    lighting.Set(FALSE);
    CRenderStateSaver sourceBlend(D3DRS_SRCBLEND);
    sourceBlend.Set(D3DBLEND_ONE);
    CRenderStateSaver destinationBlend(D3DRS_DESTBLEND);
    destinationBlend.Set(D3DBLEND_ZERO);
    CRenderStateSaver factor(D3DRS_TEXTUREFACTOR);
    factor.Set(0xFFFFFFFFu);
    CRenderStateSaver blending(D3DRS_ALPHABLENDENABLE);
    blending.Set(FALSE);
    CRenderStateSaver depthWrites(D3DRS_ZWRITEENABLE);
    depthWrites.Set(FALSE);
    // Stage 0 passes the texture factor straight through, so the icon needs neither a texture nor
    // vertex colours; its vertices carry positions only.
    CTextureStageStateSaver colourOp(0, D3DTSS_COLOROP);
    colourOp.Set(D3DTOP_SELECTARG1);
    CTextureStageStateSaver colourArg(0, D3DTSS_COLORARG1);
    colourArg.Set(D3DTA_TFACTOR);
    // Alpha blending is off, so the alpha only has to be something defined: the factor's, as for the colour.
    CTextureStageStateSaver alphaOp(0, D3DTSS_ALPHAOP);
    alphaOp.Set(D3DTOP_SELECTARG1);
    CTextureStageStateSaver alphaArg(0, D3DTSS_ALPHAARG1);
    alphaArg.Set(D3DTA_TFACTOR);
    // Disabling stage 1 ends the texture cascade there, so stages set up by earlier drawing cannot
    // tint the lines.
    CTextureStageStateSaver secondStage(1, D3DTSS_COLOROP);
    secondStage.Set(D3DTOP_DISABLE);
    // The vertex format and the world matrix have no saver and stay set after the return; whatever
    // draws next must set its own.
    device->SetVertexShader(D3DFVF_XYZ);
    device->SetTransform(D3DTS_WORLD, &world);
    // The stride of 12 is three 4-byte floats. Each line reads two indices, so a box of 8 corners
    // and 12 edges needs 24. Direct3D also drops the stream 0 and index buffer bindings in this
    // call.
    device->DrawIndexedPrimitiveUP(D3DPT_LINELIST, 0, static_cast<UINT>(vertexCount), static_cast<UINT>(lineCount),
                                   indices, D3DFMT_INDEX16, vertices, 12);
}
