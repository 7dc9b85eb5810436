// The host stand-in's coordinate-system service.  It knows every coordinate
// system of the PROJ database by its authority name ("EPSG:4326",
// "ESRI:102100") and gives its Esri well-known text; Esri text it is handed
// becomes the authority name PROJ identifies it as, or, for a text no
// authority defines, a name of its own under which the service keeps the
// text for later requests.  A name or text it refuses is reported to its
// log, when it has one, as a warning: the caller decides what the refusal
// fails.
#pragma once

#include "orx/iorxcoordsysmanager.h"
#include "orx/orxapi.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct pj_ctx;
class IORXLogFile;

namespace orxhost {

class ORX_API HostCoordSysManager final : public IORXCoordSysManager {
public:
    // The flavour whose texts are Esri well-known text.
    static constexpr const char* kEsriFlavour = "ESRI";
    // Prefix of the names the service gives to texts it registers.
    static constexpr const char* kRegisteredPrefix = "WKT:";

    explicit HostCoordSysManager(IORXLogFile* log = nullptr);
    ~HostCoordSysManager() override;
    HostCoordSysManager(const HostCoordSysManager&) = delete;
    HostCoordSysManager& operator=(const HostCoordSysManager&) = delete;

    uint32_t coordSysToFlavourText(const char* coordSysName, IORXString& text) override;
    uint32_t flavourTextToCoordSys(const char* flavourText, IORXString& name) override;

    // Number of texts registered under names of the service's own.
    std::size_t registeredCount() const noexcept { return registered_.size(); }

private:
    bool esriTextOfAuthorityName(const std::string& name, std::string& text) const;
    bool authorityNameOfText(const std::string& text, std::string& name) const;
    std::string registerText(const std::string& text);
    uint32_t refused(uint32_t number, std::vector<std::string> params) const;

    IORXLogFile* log_;
    pj_ctx* context_;
    // Registered name -> Esri text.
    std::map<std::string, std::string> registered_;
    // Esri text -> the name it was found to have: PROJ takes tens of
    // milliseconds to identify a text, and a reader asks for each class's.
    std::map<std::string, std::string, std::less<>> named_;
};

}  // namespace orxhost
