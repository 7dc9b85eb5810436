/*
 * File system helpers: existence tests, creating, emptying and listing folders, rewriting path
 * texts, and telling whether two paths touch the same files. Narrow paths are read in the system
 * encoding. Most helpers build a short-lived ORXFile or ORXDirectory and ask it; deletion calls
 * the wide Windows functions directly, and the sharing test uses std::filesystem. They keep no
 * state between calls and report failure by false or an empty text, except for tree deletion,
 * which reports nothing.
 */
#include "core/geodbpathfunctions.h"

#include "core/orxdirectory.h"
#include "win/filesystem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

using wyn::ex::Encoding;
using wyn::ex::UString;

UString fromNarrow(const std::string& text)
{
    return UString::lossyFrom(text, Encoding::System);
}

std::u16string wide(const std::string& text)
{
    return std::u16string(fromNarrow(text).utf16());
}

bool endsWithSeparator(std::u16string_view text)
{
    return !text.empty() && (text.back() == u'/' || text.back() == u'\\');
}

bool isUrlLike(const UString& path)
{
    const std::u16string_view text = path.utf16();
    for (size_t at : {3u, 4u, 5u})
        if (text.size() >= at + 3 && text.substr(at, 3) == u"://")
            return true;
    // This scheme has twelve letters, so the loop above does not reach it.
    const UString prefix("ImageService://");
    if (path.length() >= prefix.length() && path.substr(0, prefix.length()).equalsIgnoreCase(prefix))
        return true;
    return path.contains(UString("@//"));
}

// Works on UTF-16 paths so that names the system encoding cannot hold are
// deleted too.
void deleteTree(const std::u16string& directory)
{
    const DWORD own = GetFileAttributesW(directory.c_str());
    if (own == INVALID_FILE_ATTRIBUTES || (own & FILE_ATTRIBUTE_REPARSE_POINT))
        return;  // what a link leads to is not inside the folder
    const ORXDirectory folder(std::u16string_view(directory), 1, 0);
    // A file system root is never emptied, whatever the caller passes.
    if (folder.isFileSystemRoot())
        return;
    std::u16string base = directory;
    if (!endsWithSeparator(base))
        base += u'\\';
    // Hidden entries too: the folder must end up empty.
    std::vector<UString> names;
    // The names are collected before anything is deleted, so removals cannot disturb the listing.
    folder.listEntryNames(names, {nullptr, false, true, false});
    for (const UString& name : names) {
        const std::u16string path = base + std::u16string(name.utf16());
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // A link is removed itself, without touching its target. Links to folders need _wrmdir,
        // links to files _wremove.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            if (attributes & FILE_ATTRIBUTE_DIRECTORY)
                _wrmdir(path.c_str());
            else
                _wremove(path.c_str());
            continue;
        }
        struct _stat64 status {};
        if (_wstat64(path.c_str(), &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFDIR) {
            // _wrmdir removes empty folders only, so the contents go first. Results are ignored:
            // an entry that cannot be deleted stays, together with the folders above it, while the
            // rest is still removed.
            deleteTree(path);
            _wrmdir(path.c_str());
        } else {
            _wremove(path.c_str());
        }
    }
}

}  // namespace

bool isExistingFile(const std::string& path)
{
    ORXFile file(path, 1, 0);
    return file.exists() && file.kind() != utilgen::kFileKindDirectory;
}

bool directoryExists(const std::string& path)
{
    ORXDirectory directory(path, 1, 0);
    return directory.exists();
}

bool ensureDirectory(const UString& path)
{
    ORXDirectory directory(path, 1, 0);
    const int32_t rootKind = directory.rootKind();
    // create() is called in every case; a rootKind of 1 counts as success even if it fails.
    return directory.create() || rootKind == 1;
}

bool removeFileIfPresent(const std::string& path)
{
    if (_wremove(wide(path).c_str()) == 0)
        return true;
    // A file that was not there is as good as removed. Other failures, a folder at that path among
    // them, give false.
    return errno == ENOENT;
}

// Empties the folder but leaves the folder itself in place. A missing folder, a link or a root is
// left alone, and the caller gets no sign of it.
void deleteDirectoryTree(const std::string& directory)
{
    deleteTree(wide(directory));
}

bool listDirectoryEntries(const std::string& pattern, const std::string& directory,
                          std::vector<std::string>& entries, bool fullPaths)
{
    ORXDirectory folder(directory, 1, 0);
    if (!folder.exists())
        return false;
    const UString wanted = fromNarrow(pattern);
    std::vector<ORXFile> found;
    if (folder.entriesMatching(found, UString(".*") + wanted))
        folder.entriesMatching(found, wanted);
    // Results are appended, so what the caller already had in entries stays. True with nothing
    // added means that the folder exists but nothing matched.
    for (const ORXFile& entry : found)
        entries.push_back(fullPaths ? entry.fullPathNarrow(utilgen::kStyleBackslash) : entry.nameNarrow());
    return true;
}

std::string parentDirectoryPath(const std::string& path, bool appendSeparator)
{
    ORXFile file(path, 1, 0);
    ORXDirectory* parent = file.parent();
    if (!parent)
        return std::string();
    std::string text = parent->fullPathNarrow(utilgen::kStyleBackslash);
    // "." stands for a path without a folder part. It is tested before the separator is added, so
    // the caller gets an empty text and not ".\".
    if (text == ".")
        return std::string();
    // A drive root already ends in its separator.
    if (appendSeparator && text.back() != '\\')
        text += '\\';
    return text;
}

std::string normalizedPath(const std::string& path)
{
    // The same call that listDirectoryEntries uses for entries without their full path.
    return ORXFile(path, 1, 0).nameNarrow();
}

std::string pathWithoutExtension(const std::string& path)
{
    // Going through c_str() drops everything from the first NUL on, so padding from a fixed-size
    // buffer does not end up in the path.
    const std::string upToNul(path.c_str());
    return ORXFile(upToNul, 1, 0).pathWithoutExtensionNarrow();
}

UString fileExtension(const UString& path)
{
    return ORXFile(path, 1, 0).extension();
}

std::string fileExtension(const std::string& path)
{
    return ORXFile(path, 1, 0).extensionNarrow();
}

UString normalizeDatasetPath(const UString& path, bool keepTrailingSeparator, bool separatorForDirectory,
                             int32_t style)
{
    // Addresses are returned unchanged, since resolving case or rewriting separators would alter
    // them.
    if (path.empty() || isUrlLike(path))
        return path;
    ORXFile file(path, 1, 0);
    file.resolveCase();
    UString result = file.fullPath(style);
    // Read from the path as given, because the result has been rebuilt in the meantime.
    const bool trailing = endsWithSeparator(path.utf16());
    // kind() is asked only when separatorForDirectory is set and the first condition has not
    // already decided.
    if ((trailing && keepTrailingSeparator) ||
        (separatorForDirectory && file.kind() == utilgen::kFileKindDirectory))
        result += style == utilgen::kStyleSlash ? u'/' : u'\\';
    return result;
}

namespace {

namespace fs = std::filesystem;

fs::path systemPath(const std::string& path)
{
    std::error_code ignored;
    // Resolves links and ".." in the part that exists and keeps a tail that does not. An error
    // gives an empty path, which pathsShareFiles answers with false.
    return fs::weakly_canonical(win::posixPath(wide(path)), ignored);
}

// Whether path or one of its parents is the same file as other.
bool liesIn(const fs::path& path, const fs::path& other)
{
    std::error_code ec;
    if (!fs::exists(other, ec))
        return false;
    // Climbs from the path to its root. Comparing file identity, not text, also matches other
    // spellings and links. Levels that do not exist are skipped.
    for (fs::path at = path; !at.empty(); at = at.parent_path()) {
        if (fs::exists(at, ec) && fs::equivalent(at, other, ec))
            return true;
        // A root is its own parent, so without this the loop would not end.
        if (at == at.parent_path())
            break;
    }
    return false;
}

// Whether an entry of the folder is the same file as file; a geodatabase
// folder is flat, so its own entries are enough.
bool folderHoldsFile(const fs::path& folder, const fs::path& file)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec) || !fs::is_regular_file(file, ec))
        return false;
    // Finds a file that is hard-linked into the folder although its own path lies elsewhere, which
    // liesIn cannot see. A listing error ends the loop with false.
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec))
        if (fs::equivalent(entry->path(), file, ec))
            return true;
    return false;
}

}  // namespace

bool pathsShareFiles(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return false;
    const fs::path a = systemPath(first);
    const fs::path b = systemPath(second);
    if (a.empty() || b.empty())
        return false;
    // Containment and membership are not symmetric, so both are tried each way round.
    return a == b || liesIn(a, b) || liesIn(b, a) || folderHoldsFile(a, b) || folderHoldsFile(b, a);
}

std::string addressWithoutUserInfo(const std::string& address)
{
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos)
        return address;
    const size_t start = scheme + 3;
    const size_t end = address.find_first_of("/?#", start);
    // The search stops before the first "/", "?" or "#", so an "@" in the path is kept. The last
    // "@" counts because a password may contain one: after the scheme, "u:v@w@host/x@y" becomes
    // "host/x@y". end is at least start, so end - 1 cannot wrap.
    const size_t at = address.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
    if (at == std::string::npos || at < start)
        return address;
    return address.substr(0, start) + address.substr(at + 1);
}
