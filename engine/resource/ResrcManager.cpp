/*
 * Opens resources by name and type, shares them by reference count and destroys them when the last
 * reference goes. A request searches the open resources first and otherwise calls the creator
 * registered for the type; Release undoes this. Beside that, the manager keeps a list and a budget
 * for each memory type, and suspends the least recently used resources when a new one would exceed
 * the budget. It also holds the engine's clock, which moves only in UpdateTime, and the loaded
 * plug-ins, which stay until the destructor has destroyed the resources still open.
 */
#include "ResrcManager.h"

#include "CurrentFolder.h"
#include "EngineState.h"
#include "ErrorDataBase.h"
#include "ErrorId.h"
#include "ExtensionInfo.h"
#include "GenericException.h"
#include "Modules.h"
#include "Paths.h"
#include "Resrc3DObject.h"
#include "ResrcAudioStream.h"
#include "ResrcBitmapFont.h"
#include "ResrcBlendShapeCompiler.h"
#include "ResrcCompiledMesh.h"
#include "ResrcCursor.h"
#include "ResrcDynIndexBuffer.h"
#include "ResrcDynVertexBuffer.h"
#include "ResrcDynamicImage.h"
#include "ResrcDynamicTexture.h"
#include "ResrcEffect.h"
#include "ResrcKeyframe.h"
#include "ResrcRenderTarget.h"
#include "ResrcSound.h"
#include "ResrcStaticImage.h"
#include "ResrcStaticTexture.h"
#include "ResrcTrueTypeFont.h"
#include "ResrcTrueTypeFontFace.h"
#include "ResrcUser.h"
#include "ResrcUserMesh.h"
#include "ResrcVideoStream.h"
#include "Timer.h"
#include "platform/win32/Messages.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <sstream>
#include <typeinfo>

namespace
{
const char* const kResrcManagerSource = "Resource\\ResrcManager";

// The first manager constructed takes this slot while it is empty; later ones leave it alone, and
// only the manager that holds it clears it.
std::atomic<CResrcManager*> s_engineManager{nullptr};

const CCaseTable& NameTable()
{
    static const CCaseTable table(2);
    return table;
}

// A plain resource keeps its own copy of the name it was asked for: the caller's buffer may change or go.
CBaseResrc* CreateNullResrc(ArchiveHandle, const char* name, void*)
{
    return new CBaseResrc(strdup(name), CBaseResrc::FLAG_SUSPENDED | CBaseResrc::FLAG_OWNS_NAME);
}

[[noreturn]] void Throw(unsigned id, unsigned line, const std::string& info)
{
    // Engine errors are thrown as pointers to heap objects, so a handler has to catch a pointer
    // type.
    auto* error = new CGenericException(id, kResrcManagerSource, line);
    error->InfoStream() << info;
    throw error;
}

// The part of a plug-in name after its last '/', '\' or ':'.
std::string PlainName(const char* name)
{
    // For example, "C:\plug\GanQvm.dll" gives "GanQvm.dll"; a name without separators comes back
    // whole.
    const char* plain = name;
    for (const char* p = name; *p; ++p)
        if (*p == '/' || *p == '\\' || *p == ':')
            plain = p + 1;
    return plain;
}

// A resource goes, and with it the mapping its creator made of its file. Only a resource whose name is the
// mapping's own text stands over a mapping: a block that merely shares a file's name must not free the image
// of another resource.
void Destroy(ArchiveHandle archive, CBaseResrc* resource)
{
    const char* name = resource->ResrcName();
    // Compares the pointers, not the text: equal text at another address means that the resource
    // does not stand over this mapping.
    const bool mapped = name && arc_MappedName(archive, name) == name;
    // Copied because the name may lie in memory that goes with the resource or the mapping. The
    // resource is deleted before the release, so its destructor can still read the image.
    const std::string held = mapped ? name : "";
    delete resource;
    if (mapped)
        arc_ReleaseMemMapped(archive, held.c_str());
}

std::string ClassName(const CBaseResrc& resource)
{
    const char* raw = typeid(resource).name();
    int status = 0;
    // The demangler returns a malloc'd buffer, hence std::free as the deleter. If it fails, the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? demangled.get() : raw;
}
} // namespace

// A null name sorts as an empty one, so a resource without a name can still be held in the table.
bool CResrcManager::SNameLess::operator()(const char* a, const char* b) const
{
    return NameTable().Compare(a ? a : "", b ? b : "") < 0;
}

// The resident lists and the budget records have the same length, so one range check on a memory
// type serves both. Every type begins with the same budget.
CResrcManager::CResrcManager(unsigned memoryTypes, unsigned budget)
    : m_startTime(timeGetTime()), m_resident(memoryTypes), m_memTypes(memoryTypes, MemTypeRecord{budget, 0, 0, 0})
{
    // Asks Windows for a timer resolution of 1 ms; the destructor must end it with the same value.
    timeBeginPeriod(1);
    // Creators of the engine's other resource kinds register here as those kinds arrive.
    RegisterType(CResrc3DObject::kTypeId, CResrc3DObject::Create);
    RegisterType(CResrcDynamicImage::kTypeId, CResrcDynamicImage::Create);
    RegisterType(CResrcDynamicTexture::kTypeId, CResrcDynamicTexture::Create);
    RegisterType(CResrcEffect::kTypeId, CResrcEffect::Create);
    RegisterType(CResrcStaticImage::kTypeId, CResrcStaticImage::Create);
    RegisterType(CResrcStaticTexture::kTypeId, CResrcStaticTexture::Create);
    RegisterType(CResrcCursor::kTypeId, CResrcCursor::Create);
    RegisterType(CResrcUser::kTypeId, CResrcUser::Create);
    RegisterType(CResrcUserMesh::kTypeId, CResrcUserMesh::Create);
    RegisterType(CResrcSound::kTypeId, CResrcSound::Create);
    RegisterType(CResrcCompiledMesh::kTypeId, CResrcCompiledMesh::Create);
    RegisterType(CResrcBlendShapeCompiler::kTypeId, CResrcBlendShapeCompiler::Create);
    RegisterType(22, CreateNullResrc);
    RegisterType(CResrcAudioStream::kTypeId, CResrcAudioStream::Create);
    RegisterType(CResrcVideoStream::kTypeId, CResrcVideoStream::Create);
    RegisterType(CResrcDynVertexBuffer::kTypeId, CResrcDynVertexBuffer::Create);
    RegisterType(CResrcDynIndexBuffer::kTypeId, CResrcDynIndexBuffer::Create);
    RegisterType(CResrcKeyframe::kTypeId, CResrcKeyframe::Create);
    RegisterType(CResrcRenderTarget::kTypeId, CResrcRenderTarget::Create);
    RegisterType(CResrcBitmapFont::kTypeId, CResrcBitmapFont::Create);
    RegisterType(CResrcTrueTypeFont::kTypeId, CResrcTrueTypeFont::Create);
    RegisterType(CResrcTrueTypeFontFace::kTypeId, CResrcTrueTypeFontFace::Create);

    CResrcManager* none = nullptr;
    s_engineManager.compare_exchange_strong(none, this);
}

CResrcManager::~CResrcManager()
{
    timeEndPeriod(1);
    // The table's key points to the resource's own name, so each entry is erased before its
    // resource is destroyed. This runs before the plug-ins are unloaded, so a resource whose code
    // lives in one can still be deleted.
    while (!m_open.empty())
    {
        auto it = m_open.begin();
        CBaseResrc* resource = it->second;
        m_open.erase(it);
        MessageBoxA(nullptr, resource->ResrcName() ? resource->ResrcName() : "", "Resource still open", MB_ICONERROR);
        Destroy(m_archive, resource);
    }
    // Plug-ins leave in the reverse of their loading order, so a later one can still rely on an
    // earlier one. ExitExtension is optional and has to run before its module is freed.
    for (auto it = m_plugIns.rbegin(); it != m_plugIns.rend(); ++it)
    {
        if (auto exitExtension = reinterpret_cast<ExitExtensionFunc>(GetProcAddress(it->module, "ExitExtension")))
            exitExtension();
        FreeLibrary(it->module);
    }
    m_plugIns.clear();

    // The exchange writes to its expected value when it fails, so it needs a variable of its own.
    CResrcManager* self = this;
    s_engineManager.compare_exchange_strong(self, nullptr);
}

CResrcManager* CResrcManager::EngineManager()
{
    return s_engineManager.load();
}

CBaseResrc* CResrcManager::AddRef(CBaseResrc* resource)
{
    if (resource)
        ++resource->m_refCount;
    return resource;
}

// Refused while anything is open, because Destroy releases mappings through the current archive;
// after a switch, the mappings of older resources would be looked up in the wrong one.
void CResrcManager::SetArchive(ArchiveHandle archive)
{
    if (!m_open.empty())
    {
        std::ostringstream names;
        for (const auto& entry : m_open)
            names << (entry.first ? entry.first : "") << '\n';
        Throw(NGantrova::RESRC_MAP_NOT_EMPTY, __LINE__, names.str());
    }
    m_archive = archive;
}

ArchiveHandle CResrcManager::Archive()
{
    return m_archive;
}

// Each successful call adds one reference, to a found resource as well as to a new one, and needs
// its own Release. With unique set the search is skipped, so a second resource of the same name
// and type can be created. A null name gives null, but a resource that cannot be created throws.
CBaseResrc* CResrcManager::GetResource(const char* name, unsigned type, void* parameters, bool unique)
{
    if (!name)
        return nullptr;
    CBaseResrc* resource = nullptr;
    if (!unique)
    {
        auto range = m_open.equal_range(name);
        for (auto it = range.first; it != range.second && !resource; ++it)
            if (it->second->m_typeId == type)
                resource = it->second;
    }
    if (!resource)
        resource = Create(name, type, parameters, unique);
    ++resource->m_refCount;
    // Creators are not told the type they were called for, so it is recorded here; later searches
    // compare it.
    resource->m_typeId = type;
    return resource;
}

CBaseResrc* CResrcManager::Create(const char* name, unsigned type, void* parameters, bool unique)
{
    auto creator = m_creators.find(type);
    if (creator == m_creators.end())
    {
        std::ostringstream info;
        info << "Resrc: " << name << "Type: " << type << '\n';
        Throw(NGantrova::UNKNOWN_RESRC_TYPE, __LINE__, info.str());
    }
    CBaseResrc* resource = creator->second(m_archive, name, parameters);
    auto folder = m_typePaths.find(type);
    const bool hasFolder = folder != m_typePaths.end();
    // The name is tried as given first, then behind the type's folder. The two are simply joined,
    // so the folder must bring its own separator: "Textures/" and "wall.vyr" give
    // "Textures/wall.vyr".
    if (!resource && hasFolder)
        resource = creator->second(m_archive, (folder->second + name).c_str(), parameters);
    if (!resource)
        ThrowNotFound(name, hasFolder || unique);
    // The key is the resource's own name, not the caller's buffer, and so lives as long as the
    // resource.
    m_open.emplace(resource->ResrcName(), resource);
    return resource;
}

void CResrcManager::ThrowNotFound(const char* name, bool longText)
{
    std::ostringstream info;
    info << "File: " << name << '\n';
    if (longText)
        info << "Image/Texture format must be >.VYR<, ohter formats are INVALID !!!" << '\n';
    Throw(NGantrova::RESRC_NOT_FOUND, __LINE__, info.str());
}

// Never creates anything, but a hit adds a reference that the caller must release.
CBaseResrc* CResrcManager::FindOpen(const char* name, unsigned type)
{
    if (!name)
        return nullptr;
    auto range = m_open.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->m_typeId == type)
        {
            ++it->second->m_refCount;
            return it->second;
        }
    return nullptr;
}

// Matches a name of whatever type and takes no reference.
bool CResrcManager::IsLoaded(const char* name)
{
    return name && m_open.find(name) != m_open.end();
}

MemTypeRecord* CResrcManager::MemTypeInfo(unsigned memoryType)
{
    return memoryType < m_memTypes.size() ? &m_memTypes[memoryType] : nullptr;
}

// A lower budget evicts nothing by itself; it takes effect when the next resource of this type is
// registered.
void CResrcManager::SetMemTypeInfo(unsigned memoryType, unsigned budget)
{
    if (memoryType < m_memTypes.size())
        m_memTypes[memoryType].budget = budget;
}

CREAInterpreter* CResrcManager::EffectInterpreter()
{
    return EngineState().effectInterpreter;
}

// A null folder removes the type's entry, and types above the highest id are ignored.
void CResrcManager::SetTypePath(unsigned type, const char* folder)
{
    if (type > kHighestTypePathId)
        return;
    if (folder)
        m_typePaths[type] = folder;
    else
        m_typePaths.erase(type);
}

void CResrcManager::Release(CBaseResrc* resource)
{
    if (!resource)
        return;
    // The test keeps a count of zero from wrapping round to a huge value.
    if (resource->m_refCount > 0)
        --resource->m_refCount;
    if (resource->m_refCount > 0)
        return;
    auto range = m_open.equal_range(resource->ResrcName());
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == resource)
        {
            m_open.erase(it);
            break;
        }
    // Suspended before deletion, while the object is still whole and its virtual methods reach the
    // most derived class.
    if (auto* managed = dynamic_cast<CManagedResrc*>(resource); managed && !managed->IsSuspended())
        managed->Suspend();
    Destroy(m_archive, resource);
}

float CResrcManager::UpdateTime()
{
    // Unsigned subtraction survives the wrap of the Windows tick count: from 0xFFFFFF00 to
    // 0x00000100 is 0x200, or 512 ms and 0.512 s. The stored values stay put until the next call,
    // so all readers in between see the same time.
    m_elapsedMs = timeGetTime() - m_startTime;
    m_elapsedSeconds = static_cast<float>(m_elapsedMs) * 0.001f;
    return m_elapsedSeconds;
}

unsigned CResrcManager::TimeMs()
{
    return m_elapsedMs;
}

// The pointer refers to the manager's own field, so a caller may keep it and see each update, but
// not beyond the manager's life.
float* CResrcManager::TimeSeconds()
{
    return &m_elapsedSeconds;
}

// A second creator for a type is an error, not a replacement.
void CResrcManager::RegisterType(unsigned type, ResourceCreator creator)
{
    if (m_creators.count(type))
    {
        std::ostringstream info;
        info << "Type: " << type << '\n';
        Throw(NGantrova::RESRCTYPE_ALREADY_REGISTERED, __LINE__, info.str());
    }
    m_creators[type] = creator;
}

CScratchPad* CResrcManager::ScratchPad()
{
    return EngineState().scratchPad;
}

void CResrcManager::Dump()
{
    for (const auto& entry : m_open)
    {
        std::ostringstream line;
        line << "Name: " << (entry.first ? entry.first : "") << " Type: " << ClassName(*entry.second)
             << " RefCount: " << entry.second->m_refCount << '\n';
        OutputDebugStringA(line.str().c_str());
    }
}

std::string CResrcManager::StripBasePath(const char* name, unsigned type) const
{
    if (!name)
        return std::string();
    auto folder = m_typePaths.find(type);
    // With the folder "Textures/", "Textures/wall.vyr" becomes "wall.vyr". The comparison is
    // case-sensitive, and a name that does not begin with the folder comes back unchanged.
    if (folder != m_typePaths.end() && !folder->second.empty() &&
        std::strncmp(name, folder->second.c_str(), folder->second.size()) == 0)
        return name + folder->second.size();
    return name;
}

void CResrcManager::SuspendMemType(unsigned memoryType)
{
    if (memoryType >= m_resident.size())
        return;
    auto& list = m_resident[memoryType];
    // Suspend may take entries out of this very list, so the loop runs from the back and checks
    // the index again before each use. Unlike Evict, it does not spare pinned resources.
    for (std::size_t i = list.size(); i-- > 0;)
        if (i < list.size())
            list[i]->Suspend();
}

void CResrcManager::RegisterResident(CBaseResrc* resource)
{
    auto* managed = dynamic_cast<CManagedResrc*>(resource);
    if (!managed || managed->MemoryType() >= m_memTypes.size())
        return;
    const unsigned type = managed->MemoryType();
    MemTypeRecord& record = m_memTypes[type];
    // Signed 64-bit arithmetic lets the result go below zero when there is room. With a budget of
    // 100, 90 in use and 30 wanted, it is 20, which is what Evict is asked to free.
    const std::int64_t over =
        std::int64_t(managed->MemorySize()) + std::int64_t(record.inUse) - std::int64_t(record.budget);
    if (over > 0)
        Evict(type, static_cast<unsigned>(std::min<std::int64_t>(over, 0xFFFFFFFF)));
    // Counted even if Evict freed too little, so inUse may exceed the budget. The resource joins
    // the list only after the eviction and so cannot be its own victim; at the front, it is the
    // last candidate until the next sort.
    record.inUse += managed->MemorySize();
    auto& list = m_resident[type];
    list.insert(list.begin(), managed);
}

void CResrcManager::UnregisterResident(CBaseResrc* resource)
{
    auto* managed = dynamic_cast<CManagedResrc*>(resource);
    if (!managed || managed->MemoryType() >= m_memTypes.size())
        return;
    auto& list = m_resident[managed->MemoryType()];
    auto it = std::find(list.begin(), list.end(), managed);
    // A resource that is not listed changes nothing, so a repeated call does not subtract its size
    // twice.
    if (it == list.end())
        return;
    m_memTypes[managed->MemoryType()].inUse -= managed->MemorySize();
    list.erase(it);
}

unsigned CResrcManager::Evict(unsigned memoryType, unsigned needed)
{
    if (memoryType >= m_resident.size() || m_resident[memoryType].empty())
        return 0;
    auto& list = m_resident[memoryType];
    MemTypeRecord& record = m_memTypes[memoryType];
    // Sorts at most once per clock value, most recently used first. Last uses of 50, 10 and 30
    // become 50, 30, 10, and the loop below starts with 10.
    if (record.lastSortTime != m_elapsedMs)
    {
        std::stable_sort(list.begin(), list.end(),
                         [](const CManagedResrc* a, const CManagedResrc* b) { return a->LastUse() > b->LastUse(); });
        record.lastSortTime = m_elapsedMs;
    }
    unsigned freed = 0;
    for (std::size_t i = list.size(); i-- > 0;)
    {
        if (i >= list.size())
            continue;
        CManagedResrc* victim = list[i];
        // Memory that is locked or drawn from this frame stays; the budget is exceeded until it is let go.
        if (victim->IsPinned())
            continue;
        // The size is added before Suspend gives the memory up. This total only decides when to
        // stop; the record's inUse is lowered in UnregisterResident.
        freed += victim->MemorySize();
        // The engine's trace of "Suspending %s  memtype %d" prints nothing.
        victim->Suspend();
        if (freed >= needed)
            return freed;
    }
    return freed;
}

// The visitor must not release the resource it is given if that could be the last reference: the
// erased entry would leave this loop on an invalid iterator.
void CResrcManager::VisitResources(const std::function<void(CBaseResrc&)>& visitor)
{
    for (const auto& entry : m_open)
        visitor(*entry.second);
}

void CResrcManager::LoadStandardExtensions()
{
    LoadExtension("GanParticleSystem.dll");
    LoadExtension("GanQvm.dll");
}

HMODULE CResrcManager::LoadExtension(const char* name)
{
    if (!name)
        return nullptr;
    // Any folder in the request is dropped, so two paths ending in the same file name mean the
    // same plug-in.
    const std::string plain = PlainName(name);
    for (const SPlugIn& plugIn : m_plugIns)
        if (NWin32::NamesEqual(plugIn.name, plain))
            return plugIn.module;

    CCurrentFolder saved;
    SEngineState& engine = EngineState();
    CCurrentFolder::Enter(EngineFolder());

    HMODULE probe = LoadLibraryA("processorprobe.dll");
    if (!probe)
    {
        MessageBoxA(nullptr, "processorprobe.dll missing", "Critical error!", MB_OK);
        return nullptr;
    }
    using LoadCpuLibraryFunc = HMODULE (*)(const char*);
    auto loadCpuLibrary = reinterpret_cast<LoadCpuLibraryFunc>(GetProcAddress(probe, "LoadCpuLibrary"));
    HMODULE module = loadCpuLibrary ? loadCpuLibrary(plain.c_str()) : nullptr;
    // The plug-in holds its own reference; the probe is needed only for the one load.
    FreeLibrary(probe);
    if (!module)
        return nullptr;
    // A build reached under another spelling is the same plug-in: enter it only once.
    for (const SPlugIn& plugIn : m_plugIns)
        if (plugIn.module == module)
        {
            // Windows counts the loads of a module; this gives back the one just made and leaves
            // the recorded plug-in's own.
            FreeLibrary(module);
            return plugIn.module;
        }

    // This block lives only for the duration of the call, so a plug-in has to copy the fields it
    // wants to keep.
    SExtensionInfo info{NGantrova::kEngineVersionTag,
                        engine.module,
                        engine.errorDataBase,
                        engine.graphics,
                        engine.renderer2D,
                        engine.renderer3D,
                        this,
                        engine.worldManager,
                        EngineFolder().c_str(),
                        engine.scratchPad,
                        engine.vyrClient};
    auto enterExtension = reinterpret_cast<EnterExtensionFunc>(GetProcAddress(module, "EnterExtension"));
    bool entered = false;
    try
    {
        // A module without EnterExtension counts as one that refused: it is freed, and the caller
        // gets null.
        entered = enterExtension && enterExtension(&info);
    }
    catch (...)
    {
        FreeLibrary(module);
        throw;
    }
    if (!entered)
    {
        FreeLibrary(module);
        return nullptr;
    }
    // Recorded only once entered, so the destructor calls ExitExtension just for plug-ins whose
    // EnterExtension succeeded.
    m_plugIns.push_back(SPlugIn{module, plain});
    return module;
}
