/*
 * Serves files by name, whole and in memory, from a stack of zip archives with loose files on disk
 * behind them. Appending an archive reads its directory into the container's index, where a later
 * archive's entry replaces an earlier one of the same folded name. Mapping or opening a file looks
 * first among the images already mapped, then in the index, and on disk only for names the index
 * lacks; mappings and handles share ownership of the image. Calls that append, look up or load run
 * through a guard that turns exceptions into a failure result, and hold the container's lock while
 * they touch its state.
 */
#include "Archiver.h"

#include "Paths.h"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace
{
// A local static is built on first use, so logging works even while other globals are still being
// constructed.
std::mutex& SinkLock()
{
    static std::mutex lock;
    return lock;
}

std::function<void(const std::string&)>& Sink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

void Log(const std::string& line)
{
    // A log line that cannot be written is lost; it must not turn a refusal into a failure of the call.
    try
    {
        // The sink runs with this lock held, so it must not log or call SetLogSink itself. Loading
        // also logs while a container is locked, so a sink must not call back into that container
        // either.
        std::lock_guard<std::mutex> guard(SinkLock());
        if (Sink())
            Sink()(line);
        else
            std::fprintf(stderr, "%s\n", line.c_str());
    }
    catch (...)
    {
    }
}

// No exception leaves a call of the library: whatever goes wrong inside one (memory, above all) is logged and
// answered as a file that cannot be read.
template <class Result, class Body> Result Guarded(const char* call, Result failure, Body&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const std::exception& e)
    {
        // Building the message allocates and can throw again, for instance after running out of
        // memory; the inner catch drops the message so that the failure result is still returned.
        try
        {
            Log(std::string("Archiver: ") + call + " failed: " + e.what());
        }
        catch (...)
        {
        }
    }
    catch (...)
    {
        Log("Archiver: a call failed");
    }
    return failure;
}

std::atomic<std::uint64_t>& EntrySizeCeiling()
{
    // The default is 2 to the power of 30, that is 1073741824 bytes. It is atomic because
    // ReadEntry reads it under a container's lock, while the setter takes no lock at all.
    static std::atomic<std::uint64_t> ceiling{std::uint64_t{1} << 30};
    return ceiling;
}

// The key under which a name is looked up: separators unified, "./" dropped, ASCII letters folded.
std::string FoldKey(std::string_view name)
{
    std::string key = NWin32::NormalizeName(name);
    // Only A to Z are folded, independent of the locale; bytes above ASCII stay as they are, so
    // names that differ in the case of such letters remain different keys.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The spelling shown to callers keeps the letter case and uses backslashes, unlike the key:
// "data/Page.tga" is shown as "data\Page.tga" and looked up as "data/page.tga".
std::string DisplayName(std::string_view name)
{
    std::string shown = NWin32::NormalizeName(name);
    std::replace(shown.begin(), shown.end(), '/', '\\');
    return shown;
}

// Images live in a vector's storage, which operator new aligns at least this far.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ >= 16, "mapped images must start on a 16-byte boundary");

// An image keeps one zero byte behind its data, so text readers never run off its end.
struct SImage
{
    std::vector<unsigned char> bytes;
    // The length callers see, without the closing zero byte: a 10-byte file has size 10 and 11
    // bytes in the vector.
    std::uint32_t size = 0;
};

// One mapped name. The count is the number of maps not yet released, and the entry leaves its
// table when it falls to zero. The name lives here because callers are handed a pointer into it.
struct SMapping
{
    std::shared_ptr<const SImage> image;
    std::string name;
    unsigned count = 0;
};

struct SMapTable
{
    std::mutex lock;
    std::unordered_map<std::string, SMapping> maps;
};

// The null container's images: loose files mapped without any archive.
SMapTable& DiskTable()
{
    static SMapTable table;
    return table;
}

struct CZipArchive
{
    std::string fileName;
    std::uint64_t fileLength = 0;
    zip_t* zip = nullptr;

    // Discarding closes the archive without writing anything back. It also cleans up when
    // AppendArchive refuses an archive it has already opened.
    ~CZipArchive()
    {
        if (zip)
            zip_discard(zip);
    }
};

// Where an entry lies: the position of its archive in the container's list and its index within
// that archive. The first is filled in only when the archive is accepted.
struct SEntry
{
    std::size_t archive = 0;
    zip_uint64_t index = 0;
    std::string name;
};

std::shared_ptr<SImage> ReadDisk(std::string_view name)
{
    if (!NWin32::FileExists(name))
        return nullptr;
    std::FILE* file = NWin32::OpenFile(name, "rb");
    if (!file)
        return nullptr;
    auto image = std::make_shared<SImage>();
    unsigned char chunk[65536];
    bool tooLarge = false;
    for (;;)
    {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0)
            break;
        // The limit leaves room for the closing zero byte: the largest accepted size is
        // 4294967294, so even the vector's length with that byte still fits in 32 bits.
        if (image->bytes.size() + got >= std::numeric_limits<std::uint32_t>::max())
        {
            tooLarge = true;
            break;
        }
        image->bytes.insert(image->bytes.end(), chunk, chunk + got);
    }
    // A read of zero bytes means either the end of the file or an error, and only ferror tells
    // them apart; it has to be asked before the file is closed.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || tooLarge)
    {
        Log("Archiver: cannot read the file \"" + std::string(name) + "\"" + (tooLarge ? ": larger than 4 GB" : ""));
        return nullptr;
    }
    image->size = static_cast<std::uint32_t>(image->bytes.size());
    image->bytes.push_back(0);
    return image;
}
} // namespace

struct ArcContainer
{
    std::string name;
    std::mutex lock; // guards the archives (libzip handles are not shared between threads) and the index
    std::vector<std::unique_ptr<CZipArchive>> archives;
    std::unordered_map<std::string, SEntry> index;
    // Every entry of every archive, in append order and each archive's own order and spelling.
    std::vector<std::string> listing;
    SMapTable table;
};

struct ArcFile
{
    // Sharing the image keeps the handle readable after the name is unmapped or the container is
    // released.
    std::shared_ptr<const SImage> image;
    std::uint32_t position = 0;
};

struct ArcEnumeration
{
    std::vector<std::string> names;
    std::size_t next = 0;
};

namespace
{
std::shared_ptr<SImage> ReadEntry(const CZipArchive& archive, const SEntry& entry)
{
    const std::string where = "\"" + entry.name + "\" of the archive \"" + archive.fileName + "\"";
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry whose size is not declared is refused too, since the checks and the read loop below
    // depend on it.
    if (zip_stat_index(archive.zip, entry.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    {
        Log("Archiver: cannot read the entry " + where + ": " + zip_strerror(archive.zip));
        return nullptr;
    }
    if (stat.size >= std::numeric_limits<std::uint32_t>::max())
    {
        Log("Archiver: the entry " + where + " is larger than 4 GB");
        return nullptr;
    }
    // The sizes an entry declares are believed only as far as the archive can hold them: a stored entry's
    // bytes lie in the archive itself, and what a deflated one may grow to has a ceiling.
    const bool stored = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_STORE;
    const bool compressedFits = !(stat.valid & ZIP_STAT_COMP_SIZE) || stat.comp_size <= archive.fileLength;
    // In an archive of 5000 bytes, a stored entry claiming 6000 is refused, while a deflated one
    // claiming 6000 passes as long as its compressed size fits and the ceiling is not lower.
    if (!compressedFits || (stored && stat.size > archive.fileLength) || (!stored && stat.size > EntrySizeCeiling()))
    {
        Log("Archiver: the entry " + where + " is corrupt: it claims " + std::to_string(stat.size) +
            " bytes in an archive of " + std::to_string(archive.fileLength));
        return nullptr;
    }
    // Closed on every way out, a failed allocation included.
    const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> opened(zip_fopen_index(archive.zip, entry.index, 0),
                                                                   &zip_fclose);
    zip_file_t* file = opened.get();
    if (!file)
    {
        Log("Archiver: cannot open the entry " + where + ": " + zip_strerror(archive.zip));
        return nullptr;
    }
    // The buffer grows with what is actually read, so a size that lies costs no more than the data.
    auto image = std::make_shared<SImage>();
    bool failed = false;
    // A read that ends early or runs on without a libzip error is said in words, not as libzip's "No error".
    const char* why = nullptr;
    unsigned char chunk[65536];
    while (image->bytes.size() < stat.size)
    {
        // Never asks for more than the claimed size still lacks: an entry of 100000 bytes asks for
        // 65536 and, if all of them came, then for 34464. That way surplus data is left for the
        // check after the loop.
        const zip_uint64_t want = std::min<zip_uint64_t>(sizeof chunk, stat.size - image->bytes.size());
        const zip_int64_t got = zip_fread(file, chunk, want);
        if (got <= 0)
        {
            failed = true;
            why = "its data ends before the size it claims";
            break;
        }
        image->bytes.insert(image->bytes.end(), chunk, chunk + got);
    }
    // One read past the end makes libzip compare the checksum.
    if (!failed && zip_fread(file, chunk, 1) != 0)
    {
        failed = true;
        why = "its data runs on past the size it claims";
    }
    if (failed)
    {
        const zip_error_t* error = zip_file_get_error(file);
        const bool libzipSaid = error && zip_error_code_zip(error) != ZIP_ER_OK;
        Log("Archiver: the entry " + where + " is corrupt: " + (libzipSaid ? zip_file_strerror(file) : why) + " (" +
            std::to_string(stat.size) + " bytes)");
        return nullptr;
    }
    image->size = static_cast<std::uint32_t>(image->bytes.size());
    image->bytes.push_back(0);
    return image;
}

// The image of a name: the winning archive's entry, else the loose file. Called with the container locked.
std::shared_ptr<SImage> Load(ArcContainer* container, const std::string& key, std::string_view name, std::string& shown)
{
    if (container)
    {
        const auto found = container->index.find(key);
        if (found != container->index.end())
        {
            shown = found->second.name;
            // An entry that turns out to be unreadable yields null; the loose file of the same
            // name is not tried in its place.
            return ReadEntry(*container->archives[found->second.archive], found->second);
        }
    }
    shown = DisplayName(name);
    return ReadDisk(name);
}

SMapTable& TableOf(ArcContainer* container)
{
    return container ? container->table : DiskTable();
}

// The container's lock covers its table too; the null container has only its table's lock.
std::mutex& LockOf(ArcContainer* container)
{
    return container ? container->lock : DiskTable().lock;
}

// The calls themselves; the exported ones below run them so that nothing they throw leaves the library.
ArcContainer* CreateContainer(const char* name)
{
    auto* container = new ArcContainer;
    // A null name is stored as an empty one, because a std::string cannot be built from a null
    // pointer.
    container->name = name ? name : "";
    return container;
}

int AppendArchive(ArcContainer* container, const char* archiveFileName)
{
    if (!container || !archiveFileName)
    {
        Log("Archiver: no container or no archive name to append");
        return 0;
    }
    const std::string fileName = archiveFileName;
    if (!NWin32::FileExists(fileName))
    {
        Log("Archiver: the archive \"" + fileName + "\" was not found");
        return 0;
    }
    std::FILE* file = NWin32::OpenFile(fileName, "rb");
    if (!file)
    {
        Log("Archiver: the archive \"" + fileName + "\" cannot be opened");
        return 0;
    }
    // The real length, against which the sizes the entries claim are checked.
    std::uint64_t length = 0;
    if (std::fseek(file, 0, SEEK_END) == 0)
    {
        const long end = std::ftell(file);
        length = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    }
    std::rewind(file);
    zip_error_t error;
    zip_error_init(&error);
    // Once the source exists it owns the file, so only the failure branch below closes the file by
    // hand.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
    if (!source)
    {
        Log("Archiver: the archive \"" + fileName + "\" cannot be read: " + zip_error_strerror(&error));
        zip_error_fini(&error);
        std::fclose(file);
        return 0;
    }
    auto archive = std::make_unique<CZipArchive>();
    archive->fileName = fileName;
    archive->fileLength = length;
    // On success the archive takes over the source; on failure the source is still ours and must
    // be freed, which closes the file with it. The consistency check makes libzip compare the
    // directory with the entries' own headers at this point.
    archive->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!archive->zip)
    {
        Log("Archiver: the archive \"" + fileName +
            "\" is refused, it is truncated or corrupt: " + zip_error_strerror(&error));
        zip_error_fini(&error);
        zip_source_free(source);
        return 0;
    }
    zip_error_fini(&error);

    // Read the whole directory first, so that a bad archive leaves the container as it was.
    std::vector<std::pair<std::string, SEntry>> entries;
    const zip_int64_t count = zip_get_num_entries(archive->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(archive->zip, index, ZIP_FL_ENC_RAW);
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (!raw || zip_stat_index(archive->zip, index, 0, &stat) != 0)
        {
            Log("Archiver: the archive \"" + fileName +
                "\" is refused, its directory is corrupt: " + zip_strerror(archive->zip));
            return 0;
        }
        // Encrypted entries and unknown compressions refuse the whole archive here, so the problem
        // shows when it is mounted and not at some later read.
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        {
            Log("Archiver: the archive \"" + fileName + "\" is refused, its entry \"" + raw + "\" is encrypted");
            return 0;
        }
        if ((stat.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(stat.comp_method, 0))
        {
            Log("Archiver: the archive \"" + fileName + "\" is refused, its entry \"" + raw +
                "\" uses an unknown compression");
            return 0;
        }
        const std::string_view name(raw);
        if (!name.empty() && name.back() == '/')
            continue; // a folder entry
        std::string key = FoldKey(name);
        if (key.empty())
            continue;
        SEntry entry;
        entry.index = index;
        entry.name = DisplayName(name);
        entries.emplace_back(std::move(key), std::move(entry));
    }

    // Every refusal has returned by now, and the lock is taken only for the merge, so other
    // threads can use the container while the directory is being read.
    std::lock_guard<std::mutex> guard(container->lock);
    // The new archive's position is the count before it is added: with two archives present it
    // becomes number 2.
    const std::size_t archiveIndex = container->archives.size();
    container->archives.push_back(std::move(archive));
    for (auto& [key, entry] : entries)
    {
        entry.archive = archiveIndex;
        // The listing is filled before the entry is moved into the index. It keeps a name once for
        // each archive that has it, while the index keeps only the newest.
        container->listing.push_back(entry.name);
        container->index.insert_or_assign(key, std::move(entry));
    }
    return 1;
}

int Exists(ArcContainer* container, const char* path)
{
    if (!path)
        return 0;
    const std::string key = FoldKey(path);
    if (key.empty())
        return 0;
    if (container)
    {
        std::lock_guard<std::mutex> guard(container->lock);
        // Being in the index is enough; the entry is not read, so a name can exist here and still
        // fail to open.
        if (container->index.count(key))
            return 1;
    }
    return NWin32::FileExists(path) ? 1 : 0;
}

const char* CreateMemMapped(ArcContainer* container, const char* name, const void** data, std::uint32_t* size)
{
    // Both outputs are cleared first, so each failing return below leaves a null pointer and a
    // size of 0.
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    if (!name)
        return nullptr;
    const std::string key = FoldKey(name);
    if (key.empty())
        return nullptr;
    std::lock_guard<std::mutex> guard(LockOf(container));
    SMapTable& table = TableOf(container);
    // A name already mapped keeps its image, even if an archive appended since then holds a newer
    // entry, until its last release.
    auto found = table.maps.find(key);
    if (found == table.maps.end())
    {
        std::string shown;
        std::shared_ptr<SImage> image = Load(container, key, name, shown);
        // A failed load leaves nothing in the table, so the next call tries again.
        if (!image)
            return nullptr;
        SMapping mapping;
        mapping.image = std::move(image);
        mapping.name = std::move(shown);
        found = table.maps.emplace(key, std::move(mapping)).first;
    }
    SMapping& mapping = found->second;
    // Each successful call adds one, the first taking the count from 0 to 1, and each needs its
    // own release.
    ++mapping.count;
    if (data)
        *data = mapping.image->bytes.data();
    if (size)
        *size = mapping.image->size;
    // The pointer stays good while the mapping exists, because an unordered_map does not move its
    // elements when it grows.
    return mapping.name.c_str();
}

int ReleaseMemMapped(ArcContainer* container, const char* name)
{
    if (!name)
        return 0;
    const std::string key = FoldKey(name);
    std::lock_guard<std::mutex> guard(LockOf(container));
    SMapTable& table = TableOf(container);
    const auto found = table.maps.find(key);
    if (found == table.maps.end())
        return 0;
    // After two maps, the first release leaves a count of 1 and the data stays; the second erases
    // the entry, after which the name and data pointers must not be used. The image itself lasts
    // longer if an open file shares it.
    if (--found->second.count == 0)
        table.maps.erase(found);
    return 1;
}

const char* MappedName(ArcContainer* container, const char* name)
{
    if (!name)
        return nullptr;
    const std::string key = FoldKey(name);
    std::lock_guard<std::mutex> guard(LockOf(container));
    SMapTable& table = TableOf(container);
    const auto found = table.maps.find(key);
    // Asking for the name does not count as a map, so the pointer is good only until the last
    // release.
    return found == table.maps.end() ? nullptr : found->second.name.c_str();
}

ArcFile* OpenArchiveFile(ArcContainer* container, const char* name)
{
    if (!name)
        return nullptr;
    const std::string key = FoldKey(name);
    if (key.empty())
        return nullptr;
    std::lock_guard<std::mutex> guard(LockOf(container));
    SMapTable& table = TableOf(container);
    std::shared_ptr<const SImage> image;
    const auto mapped = table.maps.find(key);
    // An open reuses a mapped image but does not map one itself: opening an unmapped name twice
    // reads it twice and gives two separate images.
    if (mapped != table.maps.end())
        image = mapped->second.image;
    else
    {
        std::string shown;
        image = Load(container, key, name, shown);
    }
    if (!image)
        return nullptr;
    auto* file = new ArcFile;
    file->image = std::move(image);
    return file;
}

ArcEnumeration* GetFirstFileStart(ArcContainer* container)
{
    // A null container gives an empty enumeration, not null, and it is released like any other.
    auto* enumeration = new ArcEnumeration;
    if (container)
    {
        std::lock_guard<std::mutex> guard(container->lock);
        // The names are copied, so archives appended during the walk neither disturb it nor show
        // up in it.
        enumeration->names = container->listing;
    }
    return enumeration;
}
} // namespace

namespace
{
std::mutex& OpenObserverLock()
{
    static std::mutex lock;
    return lock;
}

NArchive::OpenObserver& CurrentOpenObserver()
{
    static NArchive::OpenObserver observer;
    return observer;
}

void ReportOpen(const char* call, const char* name, bool opened)
{
    // The observer runs under this lock, so it must not open or map files or replace itself from
    // inside the call.
    std::lock_guard<std::mutex> guard(OpenObserverLock());
    if (CurrentOpenObserver())
        CurrentOpenObserver()(call, name ? name : "", opened);
}
} // namespace

ArcContainer* arc_CreateContainerEx(const char* name, int /*flags*/)
{
    return Guarded("arc_CreateContainerEx", static_cast<ArcContainer*>(nullptr), [&] { return CreateContainer(name); });
}

int arc_AppendArchive(ArcContainer* container, const char* archiveFileName)
{
    return Guarded("arc_AppendArchive", 0, [&] { return AppendArchive(container, archiveFileName); });
}

// Frees the mapped images that no open file shares, along with the names handed out for them,
// whatever their counts. No other call may be using the container.
void arc_ReleaseContainer(ArcContainer* container)
{
    delete container;
}

int arc_Exists(ArcContainer* container, const char* path)
{
    return Guarded("arc_Exists", 0, [&] { return Exists(container, path); });
}

const char* arc_CreateMemMapped(ArcContainer* container, const char* name, const void** data, std::uint32_t* size)
{
    const char* mapped = Guarded("arc_CreateMemMapped", static_cast<const char*>(nullptr),
                                 [&] { return CreateMemMapped(container, name, data, size); });
    // Reported after the container's lock has been let go, and for failures as well as successes.
    ReportOpen("arc_CreateMemMapped", name, mapped != nullptr);
    return mapped;
}

int arc_ReleaseMemMapped(ArcContainer* container, const char* name)
{
    return Guarded("arc_ReleaseMemMapped", 0, [&] { return ReleaseMemMapped(container, name); });
}

const char* arc_MappedName(ArcContainer* container, const char* name)
{
    return Guarded("arc_MappedName", static_cast<const char*>(nullptr), [&] { return MappedName(container, name); });
}

ArcFile* arc_CreateFile(ArcContainer* container, const char* name)
{
    ArcFile* file =
        Guarded("arc_CreateFile", static_cast<ArcFile*>(nullptr), [&] { return OpenArchiveFile(container, name); });
    ReportOpen("arc_CreateFile", name, file != nullptr);
    return file;
}

std::uint32_t arc_Read(ArcFile* file, void* buffer, std::uint32_t count)
{
    if (!file || !buffer)
        return 0;
    // The position never passes the size, so this cannot wrap. With size 10 and position 8, a
    // request for 5 copies 2 bytes, and the next one returns 0. No lock is taken, so two threads
    // must not read through one handle at the same time.
    const std::uint32_t left = file->image->size - file->position;
    const std::uint32_t n = std::min(count, left);
    std::memcpy(buffer, file->image->bytes.data() + file->position, n);
    file->position += n;
    return n;
}

std::uint32_t arc_FileLength(ArcFile* file)
{
    return file ? file->image->size : 0;
}

void arc_ReleaseFile(ArcFile* file)
{
    delete file;
}

ArcEnumeration* arc_GetFirstFileStart(ArcContainer* container)
{
    return Guarded("arc_GetFirstFileStart", static_cast<ArcEnumeration*>(nullptr),
                   [&] { return GetFirstFileStart(container); });
}

const char* arc_GetNextFileName(ArcContainer* /*container*/, ArcEnumeration* enumeration)
{
    if (!enumeration || enumeration->next >= enumeration->names.size())
        return nullptr;
    // The pointer belongs to the enumeration and is good until arc_GetFileNameEnd deletes it.
    return enumeration->names[enumeration->next++].c_str();
}

void arc_GetFileNameEnd(ArcContainer* /*container*/, ArcEnumeration* enumeration)
{
    delete enumeration;
}

namespace NArchive
{
void SetLogSink(std::function<void(const std::string&)> sink)
{
    // Since the sink is called under the same lock, the old one is no longer running once this
    // returns, and what it refers to may then be destroyed. An empty function sends the lines back
    // to stderr.
    std::lock_guard<std::mutex> guard(SinkLock());
    Sink() = std::move(sink);
}

// An empty observer turns the reports off. As with the sink, the old one has finished by the time
// this returns.
void SetOpenObserver(OpenObserver observer)
{
    std::lock_guard<std::mutex> guard(OpenObserverLock());
    CurrentOpenObserver() = std::move(observer);
}

void SetEntrySizeCeiling(std::uint64_t bytes)
{
    // Applies to every container from the next read on; images already loaded are not checked
    // again.
    EntrySizeCeiling() = bytes;
}

std::uint64_t GetEntrySizeCeiling()
{
    return EntrySizeCeiling();
}
} // namespace NArchive
