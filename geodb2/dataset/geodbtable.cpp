/*
 * Binds a geodatabase table through ArcObjects COM interfaces and serves its schema, metadata,
 * privileges and row cursors. One dataset object is held under several interfaces: dataset_ for
 * names and privileges, class_ for class properties such as archiving and subtypes, and table_ for
 * fields and rows. initializeForReading must run before the schema, metadata and cursor methods,
 * because it binds these pointers, may swap table_ for the archive table and settles whether there
 * are subtypes. Status methods return 0 for success, while getPrivileges returns a bit mask. Many
 * COM failures are only noted in the log and leave a default value behind, so a logged failure
 * does not by itself end a read. For writing, the state gathered in the members is copied into
 * description_ by prepareForWriting.
 */
#include "dataset/geodbtable.h"

#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "dataset/geodbfields.h"
#include "dataset/geodbdifferencecursor.h"
#include "dataset/geodbquery.h"
#include "dataset/geodbsearchcursor.h"
#include "core/geodbutilities.h"

#include "core/geodbfieldtypes.h"
#include "core/geodbformattypes.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/readersettings.h"
#include "core/smallstrings.h"
#include "core/superstring.h"
#include "core/writersettings.h"

#include "arcobjects/geodatabase.h"
#include "arcobjects/version.h"
#include "com/apartment.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometrytools.h"
#include "orx/iorxlogfile.h"
#include "orx/orxpluginutil.h"

#include <limits>

namespace {

wyn::ex::UString displayNameFor(GeodbFormatType formatType)
{
    return wyn::ex::UString(productDisplayName(formatType));
}

// Gives the name as a narrow string, for the message about an unusable dataset and for the feature
// dataset's name. An empty result makes the metadata leave the feature dataset out.
std::string datasetName(com::Ptr<IDataset> dataset)
{
    com::Bstr name;
    (void)dataset->get_Name(name.out());  // a failure leaves the name empty
    return SuperString(name.get()).stdString();
}

}  // namespace

// The reading form creates no subtype maps, so subtypeCodes() and subtypeNames() return null on a
// table made this way. Settings may be null: the general display name then stays, and the methods
// that look at readerSettings_ test it first.
GeodbTable::GeodbTable(const IORXString& tableName, IORXLogFile* log, const IORXString& whereClause,
                       GeodbReaderSettings* settings)
    : log_(log), formatDisplayName_("Esri Geodatabase"), tableName_(tableName), whereClause_(whereClause),
      readerSettings_(settings), fieldAliases_(orxHashString, 16, orxEqualString)
{
    if (settings)
        formatDisplayName_ = displayNameFor(settings->formatType);
}

// The writing form creates both subtype maps empty and lends them to description_ as plain
// pointers. They stay valid only while this table lives and keeps the same map objects.
GeodbTable::GeodbTable(IORXLogFile* log, const IORXString& featureTypeName,
                       ParameterDictionary* settingsDictionary,
                       std::shared_ptr<GeodbAttributeDefinitions> definition, GeodbWriterSettings* settings)
    : log_(log), formatDisplayName_("Esri Geodatabase"),
      subtypeCodes_(std::make_unique<GeodbSubtypeCodeNames>(orxHashUInt32, 16, orxEqualUInt32)),
      subtypeNames_(std::make_unique<GeodbSubtypeNameCodes>(orxHashString, 16, orxEqualString)),
      definition_(std::move(definition)), settingsDictionary_(settingsDictionary),
      tableName_(featureTypeName), writerSettings_(settings), fieldAliases_(orxHashString, 16, orxEqualString)
{
    description_.name = ORXObsoleteStringImp(featureTypeName);
    description_.subtypeCodes = subtypeCodes_.get();
    description_.subtypeNames = subtypeNames_.get();
    if (settings)
        formatDisplayName_ = displayNameFor(settings->formatType);
}

// Defaulted here because the header only forward-declares the COM interfaces that the smart
// pointer members hold. The subtype maps and COM references go with the table; the log, the
// settings and the dictionary are plain pointers and are not deleted.
GeodbTable::~GeodbTable() = default;

// After initializeForReading this may be the archive table and not the one that was opened.
com::Ptr<ITable> GeodbTable::table() const
{
    return table_;
}

// Tells only that a dataset was bound. open() stores the dataset before it checks the interfaces,
// so a true result does not prove that table_ is set.
bool GeodbTable::isOpen()
{
    return dataset_ != nullptr;
}

// Asks the same object for each interface by assigning it to differently typed pointers; an
// interface the object lacks leaves its pointer null. A null dataset and a dataset that is neither
// table nor class get different messages, since only the latter has a name to report.
uint32_t GeodbTable::open(com::Ptr<IDataset> dataset)
{
    dataset_ = dataset;
    table_ = dataset;
    class_ = dataset;
    if (!table_ && !class_) {
        if (dataset)
            return logNumberedMessage(log_, kORXError, kDatasetNotATable, datasetName(dataset));
        return logNumberedMessage(log_, kORXError, kUnexpectedObject);
    }
    // An object that answers as a class but not as a table ends in an exception and not in a
    // status, so callers must be ready for both.
    if (!table_)
        throw com::ComError(E_POINTER, nullptr);
    com::Ptr<IFields> fields;
    noteComResult(table_->get_Fields(&fields), log_);
    fieldsEdit_ = fields;
    // A geodatabase without versions offers no versioning interface.
    com::Ptr<IVersionedObject> versioned(table_);
    // Starts as false, so a failed query counts as not versioned and open still succeeds.
    VARIANT_BOOL registered = VARIANT_FALSE;
    if (versioned && noteComResult(versioned->get_IsRegisteredAsVersioned(&registered), log_) &&
        registered == VARIANT_TRUE)
        versioned_ = true;
    return 0;
}

// Only table_ is replaced. class_, dataset_ and fieldsEdit_ keep pointing to the original, so
// later calls through table_ see the archive's fields and rows, while privileges and the subtype
// check still concern the original.
void GeodbTable::substituteArchiveTable()
{
    com::Ptr<IArchivableClass> archivable(table_);
    VARIANT_BOOL archiving = VARIANT_FALSE;
    // A table without the archiving interface, or one that cannot tell, is read as it is, and
    // nothing is logged for it.
    if (!archivable || FAILED(archivable->get_IsArchiving(&archiving)) || archiving != VARIANT_TRUE)
        return;
    if (!readerSettings_ || !readerSettings_->archiveWhereGiven)
        return;
    com::Ptr<IClassArchive> archive(class_);
    com::Ptr<ITable> archiveTable;
    // A failed call keeps the table itself, which the archive clause then
    // does not fit: that search reports the failure.
    if (noteComResult(archive->get_Archive(&archiveTable), log_) && archiveTable)
        table_ = archiveTable;
}

// The order matters: the feature dataset name is read while table_ is still the original class,
// and the archive swap comes before the subtype field name is read, so that the name comes from
// the table whose rows will be read.
uint32_t GeodbTable::initializeForReading(com::Ptr<IDataset> dataset)
{
    if (open(dataset))
        return 1;
    readFeatureDatasetName();
    substituteArchiveTable();
    if (checkHasSubtypes())
        return 1;
    subtypeFieldName_.clear();
    if (hasSubtypes_) {
        com::Ptr<ISubtypes> subtypes(table_);
        if (subtypes) {
            com::Bstr name;
            noteComResult(subtypes->get_SubtypeFieldName(name.out()), log_);
            subtypeFieldName_ = SuperString(name.get()).stdString();
        }
        // Without a field name there is nothing to attach subtypes to. Clearing the flag keeps
        // declareCopySettings from setting a schema attribute with an empty name.
        if (subtypeFieldName_.empty())
            hasSubtypes_ = 0;
    }
    return 0;
}

// A table that is no feature class, or a feature class that stands outside any feature dataset,
// leaves featureDatasetName_ as it was. Neither case is logged.
void GeodbTable::readFeatureDatasetName()
{
    com::Ptr<IFeatureClass> featureClass(table_);
    if (!featureClass)
        return;
    com::Ptr<IFeatureDataset> featureDataset;
    if (SUCCEEDED(featureClass->get_FeatureDataset(&featureDataset)) && featureDataset)
        featureDatasetName_ = ORXObsoleteStringImp(datasetName(com::Ptr<IDataset>(featureDataset)));
}

// Either pointer may end up null, depending on what the object supports. dataset_ is not touched,
// so isOpen() does not change and getPrivileges() still asks the earlier dataset.
void GeodbTable::setTableObject(com::Ptr<IUnknown> classObject)
{
    class_ = classObject;
    table_ = classObject;
}

// Asks class_ and not table_, so the answer describes the original class even after an archive
// swap. A missing interface or a failed call means no subtypes; the status is 0 in each case, and
// the result is in hasSubtypes_.
uint32_t GeodbTable::checkHasSubtypes()
{
    hasSubtypes_ = 0;
    if (!class_)
        return 0;
    com::Ptr<ISubtypes> subtypes(class_);
    if (!subtypes)
        return 0;
    VARIANT_BOOL has = VARIANT_FALSE;
    noteComResult(subtypes->get_HasSubtype(&has), log_);
    if (has)
        hasSubtypes_ = 1;
    return 0;
}

// The field list declares the ordinary attributes first; declareCopySettings then sets the subtype
// field's own type text, so it has to come last. The subtype interface is taken from table_, the
// same object the fields come from.
uint32_t GeodbTable::getSchema(IORXFeature& feature, bool& ready)
{
    ready = true;
    feature.setFeatureType(tableName_.data());
    feature.setAttribute("orx_geometry{0}", "geodb_table");
    com::Ptr<IFields> fields;
    noteComResult(table_->get_Fields(&fields), log_);
    GeodbFields fieldList(log_, readerSettings_);
    fieldList.setFields(fields, com::Ptr<ISubtypes>(table_));
    if (fieldList.declareSchemaAttributes(feature))
        return 1;
    return declareCopySettings(feature);
}

// A schema also tells a writer how to make the table again: the object-ID
// field is the system field of that name (the writer makes it itself), and
// the subtype field carries its subtypes, the default one first.  Attribute
// names that are aliases name no field, so they carry neither.
uint32_t GeodbTable::declareCopySettings(IORXFeature& feature)
{
    if (readerSettings_ && readerSettings_->aliasMode == kAliasSchema)
        return 0;
    VARIANT_BOOL hasOid = VARIANT_FALSE;
    noteComResult(table_->get_HasOID(&hasOid), log_);
    if (hasOid)
        feature.setAttribute(kObjectIdNameSetting, getOIDFieldName().data());
    if (!hasSubtypes_)
        return 0;
    com::Ptr<ISubtypes> subtypes(table_);
    if (!subtypes)
        return 0;
    std::vector<std::string> codes, names;
    if (readSubtypeLists(subtypes, codes, names))
        return 1;
    LONG defaultCode = 0;
    noteComResult(subtypes->get_DefaultSubtypeCode(&defaultCode), log_);
    std::string list;
    // The default code is turned into text because readSubtypeLists delivers the codes as strings,
    // and the two are compared as such.
    const std::string defaultText = int64ToString(defaultCode);
    // Pass 0 takes only the default subtype and pass 1 takes the others in their own order. With
    // codes 1, 2, 3 named A, B, C and default 2, the list becomes 2:B:1:A:3:C. If the default code
    // is not among the codes, pass 0 adds nothing and the list simply keeps its order.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < codes.size(); ++i) {
            if ((codes[i] == defaultText) != (pass == 0))
                continue;
            // A name holding the separator cannot be listed: the field
            // stays a plain integer field.
            if (names[i].find(':') != std::string::npos)
                return 0;
            list += (list.empty() ? "" : ":") + codes[i] + ":" + names[i];
        }
    }
    if (list.empty())
        return 0;
    // The names are in the system encoding and are escaped before they go into the type text. The
    // prefix and parentheses are added afterwards, so they are not escaped themselves.
    const std::string escaped = wyn::ex::UString::lossyFrom(list, wyn::ex::Encoding::System)
                                    .getLossyConversion(wyn::ex::Encoding::Escaped);
    feature.setSchemaAttribute(subtypeFieldName_.c_str(), ("subtype_codes(" + escaped + ")").c_str());
    return 0;
}

// The attributes are fixed and nothing is asked of the table, so this needs only the table name.
uint32_t GeodbTable::getMetadataSchema(IORXFeature& feature, bool& ready)
{
    ready = true;
    feature.setFeatureType(tableName_.data());
    feature.setAttribute("orx_geometry{0}", "geodb_metadata");
    declareSchemaAttributes(feature, {{"orx_feature_identifier", "char(254)"},
                                      {"orx_num_entries", "integer"},
                                      {"geodb_metadata_string", "char(254)"},
                                      {"orx_contains_spatial_column", "char(3)"}});
    return 0;
}

// The geometry part is a virtual call, so a class built on this one can describe its own geometry
// and keep the common values. Those are set first, and a failure there skips the geometry.
uint32_t GeodbTable::getMetadata(IORXFeature& feature, bool& ready)
{
    if (addMetadataValues(feature))
        return 1;
    return addGeometryMetadata(feature, ready);
}

uint32_t GeodbTable::addMetadataValues(IORXFeature& feature)
{
    feature.setFeatureType(tableName_.data());
    feature.setAttribute("geodb_type", "geodb_metadata");
    if (!featureDatasetName_.empty())
        feature.setAttribute("geodb_feature_dataset", featureDatasetName_.data());
    VARIANT_BOOL hasOid = VARIANT_FALSE;
    noteComResult(table_->get_HasOID(&hasOid), log_);
    if (hasOid)
        feature.setAttribute("orx_feature_identifier", getOIDFieldName().data());
    const GeodbFormatType formatType = readerSettings_ ? readerSettings_->formatType : kFormatNone;
    const WorkspaceCategory category = workspaceCategory(formatType);
    // Only personal and file workspaces report a row count. For others the attribute is left off,
    // which is not the same as a count of 0. A failed count fails the whole metadata read, unlike
    // the noted failures around it.
    if (category == kWorkspacePersonal || category == kWorkspaceFile) {
        uint32_t count = 0;
        if (countRows(count))
            return 1;
        // The count came from a 32-bit signed LONG with negatives raised to 0, so it is at most
        // 2147483647 and the cast loses nothing.
        feature.setAttributeInt("orx_num_entries", static_cast<int32_t>(count));
    }
    // Metadata is optional: without the interface, or without an XML form of the property set, the
    // attribute is not set and the call still succeeds.
    com::Ptr<IMetadata> metadata(table_);
    if (metadata) {
        com::Ptr<IPropertySet> properties;
        noteComResult(metadata->get_Metadata(&properties), log_);
        com::Ptr<IXmlPropertySet> xml(properties);
        if (xml) {
            com::Bstr document;
            noteComResult(xml->GetXml(com::Bstr(u"").get(), document.out()), log_);
            feature.setAttribute("geodb_metadata_string", SuperString(document.get()).stdString().c_str());
        }
    }
    return 0;
}

uint32_t GeodbTable::addGeometryMetadata(IORXFeature& feature, bool& ready)
{
    ready = true;
    feature.setAttribute("orx_contains_spatial_column", "no");
    ORXObsoleteStringArrayImp noGeometry;
    noGeometry.append("orx_no_geom");
    feature.setListAttribute("orx_geometry", noGeometry);
    // A table has no extent: its metadata carries an area whose five
    // vertices are all NaN.
    if (ORXGeometryTools* tools = ORXPluginStatics::geometryTools()) {
        // One array serves as both the x and the y values of the five vertices.
        const double nan[5] = {
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::quiet_NaN()};
        IORXLine* line = tools->createLineXY(5, nan, nan);
        feature.setGeometry(tools->createAreaFromLine(line));
    }
    return 0;
}

// Counts the rows of table_ as it stands, so the archive's rows after a swap. The where clause is
// not put into the filter, so the result can be larger than the number of rows a search delivers.
uint32_t GeodbTable::countRows(uint32_t& count)
{
    count = 0;
    com::Ptr<IQueryFilter> filter;
    {
        // If the filter object cannot be created or started, filter stays null and RowCount is
        // called with no filter, which also means all rows. The inner scope drops the extra
        // reference once filter holds its own.
        com::Ptr<IUnknown> made;
        if (SUCCEEDED(CoCreateInstance(CLSID_QueryFilter, nullptr, CLSCTX_ALL, IUnknown::iid,
                                       reinterpret_cast<void**>(&made))) &&
            made && SUCCEEDED(OleRun(made)))
            filter = made;
    }
    LONG rows = 0;
    const HRESULT hr = table_->RowCount(filter, &rows);
    if (FAILED(hr))
        return logNumberedMessage(log_, kORXError, kRowCountFailed, tableName_.str(), int64ToString(hr),
                                  getComErrorText(table_, ITable::iid));
    // A negative count becomes 0; cast directly, -1 would turn into 4294967295.
    count = static_cast<uint32_t>(rows < 0 ? 0 : rows);
    return 0;
}

ORXObsoleteStringImp GeodbTable::getOIDFieldName()
{
    com::Bstr name;
    noteComResult(table_->get_OIDFieldName(name.out()), log_);
    return ORXObsoleteStringImp(SuperString(name.get()).stdString());
}

// The privileges belong to the dataset's name object and not to the dataset, hence the detour
// through get_FullName. A name without the privilege interface gives 0, and so does a failed
// query, since the mask starts at 0.
uint32_t sqlPrivilegesOf(com::Ptr<IDataset> dataset, IORXLogFile* log)
{
    com::Ptr<IName> fullName;
    noteComResult(dataset->get_FullName(&fullName), log);
    com::Ptr<ISQLPrivilege> privilege(fullName);
    if (!privilege)
        return 0;
    LONG mask = 0;
    noteComResult(privilege->get_SQLPrivileges(&mask), log);
    return static_cast<uint32_t>(mask);
}

uint32_t GeodbTable::getPrivileges()
{
    return sqlPrivilegesOf(dataset_, log_);
}

// Without a settings dictionary the default is used silently; the warning appears only when a
// dictionary exists but does not hold the keyword.
ORXObsoleteStringImp GeodbTable::getConfigurationKeyword()
{
    std::string keyword = "DEFAULTS";
    if (settingsDictionary_ && !lookupParameter(*settingsDictionary_, "GEODB_CONFIG_KEYWORD", keyword))
        logNumberedMessage(log_, kORXWarning, kNoConfigurationKeyword, tableName_.str(), "DEFAULTS");
    return ORXObsoleteStringImp(keyword);
}

uint32_t GeodbTable::getFields(com::Ptr<IFields>& fields)
{
    fields = nullptr;
    if (!table_)
        return 1;
    // Any result but S_OK counts as failure, including success codes such as S_FALSE. The
    // comparison yields 1 or 0, which is the status.
    return table_->get_Fields(&fields) != S_OK;
}

uint32_t GeodbTable::listFieldNames(std::vector<wyn::ex::UString>& names)
{
    com::Ptr<IFields> fields;
    if (getFields(fields) != 0 || !fields)
        return 1;
    GeodbFields fieldList(log_, readerSettings_);
    fieldList.setFields(fields, com::Ptr<ISubtypes>(table_));
    fieldList.listFieldNames(names);
    return 0;
}

// Works on a separate list and replaces names only at the end, so a failure leaves the caller's
// list unchanged. Order and duplicates are kept. For example, asking for A, X, B where X does not
// exist gives A, B.
uint32_t GeodbTable::resolveFieldNames(std::vector<std::string>& names)
{
    com::Ptr<IFields> fields;
    HRESULT hr = table_->get_Fields(&fields);
    if (FAILED(hr)) {
        GEODB_LOG_COM_ERROR(log_, "ITablePtr::get_Fields", hr);
        return 1;
    }
    const bool byAlias = readerSettings_ && readerSettings_->aliasMode == kAliasSchema;
    std::vector<std::string> resolved;
    for (const std::string& requested : names) {
        const SuperString name(requested);
        LONG index = -1;
        // In alias mode the requested names are aliases, and each is replaced by the field's real
        // name, which takes three steps: find the index, get the field, read its name. Otherwise
        // the name is kept exactly as requested, even if the table spells it in another case.
        if (byAlias) {
            hr = fields->FindFieldByAliasName(name.bstr(), &index);
            if (FAILED(hr)) {
                GEODB_LOG_COM_ERROR(log_, "IFieldsPtr::FindFieldByAliasName", hr);
                return 1;
            }
            // The find calls report an unknown name through a negative index and not through a
            // failure code, so such a name is skipped without a message.
            if (index < 0)
                continue;
            com::Ptr<IField> field;
            hr = fields->get_Field(index, &field);
            if (FAILED(hr)) {
                GEODB_LOG_COM_ERROR(log_, "IFieldsPtr::get_Field", hr);
                return 1;
            }
            com::Bstr fieldName;
            hr = field->get_Name(fieldName.out());
            if (FAILED(hr)) {
                GEODB_LOG_COM_ERROR(log_, "IFieldPtr::get_Name", hr);
                return 1;
            }
            resolved.push_back(SuperString(fieldName.get()).stdString());
        } else {
            hr = fields->FindField(name.bstr(), &index);
            if (FAILED(hr)) {
                GEODB_LOG_COM_ERROR(log_, "IFieldsPtr::FindField", hr);
                return 1;
            }
            if (index >= 0)
                resolved.push_back(requested);
        }
    }
    names = std::move(resolved);
    return 0;
}

// A free function, so that a dataset can search a table other than its own while its name, kind
// and coordinate system are still the ones used. The cursor is null unless the call succeeds.
uint32_t openSearchCursor(com::Ptr<ITable> table, GeodbQuery& query, VARIANT_BOOL recycling,
                          IGeodbTable& dataset, GeodbReaderSettings* settings, IORXLogFile* log,
                          IGeodbCursor*& cursor)
{
    cursor = nullptr;
    com::Ptr<ICursor> rows;
    // Rows asked for and not had fail the read: a refused search is no
    // empty table.
    if (const HRESULT hr = table->Search(query.filter(), recycling, &rows); FAILED(hr)) {
        const IORXString& name = dataset.getName();
        return logNumberedMessage(log, kORXError, kSearchFailed, std::string(name.data(), name.length()),
                                  int64ToString(hr), getComErrorText(table, ITable::iid));
    }
    // Held by a unique_ptr until it is bound to the rows, so a failed binding frees it. Ownership
    // passes to the caller only at release().
    auto search = std::make_unique<GeodbSearchCursor>(log, dataset.getDatasetKind(),
                                                      dataset.getCoordSysName(), settings);
    if (search->setTableAndCursor(com::Ptr<IUnknown>(rows)))
        return 1;
    cursor = search.release();
    return 0;
}

uint32_t GeodbTable::createSearchCursor(GeodbQuery& query, VARIANT_BOOL recycling, IGeodbCursor*& cursor)
{
    cursor = nullptr;
    if (!table_)
        throw com::ComError(E_POINTER, nullptr);
    return openSearchCursor(table_, query, recycling, *this, readerSettings_, log_, cursor);
}

// The difference queries get a null filter, so the where clause does not narrow them here. The
// name of the object-ID field is read up front because the cursor is constructed with it.
uint32_t GeodbTable::createDifferenceCursor(IGeodbCursor*& cursor, com::Ptr<ITable> otherVersion)
{
    cursor = nullptr;
    const ORXObsoleteStringImp oidField = getOIDFieldName();
    // The settings object is not owned by this table, so the name set here is seen by whatever
    // else uses the same settings, and it stays set if a later step fails.
    if (readerSettings_)
        readerSettings_->currentTableName = tableName_;
    com::Ptr<IVersionedTable> versioned = queryOrThrow<IVersionedTable>(table_);
    if (!versioned) {
        logNumberedMessage(log_, kORXError, kNotVersioned, tableName_.str());
        return 1;
    }
    // The rows inserted, updated and deleted in this version against the
    // other; anything but S_OK is a failure.
    const std::pair<esriDifferenceType, uint32_t> kinds[] = {
        {esriDifferenceTypeInsert, kInsertDifferencesFailed},
        {esriDifferenceTypeUpdateNoChange, kUpdateDifferencesFailed},
        {esriDifferenceTypeDeleteNoChange, kDeleteDifferencesFailed}};
    // Filled in the order of kinds: insert, update, delete. setTableAndCursor below takes them by
    // position, so a change of order in one place must be made in the other.
    com::Ptr<IDifferenceCursor> differences[3];
    for (size_t i = 0; i < 3; ++i)
        if (versioned->Differences(otherVersion, kinds[i].first, nullptr, &differences[i]) != S_OK ||
            !differences[i]) {
            logNumberedMessage(log_, kORXError, kinds[i].second);
            return 1;
        }
    auto* made =
        new GeodbDifferenceCursor(log_, getDatasetKind(), getCoordSysName(), readerSettings_, oidField);
    // All three cursors exist by now, so only this binding can still fail. The new object is then
    // deleted here, and the caller's pointer stays null.
    if (made->setTableAndCursor(table_, differences[0], differences[1], differences[2])) {
        delete made;
        return 1;
    }
    cursor = made;
    return 0;
}

// Brings description_ up to date, because the subtype field name and default code may have changed
// since the constructor filled it in. The strings and the code are assigned as they are now, so a
// later change needs another call; the maps are shared by pointer, so entries added later show
// through.
uint32_t GeodbTable::prepareForWriting()
{
    description_.name = tableName_;
    description_.subtypeCodes = subtypeCodes_.get();
    description_.subtypeNames = subtypeNames_.get();
    description_.subtypeFieldName = subtypeFieldName_;
    description_.defaultSubtypeCode = defaultSubtypeCode_;
    return 0;
}
