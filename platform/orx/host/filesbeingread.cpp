/*
 * Keeps one process-wide list of paths, added to when a FileBeingRead is built and cut when it is
 * destroyed, with one mutex guarding every access. A query compares files by identity, so another
 * spelling of a listed path also matches.
 */
#include "orx/host/filesbeingread.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

namespace orxhost {

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::string>& registry()
{
    static std::vector<std::string> paths;
    return paths;
}

}  // namespace

FileBeingRead::FileBeingRead(std::string path) : path_(std::move(path))
{
    std::lock_guard lock(registryMutex());
    registry().push_back(path_);
}

FileBeingRead::~FileBeingRead()
{
    std::lock_guard lock(registryMutex());
    auto& paths = registry();
    // Erases a single entry, so a path held twice stays listed until both holders are gone.
    if (auto it = std::find(paths.begin(), paths.end(), path_); it != paths.end())
        paths.erase(it);
}

bool isFileBeingRead(const std::string& path)
{
    std::error_code ec;
    if (path.empty() || !std::filesystem::exists(path, ec))
        return false;
    std::lock_guard lock(registryMutex());
    return std::any_of(registry().begin(), registry().end(), [&](const std::string& read) {
        std::error_code ignored;
        return std::filesystem::equivalent(path, read, ignored);
    });
}

}  // namespace orxhost
