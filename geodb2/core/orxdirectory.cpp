/*
 * Lists, creates, copies and removes folders on top of ORXFile, whose create and remove call
 * createEntry and removeEntry here. listEntryNames reads the disk on each call; refreshEntries
 * turns the names into ORXFile objects and keeps them until the folder's modification time says
 * they may be stale. Copying and removal walk down the tree by handing each entry back to ORXFile,
 * which builds a new ORXDirectory for a subfolder. The info_ record is shared between objects,
 * while the entry cache belongs to one object.
 */
#include "core/orxdirectory.h"

#include "win/filesystem.h"
#include "wyn/exceptions.h"
#include "wyn/uregex.h"

#include <algorithm>
#include <filesystem>

namespace {

using wyn::ex::UString;

bool acceptAll(ORXFile&)
{
    return true;
}

std::filesystem::path canonicalPath(const ORXFile& file)
{
    std::error_code ignored;
    // weakly_canonical also takes a path whose last parts do not exist yet, as a copy target's may
    // not. On an error it gives an empty path.
    return std::filesystem::weakly_canonical(win::posixPath(file.windowsPath()), ignored);
}

// True when `inner` names `outer` or a path below it.
bool isSameOrInside(const ORXFile& inner, const ORXFile& outer)
{
    const std::filesystem::path a = canonicalPath(inner);
    const std::filesystem::path b = canonicalPath(outer);
    // Comparing by component keeps /a/bc from counting as inside /a/b. An empty outer path matches
    // at once, so copyTo refuses when the source cannot be resolved.
    auto [end, ignored] = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return end == b.end();
}
}  // namespace

ORXDirectory::ORXDirectory(const ORXDirectory& other) : ORXFile(other) {}

ORXDirectory& ORXDirectory::operator=(const ORXDirectory& other)
{
    if (this != &other) {
        ORXFile::operator=(other);
        entries_.clear();
        listedAt_ = 0;
    }
    return *this;
}

ORXDirectory::~ORXDirectory()
{
    entries_.clear();
}

bool ORXDirectory::isFileSystemRoot() const
{
    const std::string path = win::posixPath(windowsPath());
    return !info_ || path.empty() || canonicalPath(*this) == std::filesystem::path("/");
}

int32_t ORXDirectory::rootKind() const
{
    return info_ ? ORXFile::rootKind() : 4;
}

void ORXDirectory::refresh(bool force)
{
    ORXFile::refresh(force);
    // Setting the kind to folder even when none is there makes resolveCase accept only folders as
    // a match.
    if (info_ && (info_->kind == utilgen::kFileKindNone || info_->kind == utilgen::kFileKindFile)) {
        info_->exists = false;
        info_->kind = utilgen::kFileKindDirectory;
    }
}

bool ORXDirectory::createEntry()
{
    // _wmkdir makes one level only; create has made the folders above by now.
    if (_wmkdir(windowsPath().c_str()) != 0)
        return false;
    info_->kindDetermined = true;
    info_->exists = true;
    info_->kind = utilgen::kFileKindDirectory;
    info_->statusValid = 0;
    return true;
}

bool ORXDirectory::removeEntry(const Confirmation& confirm)
{
    if (!exists())
        return false;
    if (info_->isRoot() &&
        (info_->kind == utilgen::kFileKindDirectory || info_->kind == utilgen::kFileKindNetworkRoot))
        return false;
    if (isFileSystemRoot())
        return false;
    if (!confirm(*this))
        return false;
    std::vector<UString> names;
    // Hidden entries are listed as well, since RemoveDirectoryW fails on a folder that is not
    // empty. For the same reason the single removals need no check: an entry left behind makes
    // gone false.
    listEntryNames(names, {nullptr, false, true, false});
    for (const UString& name : names) {
        ORXFile entry(*this, name, info_->caseInsensitiveMode);
        entry.remove(confirm);
    }
    entries_.clear();
    const bool gone = RemoveDirectoryW(windowsPath().c_str());
    refresh(true);
    return gone;
}

bool ORXDirectory::copyTo(std::u16string_view target, bool overwrite)
{
    if (!existsNow())
        return false;
    ORXDirectory destination(target);
    if (!destination.info())
        return false;
    // A copy into itself would never end.
    if (isSameOrInside(destination, *this))
        return false;
    if (destination.exists()) {
        if (!overwrite || !destination.remove(acceptAll))
            return false;
    }
    if (!destination.create())
        return false;
    if (!refreshEntries())
        return false;
    const std::u16string base(destination.windowsPath());
    bool complete = true;
    for (ORXFile& entry : entries_) {
        // A link to a folder is not followed into the copy.
        const DWORD attributes = GetFileAttributesW(entry.windowsPath().c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // A false result keeps moveTo from deleting the source, which still holds the link.
            complete = false;
            continue;
        }
        const std::u16string to = base + u'\\' + std::u16string(entry.name().utf16());
        // The entry's copy runs before complete is tested, so one failure does not stop the
        // remaining entries.
        complete = entry.copyTo(std::u16string_view(to), overwrite) && complete;
    }
    return complete;
}

bool ORXDirectory::listEntryNames(std::vector<UString>& names, const ListOptions& options) const
{
    if (!info_)
        return false;
    std::unique_ptr<wyn::ex::URegex> pattern;
    if (options.pattern && !options.pattern->empty()) {
        try {
            pattern = std::make_unique<wyn::ex::URegex>(*options.pattern);
        } catch (const wyn::ex::Exception&) {
            return false;
        }
    }
    const std::u16string folder = windowsPath();
    const std::u16string search = folder + u"\\*";
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(search.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    do {
        const UString name{std::u16string_view(data.cFileName)};
        const bool dots = name == UString(".") || name == UString("..");
        if (dots && !options.includeDots)
            continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) && !options.includeHidden)
            continue;
        if (!pattern || pattern->matches(name))
            names.push_back(name);
        const bool folderEntry = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                                 !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
        // A subfolder is entered even when its own name does not match, and the pattern is tested
        // against bare names. Without a pattern, sub holding a.txt adds sub and then sub\a.txt.
        // Links to folders are not entered, so a link cycle cannot recurse forever.
        if (options.recursive && folderEntry && !dots) {
            std::vector<UString> inner;
            ORXDirectory sub(*this, name, info_->caseInsensitiveMode);
            sub.listEntryNames(inner, options);
            for (const UString& innerName : inner)
                names.push_back(name + UString("\\") + innerName);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
}

bool ORXDirectory::refreshEntries()
{
    if (!info_ || !exists())
        return false;
    // The folder's time must be strictly earlier, because it counts whole seconds: with a listing
    // at 100, a change at 99 keeps the cache, but one at 100 may have come after the listing.
    if (!entries_.empty() && info_->refreshStatus(true) && info_->modificationTime < listedAt_)
        return true;
    // Taken before the listing, so that a change made while it runs is not older than listedAt_.
    listedAt_ = std::time(nullptr);
    entries_.clear();
    std::vector<UString> names;
    listEntryNames(names, {});
    // Mode 1 spares these entries the search in resolveCase, as their names come straight from the
    // disk.
    for (const UString& name : names)
        entries_.emplace_back(*this, name, 1);
    return true;
}

bool ORXDirectory::allEntries(std::vector<ORXFile>& entries)
{
    if (!refreshEntries())
        return false;
    entries.insert(entries.end(), entries_.begin(), entries_.end());
    return true;
}

bool ORXDirectory::entriesMatching(std::vector<ORXFile>& entries, const UString& pattern)
{
    if (!info_)
        return false;
    if (pattern == UString(".*"))
        return allEntries(entries);
    if (!refreshEntries())
        return false;
    std::unique_ptr<wyn::ex::ObsoleteRegexp> regex;
    try {
        // A pattern that does not compile gives false and leaves the caller's list as it was;
        // matches are appended to what it already holds.
        regex = std::make_unique<wyn::ex::ObsoleteRegexp>(pattern.toLower().toUtf8());
    } catch (const wyn::ex::Exception&) {
        return false;
    }
    for (const ORXFile& entry : entries_)
        if (regex->matches(entry.name().toLower()))
            entries.push_back(entry);
    return true;
}

bool ORXDirectory::containsEntry(const UString& name, bool includeHidden)
{
    std::vector<UString> names;
    if (!listEntryNames(names, {nullptr, false, includeHidden, false}))
        return false;
    const bool ignoreCase = info_->caseInsensitiveMode == 1;
    return std::any_of(names.begin(), names.end(), [&](const UString& candidate) {
        return ignoreCase ? candidate.equalsIgnoreCase(name) : candidate == name;
    });
}
