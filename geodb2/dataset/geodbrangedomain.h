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

    [[nodiscard]] uint32_t lookupDescription(const wyn::ex::UString& code,
                                             wyn::ex::UString& description) override;
    bool isRangeDomain() override { return true; }
    bool isReferenceOnly() override { return items_.count() == 1; }
    void getHostTypeText(wyn::ex::UString& text) override;

    [[nodiscard]] uint32_t attach(com::Ptr<IDomain> domain) override;
    [[nodiscard]] uint32_t parseDefinition(com::Ptr<IWorkspaceDomains> target) override;
    [[nodiscard]] uint32_t buildDefinition(wyn::ex::UString& scratch) override;
    [[nodiscard]] uint32_t reportInvalidDefinition() override;
    [[nodiscard]] uint32_t createEsriDomain() override;
    void logDescription() override;

    [[nodiscard]] uint32_t setIntegerRange();
    [[nodiscard]] uint32_t setFloatRange();
    [[nodiscard]] uint32_t setDateRange();

    const wyn::ex::UString& minimumText() const noexcept { return minimumText_; }
    const wyn::ex::UString& maximumText() const noexcept { return maximumText_; }

private:
    [[nodiscard]] uint32_t putBounds(const VARIANT& minimum, const VARIANT& maximum);

    com::Ptr<IRangeDomain> rangeDomain_;
    wyn::ex::UString minimumText_;
    wyn::ex::UString maximumText_;
};
