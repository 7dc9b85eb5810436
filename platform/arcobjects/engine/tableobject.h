// Tables, feature classes and relationship classes: one object per dataset,
// answering the interfaces its kind has.  It also carries out the row
// writes of its rows and cursors, so that every write keeps the spatial
// index, object IDs and global IDs right.
#pragma once

#include "arcobjects/dataset.h"
#include "arcobjects/engine/catalog.h"
#include "arcobjects/engine/gridindex.h"
#include "arcobjects/engine/versionedtables.h"
#include "arcobjects/engine/workspace.h"
#include "arcobjects/geometry.h"
#include "arcobjects/relationship.h"
#include "arcobjects/table.h"
#include "arcobjects/version.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace aoengine {

class Row;

// The rows one insert statement stores for a table of this many columns:
// as many as the parameters of a statement allow, within the least any
// SQLite build allows.
size_t rowsPerInsert(size_t columns);

// The values of one row as the engine moves them: one per field, the
// object ID apart, the shape encoded or as an object.
// The rows a batch insert left out: how many, and the first one's failure.
struct InsertRefusals {
    size_t count = 0;
    HRESULT first = S_OK;
    std::u16string firstText;
};

struct RowValues {
    int64_t oid = 0;
    std::vector<com::Variant> values;
    // Fields whose value was read or set; only these are written by an update.
    std::vector<uint8_t> known;  // 1 or 0: bytes, set and tested without bit masks
    // The encoded shape when it came from the store and was not replaced.
    std::vector<uint8_t> shapeBlob;
    bool shapeEncoded = false;
};

class Table
    : public com::Object<Table, ITable, IFeatureClass, IDataset, IGeoDataset, ISubtypes, IClassSchemaEdit,
                         IFeatureClassLoad, IMetadata, IRelationshipClass, IVersionedObject, IArchivableClass,
                         IVersionedTable, IClassGlobalIDs, IGlobalIDRegistration, ISupportErrorInfo> {
public:
    Table(Workspace& workspace, std::shared_ptr<DatasetRecord> record);
    ~Table() override;

    HRESULT QueryInterface(REFIID riid, void** out) override;

    DatasetRecord& record() { return *record_; }
    const std::shared_ptr<DatasetRecord>& recordPtr() const { return record_; }
    Store& store() { return workspace_.store(); }
    Workspace& workspace() { return workspace_; }
    bool isFeatureClass() const { return record_->type == esriDTFeatureClass; }
    HRESULT checkAlive(const IID& iid) const;
    com::Ptr<IFields> fieldsObject();

    // Row writes; each is one write operation of its own.
    HRESULT initDefaults(RowValues& row, bool forBuffer);
    HRESULT assignOid(int64_t& oid);
    HRESULT insertRow(RowValues& row);
    HRESULT updateRow(RowValues& row);
    HRESULT deleteRow(int64_t oid);
    // Writes already-prepared rows inside the caller's write scope.
    HRESULT insertPrepared(RowValues& row);
    // Writes rows with their object IDs inside the caller's write scope; the
    // rows that cannot be stored are left out and counted in refusals.
    HRESULT insertMany(std::span<RowValues> rows, InsertRefusals& refusals);
    HRESULT readRow(int64_t oid, com::Ptr<Row>& row, HRESULT notFound);
    com::Ptr<Row> makeRow(RowValues values, bool isBuffer);
    HRESULT checkRowValues(const RowValues& row);
    // Whether a shape fits the class: geometry type, Z and M awareness and
    // the spatial reference's domain.
    HRESULT checkShape(IGeometry* shape);
    // The same, given the place of the shape field in the record.
    HRESULT checkShape(IGeometry* shape, int index);
    // Gives a shape read from the store the class's spatial reference.
    void assignSpatialReference(IGeometry* shape);
    // The same for a shape of field `index`, the shape field.
    void assignSpatialReference(IGeometry* shape, int index);

    // Where a table registered as versioned keeps the rows its workspace's
    // read point sees (tableversioning.cpp); nullopt for the table's own rows.
    HRESULT versionedSource(std::optional<VersionedSource>& out);
    // The FROM text of the rows: the table, or the rows of the version read,
    // whose state is the parameter stateParam, under the table's name.
    std::string rowSource(const std::optional<VersionedSource>& source, std::string_view stateParam) const;

    // Searches; kind 0 search, 1 update.
    HRESULT openCursor(IQueryFilter* filter, bool recycling, int kind, void** out, const IID& iid);
    HRESULT openInsertCursor(bool buffered, void** out, const IID& iid);
    HRESULT openRowsCursor(const VARIANT& oids, bool recycling, void** out, const IID& iid);

    // ITable / IClass
    HRESULT get_Fields(IFields** fields) override;
    HRESULT get_Indexes(IIndexes** indexes) override;
    HRESULT AddField(IField* field) override;
    HRESULT DeleteField(IField* field) override;
    HRESULT AddIndex(IIndex* index) override;
    HRESULT DeleteIndex(IIndex* index) override;
    HRESULT FindField(BSTR name, LONG* index) override;
    HRESULT get_HasOID(VARIANT_BOOL* hasOID) override;
    HRESULT get_OIDFieldName(BSTR* name) override;
    HRESULT get_CLSID(IUID** clsid) override;
    HRESULT get_EXTCLSID(IUID** extClsid) override;
    HRESULT get_Extension(IUnknown** extension) override;
    HRESULT get_ExtensionProperties(IPropertySet** properties) override;
    HRESULT CreateRow(IRow** row) override;
    HRESULT GetRow(LONG oid, IRow** row) override;
    HRESULT GetRows(VARIANT oids, VARIANT_BOOL recycling, ICursor** cursor) override;
    HRESULT CreateRowBuffer(IRowBuffer** buffer) override;
    HRESULT UpdateSearchedRows(IQueryFilter* filter, IRowBuffer* buffer) override;
    HRESULT DeleteSearchedRows(IQueryFilter* filter) override;
    HRESULT RowCount(IQueryFilter* filter, LONG* count) override;
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
    HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, ICursor** cursor) override;
    HRESULT Insert(VARIANT_BOOL useBuffering, ICursor** cursor) override;

    // IClassGlobalIDs, IGlobalIDRegistration (tableglobalids.cpp)
    HRESULT get_HasGlobalID(VARIANT_BOOL* has) override;
    HRESULT get_GlobalIDFieldName(BSTR* name) override;
    HRESULT RegisterGlobalID(BSTR fieldName) override;
    HRESULT UnregisterGlobalID(BSTR fieldName) override;

    // IObjectClass
    HRESULT get_ObjectClassID(LONG* id) override;
    HRESULT get_RelationshipClasses(esriRelRole role, IEnumRelationshipClass** classes) override;
    HRESULT get_AliasName(BSTR* alias) override;

    // IFeatureClass
    HRESULT get_ShapeType(LONG* shapeType) override;
    HRESULT get_FeatureType(esriFeatureType* featureType) override;
    HRESULT get_ShapeFieldName(BSTR* name) override;
    HRESULT get_AreaField(IField** field) override;
    HRESULT get_LengthField(IField** field) override;
    HRESULT get_FeatureDataset(IFeatureDataset** dataset) override;
    HRESULT get_FeatureClassID(LONG* id) override;
    HRESULT CreateFeature(IFeature** feature) override;
    HRESULT GetFeature(LONG oid, IFeature** feature) override;
    HRESULT GetFeatures(VARIANT oids, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
    HRESULT CreateFeatureBuffer(IFeatureBuffer** buffer) override;
    HRESULT FeatureCount(IQueryFilter* filter, LONG* count) override;
    HRESULT Search(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
    HRESULT Update(IQueryFilter* filter, VARIANT_BOOL recycling, IFeatureCursor** cursor) override;
    HRESULT Insert(VARIANT_BOOL useBuffering, IFeatureCursor** cursor) override;

    // IDataset
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_FullName(IName** name) override;
    HRESULT get_BrowseName(BSTR* name) override;
    HRESULT put_BrowseName(BSTR name) override;
    HRESULT get_Type(esriDatasetType* type) override;
    HRESULT get_Category(BSTR* category) override;
    HRESULT get_Subsets(IEnumDataset** subsets) override;
    HRESULT get_Workspace(IWorkspace** workspace) override;
    HRESULT get_PropertySet(IPropertySet** properties) override;
    HRESULT CanDelete(VARIANT_BOOL* canDelete) override;
    HRESULT Delete() override;
    HRESULT CanRename(VARIANT_BOOL* canRename) override;
    HRESULT Rename(BSTR name) override;

    // IGeoDataset
    HRESULT get_SpatialReference(ISpatialReference** reference) override;
    HRESULT get_Extent(IEnvelope** extent) override;

    // ISubtypes
    HRESULT get_HasSubtype(VARIANT_BOOL* hasSubtype) override;
    HRESULT get_DefaultSubtypeCode(LONG* code) override;
    HRESULT put_DefaultSubtypeCode(LONG code) override;
    HRESULT get_DefaultValue(LONG subtypeCode, BSTR fieldName, VARIANT* value) override;
    HRESULT put_DefaultValue(LONG subtypeCode, BSTR fieldName, VARIANT value) override;
    HRESULT get_Domain(LONG subtypeCode, BSTR fieldName, IDomain** domain) override;
    HRESULT putref_Domain(LONG subtypeCode, BSTR fieldName, IDomain* domain) override;
    HRESULT get_SubtypeFieldName(BSTR* name) override;
    HRESULT put_SubtypeFieldName(BSTR name) override;
    HRESULT get_SubtypeFieldIndex(LONG* index) override;
    HRESULT get_SubtypeName(LONG subtypeCode, BSTR* name) override;
    HRESULT get_Subtypes(IEnumSubtype** subtypes) override;
    HRESULT AddSubtype(LONG subtypeCode, BSTR name) override;
    HRESULT DeleteSubtype(LONG subtypeCode) override;

    // IClassSchemaEdit
    HRESULT AlterDefaultValue(BSTR fieldName, VARIANT value) override;
    HRESULT AlterDomain(BSTR fieldName, IDomain* domain) override;
    HRESULT AlterFieldAliasName(BSTR fieldName, BSTR alias) override;
    HRESULT AlterAliasName(BSTR alias) override;
    HRESULT AlterClassExtensionCLSID(IUID* extClsid, IPropertySet* properties) override;

    // IFeatureClassLoad
    HRESULT get_LoadOnlyMode(VARIANT_BOOL* loadOnly) override;
    HRESULT put_LoadOnlyMode(VARIANT_BOOL loadOnly) override;

    // IMetadata
    HRESULT get_Metadata(IPropertySet** properties) override;
    HRESULT put_Metadata(IPropertySet* properties) override;

    // IRelationshipClass
    HRESULT get_RelationshipClassID(LONG* id) override;
    HRESULT get_OriginClass(IObjectClass** originClass) override;
    HRESULT get_DestinationClass(IObjectClass** destinationClass) override;
    HRESULT get_ForwardPathLabel(BSTR* label) override;
    HRESULT get_BackwardPathLabel(BSTR* label) override;
    HRESULT get_Cardinality(esriRelCardinality* cardinality) override;
    HRESULT get_Notification(esriRelNotification* notification) override;
    HRESULT get_IsComposite(VARIANT_BOOL* composite) override;
    HRESULT get_OriginPrimaryKey(BSTR* field) override;
    HRESULT get_DestinationPrimaryKey(BSTR* field) override;
    HRESULT get_OriginForeignKey(BSTR* field) override;
    HRESULT get_DestinationForeignKey(BSTR* field) override;
    HRESULT get_IsAttributed(VARIANT_BOOL* attributed) override;
    HRESULT CreateRelationship(IObject* origin, IObject* destination, IRelationship** relationship) override;
    HRESULT DeleteRelationship(IObject* origin, IObject* destination) override;
    HRESULT GetRelationship(IObject* origin, IObject* destination, IRelationship** relationship) override;
    HRESULT GetRelationshipsForObject(IObject* object, ISet** relationships) override;
    HRESULT GetObjectsRelatedToObject(IObject* object, ISet** objects) override;

    // IVersionedObject and IArchivableClass, for tables of an enterprise
    // geodatabase; IVersionedTable for those registered as versioned.
    HRESULT get_Version(IVersion** version) override;
    HRESULT get_IsRegisteredAsVersioned(VARIANT_BOOL* registered) override;
    HRESULT RegisterAsVersioned(VARIANT_BOOL registered) override;
    HRESULT get_IsArchiving(VARIANT_BOOL* archiving) override;
    HRESULT Differences(ITable* otherTable, esriDifferenceType type, IQueryFilter* filter,
                        IDifferenceCursor** cursor) override;

private:
    // The versioned table a row change goes to and the edit it belongs
    // to; layout is nullopt for the table's own rows.  Called before the
    // change opens its write scope, as the edit begins a transaction.
    HRESULT versionedTarget(std::optional<VersionedTableLayout>& layout, VersionEditor*& editor);
    // Begins the edit of a versioned table (a plain table needs none) for a
    // change that writes through its rows, before their write scopes.
    HRESULT beginVersionedEdit();
    // What changing or deleting a stored row starts with: the class still
    // exists, and its extent is to be read again.
    HRESULT beginRowChange();
    // A registered table keeps the fields it was registered with.
    HRESULT checkFieldsMayChange();
    // Whether the value is a null for the field global IDs were unregistered
    // into: the row gets a global ID of its own then.
    bool takesNewGlobalId(const FieldDef& field, const VARIANT& value) const
    {
        return !record_->unregisteredGlobalId.empty() && (value.vt == VT_NULL || value.vt == VT_EMPTY) &&
               field.type == esriFieldTypeGUID && field.name == record_->unregisteredGlobalId;
    }
    // The GUID field the global IDs were unregistered into; empty when none.
    std::u16string unregisteredGlobalIdField();
    // A registered table's column of a field (object_id, c0, c1, ...) and
    // its insert statement: the fields in order, then the state.
    std::string versionedColumn(size_t field) const;
    std::string versionedInsertSql(const VersionedTableLayout& layout) const;
    HRESULT saveSchema();
    // The field of that name, for the interface iid; fieldToChange also
    // fails once the class is gone.
    HRESULT namedField(BSTR name, REFIID iid, FieldDef*& field);
    HRESULT fieldToChange(BSTR name, REFIID iid, FieldDef*& field);
    HRESULT noSubtype(LONG code);
    // The subtype of that code, to change; fails without one.
    HRESULT subtypeToChange(LONG code, SubtypeDef*& subtype);
    // Gives one part of the schema its new value and saves the schema; the
    // part keeps its old value when the schema cannot be saved.
    template <class Value>
    HRESULT saveAltered(Value& part, Value value);
    // The values a new row starts with: defaults, the default subtype's.
    void makeDefaults(RowValues& row) const;
    HRESULT gridChanged();
    HRESULT createRowObject(bool isBuffer, com::Ptr<Row>& out);
    // What the ITable and IFeatureClass twins share: a new row or buffer, or
    // the stored row `oid`, handed out as Out; errors name the interface iid.
    template <class Out>
    HRESULT handOutNewRow(bool isBuffer, REFIID iid, Out** out);
    template <class Out>
    HRESULT handOutStoredRow(LONG oid, REFIID iid, Out** out);
    HRESULT extentOfShapes(IEnvelope** extent);
    HRESULT finishExtent(const Envelope& total, com::Ptr<IEnvelope>& envelope, IEnvelope** extent);
    void startLoadedShapes();
    // The spatial reference of the shape field def, as an interface.
    ISpatialReference* shapeReference(const GeometryDefData& def);
    HRESULT countRows(IQueryFilter* filter, LONG* count);
    HRESULT deleteSearched(IQueryFilter* filter);
    // Changes each row the filter selects in one write scope, through an
    // update cursor (recycling as asked); the first failed change ends it.
    template <class Change>
    HRESULT changeSearched(IQueryFilter* filter, bool recycling, Change change);
    // Tells the class extension, if there is one, that the class is done
    // with it.
    void shutDownExtension();
    // The row's encoded shape (empty without one): its own when encoded
    // already, else encoded into scratch.
    HRESULT writeShape(RowValues& row, std::vector<uint8_t>& scratch, std::span<const uint8_t>& shape);
    HRESULT writeShape(int field, RowValues& row, std::vector<uint8_t>& scratch,
                       std::span<const uint8_t>& shape);
    // What inserting rows asks of each field, worked out once for a batch
    // instead of for every row: how each column is bound, and the few fields
    // a rule may refuse or that may get a new global ID.
    struct InsertPlan {
        enum class Column : uint8_t { Oid, Shape, Value };
        std::vector<Column> columns;
        std::vector<size_t> checked;
        std::vector<size_t> globalIds;
        int shape = -1;
        // The object ID's column in the store, when the table has one.
        std::string keyColumn;
    };
    // Makes the plan of the schema as it stands.
    void planInsert(InsertPlan& plan);
    // Whether a rule refuses the value of a field in the plan's checked ones.
    HRESULT checkPlannedValue(const RowValues& row, size_t field);
    // Checks a row to be inserted, encodes its shape and gives it a global ID.
    HRESULT prepareInsert(const InsertPlan& plan, RowValues& row, std::vector<uint8_t>& scratch,
                          std::span<const uint8_t>& shape);
    // The insert statement of this many rows.
    const std::string& insertSql(size_t rows);
    // Forgets the insert texts when the schema changed.
    void refreshInsertTexts();
    size_t rowsPerInsert() const;
    // The text of an insert statement of this many rows.
    std::string batchSql(size_t rows) const;
    // countedKey: the store gives the row its object ID, which is the one
    // it would give (see keysCounted).
    HRESULT bindRow(const InsertPlan& plan, Statement& statement, int firstParameter, const RowValues& row,
                    std::span<const uint8_t> shape, bool countedKey);
    // Whether the rows' object IDs are the ones the store would give them,
    // in order, stored in one statement without them.
    // What is known of the key the store gives the next row: asked of the
    // store once, then followed from the rows stored.
    struct KeyCount {
        bool known = false;
        std::optional<int64_t> next;
        // Follows a statement that stored exactly these rows.
        void storedRows(std::span<RowValues* const> rows);
    };
    HRESULT keysCounted(const InsertPlan& plan, std::span<RowValues* const> rows, KeyCount& keys,
                        bool& counted);
    // Where the stored rows' shapes go besides the table: a maintained
    // spatial index, the extent and shapes of a load.
    struct InsertFollowUp {
        bool indexed = false;
        bool wanted = false;
    };
    InsertFollowUp followUp();
    // What follows a stored row: its entry in a maintained spatial index.
    HRESULT finishInsert(const InsertFollowUp& follow, const RowValues& row, std::span<const uint8_t> shape);
    // Inserts one prepared row by itself.
    HRESULT insertOne(const InsertPlan& plan, RowValues& row);
    HRESULT relationshipEnds(std::shared_ptr<DatasetRecord>& origin,
                             std::shared_ptr<DatasetRecord>& destination);
    HRESULT checkCardinality(const RelationshipDef& def, const VARIANT& originKey,
                             const VARIANT& destinationKey, IObject* destination);
    HRESULT relatedRows(IObject* object, bool objectsWanted, ISet** out);
    // The value of keyField in an object of the dataset expectedId (any
    // dataset of the geodatabase when 0).
    HRESULT keyOf(IObject* object, const std::u16string& keyField, com::Variant& key, int64_t expectedId);
    // Where creating and deleting a relationship start: both classes
    // exist, and the origin object's primary key.
    HRESULT originKeyOf(IObject* origin, std::shared_ptr<DatasetRecord>& destination, com::Variant& key);

    Workspace& workspace_;
    com::Ptr<IWorkspace> workspaceRef_;
    std::shared_ptr<DatasetRecord> record_;
    com::Ptr<IFields> fields_;
    uint64_t fieldsGeneration_ = ~uint64_t(0);
    // The insert statements' texts, made once per schema: of one row, of a
    // full batch and of the shorter one a flush ends with (of the same size
    // from one flush to the next when the flushes are); and the table's
    // name in the store.
    struct BatchSql {
        size_t rows = 0;
        std::string sql;
    };
    std::string insertSql_;
    BatchSql fullBatchSql_;
    BatchSql lastBatchSql_;
    uint64_t insertSqlGeneration_ = ~uint64_t(0);
    std::string sqlTable_;
    RowValues defaults_;
    uint64_t defaultsGeneration_ = ~uint64_t(0);
    InsertPlan insertPlan_;
    // The shape field's spatial reference as given to every shape read and
    // checked with every shape written, asked for again when the field holds
    // another object.
    com::Ptr<IUnknown> shapeReferenceSource_;
    com::Ptr<ISpatialReference> shapeReference_;
    com::Ptr<IUnknown> extension_;
};

}  // namespace aoengine
