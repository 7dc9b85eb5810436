// A folder: its entries (listed and cached), recursive creation, copying and
// removal.  See orxfile.h for what the objects never do to links.
#pragma once

#include "core/orxfile.h"

#include <ctime>
#include <vector>

class ORXDirectory : public ORXFile {
public:
    using ORXFile::ORXFile;
    ORXDirectory(const ORXDirectory& other);
    ORXDirectory& operator=(const ORXDirectory& other);
    ~ORXDirectory() override;

    int32_t rootKind() const override;
    // The root of the whole file system, however it is written ("C:\\", "/").
    bool isFileSystemRoot() const;
    bool copyTo(std::u16string_view target, bool overwrite) override;
    using ORXFile::copyTo;
    // A directory object over a file or a missing path does not exist.
    void refresh(bool force) override;

    bool containsEntry(const wyn::ex::UString& name, bool includeHidden);
    // Entries whose lower-cased name the lower-cased pattern matches
    // completely; ".*" gives every entry.
    bool entriesMatching(std::vector<ORXFile>& entries, const wyn::ex::UString& pattern);
    bool allEntries(std::vector<ORXFile>& entries);
    bool refreshEntries();

    struct ListOptions {
        const wyn::ex::UString* pattern = nullptr;  // null or empty: every entry
        bool recursive = false;
        bool includeHidden = false;
        bool includeDots = false;
    };
    // Entry names (not paths); false when the folder cannot be listed.
    bool listEntryNames(std::vector<wyn::ex::UString>& names, const ListOptions& options) const;

protected:
    // Makes the folder once the folder above it exists.
    bool createEntry() override;
    // Removes the folder with everything in it (a link to a folder went as a
    // link before).  Refuses roots.
    bool removeEntry(const Confirmation& confirm) override;

private:
    std::vector<ORXFile> entries_;
    time_t listedAt_ = 0;
};
