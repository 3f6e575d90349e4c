#pragma once

#include "Archiver.h"
#include "IBaseException.h"
#include "ResrcManager.h"

#include <functional>
#include <string>
#include <vector>

// An engine exception that records what its catchers do with it. ReportError would end the process; here it
// throws SReported, so a test sees that the report was asked for.
class CRecordingException : public NGantrova::IBaseException
{
public:
    struct SReported
    {
    };

    void AddCaller(const char* file, unsigned line) override
    {
        callers.push_back(std::string(file) + ":" + std::to_string(line));
    }
    [[noreturn]] void ReportError() const override { throw SReported{}; }
    void Delete() override { ++(*deletes); }
    void AddInfo(const char*) override {}
    const char* StrError() const override { return "test"; }
    const char* StrErrorDescription() const override { return "test exception"; }
    const char* StrThrower() const override { return "test"; }
    void HtmlLink(const char*) override {}
    const char* HtmlLink() const override { return ""; }

    std::vector<std::string> callers;
    int* deletes = nullptr;
};

// The engine's resource manager with a record of the archive it was given and the releases it saw.
class CRecordingResrcManager : public CResrcManager
{
public:
    CRecordingResrcManager() : CResrcManager(2, 0x01000000) {}

    void SetArchive(ArchiveHandle archive) override
    {
        archives.push_back(archive);
        if (throwOnSetArchive)
            throw throwOnSetArchive;
        CResrcManager::SetArchive(archive);
    }
    // Each request as "type name", and the request to the hook first when there is one.
    CBaseResrc* GetResource(const char* name, unsigned type, void* parameters, bool unique) override
    {
        requests.push_back(std::to_string(type) + " " + (name ? name : "null"));
        if (onRequest)
            onRequest(name, type, parameters);
        if (throwOnGetResource)
            throw throwOnGetResource;
        if (absent && absent(name ? name : "", type))
            return nullptr;
        return CResrcManager::GetResource(name, type, parameters, unique);
    }
    void Release(CBaseResrc* resource) override
    {
        released.push_back(resource);
        CResrcManager::Release(resource);
    }

    std::vector<ArchiveHandle> archives;
    std::vector<std::string> requests;
    std::function<void(const char*, unsigned, void*)> onRequest;
    // A resource this names is not there (null, as for a missing file).
    std::function<bool(const std::string&, unsigned)> absent;
    std::vector<CBaseResrc*> released;
    NGantrova::IBaseException* throwOnSetArchive = nullptr;
    NGantrova::IBaseException* throwOnGetResource = nullptr;
};
