/*
 * Casts soft shadows through two shared render textures. For each pair of light and caster, Apply
 * draws the caster's silhouette into texture A as the light sees it, lets Soften multiply shifted
 * samples of it into texture B, and draws the receivers again with the result projected onto them,
 * multiplying the frame's colours. Both textures are reused for the next pair, so one pair is
 * finished before another starts. _LightProjection supplies the matrices for the silhouette and
 * for the projection, which have to agree, and Update has to fill the caster list first.
 */
#include "SoftShadow.h"

#include "BaseLight.h"
#include "DirectionalLight.h"
#include "EngineState.h"
#include "Graphics.h"
#include "HRException.h"
#include "PointLight.h"
#include "RenderDevice.h"
#include "RenderModifier.h"
#include "RenderStateSaver.h"
#include "Renderer3D.h"
#include "TextureStageStateSaver.h"
#include "TransformationNode.h"
#include "Visible3DObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr const char* kSoftShadowSource = "world\\objects\\Modifier\\SoftShadow";

// The samples' sub-texel offsets: count n reads rows n to 2n - 1.
constexpr float kSoftShadowOffsets[16][2] = {
    {0.0f, 0.0f},       {0.0f, 0.0f},       {0.75f, 0.25f},     {0.25f, 0.75f},
    {0.375f, 0.25f},    {0.125f, 0.75f},    {0.875f, 0.25f},    {0.625f, 0.75f},
    {0.5625f, 0.4375f}, {0.0625f, 0.9375f}, {0.3125f, 0.6875f}, {0.6875f, 0.8125f},
    {0.8125f, 0.1875f}, {0.9375f, 0.5625f}, {0.4375f, 0.0625f}, {0.1875f, 0.3125f}};

float SoftShadowDot(const float* a, const float* b, int n)
{
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += a[i] * b[i];
    return sum;
}

// The length counts all four components. A zero vector stays as it is instead of being divided by
// zero.
void SoftShadowNormalise(float* v)
{
    const float length = std::sqrt(SoftShadowDot(v, v, 4));
    if (length > 0.0f)
        for (int i = 0; i < 4; ++i)
            v[i] /= length;
}

// A vector as a row, with its own w, times the matrix.
void SoftShadowTimes(const CVector& v, const D3DMATRIX& m, float* out)
{
    // A w of 0 leaves out the translation row, so a direction is turned and scaled but not moved.
    for (int j = 0; j < 4; ++j)
        out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + v.w * m.m[3][j];
}
} // namespace

CSoftShadow::CSoftShadow(const char* name, CTransformationNode* parent, const CVector& center, const CVector& extent)
    : CBaseShadow(name, parent, center, extent)
{
}

CSoftShadow::CSoftShadow(CXMLINode& element, CTransformationNode* parent) : CBaseShadow(element, parent) {}

CSoftShadow::CSoftShadow(const CSoftShadow& source, CTransformationNode* parent, const char* name)
    : CBaseShadow(source, parent, name)
{
}

CSoftShadow::~CSoftShadow() = default;

// Null when there is no memory for the object.
IBaseObject* CSoftShadow::Clone(ITransformationNode* parent, const char* name, std::uint32_t) const
{
    return new (std::nothrow) CSoftShadow(*this, static_cast<CTransformationNode*>(parent), name);
}

bool CSoftShadow::WhoAreYou(NGantrova::RTTI kind) const
{
    return kind == NGantrova::RTTI_SOFTSHADOW || CBaseShadow::WhoAreYou(kind);
}

// The object given is not used; the list comes from _FindCasters, and Apply draws nothing while it
// is empty.
void CSoftShadow::Update(const CVisible3DObject*)
{
    _FindCasters(m_casters);
}

// Returns what one sample takes away, of 255. Intensity 64 with 2 samples: the root of 64/255 is
// about 0.501, so each keeps 128 and the result is 127; two samples together keep 128/255 squared,
// about 64/255 again. A count of 0 is treated as 1.
unsigned CSoftShadow::_SampleDarkening(unsigned intensity, unsigned samples)
{
    const double kept = std::pow(double(intensity & 0xFF) / 255.0, 1.0 / double(samples ? samples : 1));
    return 255u - static_cast<unsigned>(std::lround(255.0 * kept));
}

// Rounds down to 8, 4, 2 or 1, so 5 gives 4 and 0 gives 1. The offset table has rows for just
// these counts.
unsigned CSoftShadow::_SampleCount(unsigned antialiasing)
{
    for (unsigned count : {8u, 4u, 2u})
        if (antialiasing >= count)
            return count;
    return 1;
}

unsigned CSoftShadow::_SoftenStages(unsigned simultaneousTextures)
{
    // Eight texture pairs per vertex: more stages would read pairs the quad does not have.
    const unsigned stages = std::clamp(simultaneousTextures, 1u, 8u);
    // Rounds down to a power of two, 3 to 2 and 6 to 4, so that a larger sample count divides
    // evenly into passes.
    if (stages == 3)
        return 2;
    if (stages > 4 && stages < 8)
        return 4;
    return stages;
}

// Places an eye at the light, looks at the caster's centre and fits a projection around its world
// box. view and projection serve to draw the silhouette; texture takes a camera-space position to
// the same place on the map, before the shift into texture coordinates that Apply adds. The flags
// returned tell the device whether to divide by the last coordinate.
std::uint32_t CSoftShadow::_LightProjection(const CBaseLight& light, const CVisible3DObject& caster,
                                            const CMatrix4x4& inverseView, CMatrix4x4& view, CMatrix4x4& projection,
                                            CMatrix4x4& texture)
{
    const CVector& centre = caster._AABB().Center();
    const CVector& extent = caster._AABB().SpcExt();
    const float c[4] = {centre.x, centre.y, centre.z, centre.w};
    const bool directional = light.WhoAreYou(NGantrova::RTTI_DIRECTIONALLIGHT);
    float eye[4];
    if (directional)
    {
        float d[4];
        SoftShadowTimes(static_cast<const CDirectionalLight&>(light).Direction(), _ParentWorld(light), d);
        // A directional light has no place, so the eye stands back against its direction. With a
        // unit direction the centre lies at depth 100, inside the range of 1 to 500 used below.
        for (int i = 0; i < 4; ++i)
            eye[i] = c[i] - 100.0f * d[i];
    }
    else
    {
        const CVector displacement = light.WhoAreYou(NGantrova::RTTI_POINTLIGHT)
                                         ? static_cast<const CPointLight&>(light).Displacement()
                                         : CVector(0, 0, 0, 0);
        SoftShadowTimes(displacement, _ParentWorld(light), eye);
        const CVector& place = light._AABB().Center();
        eye[0] += place.x, eye[1] += place.y, eye[2] += place.z, eye[3] += place.w;
    }
    float forward[4] = {c[0] - eye[0], c[1] - eye[1], c[2] - eye[2], c[3] - eye[3]};
    // Taken before normalising, as the cone's angle below needs it.
    const float distance = std::sqrt(SoftShadowDot(forward, forward, 4));
    SoftShadowNormalise(forward);
    // A light straight along the world's y axis has no up from it: the z axis stands in.
    float up[4] = {-forward[1] * forward[0], 1.0f - forward[1] * forward[1], -forward[1] * forward[2],
                   -forward[1] * forward[3]};
    // Up is the y axis less its part along forward. For forward (0, -1, 0) nothing is left of it,
    // and the same step on the z axis gives (0, 0, 1).
    if (std::sqrt(SoftShadowDot(up, up, 4)) <= 1e-6f)
        for (int i = 0; i < 4; ++i)
            up[i] = (i == 2 ? 1.0f : 0.0f) - forward[2] * forward[i];
    up[3] = 0.0f;
    SoftShadowNormalise(up);
    // Up cross forward, in this order, gives a left-handed base: y cross z is x.
    const float right[3] = {up[1] * forward[2] - up[2] * forward[1], up[2] * forward[0] - up[0] * forward[2],
                            up[0] * forward[1] - up[1] * forward[0]};

    // Points are row vectors, so the axes stand in the columns; the last row moves the eye to the
    // origin.
    view.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        view.m[i][0] = right[i];
        view.m[i][1] = up[i];
        view.m[i][2] = forward[i];
    }
    view.m[3][0] = -SoftShadowDot(right, eye, 3);
    view.m[3][1] = -SoftShadowDot(up, eye, 3);
    view.m[3][2] = -SoftShadowDot(forward, eye, 4);

    // Half the box's width as the light sees it. With extents of 1 and a view turned by 45 degrees
    // about y this is 0.707 + 0.707 = 1.414.
    const float ex =
        std::fabs(extent.x * view.m[0][0]) + std::fabs(extent.y * view.m[1][0]) + std::fabs(extent.z * view.m[2][0]);
    const float ey =
        std::fabs(extent.x * view.m[0][1]) + std::fabs(extent.y * view.m[1][1]) + std::fabs(extent.z * view.m[2][1]);
    // The projection for the texture lookup: x and y scale as in projection, but the depth mapping
    // is not needed.
    CMatrix4x4 q;
    std::uint32_t flags;
    for (auto& row : projection.m)
        for (float& value : row)
            value = 0.0f;
    if (directional)
    {
        // A box a little wider than the caster, from depth 1 to 500.
        const float size = 1.7021277f * std::max(2.0f * ex, 2.0f * ey);
        // For ex = 1 and a smaller ey, size is 3.404 and the caster's edge lands at 0.5875 of the
        // half map. The white rim matters, since clamped addressing repeats the border texels
        // outside the map.
        projection.m[0][0] = projection.m[1][1] = 2.0f / size;
        projection.m[2][2] = 0.002004008f;
        projection.m[3][2] = -0.002004008f;
        projection.m[3][3] = 1.0f;
        q.m[0][0] = q.m[1][1] = 2.0f / size;
        flags = D3DTTFF_COUNT2;
    }
    else
    {
        // The cone just around the caster, from depth 0.1 to 100.
        const float half = std::max(ex, ey) / distance;
        // The cotangent of half the opening angle. A half width of 1 at distance 10 gives 0.1 and
        // k = 9.967, so the edge lands at 9.967 / 10, just inside the map.
        const float k = std::cos(half) / std::sin(half);
        projection.m[0][0] = projection.m[1][1] = k;
        projection.m[2][2] = 1.001001f;
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -0.1001001f;
        q.m[0][0] = q.m[1][1] = k;
        // Depth becomes the last coordinate, by which D3DTTFF_PROJECTED divides.
        q.m[2][3] = 1.0f;
        q.m[3][3] = 0.0f;
        flags = D3DTTFF_COUNT4 | D3DTTFF_PROJECTED;
    }
    // Camera space to world, then to the light's view, then onto the map; with row vectors the
    // first step stands leftmost.
    CMatrix4x4::Multiply(inverseView, view, texture);
    CMatrix4x4::Multiply(texture, q, texture);
    return flags;
}

// Returns the texture to project, which is A itself for a single sample. Both ways end with
// blending and alpha test on, as the receivers' draws need them; otherwise B is left as render
// target, and the caller has to put its own back.
IDirect3DTexture8* CSoftShadow::Soften(unsigned samples, IDirect3DTexture8* mapA, IDirect3DTexture8* mapB) const
{
    IDirect3DDevice8* device = RenderDevice();
    if (samples == 1)
    {
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        return mapA;
    }
    D3DSURFACE_DESC description{};
    CheckHResult(mapB->GetLevelDesc(0, &description), kSoftShadowSource, __LINE__);
    // The width serves for both directions, so the map has to be square.
    const float a = static_cast<float>(description.Width);

    CDXAutoPtrDirect3DVertexBuffer8 quad;
    CheckHResult(device->CreateVertexBuffer(4 * kSofteningStride, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                                            kSofteningFormat, D3DPOOL_DEFAULT, quad.Out()),
                 kSoftShadowSource, __LINE__);
    BYTE* data = nullptr;
    CheckHResult(quad->Lock(0, 0, &data, D3DLOCK_DISCARD), kSoftShadowSource, __LINE__);
    for (int corner = 0; corner < 4; ++corner)
    {
        float vertex[kSofteningStride / sizeof(float)] = {};
        // Bit 0 picks right and bit 1 bottom: top left, top right, bottom left, bottom right, the
        // order of a two-triangle strip.
        const bool right = corner & 1, bottom = corner & 2;
        vertex[0] = right ? a + 0.5f : -0.5f;
        vertex[1] = bottom ? a + 0.5f : -0.5f;
        for (unsigned k = 0; k < samples; ++k)
        {
            // One coordinate pair per sample. Two samples read rows 2 and 3, shifted by 0.75 and
            // 0.25 of a texel in x; on a map 256 wide the first is 0.75 / 256.
            vertex[4 + 2 * k] = (right ? 1.0f : 0.0f) + kSoftShadowOffsets[samples + k][0] / a;
            vertex[5 + 2 * k] = (bottom ? 1.0f : 0.0f) + kSoftShadowOffsets[samples + k][1] / a;
        }
        std::memcpy(data + corner * kSofteningStride, vertex, kSofteningStride);
    }
    quad->Unlock();

    CDXAutoPtrDirect3DSurface8 surfaceB;
    CheckHResult(mapB->GetSurfaceLevel(0, surfaceB.Out()), kSoftShadowSource, __LINE__);
    device->SetStreamSource(0, quad.Get(), kSofteningStride);
    device->SetVertexShader(kSofteningFormat);
    device->SetRenderTarget(surfaceB.Get(), nullptr);

    D3DCAPS8 caps{};
    device->GetDeviceCaps(&caps);
    const unsigned stages = _SoftenStages(caps.MaxSimultaneousTextures);
    const unsigned used = std::min(stages, samples);
    // Stage 0 already shows A; each further stage multiplies one more shifted sample into it.
    for (unsigned stage = 1; stage < used; ++stage)
    {
        device->SetTexture(stage, mapA);
        device->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
    }
    device->SetTexture(0, mapA);
    // The first pass writes texture B as it is: blending or testing would keep the last caster's map.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // 8 samples on 4 stages take two passes, with pairs 0 to 3 and then 4 to 7. 2 samples on 4
    // stages take one pass, in which just two stages have a texture.
    const unsigned passes = samples < stages ? 1 : samples / stages;
    for (unsigned pass = 0; pass < passes; ++pass)
    {
        for (unsigned stage = 0; stage < stages; ++stage)
            device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, pass * stages + stage);
        device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
        // Every later pass multiplies into what is there.
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    }
    for (unsigned stage = 1; stage < 8; ++stage)
    {
        device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
        device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
        // Texture A turns into a render target again at the next caster.
        if (stage < used)
            device->SetTexture(stage, nullptr);
    }
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    // The stream would keep the quad alive past the next device reset.
    device->SetStreamSource(0, nullptr, 0);
    return mapB;
}

unsigned CSoftShadow::Apply(unsigned count, CVisible3DObject* const* objects)
{
    // The list comes from Update.
    if (m_casters.empty() || (m_flags & FLAG_INACTIVE))
        return 0;
    // Outside a frame of the 3D renderer there is no view to project into.
    const CRenderer3D* renderer = CRenderer3D::Current();
    const CGraphics* graphics = EngineState().graphics;
    IDirect3DDevice8* device = RenderDevice();
    if (!renderer || !graphics || !device)
        return 0;
    IDirect3DTexture8* mapA = graphics->_RT32A().Get();
    IDirect3DTexture8* mapB = graphics->_RT32B().Get();
    if (!mapA || !mapB)
        return 0;
    const unsigned samples = _SampleCount(m_antialiasing);

    SRenderModifier receiver;
    // The texture coordinates start as camera-space positions, which is why the texture matrix
    // begins with the inverse view.
    receiver.texCoordIndexFlags = D3DTSS_TCI_CAMERASPACEPOSITION;
    receiver.lodFactor = 1.0f;
    receiver.useTextureStage = true;
    SRenderModifier casting;
    casting.lodFactor = 1.0f;
    casting.useTextureStage = false;

    CDXAutoPtrDirect3DSurface8 savedTarget;
    CDXAutoPtrDirect3DSurface8 savedDepth;
    D3DVIEWPORT8 savedViewport{};
    device->GetRenderTarget(savedTarget.Out());
    device->GetDepthStencilSurface(savedDepth.Out());
    device->GetViewport(&savedViewport);

    // Blending and alpha test have no saver here, so they are switched off by hand after each
    // caster and on failure.
    CRenderStateSaver sourceBlend(D3DRS_SRCBLEND);
    CRenderStateSaver destinationBlend(D3DRS_DESTBLEND);
    CRenderStateSaver depthWrite(D3DRS_ZWRITEENABLE);
    CRenderStateSaver alphaReference(D3DRS_ALPHAREF);
    CRenderStateSaver alphaFunction(D3DRS_ALPHAFUNC);
    CRenderStateSaver factor(D3DRS_TEXTUREFACTOR);
    CRenderStateSaver lighting(D3DRS_LIGHTING);
    CTextureStageStateSaver addressU(0, D3DTSS_ADDRESSU);
    CTextureStageStateSaver addressV(0, D3DTSS_ADDRESSV);
    CTextureStageStateSaver colourOp(0, D3DTSS_COLOROP);
    CTextureStageStateSaver colourArg(0, D3DTSS_COLORARG1);
    CTextureStageStateSaver alphaArg(0, D3DTSS_ALPHAARG1);
    sourceBlend.Set(D3DBLEND_ZERO);
    destinationBlend.Set(D3DBLEND_SRCCOLOR);
    depthWrite.Set(FALSE);
    // White texels with an alpha of 255 fail the alpha test, so pixels outside the silhouette are
    // not drawn.
    alphaReference.Set(255);
    alphaFunction.Set(D3DCMP_NOTEQUAL);
    // The intensity is what a shadowed pixel keeps, i/255 (0 black, 255 no change), as for the other shadows.
    // The samples multiply: each keeps the n-th root of it, so that all n together keep the whole.
    factor.Set(_SampleDarkening(m_intensity, samples) * 65793u);
    lighting.Set(FALSE);
    addressU.Set(D3DTADDRESS_CLAMP);
    addressV.Set(D3DTADDRESS_CLAMP);
    colourOp.Set(D3DTOP_SELECTARG1);
    // Intensity 64 with one sample gives a factor of 0xBFBFBF, whose complement is 64 per channel.
    // The factor's alpha byte is 0, so the silhouette passes the alpha test that the white around
    // it fails.
    colourArg.Set(D3DTA_TFACTOR | D3DTA_COMPLEMENT);
    alphaArg.Set(D3DTA_TFACTOR);

    const auto restoreTarget = [&]
    {
        device->SetRenderTarget(savedTarget.Get(), savedDepth.Get());
        // Has to follow SetRenderTarget, which resets the viewport to the whole target.
        device->SetViewport(&savedViewport);
        device->SetTransform(D3DTS_VIEW, renderer->ViewMatrix());
        device->SetTransform(D3DTS_PROJECTION, renderer->ProjectionMatrix());
    };
    CMatrix4x4 toTexture;
    // Takes -1 to 1 into 0 to 1 and turns y round, so (-1, 1) becomes (0, 0), the top left. The
    // shift is multiplied by the last coordinate, so it also holds before a projective divide: x =
    // 5 at depth 10 gives 7.5, and 7.5 / 10 is 0.75.
    toTexture.m[0][0] = 0.5f;
    toTexture.m[1][1] = -0.5f;
    toTexture.m[3][0] = 0.5f;
    toTexture.m[3][1] = 0.5f;
    unsigned primitives = 0;
    try
    {
        for (const CBaseLight* light : m_lights)
            for (const CVisible3DObject* caster : m_casters)
            {
                // A hidden object casts no shadow, nor one or a light that has ended.
                if (!light || !caster || (caster->_Flags() & FLAG_INACTIVE))
                    continue;
                CDXAutoPtrDirect3DSurface8 surfaceA;
                CheckHResult(mapA->GetSurfaceLevel(0, surfaceA.Out()), kSoftShadowSource, __LINE__);
                device->SetRenderTarget(surfaceA.Get(), nullptr);
                // White changes nothing when multiplied, so whatever the caster does not cover
                // leaves the receivers alone.
                device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
                // With one sample, texture A is still bound from the caster before, and it must
                // not be read while it is the target.
                device->SetTexture(0, nullptr);
                // Set again for each caster, because the one before ended with the texture as
                // source.
                colourArg.Set(D3DTA_TFACTOR | D3DTA_COMPLEMENT);
                alphaArg.Set(D3DTA_TFACTOR);
                // The silhouette replaces the white: blending would mix in whatever the frame left on.
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

                CMatrix4x4 view, projection, texture;
                receiver.textureTransformFlags =
                    _LightProjection(*light, *caster, *renderer->InverseViewMatrix(), view, projection, texture);
                device->SetTransform(D3DTS_PROJECTION, &projection);
                device->SetTransform(D3DTS_VIEW, &view);
                static_cast<D3DMATRIX&>(casting.worldMatrix) = _ParentWorld(*caster);
                primitives += caster->_Render(casting);

                // From here on colour and alpha come from the map, for Soften's quad as well as
                // for the receivers.
                colourArg.Set(D3DTA_TEXTURE);
                alphaArg.Set(D3DTA_TEXTURE);
                CMatrix4x4::Multiply(texture, toTexture, receiver.textureMatrix);
                IDirect3DTexture8* map = Soften(samples, mapA, mapB);

                // Comes after Soften, which draws into B, and before the receivers, which need the
                // frame's own target and camera.
                restoreTarget();
                device->SetTexture(0, map);
                for (unsigned i = 0; i < count; ++i)
                {
                    const CVisible3DObject* object = objects[i];
                    // The caster is left out, so it does not shadow itself.
                    if (object == caster || !(object->_Flags() & FLAG_RECEIVES_SHADOWS))
                        continue;
                    static_cast<D3DMATRIX&>(receiver.worldMatrix) = _ParentWorld(*object);
                    primitives += object->_Render(receiver);
                }
                device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
                device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
            }
    }
    catch (...)
    {
        restoreTarget();
        device->SetTexture(0, nullptr);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
        throw;
    }
    // The maps are the engine's to reuse: nothing draws with them after the pass.
    device->SetTexture(0, nullptr);
    return primitives;
}
