// One-call answers to the plug-in's file-system questions, on narrow paths
// (system encoding) or toolkit strings.  Both separators are read; '\' is
// written; network paths keep their leading pair of backslashes.
#pragma once

#include "wyn/ustring.h"

#include <string>
#include <vector>

bool isExistingFile(const std::string& path);
bool directoryExists(const std::string& path);
// True when the folder exists or could be made with its parents, or when
// the path is a network path (shares cannot be made).
bool ensureDirectory(const wyn::ex::UString& path);
// True when the file was deleted or was not there.
bool removeFileIfPresent(const std::string& path);
// Deletes everything inside the folder, not the folder itself.  Links are
// removed, never followed; a folder that is itself a link is left alone.
void deleteDirectoryTree(const std::string& directory);
// Appends the names (or full paths) of the entries whose names end in a
// match of the pattern, compared without regard to case; false when the
// folder does not exist.
bool listDirectoryEntries(const std::string& pattern, const std::string& directory,
                          std::vector<std::string>& entries, bool fullPaths);
std::string parentDirectoryPath(const std::string& path, bool appendSeparator);
// The last component of the path.
std::string normalizedPath(const std::string& path);
// The last component without its extension.
std::string pathWithoutExtension(const std::string& path);
wyn::ex::UString fileExtension(const wyn::ex::UString& path);
std::string fileExtension(const std::string& path);
// The full path in the given separator style; URLs and service addresses
// come back unchanged.
wyn::ex::UString normalizeDatasetPath(const wyn::ex::UString& path, bool keepTrailingSeparator,
                                      bool separatorForDirectory, int32_t style);
// Whether two paths name one file, one lies inside the other, or a file
// directly inside one folder is the other file (a hard link), by file
// identity: links, "..", letter case and bind mounts do not hide it.
bool pathsShareFiles(const std::string& first, const std::string& second);
// A service address as it may be shown: without the user and password it
// may carry (scheme://user:password@host/...).
std::string addressWithoutUserInfo(const std::string& address);
