#include "Screen.h"

#include "Application.h"
#include "DrawableFactory.h"
#include "ErrorLog.h"
#include "LibraryGlobals.h"
#include "NotBuiltYet.h"

#include <list>

namespace NK2dLib
{
namespace
{
const char kSource[] = "K2d\\Screen.cpp";
} // namespace

CScreen::CScreen(const std::string& name, CObject* parent, std::int32_t definitionId)
    : CDrawable(name, parent, definitionId), m_textTableName(name)
{
    if (g_pApplication)
        g_pApplication->LoadStringTable(m_textTableName.c_str());
}

CScreen::~CScreen()
{
    if (g_pApplication)
        g_pApplication->UnloadStringTable(m_textTableName.c_str());
}

CDrawable* CScreen::LoadInstance(const std::string& windowName, CObject* parent, CChunkStream* file)
{
    return LoadDrawableInstance<CScreen>(windowName, parent, file);
}

CDrawable* CScreen::CreateInstance(const std::string& windowName, CObject* parent)
{
    return CreateDrawableInstance<CScreen>(windowName, parent);
}

const std::string& CScreen::GetClassName() const
{
    static const std::string name = "CScreen";
    return name;
}

bool CScreen::LoadProperties(const char* /*iniFile*/)
{
    throw CNotBuiltYet("CScreen::LoadProperties (screens from ini definitions)");
}

bool CScreen::Load(CChunkStream& stream)
{
    if (!CDrawable::Load(stream))
        return false;
    std::uint8_t record[kRecordSize];
    stream.Read(record, kRecordSize);
    std::uint32_t count = 0;
    stream >> count;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        CDrawable* child = g_pDrawableFactory ? g_pDrawableFactory->CreateFromFile(this, stream) : nullptr;
        if (!child)
            return false;
        DebugPrint(g_pErrorLog, kSource, __LINE__, "%s: Created Drawable type %s.\n", GetClassName().c_str(),
                   child->GetClassName().c_str());
    }
    return true;
}

bool CScreen::Save(CChunkStream& /*stream*/)
{
    return false;
}

void CScreen::CopyTo(CDrawable* other)
{
    CDrawable::CopyTo(other);
    if (!other || !m_children || !g_pDrawableFactory)
        return;
    const std::list<CObject*> children = *m_children;
    for (CObject* child : children)
        if (child->IsDrawable())
        {
            auto* drawable = static_cast<CDrawable*>(child);
            g_pDrawableFactory->CloneDrawable(drawable->GetClassName(),
                                              other->GetWindowName() + drawable->GetWindowName(), other, drawable);
        }
}

void CScreen::OnHitTest(CHitTestMessage& message)
{
    message.hit = 0;
}
} // namespace NK2dLib
