// Objects for one path of the file system: ORXFile for any path and
// ORXDirectory for a folder (listing, recursive creation, copying, removal).
// Paths are Windows paths; both separators are read and '\' is written.
// A path is a chain of shared component records (utilgen::FileInfo) that
// cache what the file system reported about them.
//
// Removal, copying and moving never follow a symbolic link: a link inside a
// tree is removed as a link (its target stays) and is never descended into,
// and a move removes its source only after the copy succeeded.
#pragma once

#include "wyn/ustring.h"

#include <cstdint>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace utilgen {

enum FileKind : int32_t {
    kFileKindNone = 0,  // not determined, or missing
    kFileKindFile = 1,
    kFileKindDirectory = 2,
    kFileKindNetworkRoot = 5,  // the text of two backslashes
    kFileKindDevice = 6,       // "COM:" and the like
};

// Separator styles of full paths: 0 and 2 write '\', 1 writes '/'.
enum PathStyle : int32_t {
    kStyleBackslash = 0,
    kStyleSlash = 1,
    kStyleWindows = 2,
};

struct FileInfo {
    wyn::ex::UString name;
    bool kindDetermined = false;
    bool exists = false;
    int32_t kind = kFileKindNone;
    int32_t caseInsensitiveMode = 1;
    int32_t statusValid = 0;
    uint16_t modeBits = 0;
    int64_t size = 0;
    int64_t modificationTime = 0;
    int64_t accessTime = 0;
    int64_t creationTime = 0;
    int32_t driveNumber = 0;
    std::shared_ptr<FileInfo> parent;

    // The chain of records for a path text.
    static std::shared_ptr<FileInfo> parse(const wyn::ex::UString& path, int32_t mode, bool preset);

    wyn::ex::UString fullPath(int32_t style) const;
    // Fills the status fields from the file system; false when the path
    // cannot be queried.
    bool refreshStatus(bool force);
    const FileInfo& root() const;
    bool isRoot() const { return !parent; }
};

}  // namespace utilgen

class ORXDirectory;

class ORXFile {
public:
    using Confirmation = std::function<bool(ORXFile&)>;

    ORXFile() = default;
    ORXFile(wyn::ex::UString path, int32_t mode = 1, int32_t preset = 0);
    ORXFile(std::u16string_view path, int32_t mode = 1, int32_t preset = 0);
    // A narrow path in the system encoding.
    ORXFile(const std::string& path, int32_t mode = 1, int32_t preset = 0);
    // The entry `name` of a directory.
    ORXFile(const ORXDirectory& directory, const wyn::ex::UString& name, int32_t mode = 1);
    explicit ORXFile(std::shared_ptr<utilgen::FileInfo> info);
    ORXFile(const ORXFile& other);
    ORXFile(ORXFile&& other) noexcept;
    ORXFile& operator=(const ORXFile& other);
    ORXFile& operator=(ORXFile&& other) noexcept;

    virtual ~ORXFile();
    virtual void resolveCase();
    // 1 network path, 2 relative, 3 drive path, 0 anything else, 4 no path.
    virtual int32_t rootKind() const;
    virtual int64_t size();
    virtual int64_t modificationTime();
    virtual int64_t accessTime();
    virtual int64_t creationTime();
    // Creates the path (with the folders above it) unless it exists: a file
    // empty, a directory object a folder.
    bool create();
    // Removes a link as a link, otherwise what removeEntry removes.
    bool remove(const Confirmation& confirm);
    virtual bool copyTo(const std::string& target, bool overwrite);
    virtual bool copyTo(std::u16string_view target, bool overwrite);
    virtual bool moveTo(const std::string& target, bool overwrite);
    virtual bool moveTo(std::u16string_view target, bool overwrite);
    virtual void refresh(bool force);

    bool exists();
    int32_t kind();
    wyn::ex::UString name() const;
    wyn::ex::UString extension() const;
    wyn::ex::UString pathWithoutExtension() const;
    wyn::ex::UString fullPath(int32_t style = utilgen::kStyleWindows) const;
    std::string nameNarrow() const;
    std::string extensionNarrow() const;
    std::string pathWithoutExtensionNarrow() const;
    std::string fullPathNarrow(int32_t style = utilgen::kStyleWindows) const;
    // The folder holding the path; null for a root.
    ORXDirectory* parent();
    std::u16string windowsPath() const;

    bool openStream(std::ios::openmode mode);
    bool closeStream();
    std::fstream* stream() { return stream_.get(); }

    const std::shared_ptr<utilgen::FileInfo>& info() const { return info_; }

protected:
    // Makes the path itself once its folder exists.
    virtual bool createEntry();
    // Removes what is not a link: the file, or hands a directory to
    // ORXDirectory; true when nothing is left (also when there was nothing).
    virtual bool removeEntry(const Confirmation& confirm);
    // Resets what is known about the path after it changed on disk.
    void forget();
    // Whether the path exists, asked of the file system anew.
    bool existsNow();
    bool isLink() const;

    std::shared_ptr<utilgen::FileInfo> info_;
    std::unique_ptr<ORXDirectory> parent_;
    int32_t caseResolved_ = 0;
    std::unique_ptr<std::fstream> stream_;

private:
    // True (and the link removed, once confirmed) when the path is a link.
    bool removeIfLink(const Confirmation& confirm, bool& removed);
};
