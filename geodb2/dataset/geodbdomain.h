// What coded-value and range domains share: the definition text with its
// items, the attached Esri domain, comparison of definitions and adding a
// new domain to a workspace.
//
// Definition text: the kind word, "(", the items separated by ":", ")".
// Item 0 is the name, item 1 the field type as a host type text, then the
// kind's values.  Items holding a double quote, a blank or ":" are written
// between double quotes with inner double quotes doubled.
#pragma once

#include "core/comobject.h"
#include "core/comresult.h"
#include "dataset/igeodbdomain.h"

#include "arcobjects/domain.h"
#include "arcobjects/workspace.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/ptr.h"
#include "wyn/ustringarray.h"

#include <string>
#include <utility>
#include <vector>

class IORXLogFile;

class GeodbDomain : public IGeodbDomain {
public:
    // A domain read from a geodatabase; attach follows.
    explicit GeodbDomain(IORXLogFile* log);
    // A domain named by a definition text (the whole host type text);
    // parseDefinition follows.
    GeodbDomain(IORXLogFile* log, wyn::ex::UString definitionText);
    ~GeodbDomain() override;

    [[nodiscard]] uint32_t getDefinitionText(wyn::ex::UString& text) override;
    const wyn::ex::UString& getName() override { return name_; }
    [[nodiscard]] uint32_t getFieldType(wyn::ex::UString& text) override;
    [[nodiscard]] uint32_t matchesDefinition(const wyn::ex::UString& otherDefinition, bool& same) override;
    [[nodiscard]] uint32_t addToWorkspace() override;

    [[nodiscard]] virtual uint32_t attach(com::Ptr<IDomain> domain);
    [[nodiscard]] virtual uint32_t parseDefinition(com::Ptr<IWorkspaceDomains> target);
    [[nodiscard]] virtual uint32_t buildDefinition(wyn::ex::UString& scratch) = 0;
    [[nodiscard]] virtual uint32_t reportInvalidDefinition() = 0;
    [[nodiscard]] virtual uint32_t createEsriDomain() = 0;
    virtual void logDescription() = 0;

    void setDefinitionText(const wyn::ex::UString& kindWord, const wyn::ex::UString& arguments);

    const wyn::ex::UStringArray& items() const noexcept { return items_; }
    const com::Ptr<IDomain>& esriDomain() const noexcept { return esriDomain_; }

    // The comparison form of a definition text (kind word left out).
    static wyn::ex::UString normalizedDefinition(const wyn::ex::UString& definition);
    // An item as a definition text writes it.
    static std::string quoteItem(const std::string& item);

protected:
    // Attaching as a kind: the Esri domain held, then queried for the kind's
    // interface (null when it is of another kind).
    template <class Kind>
    [[nodiscard]] uint32_t attachAs(com::Ptr<IDomain> domain, com::Ptr<Kind>& kind);
    // Shared first steps of creation: the Esri class made and queried for the
    // kind's interface (null on any failure), its IDomain held, the name set.
    template <class Kind>
    void createAndName(REFCLSID clsid, com::Ptr<Kind>& kind);
    // Shared first step of buildDefinition: 901705 without a name, 901733
    // without a field type; scratch receives the field type's host text.
    [[nodiscard]] uint32_t checkNameAndFieldType(wyn::ex::UString& scratch);
    // Shared last step: the field type from item 1; 901941 when it is no
    // host attribute type.
    [[nodiscard]] uint32_t putFieldType(int32_t& fieldType);
    // Joins narrow items with the quoting rule into the definition text.
    void setDefinitionFromItems(const wyn::ex::UString& kindWord,
                                const std::vector<std::string>& narrowItems);

    IORXLogFile* log_;
    com::Ptr<IDomain> esriDomain_;
    wyn::ex::UString definitionText_;
    wyn::ex::UString name_;
    com::Ptr<IWorkspaceDomains> targetDomains_;
    wyn::ex::UStringArray items_;
    wyn::ex::UString fieldTypeText_;
};

template <class Kind>
uint32_t GeodbDomain::attachAs(com::Ptr<IDomain> domain, com::Ptr<Kind>& kind)
{
    const uint32_t status = GeodbDomain::attach(std::move(domain));
    kind = com::Ptr<Kind>(esriDomain_);
    return status;
}

template <class Kind>
void GeodbDomain::createAndName(REFCLSID clsid, com::Ptr<Kind>& kind)
{
    kind = createRunningObject<Kind>(clsid);
    esriDomain_ = kind ? com::Ptr<IDomain>(kind) : com::Ptr<IDomain>();
    name_ = items_.count() ? items_[0] : wyn::ex::UString();
    com::Bstr name(name_.utf16());
    // A null domain raises E_POINTER here.
    noteComResult(esriDomain_->put_Name(name.get()), log_);
}
