#include "LocateVideoFile.h"

#include "Application.h"
#include "Archiver.h"
#include "LibraryGlobals.h"

std::string LocateVideoFile(const std::string& name)
{
    static constexpr std::string_view Folder = "video";
    static constexpr std::string_view Qvm = ".qvm";
    // Only a name of the video folder whose one ".qvm" is its ending has another form.
    const std::size_t qvm = name.find(Qvm);
    if (!name.starts_with(Folder) || qvm == std::string::npos || qvm + Qvm.size() != name.size())
        return name;
    const std::string converted = name.substr(0, qvm) + ".wmv";
    ArcContainer* archive = NK2dLib::g_pApplication ? NK2dLib::g_pApplication->GetArchive() : nullptr;
    if (archive && arc_Exists(archive, converted.c_str()) != 0)
        return converted;
    return name;
}
