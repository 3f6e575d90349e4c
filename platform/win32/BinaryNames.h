#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The one place where the system's names of its libraries and programs become Linux file names.
//
// Libraries: the folder part stays (with '/' for '\'), the file "Base.dll" (".dll" in any case, or no
// extension at all, which Windows reads as ".dll") becomes "libBase.so", and any other "Base.ext" becomes
// "libBase.ext.so":
//     "Gantrova.dll"       -> "libGantrova.so"
//     "Gantrova.sse"       -> "libGantrova.sse.so"    (likewise ".387" and ".3dn")
//     "GanType.dll"        -> "libGanType.so"
//     "plugins\GanQvm.dll" -> "plugins/libGanQvm.so"
//     "processorprobe.dll" -> "libprocessorprobe.so"  (found as libProcessorProbe.so: the path layer
//                                                      matches names without regard to case)
// So a CMake library target named after the system's base name (add_library(GanType SHARED)) gives the
// right file, and a processor-specific build sets OUTPUT_NAME to "Base.ext" (for example "Gantrova.sse").
//
// Programs: "Dir\Name.exe" (".exe" in any case) becomes "Dir/Name"; other names keep their spelling.
//
// Exports: a name that an ELF symbol cannot carry (a decorated name such as "?VYR_INIT@@YAXPAUVYR_IMAGE@@@Z",
// whose "@@" the linker reads as a symbol version) is exported with every character other than a letter, a
// digit or '_' written as '_' and its two hexadecimal digits: "_3FVYR_INIT_40_40YAXPAUVYR_IMAGE_40_40_40Z".
// Plain names stay as they are.
namespace NWin32
{
std::string LinuxModuleName(std::string_view systemName);
std::string LinuxProgramName(std::string_view systemName);
std::string LinuxExportName(std::string_view systemName);

// The folder of the running program, where the shared libraries and plug-ins are built.
std::filesystem::path ProgramDirectory();
} // namespace NWin32
