// Feature type definitions for writing: one definition line becomes the
// feature type's writer mode, its settings and its attribute definitions;
// the geodatabase's domains are loaded first and the domains definitions
// name are checked or created.
#include "workspace/geodbworkspace.h"

#include "core/comresult.h"
#include "core/commonwriterparams.h"
#include "core/geodbfieldtypes.h"
#include "core/geodbformattypes.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/domain.h"
#include "arcobjects/workspace.h"
#include "dataset/geodbcodedvaluedomain.h"
#include "dataset/geodbrangedomain.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxstring.h"

#include <algorithm>
#include <cctype>
#include <strings.h>
#include <memory>

namespace {

// loadDomains casts the type an Esri domain reports to uint32_t and compares it with these codes.
// Range and coded value domains become objects; the string code exists only so that such a domain
// gets its own warning.
constexpr uint32_t kDomainTypeRange = 1;
constexpr uint32_t kDomainTypeCodedValue = 2;
constexpr uint32_t kDomainTypeString = 3;

// One encoding number serves both directions: addFeatureTypeDefinition decodes a domain's
// definition text with it and encodes the rewritten text back with it. Changing only one of the
// two uses would corrupt characters outside ASCII.
constexpr int32_t kEscapedTextEncoding = 30;

std::string lowerCopy(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool contains(const std::vector<wyn::ex::UString>& names, const wyn::ex::UString& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// The line holds the name at element 1 and key and value pairs from element 2 on. Parameters and
// attribute definitions are collected in local objects and stored only after the whole line has
// been accepted, so a rejected line leaves neither behind. A nonzero return means failure.
uint32_t GeodbWorkspace::addFeatureTypeDefinition(const IORXStringArray& line, uint32_t lineNumber)
{
    // lineNumber counts from zero and is reported from one. The ull suffix makes the addition 64
    // bits wide, so even the largest uint32_t does not wrap to 0.
    if (line.count() < 2)
        return logNumberedMessage(logFile_, kORXError, kDefinitionWithoutName,
                                  std::to_string(lineNumber + 1ull));
    const std::string name = line.getElementText(1);
    definedFeatureTypes_.append(name);
    // Counts whole pairs only: a line of 7 elements gives (7 - 2) / 2 = 2. The element left over
    // at index 6 is found by the loop, which then rejects the line.
    const uint32_t pairs = (line.count() - 2) / 2;
    auto parameters = std::make_shared<ParameterDictionary>(orxHashString, pairs, orxEqualString);
    auto attributes = std::make_shared<GeodbAttributeDefinitions>();
    CommonWriterParams writerParams("Geodatabase", name, logFile_);
    for (uint32_t i = 2; i < line.count(); i += 2) {
        if (i + 1 >= line.count())
            return logNumberedMessage(logFile_, kORXError, kDefinitionOddPairs);
        const std::string key = line.getElementText(i);
        std::string value = line.getElementText(i + 1);
        // Writer keywords are taken out before the test for empty values, so a keyword with an
        // empty value is still recorded, while any other key without a value is dropped.
        if (writerParams.isWriterKeyword(key)) {
            writerParams.recordWriterKeyword(key, value);
            continue;
        }
        if (value.empty())
            continue;
        bool ordinary = false;
        // The return value reports failure; the classification comes back in ordinary. True means
        // a user attribute, false a format setting.
        if (isFormatAttribute(key, ordinary))
            return 1;
        if (!ordinary) {
            if (key != "geodb_type") {
                parameters->set(key, value);
                continue;
            }
            // The lower-case copy serves the lookup only; the parameter keeps the spelling of the
            // line. An unknown type falls through to the attribute code below, so geodb_type can
            // also be the name of a user's column.
            if (geodbTypeCode(lowerCopy(value), formatTypeName_.str()) != kKindInvalid) {
                parameters->insert(key, value);
                continue;
            }
            // An unknown type keyword is an ordinary attribute of that name.
        } else if (isDomainType(wyn::ex::UString(value.c_str()))) {
            wyn::ex::UString typeText =
                wyn::ex::UString::lossyFrom(value, wyn::ex::Encoding(kEscapedTextEncoding));
            // typeText goes in as the domain definition and comes back as the host type text,
            // which replaces the attribute's type. An error here ends the whole line.
            if (registerDefinitionDomain(typeText))
                return 1;
            value = typeText.getLossyConversion(wyn::ex::Encoding(kEscapedTextEncoding));
        }
        auto attribute = std::make_shared<ORXObsoleteStringArrayImp>();
        attribute->append(key);
        attribute->append(value);
        attributes->push_back(std::move(attribute));
    }
    // Validation waits until the loop has recorded all the writer keywords of the line, because
    // they may stand anywhere among the pairs. Without one, no writer mode is set for this feature
    // type.
    if (writerParams.hasWriterKeywords()) {
        WriterModeRecord record;
        if (writerParams.validateWriterParams(record))
            return 1;
        writerSettings_->setWriterMode(name.c_str(), record);
    }
    noteDefinitionWithoutXYScale(parameters);
    writerSettings_->setFeatureTypeParameters(name, parameters);
    attributeDefinitions_->set(name, attributes);
    return 0;
}

// Gives null for a feature type without stored definitions. Otherwise the caller shares the stored
// object, so changes made through the pointer are seen by later callers too.
std::shared_ptr<GeodbAttributeDefinitions>
GeodbWorkspace::attributeDefinitionsOf(const std::string& featureType) const
{
    const std::shared_ptr<GeodbAttributeDefinitions>* found = attributeDefinitions_->lookup(featureType);
    return found ? *found : nullptr;
}

// Sets a flag that covers all definitions: once one feature type lacks a scale, later calls return
// at once. A geodb_table is passed over, as is a definition without geodb_type; for the others a
// missing, empty or "0" GEODB_XYSCALE counts as no scale.
void GeodbWorkspace::noteDefinitionWithoutXYScale(std::shared_ptr<ParameterDictionary> parameters)
{
    if (definitionWithoutXYScale_ || !parameters)
        return;
    const std::string* type = parameters->lookup("geodb_type");
    if (!type || *type == "geodb_table")
        return;
    const std::string* scale = parameters->lookup("GEODB_XYSCALE");
    if (!scale || scale->empty() || *scale == "0")
        definitionWithoutXYScale_ = true;
}

uint32_t GeodbWorkspace::loadDomains()
{
    com::Ptr<IWorkspaceDomains> domains = workspaceDomains();
    if (!domains)
        return logNumberedMessage(logFile_, kORXError, kNoWorkspaceDomains);
    // Set before the listing is tried, because registerDefinitionDomain and checkPendingDomains
    // refuse to work without it. A failed listing therefore still lets definitions through.
    writerSettings_->domainsLoaded = true;
    com::Ptr<IEnumDomain> list;
    if (const HRESULT hr = domains->get_Domains(&list); FAILED(hr) || !list) {
        // Writing goes on without the existing domains, but say so: later
        // definitions naming them fail or try to create them again.
        logNumberedMessage(logFile_, kORXWarning, kDomainsNotListed, std::to_string(static_cast<int32_t>(hr)),
                           getComErrorText(domains, IWorkspaceDomains::iid));
        return 0;
    }
    for (;;) {
        com::Ptr<IDomain> domain;
        // The end of the list is S_FALSE, which is a success code, so the test is for S_OK and not
        // for failure.
        if (list->Next(&domain) != S_OK || !domain)
            return 0;
        SuperString name;
        com::check(domain->get_Name(name.bstrOut()));
        const wyn::ex::UString domainName = name.ustring();
        // The name is noted before the type is looked at. A string domain thus counts as existing
        // in the geodatabase although it gets no object in writerSettings_->domains, and a
        // reference to it is not put on the pending list.
        geodatabaseDomainNames_.push_back(domainName);
        // Starts as 0, which matches none of the three codes, so a type left unset ends in the
        // warning about an unknown type.
        esriDomainType type{};
        noteComResult(domain->get_Type(&type), logFile_);
        std::shared_ptr<GeodbDomain> made;
        if (static_cast<uint32_t>(type) == kDomainTypeRange)
            made = std::make_shared<GeodbRangeDomain>(logFile_);
        else if (static_cast<uint32_t>(type) == kDomainTypeCodedValue)
            made = std::make_shared<GeodbCodedValueDomain>(logFile_);
        else if (static_cast<uint32_t>(type) == kDomainTypeString)
            logNumberedMessage(logFile_, kORXWarning, kStringDomainNotRead);
        else
            logNumberedMessage(logFile_, kORXWarning, kUnknownDomainType, name.stdString());
        if (!made)
            continue;
        if (made->attach(domain))
            return 1;
        writerSettings_->domains[domainName] = made;
    }
}

// Meant to run after the definitions have been read: a reference may come before the line that
// defines its domain, so registerDefinitionDomain only queues the name and the verdict falls here.
uint32_t GeodbWorkspace::checkPendingDomains()
{
    if (!writerSettings_ || !writerSettings_->domainsLoaded)
        return logNumberedMessage(logFile_, kORXError, kDomainsNotLoaded);
    while (!pendingDomainNames_.empty()) {
        const wyn::ex::UString name = pendingDomainNames_.front();
        // The name leaves the queue before it is tested, so a domain reported as undefined is not
        // met again if this is called once more. The names behind it stay queued.
        pendingDomainNames_.erase(pendingDomainNames_.begin());
        if (!writerSettings_->domains.count(name))
            return logNumberedMessageU(logFile_, kORXError, kUndefinedDomain, name);
    }
    return 0;
}

uint32_t GeodbWorkspace::parseDbOperation(const std::string& word, const std::string& featureType,
                                          uint32_t& code)
{
    static const char* const kWords[] = {"INSERT", "UPDATE", "DELETE"};
    for (uint32_t i = 0; i < 3; ++i) {
        // The length test is needed because strncasecmp looks at six characters only: without it
        // "INSERTED" would pass as INSERT. Letter case is ignored, so "update" gives code 1; on
        // failure code is left untouched.
        if (word.size() == 6 && strncasecmp(word.c_str(), kWords[i], 6) == 0) {
            code = i;
            return 0;
        }
    }
    if (featureType.empty())
        return logNumberedMessage(logFile_, kORXError, kUnknownWriterMode, word);
    return logNumberedMessage(logFile_, kORXError, kUnknownFeatureOperation, word, "orx_db_operation",
                              featureType);
}

// Turns a domain definition into a domain object and typeText into its host type text. A mere
// reference is checked against the known names; a full definition is compared with a domain of the
// same name or, if there is none, created in the workspace.
uint32_t GeodbWorkspace::registerDefinitionDomain(wyn::ex::UString& typeText)
{
    if (!writerSettings_ || !writerSettings_->domainsLoaded)
        return logNumberedMessage(logFile_, kORXError, kDomainsNotLoaded);
    const wyn::ex::UString kind = textBefore(typeText, wyn::ex::UString("("));
    std::shared_ptr<GeodbDomain> domain;
    if (kind == wyn::ex::UString("range_domain"))
        domain = std::make_shared<GeodbRangeDomain>(logFile_, typeText);
    else if (kind == wyn::ex::UString("coded_domain"))
        domain = std::make_shared<GeodbCodedValueDomain>(logFile_, typeText);
    else
        return logNumberedMessageU(logFile_, kORXError, kUnknownDomainKind, typeText);
    if (domain->parseDefinition(workspaceDomains()))
        return 1;
    // Done before the cases below part, since the caller needs the host type for references and
    // for full definitions alike.
    domain->getHostTypeText(typeText);
    const wyn::ex::UString name = domain->getName();
    if (domain->isReferenceOnly()) {
        if (!contains(geodatabaseDomainNames_, name) && !contains(pendingDomainNames_, name))
            pendingDomainNames_.push_back(name);
        return 0;
    }
    wyn::ex::UString newDefinition;
    // A domain that cannot be defined has logged why; its empty definition
    // then compares as different below.
    (void)domain->getDefinitionText(newDefinition);
    const auto stored = writerSettings_->domains.find(name);
    // A domain already in the geodatabase is left as it is. A differing definition only causes a
    // warning, and a failed comparison causes none, because the chain stops at the first nonzero
    // status.
    if (contains(geodatabaseDomainNames_, name)) {
        wyn::ex::UString existing;
        bool same = true;
        if (stored != writerSettings_->domains.end() && stored->second->getDefinitionText(existing) == 0 &&
            stored->second->matchesDefinition(newDefinition, same) == 0 && !same)
            logNumberedMessageU(logFile_, kORXWarning, kDomainDiffersFromGeodatabase, name);
        return 0;
    }
    if (stored == writerSettings_->domains.end()) {
        // Created first and recorded afterwards, so a failed creation leaves no entry that a later
        // definition would take for an existing domain.
        if (domain->addToWorkspace())
            return 1;
        writerSettings_->domains[name] = domain;
        return 0;
    }
    wyn::ex::UString earlier;
    bool same = true;
    // The name was defined earlier in this run and the first definition stands. A nonzero status
    // means that no comparison was possible, which is a different warning from a real difference.
    if (stored->second->getDefinitionText(earlier) || stored->second->matchesDefinition(newDefinition, same))
        logNumberedMessageU(logFile_, kORXWarning, kDomainNotComparable, name);
    else if (!same)
        logNumberedMessageU(logFile_, kORXWarning, kDomainDiffersFromEarlier, name, earlier, newDefinition);
    return 0;
}
