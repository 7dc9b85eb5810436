// Preparing a feature type's dataset for writing: the definition it is
// written from (its own or a template's), what happens to an existing
// dataset of its name (kept, dropped or emptied, once per feature type), the
// dataset kind of a new one, and the dataset object of that kind.
#include "workspace/geodbworkspace.h"

#include "core/comresult.h"
#include "workspace/geodbreadingdatasets.h"
#include "core/geodbutilities.h"

#include "core/geodbformattypes.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/mosaicoperations.h"
#include "arcobjects/fields.h"
#include "arcobjects/workspace.h"
#include "arcobjects/queryfilter.h"
#include "arcobjects/table.h"
#include "com/apartment.h"
#include "dataset/igeodbcontext.h"
#include "dataset/igeodbdataset.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include <cctype>

namespace {

// The class context that the CoCreateInstance calls below share, so that they all look for a
// server in the same way.
constexpr DWORD kAnyServer = 0x17;
// The mosaic workspace-extension finder.
constexpr CLSID kMosaicExtensionHelperClsid = com::makeGuid("3EF24768-21DF-4B44-8F25-B8A05EB867A5");
constexpr IID kMosaicExtensionHelperIid = com::makeGuid("80F8593E-099C-4B2A-B0A7-CC4CCEBCE522");

// Converts byte by byte with the C locale's rules. The detour through unsigned char is needed
// because toupper is undefined for a negative char, which a byte above 127 becomes where char is
// signed.
std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A null dictionary and a missing key both give an empty string, so callers can't tell either from
// a setting that is present but empty.
std::string parameter(const ParameterDictionary* parameters, const char* key)
{
    const std::string* value = parameters ? parameters->lookup(key) : nullptr;
    return value ? *value : std::string();
}

// True needs both a text that textToBool accepts and a converted value of true; a text it rejects
// counts as false.
bool parameterIsTrue(const ParameterDictionary* parameters, const char* key)
{
    bool value = false;
    return textToBool(parameter(parameters, key), value) && value;
}

// Without settings the answer is no, so the checks that depend on Pro are passed over.
bool isProRuntime(const GeodbWriterSettings* settings)
{
    return settings && (settings->productIsArcGISPro || settings->productIsProCompatibleServer);
}

}  // namespace

// Runs the steps in order: plan, settle the kind, make the object, bind it. A status of 0 does not
// by itself mean that there is a dataset: a skipped feature type also returns 0, with dataset null
// and ready false. Callers therefore have to look at ready as well as at the status.
uint32_t GeodbWorkspace::openDatasetForWriting(const IORXString& name, IORXFeature& schemaFeature,
                                               IGeodbDataset*& dataset, bool& ready,
                                               uint32_t attributedAsTable)
{
    // Both results are reset before anything can fail, so every early return below leaves them
    // null and false.
    dataset = nullptr;
    ready = false;
    WritePlan plan;
    if (planDatasetForWriting(name, schemaFeature, plan))
        return 1;
    uint32_t kind = plan.kind;
    // An invalid kind after a successful plan means the type is skipped, not that writing failed.
    // The plan has already put its name in skippedFeatureTypes_.
    if (kind == kKindInvalid)
        return 0;
    // Only the local kind is changed here; plan.kind keeps what the plan found. The steps after
    // this one must use the local value.
    if (const uint32_t status = settleWritingKind(name, plan, attributedAsTable, kind))
        return status;
    IGeodbDataset* made = makeDatasetForWriting(kind, name, plan);
    return bindWritingDataset(made, kind, schemaFeature, plan, dataset, ready);
}

// There are three outcomes with status 0: a dataset object in plan.existing, nothing found, or
// exists set without an object. The last is warned about here and turned into a skip by
// planDatasetForWriting.
uint32_t GeodbWorkspace::findDatasetForWriting(const IORXString& name, WritePlan& plan, bool& exists)
{
    // Kept in the plan because bindWritingDataset hands it to defineForWriting when a new dataset
    // has to be made.
    plan.featureWorkspace = featureWorkspace_;
    if (findDataset(name, plan.existing, exists))
        return 1;
    if (!plan.existing && exists)
        logNumberedMessage(logFile_, kORXWarning, kDatasetSkippedForWriting,
                           std::string(name.data(), name.length()));
    return 0;
}

// An attributed relationship becomes a plain table only when attributedAsTable is exactly 1.
// Junction and edge kinds end in an error under a Pro runtime, before any dataset object is made
// for them.
uint32_t GeodbWorkspace::settleWritingKind(const IORXString&, const WritePlan&, uint32_t attributedAsTable,
                                           uint32_t& kind)
{
    if (kind == kKindAttributedRelationship && attributedAsTable == 1)
        kind = kKindTable;
    const bool network = kind == kKindSimpleJunction || kind == kKindSimpleEdge || kind == kKindComplexEdge;
    if (network && isProRuntime(writerSettings_))
        return logNumberedMessage(logFile_, kORXError, kNetworkOnPro,
                                  productWord_.getLossyConversion(wyn::ex::Encoding::System),
                                  "Esri ArcGIS Python 2.7");
    return 0;
}

// The kind comes in separately from the plan because settleWritingKind may have changed it. A null
// result is left to bindWritingDataset, which reports it.
IGeodbDataset* GeodbWorkspace::makeDatasetForWriting(uint32_t kind, const IORXString& name,
                                                     const WritePlan& plan)
{
    return makeWritingDataset(kind, name, logFile_, plan.parameters, plan.definition, writerSettings_);
}

// The order of steps matters. The definition comes first because table handling reads its
// parameters, and table handling comes before the kind because a drop clears plan.existing. For
// example, an existing table with GEODB_DROP_TABLE set and no writer-mode record is deleted,
// plan.existing becomes null, and the kind is then taken from the definition as for a new dataset.
uint32_t GeodbWorkspace::planDatasetForWriting(const IORXString& name, IORXFeature& schemaFeature,
                                               WritePlan& plan)
{
    const std::string nameText(name.data(), name.length());
    plan.kind = kKindInvalid;
    bool exists = false;
    if (findDatasetForWriting(name, plan, exists))
        return 1;
    // Something of this name exists but no object for it could be had, so the type is skipped with
    // plan.kind still invalid and the status 0.
    if (!plan.existing && exists) {
        skippedFeatureTypes_.append(nameText);
        return 0;
    }
    // Looking the definition up before touching the dataset also means that an undefined template
    // stops the writing before anything is dropped or emptied.
    if (lookupWriteDefinition(nameText, schemaFeature, plan.parameters, plan.definition))
        return 1;
    if (applyTableHandling(name, schemaFeature, plan.parameters, plan.existing))
        return 1;
    // A dataset that is kept or emptied decides its own kind, whatever geodb_type says. Only a
    // missing or dropped one takes its kind from the settings.
    if (plan.existing)
        plan.kind = datasetKindOf(name, logFile_, nullptr, plan.existing);
    else if (datasetKindForWriting(name, schemaFeature, plan.parameters, plan.kind))
        return 1;
    // Only an existing dataset can get here with an invalid kind, since datasetKindForWriting
    // falls back to a table.
    if (plan.kind == kKindInvalid)
        skippedFeatureTypes_.append(nameText);
    // A type without attribute definitions gets an empty list, so the dataset object is made with
    // a list and not with a null pointer.
    if (!plan.definition)
        plan.definition = std::make_shared<GeodbAttributeDefinitions>();
    return 0;
}

// Settles who owns the made object: on success it goes to the caller through dataset, on failure
// it is deleted here. An existing dataset is opened as it is; otherwise a new one is defined from
// the schema feature.
uint32_t GeodbWorkspace::bindWritingDataset(IGeodbDataset* made, uint32_t kind, IORXFeature& schemaFeature,
                                            const WritePlan& plan, IGeodbDataset*& dataset, bool& ready)
{
    // Without a utility centre the error is still logged, only without a keyword filled in for the
    // kind.
    if (!made) {
        ORXObsoleteStringImp keyword;
        if (IGeodbUtilityCenter* center = utilityCenterInstance())
            center->kindKeyword(kind, keyword);
        return logNumberedMessage(logFile_, kORXError, kKindNotWritable, schemaFeature.getFeatureType(),
                                  productWord_.getLossyConversion(wyn::ex::Encoding::System), keyword.str());
    }
    const uint32_t status =
        plan.existing ? made->initializeForWriting(plan.existing)
                      : made->defineForWriting(schemaFeature, com::Ptr<IUnknown>(plan.featureWorkspace));
    if (status) {
        // The caller has not been given the object yet and its pointer is still null, so nobody
        // else could free it.
        deleteDataset(made);
        return 1;
    }
    ready = true;
    dataset = made;
    return 0;
}

// The type's own parameters win; the template is asked only when there are none. Parameters may
// still be null on return with status 0, and the steps that follow allow for that.
uint32_t GeodbWorkspace::lookupWriteDefinition(const std::string& name, IORXFeature& feature,
                                               ParameterDictionary*& parameters,
                                               std::shared_ptr<GeodbAttributeDefinitions>& definition)
{
    parameters = writerSettings_->featureTypeParameters(name);
    definition = attributeDefinitionsOf(name);
    if (parameters)
        return 0;
    ORXObsoleteStringImp templateName;
    // Naming no template is not an error. The kind can still come from the feature's geodb_type
    // attribute or fall back to a table.
    if (!feature.getAttribute("orx_template_feature_type", templateName) || templateName.empty())
        return 0;
    ParameterDictionary* templateParameters = writerSettings_->featureTypeParameters(templateName.str());
    // A template that is named but has no parameters is an error, unlike a feature that names
    // none.
    if (!templateParameters)
        return logNumberedMessage(logFile_, kORXError, kTemplateNotDefined, templateName.str(), name);
    // A copy is registered under the type's own name, so that later lookups by that name find
    // parameters without going through the template.
    writerSettings_->setFeatureTypeParameters(name,
                                              std::make_shared<ParameterDictionary>(*templateParameters));
    parameters = templateParameters;
    definition = attributeDefinitionsOf(templateName.str());
    return 0;
}

// Missing settings count as no record, which leaves the decision to the GEODB_ parameters.
bool GeodbWorkspace::hasWriterModeRecord(const std::string& featureType) const
{
    return writerSettings_ && writerSettings_->writerModes().contains(featureType);
}

// Asked for every feature written: most writers name no modes, and then
// the type's name is not looked up.
bool GeodbWorkspace::hasWriterModeRecord(const IORXFeature& feature) const
{
    if (!writerSettings_ || writerSettings_->writerModes().empty())
        return false;
    // A feature without a type name is looked up under the empty name, because a string can't be
    // built from a null pointer.
    const char* type = feature.getFeatureType();
    return writerSettings_->writerModes().contains(type ? type : "");
}

// Drops or empties an existing dataset at most once per name. A name goes into
// handledFeatureTypes_ when its dataset has been dealt with, so opening it again later does not
// destroy rows written in the meantime. After a drop, existing is null, which tells the caller to
// define the dataset anew.
uint32_t GeodbWorkspace::applyTableHandling(const IORXString& name, IORXFeature& feature,
                                            ParameterDictionary* parameters, com::Ptr<IDataset>& existing)
{
    const std::string nameText(name.data(), name.length());
    // A dataset that is not there yet is marked as handled too. Otherwise the one about to be
    // created would be found on a second opening and dropped or emptied with its new rows.
    if (!existing) {
        handledFeatureTypes_.append(nameText);
        return 0;
    }
    const std::string type = feature.getFeatureType();
    const bool hasRecord = hasWriterModeRecord(type);
    // A writer-mode record decides even for a type without GEODB_ settings.
    if (handledFeatureTypes_.find(nameText.c_str()) || (!parameters && !hasRecord))
        return 0;
    WriterModeRecord record;
    lookupWriterModeRecord(*writerSettings_, type.c_str(), record);
    // A record replaces the GEODB_ parameters altogether, for dropping and for emptying. For
    // example, a record with kTableUseExisting and GEODB_DROP_TABLE set to true matches neither
    // branch, so the dataset is kept with its rows.
    const bool drop = hasRecord ? record.tableHandling == kTableDropCreate
                                : parameterIsTrue(parameters, "GEODB_DROP_TABLE");
    if (drop) {
        // Dropping ends the edit session's work first, committed.
        if (isBeingEdited() && writeContext_ && writeContext_->finish(1))
            return 1;
        // A zero status does not prove that the dataset is gone: a relationship class is kept, and
        // existing then stays set.
        if (deleteExistingDataset(name, existing))
            return 1;
    } else if (hasRecord ? record.tableHandling == kTableTruncateExisting
                         : parameterIsTrue(parameters, "GEODB_TRUNCATE_TABLE")) {
        // There is no status to check: rows that can't be deleted cause a warning, and writing
        // goes on.
        truncateDataset(nameText, existing);
    }
    // Reached only when no step above failed; a failed drop returns earlier and leaves the name
    // unmarked.
    handledFeatureTypes_.append(nameText);
    return 0;
}

// Looks for the kind in the geodb_type parameter, then in the feature's geodb_type attribute, and
// ends with a table. A mosaic format overrides whatever was found. The result is thus a usable
// kind, and a choice made here is written back to the parameters when there are any. For example,
// with no parameter and an attribute naming a valid type, the attribute's kind is used outside the
// mosaic formats.
uint32_t GeodbWorkspace::datasetKindForWriting(const IORXString& name, IORXFeature& feature,
                                               ParameterDictionary* parameters, uint32_t& kind)
{
    const std::string nameText(name.data(), name.length());
    std::string type = parameter(parameters, "geodb_type");
    if (type.empty())
        type = "geodb_invalid";
    // This is only a warning; the type still goes through the lookup and the fallbacks below.
    if (type == "geodb_undefined")
        logNumberedMessage(logFile_, kORXWarning, kUndefinedGeodbType, nameText);
    kind = geodbTypeCode(type, formatTypeName_.str());
    if (kind == kKindInvalid) {
        ORXObsoleteStringImp featureType;
        if (feature.getAttribute("geodb_type", featureType)) {
            kind = geodbTypeCode(featureType.str(), formatTypeName_.str());
            // Stored so that code reading the parameters later sees the type the feature supplied
            // and not the one that failed.
            if (kind != kKindInvalid && parameters)
                parameters->set("geodb_type", featureType.str());
        }
    }
    const GeodbFormatType format = formatTypeFromName(formatTypeName_.str());
    // The workspace format decides before the fallback is considered. The parameter is set to
    // geodb_raster although the kind is the mosaic dataset.
    if (format == kFormatFileMosaicDataset || format == kFormatSdeMosaicDataset) {
        kind = kKindMosaicDataset;
        if (parameters)
            parameters->set("geodb_type", "geodb_raster");
    } else if (kind == kKindInvalid) {
        logNumberedMessage(logFile_, kORXWarning, kNoDatasetKind, nameText);
        kind = kKindTable;
        if (parameters)
            parameters->set("geodb_type", "geodb_table");
    }
    return 0;
}

// Creates nothing itself: it checks that the requested table handling fits what is in the
// workspace, then strips from the definition the attributes that would clash with fields the new
// dataset gets anyway. A type without a template uses its own name for the definition.
uint32_t GeodbWorkspace::createFromTemplateFeature(IORXFeature& feature)
{
    const std::string type = feature.getFeatureType();
    std::string definitionName = type;
    ORXObsoleteStringImp templateName;
    if (feature.getAttribute("orx_template_feature_type", templateName))
        definitionName = templateName.str();
    ParameterDictionary* parameters = writerSettings_->featureTypeParameters(definitionName);
    if (!parameters)
        return logNumberedMessage(logFile_, kORXError, kNoDefinition,
                                  productWord_.getLossyConversion(wyn::ex::Encoding::System), definitionName);
    com::Ptr<IDataset> existing;
    bool exists = false;
    if (findDataset(ORXObsoleteStringImp(type), existing, exists))
        return 1;
    // A dataset that was found but could not be handed out as an object counts as present too.
    const bool present = existing || exists;
    const uint32_t kind = geodbTypeCode(parameter(parameters, "geodb_type"), formatTypeName_.str());
    // Metadata needs a dataset to belong to, so it can't be the kind of one that does not exist.
    if (!present && kind == kKindMetadata)
        return logNumberedMessage(logFile_, kORXError, kMetadataWithoutDataset, type);
    WriterModeRecord record;
    // The record is looked up under the definition's name, so a template's modes apply to the
    // types made from it.
    lookupWriterModeRecord(*writerSettings_, definitionName.c_str(), record);
    const std::string product = productWord_.getLossyConversion(wyn::ex::Encoding::System);
    // Using or emptying an existing dataset makes no sense without one, so both modes end in an
    // error here instead of quietly creating a new dataset.
    if (record.tableHandling == kTableUseExisting && !present)
        return logNumberedMessage(logFile_, kORXError, kUseExistingMissing, product, type);
    if (record.tableHandling == kTableTruncateExisting && !present)
        return logNumberedMessage(logFile_, kORXError, kTruncateExistingMissing, product, type);
    const bool drop =
        record.tableHandling == kTableDropCreate || parameterIsTrue(parameters, "GEODB_DROP_TABLE");
    // A dataset that stays already has its fields, so the definition needs no stripping.
    if (present && !drop)
        return 0;
    std::shared_ptr<GeodbAttributeDefinitions> definition = attributeDefinitionsOf(definitionName);
    if (!definition)
        return 0;
    // A Pro annotation class is made as a classic one first.
    if (kind == kKindAnnotation || kind == kKindProAnnotation)
        return removeAnnotationFieldAttributes(*definition, type);
    removeSystemFieldAttributes(parameters, *definition, type);
    return 0;
}

// Takes out attributes named like the object ID field, the shape field, or the shape's length and
// area fields, with a warning for each. Names are compared in upper case: with GEODB_SHAPE_NAME
// set to Shape, an attribute shape_area becomes SHAPE_AREA and is dropped, while Shape_Note is
// kept. The list is changed in place, so other holders of the same object see the change.
void GeodbWorkspace::removeSystemFieldAttributes(ParameterDictionary* parameters,
                                                 GeodbAttributeDefinitions& definition,
                                                 const std::string& datasetName)
{
    const std::string oidName = parameter(parameters, "GEODB_OBJECT_ID_NAME");
    const std::string shapeName = parameter(parameters, "GEODB_SHAPE_NAME");
    const std::string oidUpper = upper(oidName);
    const std::string shapeUpper = upper(shapeName);
    const std::string lengthName = shapeUpper + "_LENGTH";
    const std::string areaName = shapeUpper + "_AREA";
    GeodbAttributeDefinitions kept;
    for (auto& attribute : definition) {
        const std::string name = attribute->getElementText(0);
        const std::string nameUpper = upper(name);
        // An unset object ID name must not match, or an attribute with an empty name would be
        // taken for the ID field.
        if (!oidUpper.empty() && nameUpper == oidUpper) {
            logNumberedMessage(logFile_, kORXWarning, kTemplateFieldDropped, name, "Object ID Field", oidName,
                               datasetName);
        } else if ((!shapeUpper.empty() && nameUpper == shapeUpper) || nameUpper == lengthName ||
                   nameUpper == areaName) {
            logNumberedMessage(logFile_, kORXWarning, kTemplateFieldDropped, name, "Shape Field", shapeName,
                               datasetName);
        } else {
            kept.push_back(std::move(attribute));
        }
    }
    // The kept entries were moved, so the old list holds emptied pointers in their place. The swap
    // puts the complete list in definition and leaves the old one to be destroyed with kept.
    definition.swap(kept);
}

// Takes out attributes that annotation classes require as fields of their own, comparing names in
// upper case. The status is 0 whether or not something was dropped.
uint32_t GeodbWorkspace::removeAnnotationFieldAttributes(GeodbAttributeDefinitions& definition,
                                                         const std::string& datasetName)
{
    // The set is filled on first use and reused afterwards. If filling leaves it empty, no
    // attribute is dropped, and the next call tries again.
    if (upperCaseNames_.empty())
        fillUpperCaseNameSet();
    GeodbAttributeDefinitions kept;
    for (auto& attribute : definition) {
        const std::string name = attribute->getElementText(0);
        if (upperCaseNames_.count(upper(name)))
            logNumberedMessage(logFile_, kORXWarning, kAnnotationFieldDropped, name,
                               "annotation feature class", datasetName);
        else
            kept.push_back(std::move(attribute));
    }
    definition.swap(kept);
    return 0;
}

// Collects the names of the required fields from the annotation class description. If that object
// can't be created the set simply stays empty, but a missing field list or field throws, because
// the code after it would use a null pointer.
void GeodbWorkspace::fillUpperCaseNameSet()
{
    com::Ptr<IUnknown> unknown;
    if (FAILED(CoCreateInstance(CLSID_AnnotationClassDescription, nullptr, kAnyServer, IID_IUnknown,
                                reinterpret_cast<void**>(&unknown))) ||
        !unknown)
        return;
    // Puts the object into its running state before the description interface is asked of it.
    OleRun(unknown);
    const auto description = queryOrThrow<IAnnotationClassDescription>(unknown.GetInterfacePtr());
    if (!description)
        return;
    com::Ptr<IFields> fields;
    noteComResult(description->get_RequiredFields(&fields), logFile_);
    if (!fields)
        throw com::ComError(E_POINTER);
    // Starts at zero so that a call that sets no count leads to no pass through the loop.
    LONG count = 0;
    noteComResult(fields->get_FieldCount(&count), logFile_);
    for (LONG i = 0; i < count; ++i) {
        com::Ptr<IField> field;
        noteComResult(fields->get_Field(i, &field), logFile_);
        if (!field)
            throw com::ComError(E_POINTER);
        SuperString name;
        noteComResult(field->get_Name(name.bstrOut()), logFile_);
        // Stored in upper case because removeAnnotationFieldAttributes looks names up in that
        // form.
        upperCaseNames_.insert(toUpperCase(name.stdString()));
    }
}

// Empties a table or feature class directly and a feature dataset member by member. A relationship
// class is left alone with a warning, and other types are left as they are.
void GeodbWorkspace::truncateDataset(const std::string& name, com::Ptr<IDataset> dataset)
{
    esriDatasetType type{};
    noteComResult(dataset->get_Type(&type), logFile_);
    if (type == esriDTRelationshipClass) {
        logNumberedMessage(logFile_, kORXWarning, kRelationshipClassKept, name);
        return;
    }
    const std::string product = productWord_.getLossyConversion(wyn::ex::Encoding::System);
    logNumberedMessage(logFile_, kORXInform, kTruncatingDataset, product, name);
    // The filter is given no condition, so it selects all rows. If it can't be created, nothing is
    // deleted and E_POINTER is reported as the failure. A failure is only logged, so one member
    // that can't be emptied does not keep the others from being tried.
    auto deleteAllRows = [&](com::Ptr<ITable> table) {
        com::Ptr<IQueryFilter> filter;
        com::Ptr<IUnknown> unknown;
        if (SUCCEEDED(CoCreateInstance(CLSID_QueryFilter, nullptr, kAnyServer, IID_IUnknown,
                                       reinterpret_cast<void**>(&unknown))))
            filter = unknown;
        // Rows left behind would be mixed with the new ones: say so.
        const HRESULT hr = filter ? table->DeleteSearchedRows(filter) : E_POINTER;
        if (FAILED(hr))
            logNumberedMessage(logFile_, kORXWarning, kTruncationFailed, product, name, hresultText(hr),
                               getComErrorText(table, ITable::iid));
    };
    if (type == esriDTFeatureClass || type == esriDTTable) {
        deleteAllRows(com::Ptr<ITable>(dataset));
        return;
    }
    if (type != esriDTFeatureDataset)
        return;
    com::Ptr<IEnumDataset> subsets;
    noteComResult(dataset->get_Subsets(&subsets), logFile_);
    if (!subsets)
        return;
    for (;;) {
        com::Ptr<IDataset> subset;
        // Any result other than S_OK ends the walk, an error just like the regular end of the
        // list.
        if (subsets->Next(&subset) != S_OK || !subset)
            return;
        // Members that offer no table interface have no rows to delete and are passed over.
        const auto table = queryOrThrow<ITable>(subset.GetInterfacePtr());
        if (!table)
            continue;
        // Only the tables this writer names or created are emptied: a feature
        // dataset also holds classes the writer was never told about.
        SuperString subsetName;
        noteComResult(subset->get_Name(subsetName.bstrOut()), logFile_);
        const std::string member = subsetName.stdString();
        if (!definedFeatureTypes_.find(member.c_str()) && !createdFeatureTypes_.count(member)) {
            logNumberedMessage(logFile_, kORXWarning, kTruncationRefused, member, name);
            continue;
        }
        deleteAllRows(table);
    }
}

// A mosaic dataset is dropped through its workspace extension, with its
// overview images and item cache.
uint32_t GeodbWorkspace::deleteMosaicDataset(const IORXString& name, com::Ptr<IDataset>& dataset)
{
    const std::string nameText(name.data(), name.length());
    // The way to the deletion runs from the finder to the workspace's extension, then to the
    // mosaic dataset opened by name, and last to its deletion interface. The caller's dataset
    // object is not used for this, only cleared at the end.
    com::Ptr<IMosaicWorkspaceExtensionHelper> finder;
    HRESULT hr = CoCreateInstance(kMosaicExtensionHelperClsid, nullptr, kAnyServer, kMosaicExtensionHelperIid,
                                  reinterpret_cast<void**>(&finder));
    com::Ptr<IMosaicWorkspaceExtension> extension;
    if (SUCCEEDED(hr))
        hr = finder->FindExtension(workspace_, &extension);
    // A call that succeeds without handing out an extension is a failure too and is reported as
    // E_POINTER.
    if (FAILED(hr) || !extension)
        return logNumberedMessage(logFile_, kORXError, kMosaicExtensionNotFound, "mosaic dataset", nameText,
                                  hresultText(FAILED(hr) ? hr : E_POINTER),
                                  getComErrorText(finder, kMosaicExtensionHelperIid));
    SuperString bstr(name);
    com::Ptr<IMosaicDataset> mosaic;
    if (hr = extension->OpenMosaicDataset(bstr.bstr(), &mosaic); FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kMosaicNotOpened, nameText, hresultText(hr),
                                  getComErrorText(extension, IMosaicWorkspaceExtension::iid));
    // Asks the opened mosaic for its deletion interface. The result is tested together with the
    // parameters object below, before either is used.
    com::Ptr<IMosaicDatasetDeletion> operations(mosaic);
    com::Ptr<IDeleteMosaicDatasetParameters> parameters;
    if (SUCCEEDED(CoCreateInstance(CLSID_DeleteMosaicDatasetParameters, nullptr, kAnyServer,
                                   IDeleteMosaicDatasetParameters::iid,
                                   reinterpret_cast<void**>(&parameters))) &&
        parameters) {
        noteComResult(parameters->put_DeleteOverviewImages(VARIANT_TRUE), logFile_);
        noteComResult(parameters->put_DeleteItemCache(VARIANT_TRUE), logFile_);
    }
    if (!operations || !parameters)
        throw com::ComError(E_POINTER);
    if (hr = operations->DeleteMosaicDataset(parameters, nullptr); FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kMosaicNotDropped, nameText, hresultText(hr),
                                  getComErrorText(operations, IMosaicDatasetDeletion::iid));
    // The null pointer tells the callers that the dataset is gone, so that a new one is defined.
    dataset = nullptr;
    return 0;
}

// On success the caller's pointer is cleared, except for a relationship class: that one is kept,
// the status is still 0 and the pointer stays set. Whether the dataset is gone must therefore be
// read from the pointer, not from the status.
uint32_t GeodbWorkspace::deleteExistingDataset(const IORXString& name, com::Ptr<IDataset>& dataset)
{
    const std::string nameText(name.data(), name.length());
    if (!dataset)
        throw com::ComError(E_POINTER);
    esriDatasetType type{};
    noteComResult(dataset->get_Type(&type), logFile_);
    // With the pointer still set, planDatasetForWriting takes the kind from the kept class and
    // writing continues into it.
    if (type == esriDTRelationshipClass) {
        logNumberedMessage(logFile_, kORXWarning, kRelationshipClassKept, nameText);
        return 0;
    }
    const std::string product = productWord_.getLossyConversion(wyn::ex::Encoding::System);
    logNumberedMessage(logFile_, kORXInform, kDroppingDataset, product, nameText);
    // Mosaic datasets don't go through the plain Delete below, which would not be given the
    // overview and cache options.
    if (type == esriDTMosaicDataset)
        return deleteMosaicDataset(name, dataset);
    // If this fails, the pointer is left as it was and the returned error stops the writing.
    const HRESULT hr = dataset->Delete();
    if (FAILED(hr))
        return logNumberedMessage(logFile_, kORXError, kDropFailed, nameText, hresultText(hr),
                                  getComErrorText(dataset, IDataset::iid));
    dataset = nullptr;
    return 0;
}
