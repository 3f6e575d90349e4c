#pragma once

#include "Application.h"

// The application services of a program without window, sound or engine: the archive container, messages,
// timers and the string tables, which it reads straight from the archives because there is no engine resource
// manager to hand them out.
class CHeadlessApplication : public NK2dLib::CApplication
{
public:
    // No sound and no cursor: only the "Global" string table.
    bool Startup() override;
    void Shutdown() override;

    // "<script folder><name>.res" from the mounted archives (or the disk), copied into a table with SetData;
    // kept under its lower-cased path as the windowed program keeps it.
    bool LoadStringTable(const char* name) override;

    // The key under which a table of that name is kept.
    std::string TableKey(const char* name) const;
};
