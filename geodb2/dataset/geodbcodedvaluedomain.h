// The domain kind whose values are codes with descriptions: resolves codes
// read from rows into descriptions and back, and creates a coded-value
// domain from a "coded_domain" definition text.
#pragma once

#include "dataset/geodbdomain.h"

#include "com/variant.h"

#include <unordered_map>
#include <vector>

class GeodbCodedValueDomain : public GeodbDomain {
public:
    explicit GeodbCodedValueDomain(IORXLogFile* log);
    GeodbCodedValueDomain(IORXLogFile* log, wyn::ex::UString definitionText);
    ~GeodbCodedValueDomain() override;

    [[nodiscard]] uint32_t lookupDescription(const wyn::ex::UString& code,
                                             wyn::ex::UString& description) override;
    bool isRangeDomain() override { return false; }
    bool isReferenceOnly() override { return items_.count() < 3; }
    void getHostTypeText(wyn::ex::UString& text) override;

    [[nodiscard]] uint32_t attach(com::Ptr<IDomain> domain) override;
    [[nodiscard]] uint32_t parseDefinition(com::Ptr<IWorkspaceDomains> target) override;
    [[nodiscard]] uint32_t buildDefinition(wyn::ex::UString& scratch) override;
    [[nodiscard]] uint32_t reportInvalidDefinition() override;
    [[nodiscard]] uint32_t createEsriDomain() override;
    void logDescription() override;

    bool isNotCode(const wyn::ex::UString& text);
    void codeForDescription(const wyn::ex::UString& description, wyn::ex::UString& code);
    void fillCodeMaps();
    bool hasCharWidth() const;

    // Whole numbers of domain texts: leading white space, one "+", then one
    // "-", decimal digits up to the first other character (the rest is
    // ignored); false without a digit or beyond the signed 64-bit range.
    static bool textToInt64(const std::string& text, int64_t& value);

private:
    const wyn::ex::UString* realCodeDescription(const wyn::ex::UString& code) const;

    [[nodiscard]] uint32_t codeVariant(const wyn::ex::UString& code, int32_t fieldType, com::Variant& value);

    com::Ptr<ICodedValueDomain> codedDomain_;
    // First entry wins in both maps.
    std::unordered_map<wyn::ex::UString, wyn::ex::UString> descriptions_;
    std::unordered_map<wyn::ex::UString, wyn::ex::UString> codes_;
    // Codes of real-number fields with their descriptions, compared as
    // numbers: the host's text of a value need not be the domain's.
    struct RealCode {
        double value;
        bool single;
        wyn::ex::UString description;
    };
    std::vector<RealCode> realCodes_;
    wyn::ex::UStringArray codeList_;
};
