/*
 * Turns a survived COM failure into one logged warning per source place, remembering the places
 * for the life of the process.
 */
#include "core/comresult.h"

#include "com/errorinfo.h"
#include "wyn/ustring.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace {

// Whether this is the first failure noted at the place.
bool firstAt(const std::source_location& where)
{
    static std::mutex mutex;
    // The key is file and line, so two calls on one line share a single warning.
    static std::set<std::pair<std::string, uint_least32_t>> places;
    std::lock_guard lock(mutex);
    return places.emplace(where.file_name(), where.line()).second;
}

}  // namespace

bool noteFailedComResult(HRESULT hr, IORXLogFile* log, std::source_location where)
{
    // The log is tested first: a failure without a log leaves its place unmarked, and a later one
    // there can still be logged.
    if (!log || !firstAt(where))
        return false;
    char code[16];
    // E_FAIL gives 0x80004005, ten characters and the terminator.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
    const std::string place =
        std::filesystem::path(where.file_name()).filename().string() + ":" + std::to_string(where.line());
    std::string text = "A COM call failed at " + place + " (HRESULT " + code + ")";
    const std::u16string description = com::peekErrorDescription();
    if (!description.empty())
        text += ": " + wyn::ex::UString(description).getLossyConversion(wyn::ex::Encoding::System);
    text += "; the default answer is used";
    log->logMessageString(text.c_str(), kORXWarning);
    return false;
}
