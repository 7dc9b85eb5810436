/*
 * Reads an Esri relationship class out as a schema feature, and creates one from settings of the
 * same names. Both directions go through open, which keeps the dataset and its relationship class
 * and table interfaces for the methods that follow. When writing, defineForWriting stores the
 * workspace and tests the settings, and create reads them again, opens the two end classes, builds
 * the attribute fields if the class is attributed, and opens the result. The word tables at the
 * top serve both directions, so a cardinality or notification written by getSchema can be read
 * back by readDescription.
 */
#include "dataset/geodbrelationshipclass.h"

#include "core/comresult.h"
#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/smallstrings.h"
#include "core/status.h"
#include "core/stringutilities.h"
#include "core/superstring.h"
#include "core/writersettings.h"
#include "dataset/geodbesriobjects.h"
#include "dataset/geodbfields.h"
#include "dataset/geodbtable.h"

#include "arcobjects/fdoerrors.h"
#include "arcobjects/geodatabase.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

#include <algorithm>
#include <array>

namespace {

// The object-ID field of a relationship table: a definition read from one
// lists it, but the class makes its own.
constexpr const char* kRelationshipIdField = "RID";

// Pairs a setting's word with its Esri constant. The value is a plain int so that one type serves
// both the cardinality and the notification enumeration.
struct Word {
    const char* text;
    int value;
};
constexpr std::array<Word, 3> kCardinalities{{{"one_to_one", esriRelCardinalityOneToOne},
                                              {"one_to_many", esriRelCardinalityOneToMany},
                                              {"many_to_many", esriRelCardinalityManyToMany}}};
constexpr std::array<Word, 4> kNotifications{{{"none", esriRelNotificationNone},
                                              {"forward", esriRelNotificationForward},
                                              {"backward", esriRelNotificationBackward},
                                              {"both", esriRelNotificationBoth}}};

// A value missing from the table gives an empty text, not an error, so a reader still gets the
// rest of the description.
template <size_t N>
const char* wordOf(const std::array<Word, N>& words, int value)
{
    for (const Word& word : words)
        if (word.value == value)
            return word.text;
    return "";
}

// An unknown word gives nullopt, which keeps it distinct from a word whose constant is zero.
template <size_t N>
std::optional<int> valueOf(const std::array<Word, N>& words, const std::string& text)
{
    for (const Word& word : words)
        if (equalsIgnoreCaseKey(text, word.text))
            return word.value;
    return std::nullopt;
}

// A setting given as one of the words: its value into `value` (left as it is
// when the setting is missing); 0, or the number of the error logged for a
// word not among them.
template <class Value, size_t N>
uint32_t readSettingWord(const ParameterDictionary& settings, const char* keyword,
                         const std::array<Word, N>& words, Value& value, IORXLogFile* log,
                         const std::string& className)
{
    std::string word;
    if (!lookupParameter(settings, keyword, word))
        return 0;
    const std::optional<int> found = valueOf(words, word);
    // The value is assigned only after a match, so an unknown word leaves the caller's default in
    // place.
    if (!found)
        return logNumberedMessage(log, kORXError, kRelationshipSettingUnknown, keyword, word, className);
    value = static_cast<Value>(*found);
    return 0;
}

std::string datasetName(com::Ptr<IDataset> dataset)
{
    SuperString name;
    if (dataset)
        (void)dataset->get_Name(name.bstrOut());  // a failure leaves the name empty
    return name.stdString();
}

// Taking the getter as a member pointer lets one function read all the key and label properties.
// The class pointer is used unchecked, so the caller must have one.
std::string text(HRESULT (IRelationshipClass::*getter)(BSTR*), IRelationshipClass* relationshipClass)
{
    SuperString value;
    (void)(relationshipClass->*getter)(value.bstrOut());  // a failure leaves the text empty
    return value.stdString();
}

}  // namespace

// The settings of a class to be created, gathered before anything is made. The initial values
// apply when a setting is missing: one_to_many, no notification, neither composite nor attributed.
// The texts start empty, which is how readDescription notices a missing name or key.
struct GeodbRelationshipClass::Description {
    std::string originClass;
    std::string destinationClass;
    std::string originPrimaryKey;
    std::string originForeignKey;
    std::string destinationPrimaryKey;
    std::string destinationForeignKey;
    std::string forwardLabel;
    std::string backwardLabel;
    esriRelCardinality cardinality = esriRelCardinalityOneToMany;
    esriRelNotification notification = esriRelNotificationNone;
    bool composite = false;
    bool attributed = false;
};

GeodbRelationshipClass::GeodbRelationshipClass(const IORXString& name, IORXLogFile* log, int32_t kind,
                                               const IORXString&, GeodbReaderSettings* settings)
    : GeodbPlainDataset(log, name, kind), readerSettings_(settings)
{
}

// The writing form starts with kind 0 and takes its kind from the geodb_type setting instead. The
// parameters are held by plain pointer, so they must outlive this object.
GeodbRelationshipClass::GeodbRelationshipClass(IORXLogFile* log, const IORXString& featureTypeName,
                                               ParameterDictionary* parameters,
                                               std::shared_ptr<GeodbAttributeDefinitions> definition,
                                               GeodbWriterSettings* settings)
    : GeodbPlainDataset(log, featureTypeName, 0), writerSettings_(settings), parameters_(parameters),
      definition_(std::move(definition))
{
}

GeodbRelationshipClass::~GeodbRelationshipClass() = default;

com::Ptr<IRelationshipClass> GeodbRelationshipClass::relationshipClass() const
{
    return relationshipClass_;
}

// The result is null when no class is open, and a failing call is only noted; callers have to
// expect a null end.
com::Ptr<IObjectClass> GeodbRelationshipClass::originClass() const
{
    com::Ptr<IObjectClass> origin;
    if (relationshipClass_)
        noteComResult(relationshipClass_->get_OriginClass(&origin), log_);
    return origin;
}

com::Ptr<IObjectClass> GeodbRelationshipClass::destinationClass() const
{
    com::Ptr<IObjectClass> destination;
    if (relationshipClass_)
        noteComResult(relationshipClass_->get_DestinationClass(&destination), log_);
    return destination;
}

uint32_t GeodbRelationshipClass::open(com::Ptr<IDataset> dataset)
{
    // The members are replaced before the check, so a failed open does not bring back a class that
    // was open earlier.
    dataset_ = dataset;
    relationshipClass_ = com::Ptr<IRelationshipClass>(dataset_);
    // A dataset without a table interface is no error here: the pointer stays null, and getSchema
    // then declares no row attributes.
    relationshipTable_ = com::Ptr<ITable>(dataset_);
    if (relationshipClass_)
        return 0;
    // A null dataset has no name to report, so it gets its own message, ahead of the one that
    // names the dataset.
    if (!dataset_)
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    return logNumberedMessage(log_, kORXError, kNotARelationshipClass, datasetName(dataset_));
}

uint32_t GeodbRelationshipClass::initializeForReading(com::Ptr<IDataset> dataset)
{
    return failedAsOne(open(dataset));
}

uint32_t GeodbRelationshipClass::initializeForWriting(com::Ptr<IDataset> dataset)
{
    return failedAsOne(open(dataset));
}

uint32_t GeodbRelationshipClass::getSchema(IORXFeature& feature, bool& ready)
{
    ready = true;
    feature.setFeatureType(name_.data());
    feature.setAttribute("orx_geometry{0}", kind_ == kKindAttributedRelationship
                                                ? "geodb_attributed_relationship"
                                                : "geodb_relationship");
    // The description comes from the class and the row attributes from the table. Each part is
    // added only if its interface was found in open.
    if (relationshipClass_)
        declareDescription(feature);
    if (!relationshipTable_)
        return 0;
    com::Ptr<IFields> fields;
    if (FAILED(relationshipTable_->get_Fields(&fields)) || !fields)
        return 1;
    GeodbFields fieldList(log_, readerSettings_);
    // No subtypes are passed, so the fields are declared from the field list alone.
    fieldList.setFields(fields, nullptr);
    return fieldList.declareSchemaAttributes(feature);
}

// What a writer needs to make the class again: its ends, keys, cardinality,
// notification, composition and labels.
void GeodbRelationshipClass::declareDescription(IORXFeature& feature)
{
    // Needs an open relationship class, as the pointer is used without a test; getSchema makes
    // sure of that before calling.
    IRelationshipClass* rc = relationshipClass_.GetInterfacePtr();
    // The end is an object class, and its name is read through IDataset. If the end could not be
    // fetched, datasetName gets a null pointer and the attribute is set to an empty text.
    feature.setAttribute(relsetting::kOriginClass, datasetName(com::Ptr<IDataset>(originClass())).c_str());
    feature.setAttribute(relsetting::kDestinationClass,
                         datasetName(com::Ptr<IDataset>(destinationClass())).c_str());
    feature.setAttribute(relsetting::kOriginPrimaryKey,
                         text(&IRelationshipClass::get_OriginPrimaryKey, rc).c_str());
    feature.setAttribute(relsetting::kOriginForeignKey,
                         text(&IRelationshipClass::get_OriginForeignKey, rc).c_str());
    feature.setAttribute(relsetting::kDestinationPrimaryKey,
                         text(&IRelationshipClass::get_DestinationPrimaryKey, rc).c_str());
    feature.setAttribute(relsetting::kDestinationForeignKey,
                         text(&IRelationshipClass::get_DestinationForeignKey, rc).c_str());
    // The value is set before the call so that a failing getter leaves something defined: the
    // attribute then says one_to_many. Notification and composition below work the same way,
    // falling back to none and no.
    esriRelCardinality cardinality = esriRelCardinalityOneToMany;
    noteComResult(rc->get_Cardinality(&cardinality), log_);
    feature.setAttribute(relsetting::kCardinality, wordOf(kCardinalities, cardinality));
    esriRelNotification notification = esriRelNotificationNone;
    noteComResult(rc->get_Notification(&notification), log_);
    feature.setAttribute(relsetting::kNotification, wordOf(kNotifications, notification));
    VARIANT_BOOL composite = VARIANT_FALSE;
    noteComResult(rc->get_IsComposite(&composite), log_);
    // VARIANT_TRUE is -1, so the value is tested for being nonzero and not compared with 1.
    feature.setAttribute(relsetting::kComposite, composite ? "yes" : "no");
    feature.setAttribute(relsetting::kForwardLabel,
                         text(&IRelationshipClass::get_ForwardPathLabel, rc).c_str());
    feature.setAttribute(relsetting::kBackwardLabel,
                         text(&IRelationshipClass::get_BackwardPathLabel, rc).c_str());
}

uint32_t GeodbRelationshipClass::getMetadataSchema(IORXFeature& feature, bool& ready)
{
    ready = true;
    feature.setFeatureType(name_.data());
    feature.setSchemaAttribute("orx_geometry{0}", "geodb_metadata");
    feature.setSchemaAttribute("orx_contains_spatial_column", "char(3)");
    return 0;
}

// Sets fixed values without touching the relationship class, so it works whether or not one is
// open. The feature is marked as having no geometry in both its list attribute and its geometry
// type.
uint32_t GeodbRelationshipClass::getMetadata(IORXFeature& feature, bool& ready)
{
    feature.setFeatureType(name_.data());
    feature.setAttribute("geodb_type", "geodb_metadata");
    ready = true;
    feature.setAttribute("orx_contains_spatial_column", "no");
    ORXObsoleteStringArrayImp noGeometry;
    noGeometry.append("orx_no_geom");
    feature.setListAttribute("orx_geometry", noGeometry);
    feature.setGeometryType(kORXFeatureNone);
    return 0;
}

uint32_t GeodbRelationshipClass::getPrivileges()
{
    return sqlPrivilegesOf(dataset_, log_);
}

// Logs that this kind cannot be created and returns the error's number, so callers can return it
// directly. The message names the geodb_type setting if there is one, otherwise the keyword the
// utility center gives for kind_. With neither, the keyword is empty.
uint32_t GeodbRelationshipClass::refuseCreation()
{
    std::string keyword;
    if (!parameters_ || !lookupParameter(*parameters_, "geodb_type", keyword)) {
        ORXObsoleteStringImp kindKeyword;
        if (IGeodbUtilityCenter* center = utilityCenterInstance())
            center->kindKeyword(static_cast<uint32_t>(kind_), kindKeyword);
        keyword = kindKeyword.str();
    }
    return logNumberedMessage(log_, kORXError, kCannotCreateKind, keyword);
}

// A class is created only from a definition that names both ends and the
// origin's keys; any other definition is refused, as the writer cannot
// guess how the rows relate.
uint32_t GeodbRelationshipClass::readDescription(Description& description)
{
    if (!parameters_)
        return refuseCreation();
    const ParameterDictionary& settings = *parameters_;
    // The lookup results are ignored on purpose: a missing setting leaves its text empty, and the
    // test below treats missing and empty alike.
    lookupParameter(settings, relsetting::kOriginClass, description.originClass);
    lookupParameter(settings, relsetting::kDestinationClass, description.destinationClass);
    lookupParameter(settings, relsetting::kOriginPrimaryKey, description.originPrimaryKey);
    lookupParameter(settings, relsetting::kOriginForeignKey, description.originForeignKey);
    lookupParameter(settings, relsetting::kDestinationPrimaryKey, description.destinationPrimaryKey);
    lookupParameter(settings, relsetting::kDestinationForeignKey, description.destinationForeignKey);
    lookupParameter(settings, relsetting::kForwardLabel, description.forwardLabel);
    lookupParameter(settings, relsetting::kBackwardLabel, description.backwardLabel);
    std::string type;
    lookupParameter(settings, "geodb_type", type);
    // This has to be known before the test below, because it decides whether the destination keys
    // are required.
    description.attributed = equalsIgnoreCaseKey(type, "geodb_attributed_relationship");
    // An attributed class needs all four keys, any other only the origin's two. For example, an
    // attributed definition with both origin keys but no destinationForeignKey is refused, while a
    // plain one with the same settings goes on.
    if (description.originClass.empty() || description.destinationClass.empty() ||
        description.originPrimaryKey.empty() || description.originForeignKey.empty() ||
        (description.attributed &&
         (description.destinationPrimaryKey.empty() || description.destinationForeignKey.empty())))
        return refuseCreation();
    // These come after the refusal, so a definition lacking its ends or keys gets that message and
    // not one about a word.
    if (const uint32_t status = readSettingWord(settings, relsetting::kCardinality, kCardinalities,
                                                description.cardinality, log_, name_.str()))
        return status;
    if (const uint32_t status = readSettingWord(settings, relsetting::kNotification, kNotifications,
                                                description.notification, log_, name_.str()))
        return status;
    std::string word;
    // The text is converted only if the setting is present; without it composite stays false and
    // no error is logged.
    if (lookupParameter(settings, relsetting::kComposite, word) && !textToBool(word, description.composite))
        return logNumberedMessage(log_, kORXError, kRelationshipSettingUnknown, relsetting::kComposite, word,
                                  name_.str());
    return 0;
}

// The description read here is thrown away: the call serves to report a faulty definition before
// create is reached. Only the workspace is kept.
uint32_t GeodbRelationshipClass::defineForWriting(IORXFeature&, com::Ptr<IUnknown> workspace)
{
    workspace_ = workspace;
    Description description;
    return readDescription(description);
}

// Opens one end of the relationship by its table name. The role, origin or destination, serves
// only to tell the two apart in the error message.
uint32_t GeodbRelationshipClass::openEndClass(const std::string& role, const std::string& className,
                                              com::Ptr<IObjectClass>& objectClass)
{
    com::Ptr<ITable> table;
    const HRESULT hr = workspace_->OpenTable(SuperString(className).bstr(), &table);
    // The opened table is asked for its object class interface. One without it leaves the pointer
    // null, so both the call's status and the pointer are tested.
    objectClass = table;
    if (SUCCEEDED(hr) && objectClass)
        return 0;
    // When the table opened but is no object class, hr holds a success code, so E_NOINTERFACE is
    // reported in its place.
    return logNumberedMessage(log_, kORXError, kRelationshipEndNotOpened, role, className, name_.str(),
                              hresultText(FAILED(hr) ? hr : E_NOINTERFACE),
                              getComErrorText(workspace_, IFeatureWorkspace::iid));
}

// The attributes of the relationship rows, less the ID and the two keys
// the class makes itself.
uint32_t GeodbRelationshipClass::buildAttributeFields(const Description& description,
                                                      com::Ptr<IFields>& fields)
{
    com::Ptr<IFieldsEdit> edit = makeEsriObject<IFieldsEdit>(CLSID_Fields);
    if (!edit)
        throw com::ComError(E_POINTER, nullptr);
    // Both pointers refer to the same field set, so the fields added through edit below also
    // appear in the caller's fields.
    fields = edit;
    // Without a definition the caller gets an empty field set, not a null pointer, and the class
    // has no attributes of its own.
    if (!definition_)
        return 0;
    // The table object is used only as a builder of single fields, so that attributes are typed as
    // they are for an ordinary table.
    GeodbTable builder(log_, name_, parameters_, definition_, writerSettings_);
    for (const auto& attribute : *definition_) {
        const std::string name = attribute->getElementText(0);
        // With foreign keys OWNER_ID and PARCEL_ID, a definition listing RID, OWNER_ID, PARCEL_ID
        // and SHARE adds just SHARE.
        if (equalsIgnoreCaseKey(name, kRelationshipIdField) ||
            equalsIgnoreCaseKey(name, description.originForeignKey) ||
            equalsIgnoreCaseKey(name, description.destinationForeignKey))
            continue;
        // Element 0 is the name and element 1 the type. An attribute with a name only passes an
        // empty type on to the builder, which decides what becomes of it.
        const std::string typeText = attribute->count() > 1 ? attribute->getElementText(1) : "";
        com::Ptr<IFieldEdit> field;
        if (builder.buildAttributeField(wyn::ex::UString::lossyFrom(name, wyn::ex::Encoding::System),
                                        wyn::ex::UString(typeText, wyn::ex::Encoding::Escaped), field))
            return 1;
        const HRESULT hr = edit->AddField(com::Ptr<IField>(field));
        if (FAILED(hr))
            return logNumberedMessage(log_, kORXError, kFieldRefused, "relationship class", name_.str(),
                                      hresultText(hr), getComErrorText(edit, IFieldsEdit::iid));
    }
    return 0;
}

// Reads the settings afresh, so it does not depend on anything defineForWriting parsed, but it
// does need the workspace stored there. Everything that can be checked is checked before the
// geodatabase is asked to make the class.
uint32_t GeodbRelationshipClass::create()
{
    Description description;
    if (const uint32_t status = readDescription(description))
        return status;
    // A null workspace is thrown as a COM error and not returned as a status: it means the
    // interface was never obtained, not that the settings are wrong.
    if (!workspace_)
        throw com::ComError(E_POINTER, nullptr);
    logNumberedMessage(log_, kORXInform, kCreatingRelationshipClass, "Esri Geodatabase", name_.str(),
                       description.originClass, description.destinationClass);
    com::Ptr<IObjectClass> origin, destination;
    // Both end classes must already exist in the workspace, since they are opened here and not
    // created.
    if (const uint32_t status = openEndClass("origin", description.originClass, origin))
        return status;
    if (const uint32_t status = openEndClass("destination", description.destinationClass, destination))
        return status;
    com::Ptr<IFields> fields;
    // For a class that is not attributed the builder is skipped and fields stays null, which is
    // what the creation call below receives.
    if (description.attributed && buildAttributeFields(description, fields))
        return 1;
    com::Ptr<IRelationshipClass> created;
    // The argument order needs care: the two primary keys come first, origin then destination,
    // followed by the two foreign keys. All four are texts, so a swap would compile and relate the
    // wrong columns.
    const HRESULT hr = workspace_->CreateRelationshipClass(
        SuperString(name_.str()).bstr(), origin, destination, SuperString(description.forwardLabel).bstr(),
        SuperString(description.backwardLabel).bstr(), description.cardinality, description.notification,
        description.composite ? VARIANT_TRUE : VARIANT_FALSE,
        description.attributed ? VARIANT_TRUE : VARIANT_FALSE, fields,
        SuperString(description.originPrimaryKey).bstr(),
        SuperString(description.destinationPrimaryKey).bstr(),
        SuperString(description.originForeignKey).bstr(),
        SuperString(description.destinationForeignKey).bstr(), &created);
    // An existing name is tested before the general failure so that it gets its own message.
    if (hr == fdo::E_TABLE_ALREADY_EXISTS)
        return logNumberedMessage(log_, kORXError, kDatasetExists, "relationship class", name_.str());
    // A call that succeeds but returns no class also counts as a failure, and is reported as
    // E_POINTER because hr itself holds no error.
    if (FAILED(hr) || !created)
        return logNumberedMessage(log_, kORXError, kDatasetNotCreated, "relationship class", name_.str(),
                                  hresultText(FAILED(hr) ? hr : E_POINTER),
                                  getComErrorText(workspace_, IFeatureWorkspace::iid));
    // Opening the new class fills the same members as opening an existing one, so the object can
    // be used for reading its schema straight away.
    return open(com::Ptr<IDataset>(created));
}
