// The domain kind that allows the values between a minimum and a maximum:
// writes its definition text from the Esri range domain, and creates a
// range domain from a "range_domain" definition text.
#pragma once

#include "dataset/geodbdomain.h"

class GeodbRangeDomain : public GeodbDomain {
public:
    explicit GeodbRangeDomain(IORXLogFile* log);
    GeodbRangeDomain(IORXLogFile* log, wyn::ex::UString definitionText);
    ~GeodbRangeDomain() override;

    uint32_t lookupDescription(const wyn::ex::UString& code, wyn::ex::UString& description) override;
    bool isRangeDomain() override { return true; }
    bool isReferenceOnly() override { return items_.count() == 1; }
    void getHostTypeText(wyn::ex::UString& text) override;

    uint32_t attach(com::Ptr<IDomain> domain) override;
    uint32_t parseDefinition(com::Ptr<IWorkspaceDomains> target) override;
    uint32_t buildDefinition(wyn::ex::UString& scratch) override;
    uint32_t reportInvalidDefinition() override;
    uint32_t createEsriDomain() override;
    void logDescription() override;

    uint32_t setIntegerRange();
    uint32_t setFloatRange();
    uint32_t setDateRange();

    const wyn::ex::UString& minimumText() const noexcept { return minimumText_; }
    const wyn::ex::UString& maximumText() const noexcept { return maximumText_; }

private:
    uint32_t putBounds(const VARIANT& minimum, const VARIANT& maximum);

    com::Ptr<IRangeDomain> rangeDomain_;
    wyn::ex::UString minimumText_;
    wyn::ex::UString maximumText_;
};
