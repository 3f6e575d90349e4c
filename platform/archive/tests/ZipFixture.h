#pragma once

#include "Archiver.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>

// Zips the entries into an archive in the current folder and mounts it in a fresh container.
inline ArcContainer* MountZip(const std::string& archiveName, const std::map<std::string, std::string>& entries)
{
    int error = 0;
    zip_t* zip = zip_open(archiveName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip)
        return nullptr;
    for (const auto& [name, bytes] : entries)
    {
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        EXPECT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    ArcContainer* container = arc_CreateContainerEx("Sarnoth", 4);
    EXPECT_EQ(arc_AppendArchive(container, archiveName.c_str()), 1);
    return container;
}
