/*
 * Provides Win32 and C runtime file calls on top of POSIX ones. Paths go through win::posixPath,
 * which consults the disk to tell a separator from a backslash inside a name, so the same text can
 * map differently as files come and go. FindFirstFileW reads a whole folder into a sorted
 * snapshot, FindNextFileW hands it out entry by entry, and FindClose frees it; the live handles
 * sit in one set under one mutex. DeleteFileW, RemoveDirectoryW and CreateDirectoryW rest on the
 * _w functions, and named fault points let tests make calls fail.
 */
#include "win/filesystem.h"

#include "com/fault.h"
#include "com/live.h"
#include "wyn/utf8.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- text -------------------------------------------------------------------

// Decodes UTF-8 file names; malformed bytes become U+FFFD.
std::u16string toUtf16(std::string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        // After a malformed byte decoding resumes at the next one, so "a", 0xFF, "b" becomes "a",
        // U+FFFD, "b" and the loop always advances.
        const std::optional<wyn::ex::Utf8Sequence> sequence = wyn::ex::readUtf8(text, i);
        wyn::ex::appendUtf16(out, sequence ? sequence->codePoint : U'\uFFFD');
        i += sequence ? sequence->length : 1;
    }
    return out;
}

// A null pointer counts as an empty path, since building a view from null would be undefined.
std::u16string_view view(LPCWSTR text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Asks the fault point named after the call whether it should fail now. errno is set to EIO so
// that callers reading it see a plausible input/output error.
bool failsByInjection(const char* call)
{
    if (com::faultPointHit(call) == S_OK)
        return false;
    errno = EIO;
    return true;
}

// ---- status -----------------------------------------------------------------

bool isLink(const std::string& path, struct stat* target)
{
    // lstat looks at the entry itself, not at what it leads to. The target is filled only when the
    // path is a link; its mode of 0 for a dangling one matches no file type test.
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0 || !S_ISLNK(own.st_mode))
        return false;
    if (target && ::stat(path.c_str(), target) != 0)
        target->st_mode = 0;  // a dangling link leads nowhere
    return true;
}

bool isReadOnly(const struct stat& status)
{
    // Read-only means that nobody has a write bit: 0444 is, 0644 and 0464 are not. Whether this
    // process may write plays no part.
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

DWORD attributesOf(const std::string& path, std::string_view name)
{
    struct stat own {};
    if (::lstat(path.c_str(), &own) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = 0;
    // A link is marked as a reparse point and, when it leads to a directory, as a directory too.
    // The read-only test applies only to entries that are neither links nor directories.
    if (S_ISLNK(own.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        struct stat target {};
        if (::stat(path.c_str(), &target) == 0 && S_ISDIR(target.st_mode))
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISDIR(own.st_mode)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else if (isReadOnly(own)) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    // A leading dot hides a name, except for the entries "." and "..", which the size test and the
    // comparison leave out.
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL stands alone, only when no other attribute applies.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

std::string_view lastName(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    // A path ending in '/' gives an empty name, which is never marked hidden.
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

FILETIME fileTime(time_t seconds)
{
    // 100-nanosecond intervals since 1601-01-01.
    const uint64_t ticks = (static_cast<uint64_t>(seconds) + 11644473600ull) * 10000000ull;
    return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

// ---- find handles -----------------------------------------------------------

struct FindState {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

std::mutex& findMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Membership in this set is what makes a handle valid; read or change it only while holding
// findMutex().
std::set<FindState*>& findHandles()
{
    static std::set<FindState*> handles;
    return handles;
}

// Registered during static initialisation. The mutex and the set are function-local statics, built
// on first use, so the counter does not depend on the order of initialisation.
const bool findCounterRegistered = [] {
    com::liveCounters().registerCounter("win find handles", [] { return win::openFindHandles(); });
    return true;
}();

char16_t foldAscii(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// '*' and '?' wildcards; letters compare without regard to case.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name)
{
    // starP and starN remember the latest '*' and where its match began, so a mismatch can go back
    // and let the star take one more character. For "a*c" against "abcc" the star first takes "b",
    // then "bc", after which the last 'c' matches.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || foldAscii(pattern[p]) == foldAscii(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Stars left at the end of the pattern match nothing more, so "a*" accepts "a".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool fillFindData(const std::string& folder, const std::string& name, WIN32_FIND_DATAW& data)
{
    const std::u16string wide = toUtf16(name);
    // The name must leave room for its NUL, so one of MAX_PATH units or more is left out of the
    // listing rather than cut short.
    if (wide.size() >= MAX_PATH)
        return false;
    const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
    // Clearing the whole record also supplies the NUL after the copied name and the zero size of
    // anything that is not a regular file.
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = attributesOf(path, name);
    if (data.dwFileAttributes == INVALID_FILE_ATTRIBUTES)
        return false;  // vanished while listing
    struct stat own {};
    if (::lstat(path.c_str(), &own) == 0) {
        data.ftCreationTime = fileTime(own.st_ctime);
        data.ftLastAccessTime = fileTime(own.st_atime);
        data.ftLastWriteTime = fileTime(own.st_mtime);
        if (S_ISREG(own.st_mode)) {
            const auto size = static_cast<uint64_t>(own.st_size);
            // The 64-bit size is split in two: 4294967301 bytes gives high 1 and low 5.
            data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
            data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
        }
    }
    std::copy(wide.begin(), wide.end(), data.cFileName);
    return true;
}

// ---- copying ----------------------------------------------------------------

bool copyContents(const std::string& from, const std::string& to, mode_t mode)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    // O_TRUNC empties an existing target before the first read, so callers must rule out
    // beforehand that both paths are the same file. The mode, reduced by the umask, applies only
    // when the file is created.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        // write may take fewer bytes than asked, so the rest of the buffer is offered again until
        // all of it is out.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0) {
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok)
            break;
    }
    // close comes first in the expression so that it runs even after a failure; its own result
    // counts because some file systems report a write error only then.
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok)
        ::unlink(to.c_str());  // never leave a partial copy behind
    return ok;
}

// Whether a live handle holds the file locked, as a writer holds its lock
// file: Windows keeps such a file from being deleted, and once the holder
// has died the file can go.
bool isHeldOpen(const std::string& path)
{
    // O_NOFOLLOW keeps a link from being tested in place of its target, and O_NONBLOCK keeps the
    // open from waiting. A file that cannot be opened counts as not held.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means another holder; other lock failures count as not held. The test sees
    // flock locks, not mere open descriptors.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // closing gives up a lock taken here
    return held;
}

bool entryExists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// The pieces of one '/'-separated part of a path that '\\' separates, joined
// to out: the longest run of pieces that names an existing entry with its
// '\\' is that entry (a POSIX name may hold a '\\'), else one piece is a
// folder level.  So a name read from a listing is never split again.
void appendPart(std::string& out, std::string_view part)
{
    std::vector<std::string_view> pieces;
    // The pieces are views into part, so the text from the start of one to the end of a later one
    // includes the backslashes between them; the joins below rely on that.
    for (size_t start = 0;;) {
        size_t end = part.find('\\', start);
        pieces.push_back(
            part.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    for (size_t first = 0; first < pieces.size();) {
        if (first > 0)
            out += '/';
        size_t last = first;
        // Tries the longest run first. For "a\b\c" it tests "a\b\c", then "a\b"; if the second
        // exists the result is "a\b/c", and if neither does, "a" is one level and the search goes
        // on from "b". A single piece needs no test.
        for (size_t candidate = pieces.size() - 1; candidate > first; --candidate) {
            std::string name(pieces[first].data(), pieces[candidate].data() + pieces[candidate].size());
            if (entryExists(out + name)) {
                last = candidate;
                break;
            }
        }
        out.append(pieces[first].data(), pieces[last].data() + pieces[last].size());
        first = last + 1;
    }
}

// '\\' is a separator of the Windows form of a path; a name that holds one
// and exists as it is stays one name.
std::string mapSeparators(const std::string& path)
{
    // Without a backslash the path is returned as it is, with no look at the disk.
    if (path.find('\\') == std::string::npos)
        return path;
    std::string out;
    for (size_t start = 0;;) {
        size_t slash = path.find('/', start);
        std::string_view part = std::string_view(path).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        // Each part is resolved against what out already holds, so the parts must be taken from
        // left to right.
        appendPart(out, part);
        if (slash == std::string::npos)
            break;
        out += '/';
        start = slash + 1;
    }
    return out;
}

}  // namespace

namespace win {

std::string posixPath(std::u16string_view windowsPath)
{
    std::string path = wyn::ex::utf8FromUtf16(windowsPath);
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    // The drive is dropped only when a separator or nothing follows: "C:\data" becomes "/data" and
    // "C:" becomes "/", while "C:data" keeps its prefix.
    if (drive && (path.size() == 2 || path[2] == '/' || path[2] == '\\')) {
        path.erase(0, 2);
        if (path.empty())
            path = "/";
    }
    return mapSeparators(path);
}

// Tells whether a path in POSIX form has a backslash that belongs to no existing name. With no
// "a\b" in /tmp, "/tmp/a\b" maps to "/tmp/a/b" and the count falls from 1 to 0, so the answer is
// true. Paths with a drive or without any '/' count as Windows form and answer false.
bool holdsNewBackslashName(std::u16string_view path)
{
    const std::string text = wyn::ex::utf8FromUtf16(path);
    const bool drive = text.size() >= 2 && text[1] == ':';
    if (drive || text.find('/') == std::string::npos || text.find('\\') == std::string::npos)
        return false;
    // Mapping keeps a '\\' only inside a name that exists, and drops the
    // ones it takes for separators.
    const std::string mapped = posixPath(path);
    return std::count(mapped.begin(), mapped.end(), '\\') < std::count(text.begin(), text.end(), '\\');
}

long openFindHandles()
{
    std::lock_guard lock(findMutex());
    return static_cast<long>(findHandles().size());
}

}  // namespace win

HANDLE FindFirstFileW(LPCWSTR pattern, WIN32_FIND_DATAW* data)
{
    if (!data || failsByInjection("FindFirstFileW"))
        return INVALID_HANDLE_VALUE;
    const std::string path = win::posixPath(view(pattern));
    const size_t slash = path.find_last_of('/');
    // "x*" searches the current folder, "/x*" the root and "/a/x*" the folder "/a". Wildcards work
    // only in the last part; the folder is opened literally.
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::u16string namePattern = toUtf16(slash == std::string::npos ? path : path.substr(slash + 1));

    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return INVALID_HANDLE_VALUE;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir gives no defined order; sorting by bytes makes listings repeatable.
    std::sort(names.begin(), names.end());

    auto state = std::make_unique<FindState>();
    for (const std::string& name : names) {
        WIN32_FIND_DATAW entry;
        // An entry that vanished or whose name is too long is skipped without ending the search.
        if (wildcardMatch(namePattern, toUtf16(name)) && fillFindData(folder, name, entry))
            state->entries.push_back(entry);
    }
    // No match is a failure, not an empty listing, so a valid handle has at least one entry.
    if (state->entries.empty()) {
        errno = ENOENT;
        return INVALID_HANDLE_VALUE;
    }
    *data = state->entries[0];
    state->next = 1;
    std::lock_guard lock(findMutex());
    FindState* handle = state.release();
    findHandles().insert(handle);
    return handle;
}

BOOL FindNextFileW(HANDLE find, WIN32_FIND_DATAW* data)
{
    std::lock_guard lock(findMutex());
    auto* state = static_cast<FindState*>(find);
    // The set is asked before state is dereferenced, so an unknown or closed handle answers FALSE
    // without its memory being read. The end of the listing gives the same answer.
    if (!data || !findHandles().count(state) || state->next >= state->entries.size())
        return FALSE;
    *data = state->entries[state->next++];
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    std::lock_guard lock(findMutex());
    auto* state = static_cast<FindState*>(find);
    // erase reports whether the handle was live, so a second close, or INVALID_HANDLE_VALUE,
    // returns FALSE and deletes nothing.
    if (!findHandles().erase(state))
        return FALSE;
    delete state;
    return TRUE;
}

DWORD GetFileAttributesW(LPCWSTR path)
{
    if (failsByInjection("GetFileAttributesW"))
        return INVALID_FILE_ATTRIBUTES;
    const std::string posix = win::posixPath(view(path));
    // The name is taken from the mapped path, since only there is it settled which backslashes are
    // separators.
    return attributesOf(posix, lastName(posix));
}

BOOL GetDiskFreeSpaceW(LPCWSTR root, DWORD* sectorsPerCluster, DWORD* bytesPerSector, DWORD* freeClusters,
                       DWORD* totalClusters)
{
    if (failsByInjection("GetDiskFreeSpaceW"))
        return FALSE;
    struct statvfs info {};
    if (::statvfs(win::posixPath(view(root)).c_str(), &info) != 0)
        return FALSE;
    // Each count is capped at 4294967295 rather than wrapped, so with 4096-byte blocks at most
    // just under 16 TiB can be reported. A cluster is given as one sector of f_frsize bytes, the
    // unit of both block counts, so the usual product gives bytes. Null outputs are skipped.
    constexpr uint64_t cap = std::numeric_limits<DWORD>::max();
    if (sectorsPerCluster)
        *sectorsPerCluster = 1;
    if (bytesPerSector)
        *bytesPerSector = static_cast<DWORD>(std::min<uint64_t>(info.f_frsize, cap));
    if (freeClusters)
        *freeClusters = static_cast<DWORD>(std::min<uint64_t>(info.f_bavail, cap));
    if (totalClusters)
        *totalClusters = static_cast<DWORD>(std::min<uint64_t>(info.f_blocks, cap));
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR path)
{
    return _wrmdir(path) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileW(LPCWSTR path)
{
    return _wremove(path) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES)
{
    return _wmkdir(path) == 0 ? TRUE : FALSE;
}

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists)
{
    if (failsByInjection("CopyFileW"))
        return FALSE;
    const std::string source = win::posixPath(view(from));
    const std::string target = win::posixPath(view(to));
    struct stat in {};
    if (::stat(source.c_str(), &in) != 0 || !S_ISREG(in.st_mode))
        return FALSE;
    struct stat out {};
    if (::stat(target.c_str(), &out) == 0) {
        // An existing target is overwritten only if it is a regular file with some write bit and
        // the caller allows it.
        if (failIfExists || !S_ISREG(out.st_mode) || isReadOnly(out))
            return FALSE;
        // Device and inode are compared, not paths, so hard links and symbolic links to the source
        // are caught too.
        if (out.st_dev == in.st_dev && out.st_ino == in.st_ino)
            return FALSE;  // copying a file onto itself would truncate it
    }
    return copyContents(source, target, in.st_mode) ? TRUE : FALSE;
}

BOOL MoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if (failsByInjection("MoveFileExW"))
        return FALSE;
    const std::string source = win::posixPath(view(from));
    const std::string target = win::posixPath(view(to));
    struct stat in {};
    // lstat here and below means that a link is moved as a link, and that a dangling link at the
    // target counts as existing.
    if (::lstat(source.c_str(), &in) != 0)
        return FALSE;
    struct stat out {};
    if (::lstat(target.c_str(), &out) == 0) {
        // Checked beforehand because rename would replace an existing target without asking.
        // Directories neither replace anything nor are replaced, whatever the flags.
        if (!(flags & MOVEFILE_REPLACE_EXISTING) || S_ISDIR(in.st_mode) || S_ISDIR(out.st_mode))
            return FALSE;
    }
    if (::rename(source.c_str(), target.c_str()) == 0)
        return TRUE;
    // errno still holds the reason rename failed, so no other call may come in between. Only a
    // regular file is copied across file systems.
    if (errno != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED) || !S_ISREG(in.st_mode))
        return FALSE;
    // Across file systems a file is copied, and the source goes only once the
    // copy is complete.
    if (!copyContents(source, target, in.st_mode))
        return FALSE;
    // If the source cannot be removed the answer is FALSE, although the finished copy stays at the
    // target.
    return ::unlink(source.c_str()) == 0 ? TRUE : FALSE;
}

int _wstat64(const WCHAR* path, struct _stat64* status)
{
    if (!status) {
        errno = EINVAL;
        return -1;
    }
    if (failsByInjection("_wstat64"))
        return -1;
    struct stat info {};
    if (::stat(win::posixPath(view(path)).c_str(), &info) != 0)
        return -1;
    status->st_dev = static_cast<uint32_t>(info.st_dev);
    // stat follows links, so a link reports the type of its target. Anything that is neither
    // directory nor regular file gets no type bit and a size of 0.
    status->st_mode = S_ISDIR(info.st_mode) ? _S_IFDIR : S_ISREG(info.st_mode) ? _S_IFREG : 0;
    status->st_mode |= _S_IREAD;
    if (!isReadOnly(info))
        status->st_mode |= _S_IWRITE;
    status->st_size = S_ISREG(info.st_mode) ? static_cast<int64_t>(info.st_size) : 0;
    status->st_atime64 = info.st_atime;
    status->st_mtime64 = info.st_mtime;
    status->st_ctime64 = info.st_ctime;
    return 0;
}

int _wmkdir(const WCHAR* path)
{
    if (failsByInjection("_wmkdir"))
        return -1;
    // The umask reduces 0777 to the final permissions. Parent folders are not created, so a
    // missing one is a failure.
    return ::mkdir(win::posixPath(view(path)).c_str(), 0777);
}

int _wrmdir(const WCHAR* path)
{
    if (failsByInjection("_wrmdir"))
        return -1;
    const std::string posix = win::posixPath(view(path));
    struct stat target {};
    // rmdir refuses a symbolic link, so links are handled apart. A dangling one has target mode 0
    // and therefore fails with ENOTDIR.
    if (isLink(posix, &target)) {
        // A link to a directory is removed as a directory is; its target stays.
        if (!S_ISDIR(target.st_mode)) {
            errno = ENOTDIR;
            return -1;
        }
        return ::unlink(posix.c_str());
    }
    return ::rmdir(posix.c_str());
}

int _wremove(const WCHAR* path)
{
    if (failsByInjection("_wremove"))
        return -1;
    const std::string posix = win::posixPath(view(path));
    struct stat own {};
    if (::lstat(posix.c_str(), &own) != 0)
        return -1;
    struct stat target {};
    // The read-only test covers regular files only, so a link to a read-only file, or a dangling
    // link, can still be deleted.
    if (S_ISDIR(own.st_mode) || (isLink(posix, &target) && S_ISDIR(target.st_mode)) ||
        (S_ISREG(own.st_mode) && isReadOnly(own))) {
        errno = EACCES;  // directories and read-only files are not deleted by remove
        return -1;
    }
    // This runs after the type checks, so only regular files are opened for the lock test.
    if (S_ISREG(own.st_mode) && isHeldOpen(posix)) {
        errno = EACCES;  // Windows refuses to delete a file another handle holds
        return -1;
    }
    return ::unlink(posix.c_str());
}
