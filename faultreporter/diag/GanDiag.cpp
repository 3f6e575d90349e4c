// The diagnostics collector of the crash reporter: writes a plain text report of this computer into the one
// file it is given and ends with 0, or with 1 when the file could not be written. It names the system, the
// processor, the memory, the OpenGL and sound devices and the SDL versions; nothing that names the player
// or the machine (host name, user name, folders) goes in.
#include "OpenAl.h"
#include "OpenGlDescription.h"

#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
std::string NotAvailable(const std::string& why)
{
    return "not available (" + why + ")\n";
}

// A value of os-release, unquoted.
std::string OsReleaseValue(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + "=", 0) == 0)
        {
            std::string value = line.substr(key.size() + 1);
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
    return {};
}

std::string ReadWhole(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string SystemSection()
{
    std::string text = ReadWhole("/etc/os-release");
    if (text.empty())
        text = ReadWhole("/usr/lib/os-release");
    if (text.empty())
        return NotAvailable("no os-release file");
    const std::string name = OsReleaseValue(text, "PRETTY_NAME");
    return "Name: " + (name.empty() ? OsReleaseValue(text, "NAME") : name) + "\n" +
           "Version: " + OsReleaseValue(text, "VERSION_ID") + "\n";
}

std::string KernelSection()
{
    utsname names{};
    if (::uname(&names) != 0)
        return NotAvailable("uname failed");
    // The node name is the host's name: it stays out.
    return std::string("Release: ") + names.release + "\nMachine: " + names.machine + "\n";
}

std::string ProcessorSection()
{
    const std::string info = ReadWhole("/proc/cpuinfo");
    std::string model;
    unsigned count = 0;
    std::istringstream lines(info);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("processor", 0) == 0)
            ++count;
        if (model.empty() && line.rfind("model name", 0) == 0)
            if (const std::size_t colon = line.find(':'); colon != std::string::npos)
            {
                const std::size_t first = line.find_first_not_of(" \t", colon + 1);
                model = first == std::string::npos ? std::string() : line.substr(first);
            }
    }
    if (count == 0)
        count = std::thread::hardware_concurrency();
    if (model.empty() && count == 0)
        return NotAvailable("/proc/cpuinfo cannot be read");
    return "Model: " + (model.empty() ? std::string("unknown") : model) + "\nCount: " + std::to_string(count) + "\n";
}

std::string MemorySection()
{
    std::istringstream lines(ReadWhole("/proc/meminfo"));
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("MemTotal:", 0) == 0)
        {
            std::istringstream fields(line.substr(9));
            unsigned long long kib = 0;
            if (fields >> kib)
                return "Total: " + std::to_string(kib / 1024) + " MiB\n";
        }
    return NotAvailable("/proc/meminfo holds no MemTotal");
}

std::string OpenGlSection()
{
    const NOpenGlDescription::SOpenGl gl = NOpenGlDescription::Describe();
    if (!gl.unavailable.empty())
        return NotAvailable(gl.unavailable);
    return "Video driver: " + gl.videoDriver + "\nVendor: " + gl.vendor + "\nRenderer: " + gl.renderer +
           "\nVersion: " + gl.version + "\nExtensions: " + std::to_string(gl.extensions) + "\n";
}

std::string OpenAlSection()
{
    const NOpenAl::SDeviceDescription sound = NOpenAl::DescribeDevice();
    if (!sound.unavailable.empty())
        return NotAvailable(sound.unavailable);
    return "Device: " + sound.device + "\nVersion: " + sound.version + "\nRenderer: " + sound.renderer + "\n";
}

std::string SdlSection()
{
    const NOpenGlDescription::SSdlVersions versions = NOpenGlDescription::SdlVersions();
    return "Compiled: " + versions.compiled + "\nLinked: " + versions.linked + "\n";
}
} // namespace

int main(int argc, char** argv)
{
    static const char kUsage[] = "usage: GanDiag <file to write>\n";
    if (argc != 2)
    {
        std::fputs(kUsage, stderr);
        return 1;
    }
    // An option is never taken for the report's file name; a file whose name starts with '-' is written as "./-x".
    const std::string argument = argv[1];
    if (argument == "--help" || argument == "-h")
    {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argument.rfind('-', 0) == 0)
    {
        std::fprintf(stderr, "GanDiag: unknown option %s\n%s", argument.c_str(), kUsage);
        return 1;
    }
    std::string report = "Vendral diagnostics\n";
    report += "\n[System]\n" + SystemSection();
    report += "\n[Kernel]\n" + KernelSection();
    report += "\n[Processor]\n" + ProcessorSection();
    report += "\n[Memory]\n" + MemorySection();
    report += "\n[OpenGL]\n" + OpenGlSection();
    report += "\n[OpenAL]\n" + OpenAlSection();
    report += "\n[SDL]\n" + SdlSection();

    std::FILE* file = std::fopen(argv[1], "wb");
    if (file == nullptr)
        return 1;
    const bool written = std::fwrite(report.data(), 1, report.size(), file) == report.size();
    return std::fclose(file) == 0 && written ? 0 : 1;
}
