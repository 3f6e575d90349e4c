/*
 * Loads string tables from the archive into the application's own map and drops the "Global" one
 * at shutdown. Loading and lookup share TableKey, so both see the same lower-case path.
 */
#include "HeadlessApplication.h"

#include "Archiver.h"
#include "StringTable.h"

#include <algorithm>
#include <cctype>
#include <memory>

bool CHeadlessApplication::Startup()
{
    return LoadStringTable("Global");
}

void CHeadlessApplication::Shutdown()
{
    UnloadStringTable("Global");
}

std::string CHeadlessApplication::TableKey(const char* name) const
{
    std::string path = GetScriptFolder() + name + ".res";
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path;
}

bool CHeadlessApplication::LoadStringTable(const char* name)
{
    if (!name || !*name)
        return false;
    const std::string key = TableKey(name);
    // A table already loaded gives false too, so false does not mean that the table is absent.
    if (HasStringTable(key))
        return false;
    const void* data = nullptr;
    std::uint32_t size = 0;
    const char* mapped = arc_CreateMemMapped(m_archive, key.c_str(), &data, &size);
    if (!mapped)
        return false;
    auto table = std::make_unique<NK2dLib::CStringTable>();
    const bool taken = table->SetData(data, size);
    // Released before the result is looked at, so that a refused table does not leave the mapping
    // open.
    arc_ReleaseMemMapped(m_archive, mapped);
    if (!taken)
        return false;
    m_stringTables.emplace(key, std::move(table));
    return true;
}
