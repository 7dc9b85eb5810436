/*
 * Keeps the parameters and the writer modes of feature types in two dictionaries keyed by type
 * name, and answers questions about them with a default when a type has no record. In the mode
 * functions a null type name counts as the empty name. Lookups give pointers to stored entries, so
 * a record is used or copied before the next store. Asking for a feature's operation can add a
 * record; the other queries change nothing in the dictionaries.
 */
#include "core/writersettings.h"

#include "core/orxobsoletestringimp.h"
#include "orx/iorxfeature.h"

GeodbWriterSettings::GeodbWriterSettings(IORXLogFile* log)
    : GeodbCommonSettings(log),
      parameters_(std::make_shared<FeatureTypeParameterMap>(orxHashString, 16, orxEqualString)),
      writerModes_(orxHashString, 16, orxEqualString)
{
}

GeodbWriterSettings::~GeodbWriterSettings() = default;

ParameterDictionary* GeodbWriterSettings::featureTypeParameters(const std::string& featureType) const
{
    // The result is borrowed: setting new parameters for the type destroys this dictionary unless
    // someone else shares it.
    const std::shared_ptr<ParameterDictionary>* found = parameters_->lookup(featureType);
    return found ? found->get() : nullptr;
}

void GeodbWriterSettings::setFeatureTypeParameters(const std::string& featureType,
                                                   std::shared_ptr<ParameterDictionary> parameters)
{
    parameters_->set(featureType, std::move(parameters));
}

void GeodbWriterSettings::setWriterMode(const char* featureType, const WriterModeRecord& record)
{
    writerModes_.set(featureType ? featureType : "", record);
}

uint32_t GeodbWriterSettings::featureOperationFor(const IORXFeature& feature)
{
    // Most writers name no modes: every feature is inserted.
    if (writerModes_.empty())
        return kOperationInsert;
    const char* type = feature.getFeatureType();
    const std::string key = type ? type : "";
    if (const WriterModeRecord* own = writerModes_.lookup(key))
        return own->featureOperation;

    // Example: "roads_north" has no record and its template attribute names "roads", whose record
    // says update. The first such feature returns kOperationUpdate and stores the copy under
    // "roads_north", so later ones are answered by the first lookup.
    ORXObsoleteStringImp templateType;
    feature.getAttribute("orx_template_feature_type", templateType);
    const WriterModeRecord* inherited = writerModes_.lookup(templateType.str());
    // Nothing is stored in this case, so the next feature of the type has its attribute read
    // again.
    if (!inherited)
        return kOperationInsert;
    // Copied first: storing may rebuild the table the pointer points into.
    const WriterModeRecord copy = *inherited;
    writerModes_.set(key, copy);
    return copy.featureOperation;
}

bool GeodbWriterSettings::whereBuilderClause(const char* featureType, wyn::ex::UString& clause) const
{
    // Cleared first, so that a type without a record does not leave the caller with the clause of
    // an earlier one.
    clause.clear();
    const WriterModeRecord* record = writerModes_.lookup(featureType ? featureType : "");
    if (!record)
        return false;
    clause = wyn::ex::UString::lossyFrom(record->whereBuilderClause, wyn::ex::Encoding::Escaped);
    return !clause.empty();
}

bool GeodbWriterSettings::updatesGeometry(const char* featureType) const
{
    const WriterModeRecord* record = writerModes_.lookup(featureType ? featureType : "");
    return !record || record->updateGeometry == kUpdateGeometryYes;
}

bool lookupWriterModeRecord(const GeodbWriterSettings& settings, const char* featureType,
                            WriterModeRecord& record)
{
    const WriterModeRecord* found = settings.writerModes().lookup(featureType ? featureType : "");
    if (!found)
        return false;
    record = *found;
    return true;
}
