/*
 * Translates between coordinate system names and Esri well-known text through PROJ, in both
 * directions. Each direction first looks in a map the manager holds, registered_ for names it gave
 * out itself and named_ for texts already resolved, and turns to PROJ only on a miss. A text that
 * PROJ can parse but not match goes to registerText, which is what lets its made-up name be
 * resolved later. The string argument of both public calls is read as the wanted flavour before
 * the answer overwrites it. Zero means success; a refusal leaves that argument as it came.
 */
#include "orx/host/coordsys.h"

#include "com/fault.h"
#include "orx/iorxstring.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostmessages.h"

#include <proj.h>

#include <cctype>
#include <memory>

namespace orxhost {

namespace {

// Lets a unique_ptr own a PROJ object, so the early returns below free it. The holders are locals
// of the manager's methods and are gone before the destructor destroys the context.
struct PjDeleter {
    PJ_CONTEXT* context;
    void operator()(PJ* object) const { proj_destroy(object); }
};
using PjHolder = std::unique_ptr<PJ, PjDeleter>;

void setText(IORXString& out, const std::string& text)
{
    out.assignN(text.data(), static_cast<int32_t>(text.size()));
}

// The match is exact, case and length included: "ESRI" passes, "esri" does not.
bool isEsriFlavour(const IORXString& text)
{
    return std::string(text.data(), text.length()) == HostCoordSysManager::kEsriFlavour;
}

// "AUTHORITY:CODE" with a letter authority and a non-empty code.
bool splitAuthorityName(const std::string& name, std::string& authority, std::string& code)
{
    const auto colon = name.find(':');
    // Refuses a missing colon, an empty authority and an empty code. In "EPSG:" the colon is at 4
    // and the size is 5, so 4 + 1 equals the size and the name fails.
    if (colon == std::string::npos || colon == 0 || colon + 1 == name.size())
        return false;
    authority = name.substr(0, colon);
    code = name.substr(colon + 1);
    // The characters are taken as unsigned char because isalpha and isalnum are undefined for the
    // negative values a plain char may hold.
    for (unsigned char c : authority)
        if (!std::isalpha(c))
            return false;
    for (unsigned char c : code)
        if (!std::isalnum(c) && c != '_' && c != '-')
            return false;
    return true;
}

// The name of the outermost node of a well-known text, as written.
std::string wktName(const std::string& text)
{
    // In GEOGCS["GCS_Site",DATUM[... the name starts two characters after the bracket and ends at
    // the next quote, which gives GCS_Site. A text without that pattern gives an empty name, and
    // registerText then starts from the bare prefix.
    const auto open = text.find("[\"");
    if (open == std::string::npos)
        return {};
    const auto close = text.find('"', open + 2);
    return close == std::string::npos ? std::string() : text.substr(open + 2, close - open - 2);
}

}  // namespace

HostCoordSysManager::HostCoordSysManager(IORXLogFile* log) : log_(log), context_(proj_context_create())
{
    // Messages of PROJ stay out of the host's output; failures show as
    // non-zero answers.
    proj_log_level(context_, PJ_LOG_NONE);
}

HostCoordSysManager::~HostCoordSysManager()
{
    proj_context_destroy(context_);
}

uint32_t HostCoordSysManager::coordSysToFlavourText(const char* coordSysName, IORXString& text)
{
    // An armed fault refuses without a word, as a host may.
    if (com::faultPointHit("IORXCoordSysManager::coordSysToFlavourText") != S_OK)
        return 1;
    if (!coordSysName || !isEsriFlavour(text))
        return 1;
    const std::string name(coordSysName);
    // Registered names come first: one such as "WKT:Site" has the shape of an authority name, but
    // its text is held here and not in the PROJ database.
    if (const auto it = registered_.find(name); it != registered_.end()) {
        setText(text, it->second);
        return 0;
    }
    std::string esri;
    if (!esriTextOfAuthorityName(name, esri))
        return refused(kMsgCoordSysUnknown, {name, kEsriFlavour});
    setText(text, esri);
    return 0;
}

uint32_t HostCoordSysManager::flavourTextToCoordSys(const char* flavourText, IORXString& name)
{
    if (com::faultPointHit("IORXCoordSysManager::flavourTextToCoordSys") != S_OK)
        return 1;
    if (!flavourText || !isEsriFlavour(name))
        return 1;
    if (!*flavourText)
        return refused(kMsgCoordSysTextUnknown, {kEsriFlavour, flavourText});
    if (const auto it = named_.find(std::string_view(flavourText)); it != named_.end()) {
        setText(name, it->second);
        return 0;
    }
    const std::string text(flavourText);
    std::string found;
    if (!authorityNameOfText(text, found)) {
        // A text PROJ cannot read is no coordinate system.
        PjHolder parsed(proj_create_from_wkt(context_, text.c_str(), nullptr, nullptr, nullptr), {context_});
        if (!parsed)
            return refused(kMsgCoordSysTextUnknown, {kEsriFlavour, text});
        found = registerText(text);
    }
    setText(name, found);
    // Identified and registered texts are both remembered under their exact wording, so the next
    // request skips PROJ. A refused text is not remembered and is parsed again when it returns.
    named_.emplace(text, found);
    return 0;
}

uint32_t HostCoordSysManager::refused(uint32_t number, std::vector<std::string> params) const
{
    // The cast gives null for no log and for a log of another kind; the refusal then goes
    // unreported but is still answered with 1.
    if (auto* host = dynamic_cast<HostLogFile*>(log_))
        host->logNumbered(number, kORXWarning, std::move(params));
    return 1;
}

bool HostCoordSysManager::esriTextOfAuthorityName(const std::string& name, std::string& text) const
{
    std::string authority, code;
    if (!splitAuthorityName(name, authority, code))
        return false;
    PjHolder crs(
        proj_create_from_database(context_, authority.c_str(), code.c_str(), PJ_CATEGORY_CRS, 0, nullptr),
        {context_});
    if (!crs)
        return false;
    const char* options[] = {"MULTILINE=NO", nullptr};
    const char* esri = proj_as_wkt(context_, crs.get(), PJ_WKT1_ESRI, options);
    if (!esri)
        return false;
    // PROJ owns the returned string and ties its life to the object, so it must be copied before
    // crs is released on return.
    text = esri;
    return true;
}

bool HostCoordSysManager::authorityNameOfText(const std::string& text, std::string& name) const
{
    PjHolder crs(proj_create_from_wkt(context_, text.c_str(), nullptr, nullptr, nullptr), {context_});
    if (!crs)
        return false;
    // A full match only: a text that merely resembles a known system must
    // come back as itself, not as the system it resembles.
    for (const char* authority : {"EPSG", "ESRI"}) {
        int* confidence = nullptr;
        // EPSG is asked before ESRI, so a system that both define gets its EPSG name. The
        // confidence array runs parallel to the list of matches, and both are freed by hand below.
        PJ_OBJ_LIST* matches = proj_identify(context_, crs.get(), authority, nullptr, &confidence);
        bool matched = false;
        if (matches) {
            const int count = proj_list_get_count(matches);
            for (int i = 0; i < count && !matched; ++i) {
                if (confidence[i] < 100)
                    continue;
                PjHolder match(proj_list_get(context_, matches, i), {context_});
                const char* auth = proj_get_id_auth_name(match.get(), 0);
                const char* code = proj_get_id_code(match.get(), 0);
                if (auth && code) {
                    name = std::string(auth) + ":" + code;
                    matched = true;
                }
            }
            proj_list_destroy(matches);
        }
        proj_int_list_destroy(confidence);
        if (matched)
            return true;
    }
    return false;
}

std::string HostCoordSysManager::registerText(const std::string& text)
{
    for (const auto& [registeredName, registeredText] : registered_)
        if (registeredText == text)
            return registeredName;
    const std::string base = kRegisteredPrefix + wktName(text);
    std::string candidate = base;
    // Different texts can share an outermost name: the first becomes "WKT:Site", the next
    // "WKT:Site_2", then "WKT:Site_3".
    for (int n = 2; registered_.count(candidate); ++n)
        candidate = base + "_" + std::to_string(n);
    registered_.emplace(candidate, text);
    return candidate;
}

}  // namespace orxhost
