/*
 * Writes fixed values to one texture stage through the device; nothing is read or saved first, so
 * a caller gets the defaults back and not the state it found.
 */
#include "StageDefaults.h"

void RestoreStageDefaults(IDirect3DDevice8* d, DWORD stage)
{
    d->SetTexture(stage, nullptr);
    // A disabled colour operation ends the stage chain, so resetting stage 1 also keeps the stages
    // after it out of the next draw.
    d->SetTextureStageState(stage, D3DTSS_COLOROP, stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    d->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_CURRENT);
    d->SetTextureStageState(stage, D3DTSS_ALPHAOP, stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE);
    d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
    // Stage n reads coordinate set n again, which undoes any crossed mapping.
    d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage);
    d->SetTextureStageState(stage, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
    d->SetTextureStageState(stage, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
    d->SetTextureStageState(stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(stage, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    d->SetTextureStageState(stage, D3DTSS_MAXMIPLEVEL, 0);
}
