/*
 * Describes a path as a chain of records, one per component, and queries or changes what lies
 * there. FileInfo parses text into the chain, joins it back into a path and reads the status;
 * ORXFile adds lookup, creation, copying, moving, removal and a stream. Copies of an ORXFile share
 * the record, so a status or corrected name found through one shows in the others, while the
 * stream and the parent object stay with one owner. Answers are cached until a forced refresh or
 * forget, so code that changes the disk must bring the record up to date.
 */
#include "core/orxfile.h"

#include "core/orxdirectory.h"
#include "core/stringutilities.h"
#include "win/filesystem.h"
#include "wyn/uregex.h"

#include <cstdio>

namespace {

using utilgen::FileInfo;
using wyn::ex::Encoding;
using wyn::ex::UString;

constexpr char16_t kBackslash = u'\\';

const wyn::ex::URegex& deviceNamePattern()
{
    static const wyn::ex::URegex pattern(UString("^[a-zA-Z]{2,}:$"));
    return pattern;
}

bool isLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isDriveText(std::u16string_view text)
{
    return text.size() == 2 && isLetter(text[0]) && text[1] == u':';
}

// '/' becomes '\', trailing separators go, doubled ones become one, and a
// leading pair of a network path stays.
std::u16string normalizeSeparators(std::u16string_view path)
{
    if (path == u"/" || path == u"\\\\")
        return std::u16string(path);
    std::u16string text(path);
    for (char16_t& c : text)
        if (c == u'/')
            c = kBackslash;
    const bool network = text.size() >= 2 && text[0] == kBackslash && text[1] == kBackslash;
    while (!text.empty() && text.back() == kBackslash)
        text.pop_back();
    std::u16string single;
    for (size_t i = 0; i < text.size(); ++i) {
        single += text[i];
        if (text[i] == kBackslash && i + 1 < text.size() && text[i + 1] == kBackslash)
            ++i;
    }
    if (network)
        single.insert(single.begin(), kBackslash);
    return single;
}

std::shared_ptr<FileInfo> makeRecord(std::u16string_view name, int32_t mode, bool preset)
{
    auto info = std::make_shared<FileInfo>();
    info->name = UString(name);
    info->caseInsensitiveMode = mode;
    // A preset record counts as looked up and existing, so a refresh without force does not touch
    // the disk for it.
    if (preset) {
        info->kindDetermined = true;
        info->exists = true;
    }
    return info;
}

// Splits off the last component and recurses on the rest until a root is reached: the current
// folder, a drive, the network root or a device. C:/data/a.txt becomes the record a.txt, whose
// parent is data, whose parent is the root C:. A plain relative name hangs below the record for
// the current folder.
std::shared_ptr<FileInfo> parseText(std::u16string_view path, int32_t mode, bool preset)
{
    if (path == u".") {
        auto info = makeRecord(u".", mode, preset);
        info->kind = utilgen::kFileKindDirectory;
        info->kindDetermined = true;
        info->exists = true;
        return info;
    }
    const std::u16string text = normalizeSeparators(path);
    if (isDriveText(text)) {
        auto info = makeRecord(text, mode, preset);
        info->kind = utilgen::kFileKindDirectory;
        info->kindDetermined = true;
        info->exists = info->refreshStatus(true);
        return info;
    }
    if (text == u"\\\\") {
        auto info = makeRecord(u"\\", mode, preset);
        info->kind = utilgen::kFileKindNetworkRoot;
        info->kindDetermined = true;
        info->exists = true;
        return info;
    }
    if (deviceNamePattern().matches(UString(text))) {
        auto info = makeRecord(UString(text).toUpper().utf16(), mode, preset);
        info->kind = utilgen::kFileKindDevice;
        info->kindDetermined = true;
        info->exists = info->refreshStatus(true);
        return info;
    }
    const size_t last = text.rfind(kBackslash);
    std::shared_ptr<FileInfo> parent;
    std::u16string_view name = text;
    if (last == std::u16string::npos) {
        parent = parseText(u".", mode, preset);
    } else if (last == 0) {
        parent = parseText(u"\\", mode, preset);
        name = std::u16string_view(text).substr(1);
    } else if (last == 1 && text[0] == kBackslash) {
        // For \\server the last separator is at 1 and the parent is the network root. The test of
        // text[0] leaves a\b, where the separator is also at 1, to the general case below.
        parent = parseText(u"\\\\", mode, preset);
        name = std::u16string_view(text).substr(2);
    } else {
        parent = parseText(std::u16string_view(text).substr(0, last), mode, preset);
        name = std::u16string_view(text).substr(last + 1);
    }
    auto info = makeRecord(name, mode, preset);
    info->parent = std::move(parent);
    return info;
}

// The component chain of a relative path, re-rooted on `base`; records that
// another object shares are copied first so that its path stays.
bool reroot(std::shared_ptr<FileInfo>& chain, const std::shared_ptr<FileInfo>& base)
{
    // link points at the pointer that holds the current record, not at the record, so the last one
    // can be swapped for base. With base C:\x, the chain of a\b ends in the record for the current
    // folder; replacing that gives C:\x\a\b.
    std::shared_ptr<FileInfo>* link = &chain;
    while ((*link)->parent) {
        if (link->use_count() > 1)
            *link = std::make_shared<FileInfo>(**link);
        link = &(*link)->parent;
    }
    const FileInfo& root = **link;
    if (root.name != UString(".") ||
        (root.kind != utilgen::kFileKindDirectory && root.kind != utilgen::kFileKindNetworkRoot))
        return false;
    *link = base;
    chain->kindDetermined = false;
    chain->statusValid = 0;
    return true;
}

}  // namespace

// ---- utilgen::FileInfo ----------------------------------------------------

std::shared_ptr<FileInfo> FileInfo::parse(const UString& path, int32_t mode, bool preset)
{
    return parseText(path.utf16(), mode, preset);
}

const FileInfo& FileInfo::root() const
{
    const FileInfo* info = this;
    while (info->parent)
        info = info->parent.get();
    return *info;
}

// Builds the path from the root down by asking the parent first. A drive on its own ends in a
// separator, as in C:\, but a device or the current folder does not.
UString FileInfo::fullPath(int32_t style) const
{
    const char16_t separator = style == utilgen::kStyleSlash ? u'/' : kBackslash;
    if (!parent) {
        if (kind == utilgen::kFileKindDevice || name == UString("."))
            return name;
        if (name == UString("\\"))
            return UString(std::u16string(1, separator));
        UString text = name;
        text += separator;
        return text;
    }
    const bool driveParent = parent->isRoot() && isDriveText(parent->name.utf16());
    UString text = driveParent ? parent->name : parent->fullPath(style);
    if (text == UString("."))
        return name;
    text += separator;
    text += name;
    return text;
}

// Reads size, times, mode and drive number. On failure those fields keep their last values, and
// only the result and statusValid tell that they are out of date.
bool FileInfo::refreshStatus(bool force)
{
    if (statusValid && !force)
        return true;
    std::u16string path(fullPath(utilgen::kStyleWindows).utf16());
    if (isDriveText(path))
        path += kBackslash;
    if (path.size() == 3 && isDriveText(std::u16string_view(path).substr(0, 2)) && path[2] == kBackslash) {
        // A drive without a medium counts as missing.
        DWORD sectors = 0, bytes = 0, freeClusters = 0, clusters = 0;
        if (!GetDiskFreeSpaceW(path.c_str(), &sectors, &bytes, &freeClusters, &clusters) || clusters == 0) {
            statusValid = 0;
            return false;
        }
    }
    struct _stat64 status {};
    if (_wstat64(path.c_str(), &status) != 0) {
        statusValid = 0;
        return false;
    }
    modeBits = status.st_mode;
    size = status.st_size;
    modificationTime = status.st_mtime64;
    accessTime = status.st_atime64;
    creationTime = status.st_ctime64;
    driveNumber = static_cast<int32_t>(status.st_dev);
    statusValid = 1;
    return true;
}

// ---- ORXFile --------------------------------------------------------------

ORXFile::ORXFile(UString path, int32_t mode, int32_t preset)
{
    // An empty path leaves info_ null, a state in which exists, create and remove answer false.
    if (!path.empty())
        info_ = FileInfo::parse(path, mode, preset != 0);
}

ORXFile::ORXFile(std::u16string_view path, int32_t mode, int32_t preset)
    : ORXFile(UString(path), mode, preset)
{
}

ORXFile::ORXFile(const std::string& path, int32_t mode, int32_t preset)
    : ORXFile(widen(path, Encoding::System), mode, preset)
{
}

ORXFile::ORXFile(const ORXDirectory& directory, const UString& name, int32_t mode)
{
    std::shared_ptr<FileInfo> chain = FileInfo::parse(name, mode, false);
    if (chain->isRoot()) {
        info_ = directory.info();  // ".", a drive or the network root
        return;
    }
    // An absolute name keeps its own chain.
    if (directory.info())
        reroot(chain, directory.info());
    info_ = std::move(chain);
}

ORXFile::ORXFile(std::shared_ptr<FileInfo> info) : info_(std::move(info)) {}

// The copy shares the record but gets no stream and no parent object; parent builds one when
// asked.
ORXFile::ORXFile(const ORXFile& other) : info_(other.info_), caseResolved_(other.caseResolved_) {}

ORXFile::ORXFile(ORXFile&& other) noexcept
    : info_(std::move(other.info_)), parent_(std::move(other.parent_)), caseResolved_(other.caseResolved_),
      stream_(std::move(other.stream_))
{
}

ORXFile& ORXFile::operator=(const ORXFile& other)
{
    if (this != &other) {
        closeStream();
        info_ = other.info_;
        parent_.reset();
        caseResolved_ = other.caseResolved_;
    }
    return *this;
}

ORXFile& ORXFile::operator=(ORXFile&& other) noexcept
{
    if (this != &other) {
        closeStream();
        info_ = std::move(other.info_);
        parent_ = std::move(other.parent_);
        caseResolved_ = other.caseResolved_;
        stream_ = std::move(other.stream_);
    }
    return *this;
}

ORXFile::~ORXFile()
{
    closeStream();
}

bool ORXFile::existsNow()
{
    if (!info_)
        return false;
    // Unlike exists, this asks the disk each time, but it does not search for another spelling of
    // the name.
    refresh(true);
    return info_->exists;
}

void ORXFile::forget()
{
    if (info_) {
        info_->kindDetermined = false;
        info_->kind = utilgen::kFileKindNone;
        info_->statusValid = 0;
    }
}

void ORXFile::refresh(bool force)
{
    if (!info_ || (!force && info_->kindDetermined))
        return;
    // Set before the query, so a missing path is remembered too and is not asked for again without
    // force.
    info_->kindDetermined = true;
    if (info_->refreshStatus(force)) {
        info_->exists = true;
        info_->kind =
            (info_->modeBits & _S_IFMT) == _S_IFDIR ? utilgen::kFileKindDirectory : utilgen::kFileKindFile;
        return;
    }
    info_->exists = false;
    info_->kind = utilgen::kFileKindNone;
    // Network shares cannot be queried by the status call.
    const std::u16string path = windowsPath();
    if (path.size() >= 2 && path[0] == kBackslash && path[1] == kBackslash) {
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            info_->exists = true;
            info_->kind = utilgen::kFileKindDirectory;
        }
    }
}

void ORXFile::resolveCase()
{
    if (!info_ || caseResolved_ || info_->caseInsensitiveMode == 1)
        return;
    // Set first, so the search is not repeated for this object, whatever it finds.
    caseResolved_ = 1;
    refresh(true);
    ORXDirectory* folder = parent();
    // Asking the folder whether it exists resolves the case of its own name first, and so on up
    // the chain. Its record is this one's parent, so a corrected spelling enters this path too.
    if (info_->exists || !folder || !folder->exists())
        return;
    std::vector<UString> names;
    if (!folder->listEntryNames(names, {nullptr, false, true, false}))
        return;
    const UString wanted = info_->name.foldCase();
    for (const UString& candidate : names) {
        if (candidate.foldCase() != wanted)
            continue;
        ORXFile entry(*folder, candidate, info_->caseInsensitiveMode);
        // With no kind known, any entry will do. An ORXDirectory has the kind folder set by its
        // refresh and so passes over a file of that name.
        if (info_->kind == utilgen::kFileKindNone || entry.kind() == info_->kind) {
            // This renames the shared record: asked for Readme.TXT where the disk has README.txt,
            // the objects on this record use README.txt from now on.
            info_->name = candidate;
            info_->exists = true;
            info_->kind = entry.kind();
            info_->kindDetermined = true;
            return;
        }
    }
}

// 1 is the network root, 2 the current folder, 3 a drive and 4 no path at all; 0 is left for other
// roots, such as a device.
int32_t ORXFile::rootKind() const
{
    if (!info_)
        return 4;
    const FileInfo& root = info_->root();
    if (root.kind == utilgen::kFileKindNetworkRoot)
        return 1;
    if (root.name == UString("."))
        return 2;
    if (isDriveText(root.name.utf16()))
        return 3;
    return 0;
}

// A failed query gives 0 here, while the three time methods below return the last value read.
int64_t ORXFile::size()
{
    return info_ && info_->refreshStatus(true) ? info_->size : 0;
}

int64_t ORXFile::modificationTime()
{
    if (info_)
        info_->refreshStatus(true);
    return info_ ? info_->modificationTime : 0;
}

int64_t ORXFile::accessTime()
{
    if (info_)
        info_->refreshStatus(true);
    return info_ ? info_->accessTime : 0;
}

int64_t ORXFile::creationTime()
{
    if (info_)
        info_->refreshStatus(true);
    return info_ ? info_->creationTime : 0;
}

bool ORXFile::exists()
{
    if (!info_)
        return false;
    refresh(false);
    resolveCase();
    return info_->exists;
}

int32_t ORXFile::kind()
{
    if (!info_)
        return utilgen::kFileKindNone;
    refresh(false);
    return info_->kind;
}

// Makes missing folders from the top down by recursing through parent: for C:\a\b\c.txt with only
// the drive there, a is made first, then b, then the file. At a missing root, parent gives null
// and the whole chain fails.
bool ORXFile::create()
{
    if (!info_)
        return false;
    if (exists())
        return true;
    ORXDirectory* folder = parent();
    if (!folder || !folder->create())
        return false;
    return createEntry();
}

bool ORXFile::createEntry()
{
    // Append mode makes a missing file but does not empty one that has appeared since the check.
    std::fstream file(win::posixPath(windowsPath()), std::ios::out | std::ios::app);
    const bool made = file.is_open();
    file.close();
    if (!made)
        return false;
    forget();
    refresh(true);
    return info_->exists;
}

bool ORXFile::isLink() const
{
    if (!info_)
        return false;
    const DWORD attributes = GetFileAttributesW(windowsPath().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The result says whether the path was a link, and removed whether it was deleted. A link whose
// removal is refused still answers true, so remove stops there and does not go on to the target.
bool ORXFile::removeIfLink(const Confirmation& confirm, bool& removed)
{
    const std::u16string path = windowsPath();
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    removed = confirm(*this) && ((attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str())
                                                                         : _wremove(path.c_str()) == 0);
    forget();
    return true;
}

bool ORXFile::remove(const Confirmation& confirm)
{
    if (!info_)
        return false;
    bool removed = false;
    // Links must be dealt with first, since removeEntry empties a folder, and through a link that
    // would be the target's contents.
    if (removeIfLink(confirm, removed))
        return removed;
    return removeEntry(confirm);
}

bool ORXFile::removeEntry(const Confirmation& confirm)
{
    refresh(false);
    resolveCase();
    // A missing entry counts as removed here; ORXDirectory's version answers false instead.
    if (!info_->exists)
        return true;
    if (!confirm(*this))
        return false;
    if (info_->kind == utilgen::kFileKindDirectory) {
        ORXDirectory folder(info_);
        if (!folder.remove(confirm))
            return false;
    } else if (_wremove(windowsPath().c_str()) != 0) {
        return false;
    }
    forget();
    return true;
}

bool ORXFile::copyTo(const std::string& target, bool overwrite)
{
    const UString wide = widen(target, Encoding::System);
    return copyTo(wide.utf16(), overwrite);
}

bool ORXFile::copyTo(std::u16string_view target, bool overwrite)
{
    if (!existsNow())
        return false;
    if (info_->kind == utilgen::kFileKindDirectory) {
        ORXDirectory folder(info_);
        return folder.copyTo(target, overwrite);
    }
    ORXFile destination(target);
    if (!destination.info_ || (destination.exists() && !overwrite))
        return false;
    ORXDirectory* folder = destination.parent();
    if (folder && !folder->create())
        return false;
    const std::u16string to(destination.windowsPath());
    // The last argument of CopyFileW means fail if the target exists, hence the reversed value. It
    // also catches a target that appeared after the test above.
    const bool copied = CopyFileW(windowsPath().c_str(), to.c_str(), overwrite ? FALSE : TRUE);
    destination.forget();
    return copied;
}

bool ORXFile::moveTo(const std::string& target, bool overwrite)
{
    const UString wide = widen(target, Encoding::System);
    return moveTo(wide.utf16(), overwrite);
}

bool ORXFile::moveTo(std::u16string_view target, bool overwrite)
{
    if (!existsNow())
        return false;
    ORXFile destination(target);
    if (!destination.info_ || (destination.exists() && !overwrite))
        return false;
    if (!info_->refreshStatus(true))
        return false;
    if (ORXDirectory* folder = destination.parent(); folder && !folder->create())
        return false;
    const int32_t targetDrive = destination.info_->refreshStatus(true) ? destination.info_->driveNumber : 0;
    const std::u16string to(destination.windowsPath());
    // A rename works only within one drive. When the numbers differ or the rename fails, copying
    // and removing take over. Replacing is allowed here because an existing target without
    // overwrite was turned away above.
    bool moved = targetDrive == info_->driveNumber &&
                 MoveFileExW(windowsPath().c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING);
    if (!moved) {
        // The source goes only once everything of it has arrived.
        if (!copyTo(target, overwrite))
            return false;
        moved = remove([](ORXFile&) { return true; });
    }
    if (!moved)
        return false;
    closeStream();
    parent_.reset();
    caseResolved_ = destination.caseResolved_;
    // The object now stands for the target by taking over its record; the old record is not
    // renamed, as other objects may share it. forget then drops what was learned about the target
    // before the move.
    info_ = destination.info_;
    forget();
    return true;
}

UString ORXFile::name() const
{
    return info_ ? info_->name : UString();
}

UString ORXFile::extension() const
{
    const UString n = name();
    const size_t dot = n.utf16().rfind(u'.');
    return dot == std::u16string_view::npos ? UString() : n.substr(dot + 1);
}

UString ORXFile::pathWithoutExtension() const
{
    const UString n = name();
    const size_t dot = n.utf16().rfind(u'.');
    return dot == std::u16string_view::npos ? n : n.substr(0, dot);
}

UString ORXFile::fullPath(int32_t style) const
{
    return info_ ? info_->fullPath(style) : UString();
}

std::u16string ORXFile::windowsPath() const
{
    return std::u16string(fullPath(utilgen::kStyleWindows).utf16());
}

std::string ORXFile::nameNarrow() const
{
    return narrow(name(), Encoding::System);
}

std::string ORXFile::extensionNarrow() const
{
    return narrow(extension(), Encoding::System);
}

std::string ORXFile::pathWithoutExtensionNarrow() const
{
    return narrow(pathWithoutExtension(), Encoding::System);
}

std::string ORXFile::fullPathNarrow(int32_t style) const
{
    return narrow(fullPath(style), Encoding::System);
}

// The parent object is made on first use and owned here, so the pointer must not be kept once this
// object is assigned to, moved by moveTo or destroyed. It shares the parent's record, and is null
// for a root or an empty path.
ORXDirectory* ORXFile::parent()
{
    if (!info_ || !info_->parent)
        return nullptr;
    if (!parent_)
        parent_ = std::make_unique<ORXDirectory>(info_->parent);
    return parent_.get();
}

bool ORXFile::openStream(std::ios::openmode mode)
{
    if (!info_)
        return false;
    if (!stream_)
        stream_ = std::make_unique<std::fstream>();
    // An open stream is kept as it is, whatever mode is now asked for.
    if (stream_->is_open())
        return true;
    if (kind() == utilgen::kFileKindDirectory)
        return false;
    if (!(mode & std::ios::out) && !exists())
        return false;
    stream_->open(win::posixPath(windowsPath()), mode);
    // Opening may have created the file, so the cached answer is dropped.
    info_->kindDetermined = false;
    info_->exists = false;
    return stream_->good();
}

bool ORXFile::closeStream()
{
    if (!stream_)
        return true;
    bool clean = true;
    if (stream_->is_open()) {
        stream_->close();
        // close sets the fail state when the last buffered data cannot be written, and it does not
        // clear an earlier failure, so either one gives false.
        clean = !stream_->fail();
    }
    stream_.reset();
    return clean;
}
