#pragma once

#include "Drawable.h"
#include "Font.h"
#include "IniReader.h"
#include "ResourceRef.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NK2dLib
{
// The font shared under its file name, registered and loaded when it is new. A font that does not load throws
// CExceptionResNotAdded.
CResourceRef AcquireSharedFont(const std::string& fileName);
inline CFont* SharedFont(const CResourceRef& font)
{
    return static_cast<CFont*>(font.Get());
}

// The shared reader of a definition file, registered when it is new; a file that cannot be read throws
// CExceptionResNotAdded.
CResourceRef AcquireDefinitionFile(const char* iniFile);
inline CIniReader* DefinitionReader(const CResourceRef& reader)
{
    return static_cast<CIniReader*>(reader.Get());
}

class CAnimation;

// Loads the animation file; false, with the engine's exception reported and deleted, when the engine cannot
// give it (a missing file is one).
bool LoadAnimationFile(CAnimation& animation, const char* fileName);

// Reads the control's own record of `size` bytes after its common record; false, with the report "(<window
// name>): Couldn't read the <what>'s record", when the file ends inside it.
bool ReadOwnRecord(CChunkStream& stream, std::uint8_t* record, std::uint32_t size, const char* source,
                   const std::string& windowName, const char* what);
// Writes the drawable's common record, then the control's own; false when either cannot be written.
bool SaveWithOwnRecord(CDrawable& drawable, CChunkStream& stream, const std::vector<std::uint8_t>& record);

// Trims tabs, blanks and line feeds at both ends.
std::string TrimDefinitionWord(const char* text);

// The creator of a control built from its ini definition: the control is deleted when its definition does not
// load, or throws, and marked factory-created when it does.
template <class T>
CDrawable* CreateDrawableWithProperties(const std::string& windowName, CObject* parent, std::int32_t definitionId,
                                        const char* iniFile)
{
    T* drawable = new T(windowName, parent, definitionId);
    bool loaded = false;
    try
    {
        loaded = drawable->LoadProperties(iniFile);
    }
    catch (...)
    {
        delete drawable;
        throw;
    }
    if (!loaded)
    {
        delete drawable;
        return nullptr;
    }
    drawable->SetFactoryCreated(true);
    return drawable;
}
} // namespace NK2dLib
