#pragma once

#include "Archiver.h"
#include "BaseResrc.h"
#include "CaseTable.h"
#include "ManagedResrc.h"
#include "Win32Types.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CREAInterpreter;
class CScratchPad;

struct MemTypeRecord
{
    std::uint32_t budget;
    std::uint32_t inUse;
    std::uint32_t lastSortTime;
    std::uint32_t spare;
};

// The archive container creators map their files from.
using ArchiveHandle = ArcContainer*;

// Makes a new resource with count 0, or null when it cannot (file missing, refused, parameters missing).
using ResourceCreator = CBaseResrc* (*)(ArchiveHandle archive, const char* name, void* parameters);

// The engine's one registry of named resources, their budgets, their clock and the plug-ins.
class CResrcManager
{
public:
    CResrcManager(unsigned memoryTypes, unsigned budget);
    virtual CBaseResrc* AddRef(CBaseResrc* resource);
    virtual void SetArchive(ArchiveHandle archive);
    virtual ArchiveHandle Archive();
    virtual CBaseResrc* GetResource(const char* name, unsigned type, void* parameters, bool unique);
    virtual bool IsLoaded(const char* name);
    virtual MemTypeRecord* MemTypeInfo(unsigned memoryType);
    virtual void SetMemTypeInfo(unsigned memoryType, unsigned budget);
    virtual CREAInterpreter* EffectInterpreter();
    virtual void SetTypePath(unsigned type, const char* folder);
    virtual void Release(CBaseResrc* resource);
    virtual float UpdateTime();
    virtual unsigned TimeMs();
    virtual float* TimeSeconds();
    virtual void RegisterType(unsigned type, ResourceCreator creator);
    virtual HMODULE LoadExtension(const char* name);
    virtual CScratchPad* ScratchPad();
    virtual void Dump();
    virtual ~CResrcManager();

    CResrcManager(const CResrcManager&) = delete;
    CResrcManager& operator=(const CResrcManager&) = delete;

    std::string StripBasePath(const char* name, unsigned type) const;
    void SuspendMemType(unsigned memoryType);
    void RegisterResident(CBaseResrc* resource);
    void UnregisterResident(CBaseResrc* resource);
    unsigned Evict(unsigned memoryType, unsigned needed);
    void LoadStandardExtensions();
    // The open resource of that name and type with one more reference, or null; never creates one.
    CBaseResrc* FindOpen(const char* name, unsigned type);
    // Calls the visitor for every open resource, in name order.
    void VisitResources(const std::function<void(CBaseResrc&)>& visitor);

    // The manager that resources and handles work with: the first one alive.
    static CResrcManager* EngineManager();

    static constexpr unsigned kHighestTypePathId = 24;

private:
    struct SNameLess
    {
        bool operator()(const char* a, const char* b) const;
    };
    struct SPlugIn
    {
        HMODULE module;
        std::string name;
    };

    CBaseResrc* Create(const char* name, unsigned type, void* parameters, bool unique);
    [[noreturn]] void ThrowNotFound(const char* name, bool longText);

    std::uint32_t m_startTime;
    std::uint32_t m_elapsedMs = 0;
    float m_elapsedSeconds = 0.0f;
    ArchiveHandle m_archive{};
    std::vector<std::vector<CManagedResrc*>> m_resident;
    std::vector<MemTypeRecord> m_memTypes;
    std::map<unsigned, std::string> m_typePaths;
    std::map<unsigned, ResourceCreator> m_creators;
    std::multimap<const char*, CBaseResrc*, SNameLess> m_open;
    std::vector<SPlugIn> m_plugIns;
};
