#include "orx/orxutil.h"

#include "wyn/encoding.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace orxutil {

namespace {

std::string toPath(const wyn::ex::UString& s)
{
    return s.getLossyConversion(wyn::ex::Encoding::FileNames);
}
wyn::ex::UString fromPath(const std::string& s)
{
    return wyn::ex::UString::lossyFrom(s, wyn::ex::Encoding::FileNames);
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string makePrivateDirectory()
{
    if (const char* configured = std::getenv("ORX_TEMP_DIR"); configured && *configured) {
        ::mkdir(configured, 0700);
        return configured;
    }
    const char* base = std::getenv("TMPDIR");
    static std::string made = std::string(base && *base ? base : "/tmp") + "/orx-XXXXXX";
    if (!::mkdtemp(made.data()))
        return {};
    // A directory the host made for itself goes, with what was left in it,
    // when the process that made it ends (not a forked child that exits);
    // a configured one belongs to whoever set it.
    static const pid_t maker = ::getpid();
    std::atexit([] {
        if (::getpid() != maker)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return made;
}

// A unique part: the process, a counter and a random number.
std::string uniquePart()
{
    static std::atomic<unsigned> counter{0};
    static std::mt19937_64 random(std::random_device{}());
    static std::mutex randomMutex;
    uint64_t r;
    {
        std::lock_guard lock(randomMutex);
        r = random();
    }
    return std::to_string(::getpid()) + "_" + std::to_string(++counter) + "_" + std::to_string(r % 1000000u);
}

std::string freshName(const wyn::ex::UString& parent, const wyn::ex::UString& prefix,
                      const std::string& extension)
{
    std::string dir = parent.empty() ? toPath(orxTempDir()) : toPath(parent);
    if (dir.empty())
        dir = ".";
    if (dir.back() != '/')
        dir += '/';
    // The counter alone makes names unique within the process; the bound
    // only guards against a directory filled by someone else.
    std::string name;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        name = dir + toPath(prefix) + uniquePart() + extension;
        if (!exists(name))
            break;
    }
    return name;
}

}  // namespace

wyn::ex::UString orxTempDir()
{
    static const std::string dir = makePrivateDirectory();
    return fromPath(dir);
}

wyn::ex::UString tempDirName(const wyn::ex::UString& parent, const wyn::ex::UString& prefix)
{
    return fromPath(freshName(parent, prefix, {}));
}

wyn::ex::UString tempFileName(const wyn::ex::UString& directory, const wyn::ex::UString& prefix,
                              const wyn::ex::UString& extension)
{
    std::string ext = toPath(extension);
    if (!ext.empty() && ext.front() != '.')
        ext.insert(ext.begin(), '.');
    return fromPath(freshName(directory, prefix, ext));
}

}  // namespace orxutil
