// The catalog of a geodatabase: datasets with their fields, indexes,
// subtypes, relationship definitions, class extensions, spatial references
// and metadata, and the attribute domains.  Records live in memory, shared
// by the objects that show them; they are written to the catalog tables on
// every schema change and read again after a rollback.
#pragma once

#include "arcobjects/esrienums.h"
#include "com/ptr.h"
#include "com/variant.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace aoengine {

class Store;

struct GeometryDefData {
    LONG geometryType = 0;
    LONG avgNumPoints = 0;
    bool hasZ = false;
    bool hasM = false;
    std::vector<double> gridSizes;
    // The spatial reference object (ISpatialReference), kept as IUnknown.
    com::Ptr<IUnknown> spatialReference;
};

struct FieldDef {
    std::u16string name;
    std::u16string alias;
    esriFieldType type = esriFieldTypeSmallInteger;
    LONG length = 0;
    LONG precision = 0;
    LONG scale = 0;
    bool nullable = true;
    bool editable = true;
    bool required = false;
    bool domainFixed = false;
    com::Variant defaultValue;
    std::u16string domain;
    std::shared_ptr<GeometryDefData> geometry;
};

// A field of a name, type and length, its alias the name.
inline FieldDef plainField(const char16_t* name, esriFieldType type, LONG length = 0)
{
    FieldDef def;
    def.name = name;
    def.alias = name;
    def.type = type;
    def.length = length;
    return def;
}

struct IndexDef {
    std::u16string name;
    std::vector<std::u16string> fields;
    bool unique = false;
    bool ascending = true;
};

struct SubtypeDef {
    LONG code = 0;
    std::u16string name;
    // Keyed by the field name in upper case.
    std::map<std::u16string, com::Variant> defaults;
    std::map<std::u16string, std::u16string> domains;
};

struct RelationshipDef {
    int64_t originId = 0;
    int64_t destinationId = 0;
    std::u16string forwardLabel;
    std::u16string backwardLabel;
    esriRelCardinality cardinality = esriRelCardinalityOneToMany;
    esriRelNotification notification = esriRelNotificationNone;
    bool composite = false;
    bool attributed = false;
    std::u16string originPrimaryKey;
    std::u16string destinationPrimaryKey;
    std::u16string originForeignKey;
    std::u16string destinationForeignKey;
};

struct Envelope {
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    bool intersects(const Envelope& other) const
    {
        return xmin <= other.xmax && other.xmin <= xmax && ymin <= other.ymax && other.ymin <= ymax;
    }
    bool valid() const;
    // The envelope of no shape, which any shape's envelope widens.
    static Envelope none();
    void include(const Envelope& other);
};

// The shapes a load added to a class that had none: their extent and,
// where no other writer can reach the table meanwhile, each one's object ID
// and envelope, kept small since a load may add millions.
class LoadedShapes {
public:
    // keepsEach: each shape is kept, not only the extent; points: the
    // class's shapes are points, kept as their coordinates.
    LoadedShapes(bool keepsEach, bool points) : keepsEach_(keepsEach), points_(points) {}

    const Envelope& extent() const { return extent_; }
    // Whether every shape added is kept.
    bool keepsEach() const { return keepsEach_; }
    size_t count() const { return count_; }

    void add(int64_t oid, const Envelope& envelope);
    // Visits the object ID and envelope of each shape, in the order added.
    template <class Visit>
    void forEach(Visit visit) const;

private:
    Envelope extent_ = Envelope::none();
    bool keepsEach_;
    bool points_;
    size_t count_ = 0;
    // x, y of each point, else xmin, ymin, xmax, ymax of each envelope; in
    // blocks, so that growing never copies them all.
    std::deque<double> bounds_;
    // The object IDs as runs of consecutive ones: where each run starts
    // among the shapes, and its first ID.
    std::vector<std::pair<size_t, int64_t>> runs_;
};

inline void LoadedShapes::add(int64_t oid, const Envelope& envelope)
{
    extent_.include(envelope);
    if (!keepsEach_)
        return;
    if (points_ && (envelope.xmin != envelope.xmax || envelope.ymin != envelope.ymax)) {
        // Not a point after all: the shapes are read from the table instead.
        keepsEach_ = false;
        bounds_ = {};
        runs_ = {};
        return;
    }
    if (runs_.empty() || runs_.back().second + static_cast<int64_t>(count_ - runs_.back().first) != oid)
        runs_.emplace_back(count_, oid);
    bounds_.push_back(envelope.xmin);
    bounds_.push_back(envelope.ymin);
    if (!points_) {
        bounds_.push_back(envelope.xmax);
        bounds_.push_back(envelope.ymax);
    }
    ++count_;
}

template <class Visit>
void LoadedShapes::forEach(Visit visit) const
{
    if (!keepsEach_)
        return;
    auto bound = bounds_.begin();
    size_t run = 0;
    for (size_t i = 0; i < count_; ++i) {
        while (run + 1 < runs_.size() && runs_[run + 1].first <= i)
            ++run;
        Envelope envelope;
        envelope.xmin = *bound++;
        envelope.ymin = *bound++;
        envelope.xmax = points_ ? envelope.xmin : *bound++;
        envelope.ymax = points_ ? envelope.ymin : *bound++;
        visit(runs_[run].second + static_cast<int64_t>(i - runs_[run].first), envelope);
    }
}

struct DatasetRecord {
    int64_t id = 0;
    std::u16string name;
    esriDatasetType type = esriDTTable;
    int64_t parent = 0;  // the feature dataset holding it, 0 at the top level
    std::u16string alias;
    std::u16string configKeyword;
    std::u16string clsid;
    std::u16string extClsid;
    std::vector<std::pair<std::u16string, com::Variant>> extProperties;
    esriFeatureType featureType = esriFTSimple;
    std::u16string shapeField;
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;
    std::u16string subtypeField;
    LONG defaultSubtype = 0;
    std::vector<SubtypeDef> subtypes;
    std::optional<RelationshipDef> relationship;
    std::optional<std::u16string> metadata;
    com::Ptr<IUnknown> spatialReference;  // of a feature dataset
    // The shape field's grid index: none, current, or to be built again
    // before it can answer searches.
    enum class GridState { None = 0, Current = 1, Stale = 2 };
    GridState gridState = GridState::None;

    // The GUID field the global IDs were unregistered into while a writer
    // gives their values (kept in gdb_info under unregisteredGlobalIdKey);
    // empty when none.
    std::u16string unregisteredGlobalId;

    // Runtime state, not stored.
    bool dropped = false;
    bool loadOnly = false;
    int64_t nextOid = 0;  // 0: read it from the store first
    // While a class that had no shapes is loaded, what the load added, so
    // that neither its extent nor the grid built at the end needs a scan;
    // none when not known.  Every change but an insert forgets it, and so
    // does a reload from the store (as after any rollback).
    std::optional<LoadedShapes> loadedShapes;
    // Counts schema changes, so that objects showing the schema know when
    // to build it again.
    mutable uint64_t generation = 0;
    // Where the shape field was found last; checked before it is used,
    // since fields may be added, removed or renamed at any time.
    mutable int lastShapeIndex = -1;

    bool isTableLike() const
    {
        return type == esriDTTable || type == esriDTFeatureClass ||
               (type == esriDTRelationshipClass && relationship && relationship->attributed);
    }
    bool hasRows() const { return isTableLike(); }
    int findField(std::u16string_view fieldName) const;
    int oidIndex() const;
    // The shape field's position, remembered for the next call: every row
    // read or written asks, so the check of the place found last is inline.
    [[gnu::always_inline]] int shapeIndex() const
    {
        const auto last = static_cast<size_t>(lastShapeIndex);
        if (lastShapeIndex >= 0 && last < fields.size() && !shapeField.empty() &&
            sameName(fields[last].name, shapeField))
            return lastShapeIndex;
        return findShapeIndex();
    }
    // Names of up to eight units, as shape field names are, compared as
    // two words that overlap (or as units): a call costs more.
    [[gnu::always_inline]] static bool sameName(const std::u16string& a, const std::u16string& b)
    {
        const size_t n = a.size();
        if (n != b.size())
            return false;
        if (n < 4 || n > 8) {
            for (size_t i = 0; i < n; ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        }
        const auto word = [](const char16_t* p) {
            uint64_t w;
            std::memcpy(&w, p, sizeof w);
            return w;
        };
        return word(a.data()) == word(b.data()) && word(a.data() + n - 4) == word(b.data() + n - 4);
    }
    // shapeIndex() when the place found last does not hold the field.
    int findShapeIndex() const;
    int globalIdIndex() const;
    const SubtypeDef* findSubtype(LONG code) const;
    std::string sqlTable() const;
    std::string indexTable() const;
};

// The gdb_info key of the field a dataset's global IDs were unregistered into.
std::string unregisteredGlobalIdKey(int64_t datasetId);

struct DomainRecord {
    int64_t id = 0;
    std::u16string name;
    std::u16string description;
    std::u16string owner;
    esriDomainType type = esriDTCodedValue;
    esriFieldType fieldType = esriFieldTypeInteger;
    esriMergePolicyType mergePolicy = esriMPTDefaultValue;
    esriSplitPolicyType splitPolicy = esriSPTDefaultValue;
    com::Variant minValue;
    com::Variant maxValue;
    std::vector<std::pair<com::Variant, std::u16string>> codes;
};

bool equalsNoCase(std::u16string_view a, std::u16string_view b);
std::u16string upperCase(std::u16string_view text);
// The text without the spaces, tabs and line ends around it.
std::u16string trim(std::u16string_view text);

class Catalog {
public:
    // The host's number of the warning that names a damaged record left out.
    static constexpr uint32_t kLeftOutMessage = 902468;

    explicit Catalog(Store& store) : store_(store) {}

    HRESULT createTables();
    // Reads the catalog; records already in memory keep their identity and
    // take the stored contents, records no longer stored are marked dropped.
    HRESULT load();

    std::shared_ptr<DatasetRecord> find(std::u16string_view name) const;
    std::shared_ptr<DatasetRecord> byId(int64_t id) const;
    // Datasets in creation order.
    std::vector<std::shared_ptr<DatasetRecord>> datasets() const;
    // Forgets what every load added: for a change that may reach any table.
    void forgetLoadedShapes() noexcept;

    // Stores a new record (assigning its id) or the whole of an existing one.
    HRESULT insert(const std::shared_ptr<DatasetRecord>& record);
    HRESULT save(const DatasetRecord& record);
    HRESULT remove(DatasetRecord& record);

    std::shared_ptr<DomainRecord> findDomain(std::u16string_view name) const;
    std::vector<std::shared_ptr<DomainRecord>> domains() const;
    HRESULT insertDomain(const std::shared_ptr<DomainRecord>& domain);
    HRESULT saveDomain(const DomainRecord& domain);
    HRESULT removeDomain(DomainRecord& domain);

    HRESULT getInfo(const std::string& key, std::string& value);
    HRESULT setInfo(const std::string& key, const std::string& value);

    // Why datasets of the stored catalog were left out at the last load.
    const std::vector<std::string>& skipped() const noexcept { return skipped_; }

private:
    void skipDamaged(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded);
    HRESULT loadDatasets(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded);
    HRESULT loadFields(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded);
    HRESULT loadDetails(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded);
    HRESULT loadDomains();
    HRESULT loadUnregisteredGlobalIds(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded);
    HRESULT writeDetails(const DatasetRecord& record);
    HRESULT deleteDetails(int64_t id);

    Store& store_;
    std::vector<std::shared_ptr<DatasetRecord>> datasets_;
    std::vector<std::shared_ptr<DomainRecord>> domains_;
    std::vector<std::string> skipped_;
    std::set<std::string> reported_;
    // Spatial reference objects by their catalog id, so that loading keeps
    // the identity of the objects shown to callers.
    std::map<int64_t, com::Ptr<IUnknown>> spatialReferences_;
};

}  // namespace aoengine
