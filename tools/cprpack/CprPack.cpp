/*
 * Turns a folder into a zip archive in two phases. The first walks the tree, converts and checks
 * the names and sorts the list; the second hands that list to libzip. Every check on the folder
 * and its names comes before the archive is opened, so a refusal there leaves an existing archive
 * alone. Each failure fills the error text and returns false.
 */
#include "CprPack.h"

#include "Paths.h"
#include "Text.h"

#include <zip.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace NCprPack
{
namespace
{
// 1 January 2000, 00:00 UTC: any fixed time keeps the output reproducible.
constexpr time_t kEntryTime = 946684800;

struct SFile
{
    std::string entry;
    std::filesystem::path source;
};
} // namespace

bool PackFolder(const std::filesystem::path& folder, const std::filesystem::path& archive, std::string& error,
                std::size_t* packed)
{
    namespace fs = std::filesystem;
    // Reset first, so a caller sees 0 after any failure.
    if (packed)
        *packed = 0;
    const fs::path root = NWin32::ResolvePath(folder.string());
    std::error_code ec;
    if (!fs::is_directory(root, ec))
    {
        error = "cprpack: the folder \"" + folder.string() + "\" does not exist";
        return false;
    }
    // Works for an archive that does not exist yet, and gives a form that can be compared with the
    // walked paths.
    const fs::path target = fs::weakly_canonical(archive, ec);

    std::vector<SFile> files;
    // An error from opening or advancing ends the loop and is reported after it, so a partial
    // listing is never packed.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code entryError;
        if (!it->is_regular_file(entryError))
            continue;
        if (fs::weakly_canonical(it->path(), entryError) == target)
            continue; // the archive being written inside the folder it packs
        const std::string relative = it->path().lexically_relative(root).generic_string();
        const std::string entry = NText::Utf8ToCp1252(relative);
        // Converting back exposes characters that were lost: the name passes only if the round
        // trip returns the same bytes.
        if (NText::Cp1252ToUtf8(entry) != relative)
        {
            error = "cprpack: the name \"" + relative + "\" has no Windows-1252 form";
            return false;
        }
        files.push_back({entry, it->path()});
    }
    if (ec)
    {
        error = "cprpack: cannot list the folder \"" + folder.string() + "\": " + ec.message();
        return false;
    }
    // libzip writes nothing at all for an archive without entries, which would leave an older archive of that
    // name in place while it reports success.
    if (files.empty())
    {
        error = "cprpack: the folder \"" + folder.string() + "\" holds no files, so there is nothing to pack";
        return false;
    }
    // Directory order is unspecified, so sorting makes the output repeatable. Bytes compare as
    // unsigned: "Data/x" (0x44) precedes "b.txt" (0x62), and 0xE4 follows all ASCII.
    std::sort(files.begin(), files.end(), [](const SFile& a, const SFile& b) { return a.entry < b.entry; });

    int code = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip)
    {
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = "cprpack: cannot create \"" + archive.string() + "\": " + zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return false;
    }
    for (const SFile& file : files)
    {
        zip_source_t* source = zip_source_file(zip, file.source.c_str(), 0, -1);
        // The raw flag stores the Windows-1252 bytes as given. On success the archive owns the
        // source; on failure it is still ours to free.
        const zip_int64_t index =
            source ? zip_file_add(zip, file.entry.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) : -1;
        if (index < 0)
        {
            error = "cprpack: cannot add \"" + file.source.string() + "\": " + zip_strerror(zip);
            if (source)
                zip_source_free(source);
            zip_discard(zip);
            return false;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(zip, at, ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(zip, at, kEntryTime, 0);
    }
    // libzip reads the source files and writes the archive here, so an unreadable file can first
    // show up at this point. A failed close keeps the handle alive, so the message is taken from
    // it before it is discarded.
    if (zip_close(zip) != 0)
    {
        error = "cprpack: cannot write \"" + archive.string() + "\": " + zip_strerror(zip);
        zip_discard(zip);
        return false;
    }
    if (packed)
        *packed = files.size();
    return true;
}
} // namespace NCprPack
