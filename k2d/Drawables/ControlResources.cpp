/*
 * Gives the controls their shared fonts and definition readers, and wraps the loading and saving
 * of their records. Exceptions about animation files and records end here as a plain false, with a
 * report when loading, while a resource that cannot be registered still throws to the caller.
 * Without the registry the two acquiring functions hand back an empty reference.
 */
#include "ControlResources.h"

#include "Animation.h"
#include "ErrorLog.h"
#include "ExceptionResNotAdded.h"
#include "IBaseException.h"
#include "LibraryGlobals.h"
#include "NamedObjectRegistry.h"
#include "VersionedFileException.h"

namespace NK2dLib
{
CResourceRef AcquireSharedFont(const std::string& fileName)
{
    if (!g_pNamedObjectRegistry)
        return CResourceRef();
    return CResourceRef(g_pNamedObjectRegistry->AcquireAs<CFont>(fileName.c_str(), 0));
}

CResourceRef AcquireDefinitionFile(const char* iniFile)
{
    if (!g_pNamedObjectRegistry || !iniFile)
        return CResourceRef();
    return CResourceRef(g_pNamedObjectRegistry->AcquireAs<CIniReader>(iniFile, 0));
}

bool LoadAnimationFile(CAnimation& animation, const char* fileName)
{
    try
    {
        return animation.Load(fileName);
    }
    catch (NGantrova::IBaseException* exception)
    {
        DebugPrint(g_pErrorLog, "K2d\\ControlResources.cpp", __LINE__, "%s\n", exception->StrErrorDescription());
        exception->Delete();
        return false;
    }
}

bool ReadOwnRecord(CChunkStream& stream, std::uint8_t* record, std::uint32_t size, const char* source,
                   const std::string& windowName, const char* what)
{
    try
    {
        stream.Read(record, size);
        return true;
    }
    catch (const CVersionedFileException&)
    {
        DebugPrint(g_pErrorLog, source, __LINE__, "(%s): Couldn't read the %s's record\n", windowName.c_str(), what);
        return false;
    }
}

bool SaveWithOwnRecord(CDrawable& drawable, CChunkStream& stream, const std::vector<std::uint8_t>& record)
{
    try
    {
        // The qualified call writes the common record without virtual dispatch; the controls' own
        // Save overrides call this function, so a virtual call would recurse.
        if (!drawable.CDrawable::Save(stream))
            return false;
        stream.Write(record.data(), static_cast<std::uint32_t>(record.size()));
        return true;
    }
    catch (const CVersionedFileException&)
    {
        return false;
    }
}

std::string TrimDefinitionWord(const char* text)
{
    std::string word = text ? text : "";
    const char* blanks = "\t \n";
    const std::size_t first = word.find_first_not_of(blanks);
    // A text of blanks alone stops here, since substr from npos would throw. For "\t left\n" first
    // is 2 and last is 5, so substr(2, 4) gives "left".
    if (first == std::string::npos)
        return std::string();
    const std::size_t last = word.find_last_not_of(blanks);
    return word.substr(first, last - first + 1);
}
} // namespace NK2dLib
