/*
 * Gives tooltips their common stored part: after the CDrawable data comes a 24-byte record whose
 * one setting is whether the tooltip follows the mouse. Load and Save turn stream exceptions from
 * that record into a false result, and the layout is left to derived classes.
 */
#include "TTipDrawable.h"

#include "ByteReader.h"
#include "ByteWriter.h"
#include "LibraryGlobals.h"
#include "VersionedFileException.h"
#include "WindowManager.h"

namespace NK2dLib
{
namespace
{
const char kTooltipTag[8] = {'T', 'T', 'I', 'P', 'D', 'W', 'B', 0};
} // namespace

CTTipDrawable::CTTipDrawable(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId)
{
}

CTTipDrawable::~CTTipDrawable() = default;

bool CTTipDrawable::LoadProperties(const char*)
{
    return true;
}

bool CTTipDrawable::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize] = {};
    try
    {
        stream.Read(record, kRecordSize);
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    CByteReader reader(record, kRecordSize);
    // The flag lies after the eight-byte tag and the four-byte size, and bit 0 alone counts: 3
    // reads as true, 2 as false.
    reader.Seek(12);
    m_followMouse = (reader.U32() & 1) != 0;
    return true;
}

bool CTTipDrawable::Save(CChunkStream& stream)
{
    try
    {
        if (!CDrawable::Save(stream))
            return false;
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    CByteWriter out;
    out.Bytes(kTooltipTag, sizeof kTooltipTag);
    out.U32(kRecordSize);
    out.U32(m_followMouse ? 1u : 0u);
    // The padding completes the record: 8 + 4 + 4 + 8 = 24 bytes.
    out.Zeros(8);
    try
    {
        stream.Write(out.Data().data(), static_cast<std::uint32_t>(out.Size()));
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
    return true;
}

void CTTipDrawable::ResetProperties()
{
    m_followMouse = true;
}

void CTTipDrawable::UpdateLayout() {}

void SetTooltipDelay(std::uint32_t milliseconds)
{
    // Without a window manager the delay is dropped, not remembered.
    if (g_pWindowManager)
        g_pWindowManager->SetTooltipDelay(milliseconds);
}
} // namespace NK2dLib
