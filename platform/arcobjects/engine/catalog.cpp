/*
 * Keeps the geodatabase's description of itself, its datasets, fields, indexes, subtypes,
 * relationships and domains, in SQLite tables and mirrors it in memory as shared records. A load
 * reads the tables into fresh records keyed by dataset id, leaves out those that make no sense,
 * and copies the rest into the records callers already hold, so that held pointers stay valid.
 * Changes go the other way: an insert makes a bare row to obtain an id, and a save then updates
 * that row and replaces its detail rows. Lookups work only on the memory side and pass over
 * dropped datasets. The write methods open no transaction of their own, so a caller that needs
 * several statements to stand or fall together has to provide one.
 */
#include "arcobjects/engine/catalog.h"

#include "arcobjects/engine/engineerror.h"
#include "arcobjects/engine/fieldvalue.h"
#include "arcobjects/engine/shapeseam.h"
#include "arcobjects/engine/sqldialect.h"
#include "arcobjects/engine/store.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <cstring>

namespace aoengine {

namespace {

// Folds ASCII letters only: 'a' (97) becomes 'A' (65), while an accented letter stays as it is.
// SQLite's NOCASE collation, which the name columns use, folds the same range, so names compare
// here as they do under the UNIQUE constraints.
char16_t upper(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

// Run in order on a store that has none of these tables, since no statement says IF NOT EXISTS.
// The detail tables carry the dataset id in front of their key, which lets one dataset's rows be
// deleted and rewritten together. Columns such as default_value, min_value and code have no
// declared type on purpose of storage: SQLite then keeps a value in the class it was bound with,
// and the type column beside it tells how to read it back.
const char* const kCatalogTables[] = {
    "CREATE TABLE gdb_info(key TEXT PRIMARY KEY, value TEXT)",
    "CREATE TABLE gdb_datasets(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE "
    "NOCASE,"
    " type INTEGER NOT NULL, parent INTEGER NOT NULL DEFAULT 0, alias TEXT, config_keyword TEXT, clsid TEXT,"
    " ext_clsid TEXT, feature_type INTEGER, shape_field TEXT, subtype_field TEXT, default_subtype INTEGER,"
    " spatial_index INTEGER, spatial_reference INTEGER)",
    "CREATE TABLE gdb_fields(dataset INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT NOT NULL, alias "
    "TEXT,"
    " type INTEGER, length INTEGER, precision INTEGER, scale INTEGER, nullable INTEGER, editable INTEGER,"
    " required INTEGER, domain_fixed INTEGER, default_type INTEGER, default_value, domain TEXT,"
    " geometry_type INTEGER, avg_points INTEGER, has_z INTEGER, has_m INTEGER, grid_sizes TEXT,"
    " spatial_reference INTEGER, PRIMARY KEY(dataset, position))",
    "CREATE TABLE gdb_indexes(dataset INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT, fields TEXT,"
    " is_unique INTEGER, is_ascending INTEGER, PRIMARY KEY(dataset, position))",
    "CREATE TABLE gdb_subtypes(dataset INTEGER NOT NULL, position INTEGER NOT NULL, code INTEGER, name TEXT,"
    " PRIMARY KEY(dataset, position))",
    "CREATE TABLE gdb_subtype_fields(dataset INTEGER NOT NULL, code INTEGER NOT NULL, field TEXT NOT NULL,"
    " default_type INTEGER, default_value, domain TEXT, PRIMARY KEY(dataset, code, field))",
    "CREATE TABLE gdb_relationships(dataset INTEGER PRIMARY KEY, origin INTEGER, destination INTEGER,"
    " forward_label TEXT, backward_label TEXT, cardinality INTEGER, notification INTEGER, composite INTEGER,"
    " attributed INTEGER, origin_primary_key TEXT, destination_primary_key TEXT, origin_foreign_key TEXT,"
    " destination_foreign_key TEXT)",
    "CREATE TABLE gdb_extensions(dataset INTEGER NOT NULL, position INTEGER NOT NULL, name TEXT,"
    " value_type INTEGER, value, PRIMARY KEY(dataset, position))",
    "CREATE TABLE gdb_metadata(dataset INTEGER PRIMARY KEY, xml TEXT)",
    "CREATE TABLE gdb_spatial_references(id INTEGER PRIMARY KEY AUTOINCREMENT, definition TEXT)",
    "CREATE TABLE gdb_domains(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE,"
    " type INTEGER, field_type INTEGER, description TEXT, owner TEXT, merge_policy INTEGER, split_policy "
    "INTEGER,"
    " min_type INTEGER, min_value, max_type INTEGER, max_value)",
    "CREATE TABLE gdb_domain_codes(domain INTEGER NOT NULL, position INTEGER NOT NULL, code_type INTEGER, "
    "code,"
    " name TEXT, PRIMARY KEY(domain, position))",
    "INSERT INTO gdb_info(key, value) VALUES('format', 'aoengine-1'), ('release', '3.0.0')",
};

// Packs the field names of an index into one column; splitNames undoes it. The comma is not
// escaped, so the round trip holds for names that contain none.
std::u16string joinNames(const std::vector<std::u16string>& names)
{
    std::u16string out;
    for (const auto& name : names) {
        if (!out.empty())
            out.push_back(u',');
        out += name;
    }
    return out;
}

// Empty text gives an empty list, not a list with one empty name. For "A,BC" the first pass takes
// "A" and moves start to 2, the second finds no comma, takes "BC" and moves start to 5, past the
// size of 4, which ends the loop.
std::vector<std::u16string> splitNames(std::u16string_view text)
{
    std::vector<std::u16string> out;
    size_t start = 0;
    // With <= rather than <, text that ends in a comma still yields its last, empty name: for "A,"
    // start becomes 2, equal to the size, and one more pass runs.
    while (start <= text.size() && !text.empty()) {
        size_t comma = text.find(u',', start);
        if (comma == std::u16string_view::npos)
            comma = text.size();
        out.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// Writes grid sizes separated by semicolons, for example "0.5;10", in the form that splitGrids
// reads.
std::string joinGrids(const std::vector<double>& sizes)
{
    std::string out;
    for (double size : sizes) {
        if (!out.empty())
            out.push_back(';');
        char buffer[40];
        // Seventeen significant digits are enough for any double to come back as exactly the same
        // value. The longest result has 24 characters, so the buffer of 40 does not cut it.
        std::snprintf(buffer, sizeof buffer, "%.17g", size);
        out += buffer;
    }
    return out;
}

// Reads numbers until the text ends or no number can be parsed at the current place; what was read
// up to there is kept. "0.5;10" gives 0.5 and 10, and empty text gives an empty list.
std::vector<double> splitGrids(const std::string& text)
{
    std::vector<double> out;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        double value = std::strtod(p, &end);
        // When strtod consumes nothing it leaves end at p. Without this exit the loop would stand
        // on the same character for ever.
        if (end == p)
            break;
        out.push_back(value);
        p = (*end == ';') ? end + 1 : end;
    }
    return out;
}

}  // namespace

// Lengths are compared first, which is enough because upper maps one unit to one unit. Dataset,
// domain and field lookups all go through this, so they share one notion of equal names.
bool equalsNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

std::u16string upperCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = upper(c);
    return out;
}

// Strips spaces, tabs and line ends from both ends and leaves those inside alone: "  a b " becomes
// "a b". Text of nothing but such characters gives an empty string, and the early return also
// keeps npos out of the length computed below.
std::u16string trim(std::u16string_view text)
{
    size_t start = text.find_first_not_of(u" \t\r\n");
    if (start == std::u16string_view::npos)
        return {};
    size_t end = text.find_last_not_of(u" \t\r\n");
    return std::u16string(text.substr(start, end - start + 1));
}

// DatasetRecord

int DatasetRecord::findField(std::u16string_view fieldName) const
{
    // The position returned is an index into fields, in the order the fields are stored; -1 means
    // there is no such field.
    for (size_t i = 0; i < fields.size(); ++i)
        if (equalsNoCase(fields[i].name, fieldName))
            return static_cast<int>(i);
    return -1;
}

namespace {
// Position of the first field of the type, or -1. Where several fields share a type, the stored
// order decides.
int firstOfType(const std::vector<FieldDef>& fields, esriFieldType type)
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].type == type)
            return static_cast<int>(i);
    return -1;
}
}  // namespace

int DatasetRecord::oidIndex() const
{
    return firstOfType(fields, esriFieldTypeOID);
}

// With no shape field named, the first geometry field is taken. Otherwise the name decides, and
// the place found last is tried before a search. That remembered place is checked against bounds
// and name on each call, so changes to the field list need not reset it; a result of -1 is not
// trusted either and leads to a new search.
int DatasetRecord::findShapeIndex() const
{
    if (shapeField.empty())
        return firstOfType(fields, esriFieldTypeGeometry);
    // Field names are unique in a table: a field of the name at the place
    // found last is the one, in any case.
    const auto last = static_cast<size_t>(lastShapeIndex);
    if (lastShapeIndex >= 0 && last < fields.size() && equalsNoCase(fields[last].name, shapeField))
        return lastShapeIndex;
    lastShapeIndex = findField(shapeField);
    return lastShapeIndex;
}

int DatasetRecord::globalIdIndex() const
{
    return firstOfType(fields, esriFieldTypeGlobalID);
}

// The pointer leads into the record's own subtypes vector, so it lasts only until that vector is
// changed or the record is loaded again.
const SubtypeDef* DatasetRecord::findSubtype(LONG code) const
{
    for (const auto& subtype : subtypes)
        if (subtype.code == code)
            return &subtype;
    return nullptr;
}

// The plain dataset name in UTF-8, with no quoting added; text that goes into SQL needs its
// quoting from the caller.
std::string DatasetRecord::sqlTable() const
{
    return utf8(name);
}

// Built from the id, not the name, so it stays the same when the dataset is renamed: id 12 gives
// "gdb_grid_12".
std::string DatasetRecord::indexTable() const
{
    return "gdb_grid_" + std::to_string(id);
}

// Catalog

HRESULT Catalog::createTables()
{
    // Stops at the first statement that fails and returns its error; the statements before it have
    // already run. The row that records the format comes last, after all tables exist.
    for (const char* sql : kCatalogTables)
        if (HRESULT hr = store_.exec(sql); FAILED(hr))
            return hr;
    return S_OK;
}

namespace {
constexpr std::string_view kUnregisteredGlobalIdPrefix = "unregistered_global_id.";
}  // namespace

// Key in gdb_info under which a dataset's unregistered global id field is noted, for example
// "unregistered_global_id.7" for dataset 7. loadUnregisteredGlobalIds takes the id back out of the
// key, so both must keep to the same prefix.
std::string unregisteredGlobalIdKey(int64_t datasetId)
{
    return std::string(kUnregisteredGlobalIdPrefix) + std::to_string(datasetId);
}

// Finds the entries by key prefix and writes each value into the record of the dataset whose id
// follows the prefix. Entries for datasets that were not loaded, with an empty value or with
// something other than a number after the prefix are passed over without an error.
HRESULT Catalog::loadUnregisteredGlobalIds(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded)
{
    Statement statement;
    if (HRESULT hr = store_.prepare("SELECT key, value FROM gdb_info WHERE key LIKE ?", statement);
        FAILED(hr))
        return hr;
    // In LIKE an underscore stands for any one character, so the pattern may match somewhat more
    // than the prefix itself. Each match is still at least as long as the prefix, which keeps the
    // pointer offset below inside the key.
    const std::string pattern = std::string(kUnregisteredGlobalIdPrefix) + "%";
    statement.bindText(1, std::string_view(pattern));
    StepResult step;
    while ((step = statement.step()) == StepResult::Row) {
        const std::string key = statement.columnText(0);
        const std::string value = statement.columnText(1);
        char* end = nullptr;
        const long long id = std::strtoll(key.c_str() + kUnregisteredGlobalIdPrefix.size(), &end, 10);
        auto found = loaded.find(id);
        // Checking that parsing stopped at the end of the key rejects something like "7x". A key
        // with no digits parses as 0, which finds nothing, because AUTOINCREMENT ids begin at 1.
        if (*end == '\0' && found != loaded.end() && !value.empty())
            found->second->unregisteredGlobalId = utf16(value);
    }
    return step == StepResult::Done ? S_OK : statement.failure("The catalog cannot be read");
}

// A missing key gives S_FALSE and leaves value as it was. FAILED does not count S_FALSE as a
// failure, so a caller that needs to know whether the key was there must compare with S_OK.
HRESULT Catalog::getInfo(const std::string& key, std::string& value)
{
    Statement statement;
    if (HRESULT hr = store_.prepare("SELECT value FROM gdb_info WHERE key = ?", statement); FAILED(hr))
        return hr;
    statement.bindText(1, std::string_view(key));
    if (statement.step() != StepResult::Row)
        return S_FALSE;
    value = statement.columnText(0);
    return S_OK;
}

// The key is the primary key, so INSERT OR REPLACE writes a new entry or takes the place of the
// old one, and a key never has two values.
HRESULT Catalog::setInfo(const std::string& key, const std::string& value)
{
    Statement statement;
    if (HRESULT hr = store_.prepare("INSERT OR REPLACE INTO gdb_info(key, value) VALUES(?, ?)", statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, std::string_view(key));
    statement.bindText(2, std::string_view(value));
    StepResult rc = statement.step();
    return rc == StepResult::Done ? S_OK : statement.failure("The catalog cannot be written");
}

// Ignores case and passes over dropped records, which can stay in datasets_ until the next load. A
// new dataset may therefore take the name of one just removed and be found under it. Null when
// there is none.
std::shared_ptr<DatasetRecord> Catalog::find(std::u16string_view name) const
{
    for (const auto& record : datasets_)
        if (!record->dropped && equalsNoCase(record->name, name))
            return record;
    return nullptr;
}

std::shared_ptr<DatasetRecord> Catalog::byId(int64_t id) const
{
    for (const auto& record : datasets_)
        if (!record->dropped && record->id == id)
            return record;
    return nullptr;
}

// Returns a list of its own, so a caller can go through it while datasets are inserted or removed;
// the records in it are the shared ones, not copies.
std::vector<std::shared_ptr<DatasetRecord>> Catalog::datasets() const
{
    std::vector<std::shared_ptr<DatasetRecord>> out;
    for (const auto& record : datasets_)
        if (!record->dropped)
            out.push_back(record);
    return out;
}

std::shared_ptr<DomainRecord> Catalog::findDomain(std::u16string_view name) const
{
    for (const auto& domain : domains_)
        if (equalsNoCase(domain->name, name))
            return domain;
    return nullptr;
}

std::vector<std::shared_ptr<DomainRecord>> Catalog::domains() const
{
    return domains_;
}

namespace {

// Runs a statement that is expected to return no rows. Anything but Done, a returned row included,
// counts as a failed write.
HRESULT stepDone(Statement& statement)
{
    StepResult rc = statement.step();
    return rc == StepResult::Done ? S_OK : statement.failure("The catalog cannot be written");
}

}  // namespace

// Covers dropped records too, since it goes over datasets_ itself and not over the filtered list.
void Catalog::forgetLoadedShapes() noexcept
{
    for (const auto& record : datasets_)
        record->loadedShapes.reset();
}

// Reads everything into fresh records first and touches datasets_ only once the reading of the
// datasets has succeeded, so an error up to that point leaves the known list as it was. Domains
// come last and are merged on their own; an error there is returned after the datasets have
// already been replaced.
HRESULT Catalog::load()
{
    // Forgotten first: a load that fails must not leave them standing for
    // rows that a rollback took away.
    forgetLoadedShapes();
    std::map<int64_t, std::shared_ptr<DatasetRecord>> loaded;
    // The datasets must come first: the later stages only add to records found in this map and
    // skip rows of other ids.
    if (HRESULT hr = loadDatasets(loaded); FAILED(hr))
        return hr;
    if (HRESULT hr = loadFields(loaded); FAILED(hr))
        return hr;
    if (HRESULT hr = loadDetails(loaded); FAILED(hr))
        return hr;
    if (HRESULT hr = loadUnregisteredGlobalIds(loaded); FAILED(hr))
        return hr;
    // Has to wait for the fields, because a record is also judged by its field types and by having
    // an object ID field. It has to come before the merge, so that a record left out is treated
    // below like one that is gone.
    skipDamaged(loaded);
    // Keep the identity of records already shown; copy in what was read.
    std::vector<std::shared_ptr<DatasetRecord>> merged;
    for (auto& [id, fresh] : loaded) {
        std::shared_ptr<DatasetRecord> existing;
        for (const auto& record : datasets_)
            if (record->id == id)
                existing = record;
        // The fresh content is moved into the object that callers already hold. loadOnly belongs
        // to the running session and is not stored, so it is carried over. The generation goes up
        // by one, for example from 4 to 5, so that anything remembering the old number can tell
        // that the record changed. nextOid goes to 0 because a number worked out before may no
        // longer fit the rows.
        if (existing) {
            bool loadOnly = existing->loadOnly;
            uint64_t generation = existing->generation;
            *existing = std::move(*fresh);
            existing->loadOnly = loadOnly;
            existing->generation = generation + 1;
            existing->nextOid = 0;
            merged.push_back(existing);
        } else {
            merged.push_back(fresh);
        }
    }
    // Moving the fresh records away left the keys of loaded in place, so it still tells which ids
    // exist. A record without one is marked dropped, which holders of the pointer can see after it
    // has left the list.
    for (const auto& record : datasets_)
        if (!loaded.count(record->id))
            record->dropped = true;
    datasets_ = std::move(merged);
    return loadDomains();
}

namespace {

// Range checks like this one rest on the numeric order of the enumeration: each value from the
// first to the last constant is accepted, and anything outside is taken for a damaged row.
bool storedDatasetType(esriDatasetType type)
{
    return type >= esriDTContainer && type <= esriDTLasDataset;
}

// The simple type stands apart from the range of the others, so it is tested separately; values
// between it and the junction type are refused.
bool storedFeatureType(esriFeatureType type)
{
    return type == esriFTSimple || (type >= esriFTSimpleJunction && type <= esriFTRasterCatalogItem);
}

bool storedFieldType(esriFieldType type)
{
    return type >= esriFieldTypeSmallInteger && type <= esriFieldTypeBigInteger;
}

// What is wrong with a record on its own, or nothing.
std::string recordDamage(const DatasetRecord& record)
{
    // Only the first thing found wrong is reported. The feature type is looked at for feature
    // classes alone, and the object ID field is required only where the dataset has rows, so a
    // feature dataset passes without either.
    if (!storedDatasetType(record.type))
        return "its dataset type " + std::to_string(record.type) + " is unknown";
    if (record.type == esriDTFeatureClass && !storedFeatureType(record.featureType))
        return "its feature type " + std::to_string(record.featureType) + " is unknown";
    for (const FieldDef& field : record.fields)
        if (!storedFieldType(field.type))
            return "a field has the unknown type " + std::to_string(field.type);
    if (record.hasRows() && record.oidIndex() < 0)
        return "it has no object ID field";
    return {};
}

}  // namespace

// A damaged catalog row must not take the engine down: a record of unknown
// types, without an object ID field or outside the tree of feature datasets
// is left out, and said so once, in the host's form of a numbered warning
// (the host's catalogue holds the text of the number).
void Catalog::skipDamaged(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded)
{
    // Works in two passes: what is wrong with a record by itself, then what is wrong with its
    // place in the tree. Records are only collected here and erased at the end, so each check can
    // still look at its parent.
    std::map<int64_t, std::string> damaged;
    for (const auto& [id, record] : loaded)
        if (std::string why = recordDamage(*record); !why.empty())
            damaged[id] = why;
    // One pass is enough whatever the order of ids. A record found damaged here has a parent
    // itself, so a child of it fails either because it is already in damaged or because its parent
    // is not at the top level. With 1 at the top, 3 in 1 and 5 in 3, dataset 5 is left out while 3
    // stays if 1 is a feature dataset.
    for (const auto& [id, record] : loaded) {
        if (damaged.count(id) || record->parent == 0)
            continue;
        // A parent is a feature dataset at the top level.
        auto parent = loaded.find(record->parent);
        if (record->parent == id)
            damaged[id] = "it is its own feature dataset";
        else if (parent == loaded.end() || damaged.count(record->parent))
            damaged[id] = "its feature dataset does not exist";
        else if (parent->second->type != esriDTFeatureDataset || parent->second->parent != 0)
            damaged[id] = "its parent " + utf8(parent->second->name) + " is no top-level feature dataset";
    }
    // The list describes the latest load only, while reported_ keeps its texts from one load to
    // the next.
    skipped_.clear();
    // Named as the user knows it, not by the folder it was resolved to.
    const std::string geodatabase = std::filesystem::path(store_.location()).filename().string();
    for (const auto& [id, why] : damaged) {
        std::string text = "WARNING " + std::to_string(kLeftOutMessage) + ": Dataset `" +
                           utf8(loaded.at(id)->name) + "' of geodatabase `" + geodatabase +
                           "' is left out: " + why;
        // The set's insert tells whether the text is new, so repeated loads print the same warning
        // once. The entry in skipped_ is made each time, printed or not.
        if (reported_.insert(text).second)
            std::fprintf(stderr, "%s\n", text.c_str());
        skipped_.push_back(std::move(text));
        // Comes after the text is built, which needs the record's name from the same map.
        loaded.erase(id);
    }
}

namespace {

// The spatial reference stored under id, made from its text once per
// process and then shared.
com::Ptr<IUnknown> spatialReferenceFor(Store& store, std::map<int64_t, com::Ptr<IUnknown>>& known, int64_t id)
{
    // Sharing one object per id matters for writing as well: spatialReferenceId recognises a
    // reference by object identity, so a loaded reference that is saved again keeps its row
    // instead of adding a new one.
    auto it = known.find(id);
    if (it != known.end())
        return it->second;
    Statement statement;
    if (FAILED(store.prepare("SELECT definition FROM gdb_spatial_references WHERE id = ?", statement)))
        return nullptr;
    statement.bindInt(1, id);
    // A missing row and a NULL definition both mean no spatial reference. Neither these cases nor
    // a definition that cannot be decoded is remembered, so the next use of the id tries again.
    if (statement.step() != StepResult::Row || statement.isNull(0))
        return nullptr;
    com::Ptr<ISpatialReference> reference;
    if (FAILED(decodeSpatialReference(statement.columnText16(0), &reference)))
        return nullptr;
    // COM guarantees a stable pointer only for IUnknown, so that is the interface kept for later
    // comparison.
    com::Ptr<IUnknown> identity = unknownOf(reference.GetInterfacePtr());
    known[id] = identity;
    return identity;
}

}  // namespace

// Makes one record per row of gdb_datasets, with the columns read by their place in the SELECT,
// counted from 0. A column added to the query in the middle shifts all the numbers after it. Types
// are cast unchecked at this stage; skipDamaged judges them later.
HRESULT Catalog::loadDatasets(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded)
{
    Statement statement;
    if (HRESULT hr =
            store_.prepare("SELECT id, name, type, parent, alias, config_keyword, clsid, ext_clsid,"
                           " feature_type, shape_field, subtype_field, default_subtype, spatial_index,"
                           " spatial_reference FROM gdb_datasets ORDER BY id",
                           statement);
        FAILED(hr))
        return hr;
    StepResult rc;
    while ((rc = statement.step()) == StepResult::Row) {
        auto record = std::make_shared<DatasetRecord>();
        record->id = statement.columnInt(0);
        record->name = statement.columnText16(1);
        record->type = static_cast<esriDatasetType>(statement.columnInt(2));
        record->parent = statement.columnInt(3);
        record->alias = statement.columnText16(4);
        record->configKeyword = statement.columnText16(5);
        record->clsid = statement.columnText16(6);
        record->extClsid = statement.columnText16(7);
        record->featureType = static_cast<esriFeatureType>(statement.columnInt(8));
        record->shapeField = statement.columnText16(9);
        record->subtypeField = statement.columnText16(10);
        record->defaultSubtype = static_cast<LONG>(statement.columnInt(11));
        record->gridState = static_cast<DatasetRecord::GridState>(statement.columnInt(12));
        // NULL means that the dataset has no spatial reference, and the record's member then keeps
        // its initial state.
        if (!statement.isNull(13))
            record->spatialReference =
                spatialReferenceFor(store_, spatialReferences_, statement.columnInt(13));
        loaded[record->id] = record;
    }
    if (rc != StepResult::Done)
        return statement.failure("The catalog cannot be read");
    return S_OK;
}

namespace {

// Runs a catalog query whose first column is a dataset id and hands each row
// to take with the record of its dataset; rows of datasets not loaded are skipped.
template <class Take>
HRESULT eachDatasetRow(Store& store, std::string_view sql,
                       std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded, Take take)
{
    // The error from a failed read comes after the rows before it have been handed to take, so the
    // records may be partly filled; load then gives them up as a whole.
    Statement statement;
    if (HRESULT hr = store.prepare(sql, statement); FAILED(hr))
        return hr;
    StepResult rc;
    while ((rc = statement.step()) == StepResult::Row) {
        auto it = loaded.find(statement.columnInt(0));
        if (it != loaded.end())
            take(statement, *it->second);
    }
    if (rc != StepResult::Done)
        return statement.failure("The catalog cannot be read");
    return S_OK;
}

}  // namespace

// Appends the fields in order of position. writeDetails stores the vector index as the position,
// so a field comes back at the index it was saved with. Appending is right only because the
// records are fresh; on a filled record the fields would double.
HRESULT Catalog::loadFields(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded)
{
    HRESULT hr = eachDatasetRow(store_,
                                "SELECT dataset, name, alias, type, length, precision, scale, nullable,"
                                " editable, required, domain_fixed, default_type, default_value, domain,"
                                " geometry_type, avg_points, has_z, has_m, grid_sizes, spatial_reference"
                                " FROM gdb_fields ORDER BY dataset, position",
                                loaded, [&](Statement& statement, DatasetRecord& record) {
                                    FieldDef field;
                                    field.name = statement.columnText16(1);
                                    field.alias = statement.columnText16(2);
                                    field.type = static_cast<esriFieldType>(statement.columnInt(3));
                                    field.length = static_cast<LONG>(statement.columnInt(4));
                                    field.precision = static_cast<LONG>(statement.columnInt(5));
                                    field.scale = static_cast<LONG>(statement.columnInt(6));
                                    field.nullable = statement.columnInt(7) != 0;
                                    field.editable = statement.columnInt(8) != 0;
                                    field.required = statement.columnInt(9) != 0;
                                    field.domainFixed = statement.columnInt(10) != 0;
                                    readStoredVariant(statement, 11, 12, field.defaultValue);
                                    field.domain = statement.columnText16(13);
                                    // The geometry columns are read for geometry fields only, so
                                    // other fields keep a null geometry, which writeDetails uses
                                    // as its sign to leave those columns alone.
                                    if (field.type == esriFieldTypeGeometry) {
                                        auto geometry = std::make_shared<GeometryDefData>();
                                        geometry->geometryType = static_cast<LONG>(statement.columnInt(14));
                                        geometry->avgNumPoints = static_cast<LONG>(statement.columnInt(15));
                                        geometry->hasZ = statement.columnInt(16) != 0;
                                        geometry->hasM = statement.columnInt(17) != 0;
                                        geometry->gridSizes = splitGrids(statement.columnText(18));
                                        if (!statement.isNull(19))
                                            geometry->spatialReference = spatialReferenceFor(
                                                store_, spatialReferences_, statement.columnInt(19));
                                        field.geometry = geometry;
                                    }
                                    record.fields.push_back(std::move(field));
                                });
    return hr;
}

// Fills in what hangs on a dataset besides its fields, one query for each table. The order matters
// in one place: subtypes must be there before their per-field defaults and domains are read.
HRESULT Catalog::loadDetails(std::map<int64_t, std::shared_ptr<DatasetRecord>>& loaded)
{
    HRESULT hr = eachDatasetRow(store_,
                                "SELECT dataset, name, fields, is_unique, is_ascending FROM gdb_indexes"
                                " ORDER BY dataset, position",
                                loaded, [&](Statement& statement, DatasetRecord& record) {
                                    IndexDef index;
                                    index.name = statement.columnText16(1);
                                    index.fields = splitNames(statement.columnText16(2));
                                    index.unique = statement.columnInt(3) != 0;
                                    index.ascending = statement.columnInt(4) != 0;
                                    record.indexes.push_back(std::move(index));
                                });
    if (FAILED(hr))
        return hr;

    hr = eachDatasetRow(store_, "SELECT dataset, code, name FROM gdb_subtypes ORDER BY dataset, position",
                        loaded, [&](Statement& statement, DatasetRecord& record) {
                            SubtypeDef subtype;
                            subtype.code = static_cast<LONG>(statement.columnInt(1));
                            subtype.name = statement.columnText16(2);
                            record.subtypes.push_back(std::move(subtype));
                        });
    if (FAILED(hr))
        return hr;

    // Each row belongs to one field of one subtype and is attached to the subtype with the same
    // code. A row whose code matches no subtype of the dataset has no effect. No ORDER BY is
    // needed, as the values go into containers keyed by field name.
    hr = eachDatasetRow(store_,
                        "SELECT dataset, code, field, default_type, default_value, domain"
                        " FROM gdb_subtype_fields",
                        loaded, [&](Statement& statement, DatasetRecord& record) {
                            for (auto& subtype : record.subtypes) {
                                if (subtype.code != statement.columnInt(1))
                                    continue;
                                std::u16string field = statement.columnText16(2);
                                com::Variant value;
                                readStoredVariant(statement, 3, 4, value);
                                // A row can carry a default, a domain or both. An entry is made
                                // only for the part that is present, so that an absent one stays
                                // distinct from one that was set.
                                if (value.vt != VT_EMPTY)
                                    subtype.defaults[field] = std::move(value);
                                if (!statement.isNull(5))
                                    subtype.domains[field] = statement.columnText16(5);
                            }
                        });
    if (FAILED(hr))
        return hr;

    hr = eachDatasetRow(store_,
                        "SELECT dataset, origin, destination, forward_label, backward_label,"
                        " cardinality, notification, composite, attributed, origin_primary_key,"
                        " destination_primary_key, origin_foreign_key, destination_foreign_key"
                        " FROM gdb_relationships",
                        loaded, [&](Statement& statement, DatasetRecord& record) {
                            RelationshipDef rel;
                            rel.originId = statement.columnInt(1);
                            rel.destinationId = statement.columnInt(2);
                            rel.forwardLabel = statement.columnText16(3);
                            rel.backwardLabel = statement.columnText16(4);
                            rel.cardinality = static_cast<esriRelCardinality>(statement.columnInt(5));
                            rel.notification = static_cast<esriRelNotification>(statement.columnInt(6));
                            rel.composite = statement.columnInt(7) != 0;
                            rel.attributed = statement.columnInt(8) != 0;
                            rel.originPrimaryKey = statement.columnText16(9);
                            rel.destinationPrimaryKey = statement.columnText16(10);
                            rel.originForeignKey = statement.columnText16(11);
                            rel.destinationForeignKey = statement.columnText16(12);
                            // The dataset id is the table's primary key, so there is at most one
                            // such row to assign.
                            record.relationship = rel;
                        });
    if (FAILED(hr))
        return hr;

    // Kept as a list of pairs in order of position, so the order of the properties survives saving
    // and loading.
    hr = eachDatasetRow(store_,
                        "SELECT dataset, name, value_type, value FROM gdb_extensions"
                        " ORDER BY dataset, position",
                        loaded, [&](Statement& statement, DatasetRecord& record) {
                            com::Variant value;
                            readStoredVariant(statement, 2, 3, value);
                            record.extProperties.emplace_back(statement.columnText16(1), std::move(value));
                        });
    if (FAILED(hr))
        return hr;

    hr = eachDatasetRow(
        store_, "SELECT dataset, xml FROM gdb_metadata", loaded,
        [&](Statement& statement, DatasetRecord& record) { record.metadata = statement.columnText16(1); });
    return hr;
}

// Builds the domains and their codes apart from domains_ and swaps them in at the end. A failure
// to prepare either query returns before the known domains are touched.
HRESULT Catalog::loadDomains()
{
    std::vector<std::shared_ptr<DomainRecord>> fresh;
    Statement statement;
    if (HRESULT hr = store_.prepare("SELECT id, name, type, field_type, description, owner, merge_policy,"
                                    " split_policy, min_type, min_value, max_type, max_value FROM gdb_domains"
                                    " ORDER BY id",
                                    statement);
        FAILED(hr))
        return hr;
    while (statement.step() == StepResult::Row) {
        auto domain = std::make_shared<DomainRecord>();
        domain->id = statement.columnInt(0);
        domain->name = statement.columnText16(1);
        domain->type = static_cast<esriDomainType>(statement.columnInt(2));
        domain->fieldType = static_cast<esriFieldType>(statement.columnInt(3));
        domain->description = statement.columnText16(4);
        domain->owner = statement.columnText16(5);
        domain->mergePolicy = static_cast<esriMergePolicyType>(statement.columnInt(6));
        domain->splitPolicy = static_cast<esriSplitPolicyType>(statement.columnInt(7));
        readStoredVariant(statement, 8, 9, domain->minValue);
        readStoredVariant(statement, 10, 11, domain->maxValue);
        fresh.push_back(domain);
    }
    if (HRESULT hr = store_.prepare("SELECT domain, code_type, code, name FROM gdb_domain_codes"
                                    " ORDER BY domain, position",
                                    statement);
        FAILED(hr))
        return hr;
    while (statement.step() == StepResult::Row) {
        int64_t id = statement.columnInt(0);
        // Codes are appended to the domain with the same id. The query orders them by position, so
        // a coded value domain keeps the order in which its codes were saved.
        for (auto& domain : fresh) {
            if (domain->id != id)
                continue;
            com::Variant code;
            readStoredVariant(statement, 1, 2, code);
            domain->codes.emplace_back(std::move(code), statement.columnText16(3));
        }
    }
    // As with datasets, a domain already known keeps its object: the new content is moved into it
    // and the list takes the old pointer in place of the fresh one. A domain no longer stored
    // simply does not get into the new list; holders may still have its record.
    for (auto& domain : fresh) {
        for (auto& existing : domains_) {
            if (existing->id == domain->id) {
                *existing = std::move(*domain);
                domain = existing;
                break;
            }
        }
    }
    domains_ = std::move(fresh);
    return S_OK;
}

namespace {

// Binds the stored id of a spatial reference to the given parameter, adding a row for a reference
// not seen before. A null reference binds NULL. The caller's statement is only bound here, not
// run; the insert uses a statement of its own.
HRESULT spatialReferenceId(Store& store, std::map<int64_t, com::Ptr<IUnknown>>& known, IUnknown* reference,
                           Statement& statement, int index)
{
    if (!reference) {
        statement.bindNull(index);
        return S_OK;
    }
    // Two interface pointers to one object may differ, so both sides are brought to IUnknown
    // before comparing. The comparison is by object, not by content: two separate objects with
    // equal definitions get two rows.
    com::Ptr<IUnknown> identity(reference);
    for (const auto& [id, object] : known) {
        if (com::Ptr<IUnknown>(object.GetInterfacePtr()) == identity) {
            statement.bindInt(index, id);
            return S_OK;
        }
    }
    std::u16string text;
    com::Ptr<ISpatialReference> asReference(reference);
    bool encoded = asReference && SUCCEEDED(encodeSpatialReference(asReference, text));
    Statement insert;
    if (HRESULT hr = store.prepare("INSERT INTO gdb_spatial_references(definition) VALUES(?)", insert);
        FAILED(hr))
        return hr;
    // A reference that cannot be encoded still gets a row and an id, with the definition left
    // unbound and therefore NULL. In this process the object stays known under the id; read anew
    // from the table, such a row yields no spatial reference.
    if (encoded)
        insert.bindText(1, std::u16string_view(text));
    if (HRESULT hr = stepDone(insert); FAILED(hr))
        return hr;
    int64_t id = store.lastInsertId();
    known[id] = identity;
    statement.bindInt(index, id);
    return S_OK;
}

}  // namespace

// The first statement stores just the columns that may not be NULL, to obtain the id that the
// detail rows need; save then writes the rest. A name already taken, in any case, fails at that
// first statement, before the record gets an id or joins the list.
HRESULT Catalog::insert(const std::shared_ptr<DatasetRecord>& record)
{
    Statement statement;
    if (HRESULT hr =
            store_.prepare("INSERT INTO gdb_datasets(name, type, parent) VALUES(?, ?, ?)", statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, std::u16string_view(record->name));
    statement.bindInt(2, record->type);
    statement.bindInt(3, record->parent);
    if (HRESULT hr = stepDone(statement); FAILED(hr))
        return hr;
    record->id = store_.lastInsertId();
    datasets_.push_back(record);
    return save(*record);
}

// Writes the whole record, not just what changed: the row is updated and the detail rows are
// deleted and written again. That makes it fit for any kind of edit, including fields moved or
// removed, without working out the difference.
HRESULT Catalog::save(const DatasetRecord& record)
{
    // Goes up before anything is written, so it also rises when a statement below fails.
    ++record.generation;
    Statement statement;
    if (HRESULT hr =
            store_.prepare("UPDATE gdb_datasets SET name = ?, type = ?, parent = ?, alias = ?,"
                           " config_keyword = ?, clsid = ?, ext_clsid = ?, feature_type = ?,"
                           " shape_field = ?, subtype_field = ?, default_subtype = ?, spatial_index = ?,"
                           " spatial_reference = ? WHERE id = ?",
                           statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, std::u16string_view(record.name));
    statement.bindInt(2, record.type);
    statement.bindInt(3, record.parent);
    statement.bindText(4, std::u16string_view(record.alias));
    statement.bindText(5, std::u16string_view(record.configKeyword));
    statement.bindText(6, std::u16string_view(record.clsid));
    statement.bindText(7, std::u16string_view(record.extClsid));
    statement.bindInt(8, record.featureType);
    statement.bindText(9, std::u16string_view(record.shapeField));
    statement.bindText(10, std::u16string_view(record.subtypeField));
    statement.bindInt(11, record.defaultSubtype);
    statement.bindInt(12, static_cast<int>(record.gridState));
    // May insert into gdb_spatial_references between the binding and the running of the update,
    // and so must come before the update is stepped.
    if (HRESULT hr = spatialReferenceId(store_, spatialReferences_, record.spatialReference, statement, 13);
        FAILED(hr))
        return hr;
    statement.bindInt(14, record.id);
    if (HRESULT hr = stepDone(statement); FAILED(hr))
        return hr;
    if (HRESULT hr = deleteDetails(record.id); FAILED(hr))
        return hr;
    return writeDetails(record);
}

// The list has to name each table that writeDetails fills. A table left out would keep its old
// rows, and writing the same dataset again would collide with them on the primary key. Spatial
// references are not deleted, since several datasets and fields may share one.
HRESULT Catalog::deleteDetails(int64_t id)
{
    static const char* const kTables[] = {"gdb_fields",         "gdb_indexes",       "gdb_subtypes",
                                          "gdb_subtype_fields", "gdb_relationships", "gdb_extensions",
                                          "gdb_metadata"};
    for (const char* table : kTables) {
        Statement statement;
        if (HRESULT hr =
                store_.prepare(std::string("DELETE FROM ") + table + " WHERE dataset = ?", statement);
            FAILED(hr))
            return hr;
        statement.bindInt(1, id);
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Expects that no detail rows of the dataset are left and that record.id is set. Positions are the
// vector indexes, which is what restores the order on loading.
HRESULT Catalog::writeDetails(const DatasetRecord& record)
{
    Statement statement;
    if (HRESULT hr =
            store_.prepare("INSERT INTO gdb_fields(dataset, position, name, alias, type, length,"
                           " precision, scale, nullable, editable, required, domain_fixed, default_type,"
                           " default_value, domain, geometry_type, avg_points, has_z, has_m, grid_sizes,"
                           " spatial_reference) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                           statement);
        FAILED(hr))
        return hr;
    for (size_t i = 0; i < record.fields.size(); ++i) {
        const FieldDef& field = record.fields[i];
        // SQLite refuses new bindings on a statement that has been stepped until it is reset, so
        // each round begins with this.
        statement.reset();
        statement.bindInt(1, record.id);
        statement.bindInt(2, static_cast<int64_t>(i));
        statement.bindText(3, std::u16string_view(field.name));
        statement.bindText(4, std::u16string_view(field.alias));
        statement.bindInt(5, field.type);
        statement.bindInt(6, field.length);
        statement.bindInt(7, field.precision);
        statement.bindInt(8, field.scale);
        statement.bindInt(9, field.nullable);
        statement.bindInt(10, field.editable);
        statement.bindInt(11, field.required);
        statement.bindInt(12, field.domainFixed);
        bindStoredVariant(statement, 13, 14, field.defaultValue);
        statement.bindText(15, std::u16string_view(field.domain));
        // The order of the parameters follows the column list in the INSERT: geometry type is the
        // 16th and the spatial reference the 21st and last.
        if (field.geometry) {
            statement.bindInt(16, field.geometry->geometryType);
            statement.bindInt(17, field.geometry->avgNumPoints);
            statement.bindInt(18, field.geometry->hasZ);
            statement.bindInt(19, field.geometry->hasM);
            statement.bindText(20, std::string_view(joinGrids(field.geometry->gridSizes)));
            if (HRESULT hr = spatialReferenceId(store_, spatialReferences_, field.geometry->spatialReference,
                                                statement, 21);
                FAILED(hr))
                return hr;
        }
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
    }

    if (HRESULT hr = store_.prepare("INSERT INTO gdb_indexes(dataset, position, name, fields, is_unique,"
                                    " is_ascending) VALUES(?,?,?,?,?,?)",
                                    statement);
        FAILED(hr))
        return hr;
    for (size_t i = 0; i < record.indexes.size(); ++i) {
        const IndexDef& index = record.indexes[i];
        statement.reset();
        statement.bindInt(1, record.id);
        statement.bindInt(2, static_cast<int64_t>(i));
        statement.bindText(3, std::u16string_view(index.name));
        statement.bindText(4, std::u16string_view(joinNames(index.fields)));
        statement.bindInt(5, index.unique);
        statement.bindInt(6, index.ascending);
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
    }

    // Two statements are kept prepared side by side, because each subtype row is followed at once
    // by the rows of its fields.
    Statement values;
    if (HRESULT hr = store_.prepare("INSERT INTO gdb_subtypes(dataset, position, code, name) VALUES(?,?,?,?)",
                                    statement);
        FAILED(hr))
        return hr;
    if (HRESULT hr = store_.prepare("INSERT INTO gdb_subtype_fields(dataset, code, field, default_type,"
                                    " default_value, domain) VALUES(?,?,?,?,?,?)",
                                    values);
        FAILED(hr))
        return hr;
    for (size_t i = 0; i < record.subtypes.size(); ++i) {
        const SubtypeDef& subtype = record.subtypes[i];
        statement.reset();
        statement.bindInt(1, record.id);
        statement.bindInt(2, static_cast<int64_t>(i));
        statement.bindInt(3, subtype.code);
        statement.bindText(4, std::u16string_view(subtype.name));
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
        // Defaults and domains are kept in separate maps, but the table's key allows one row for
        // each field of a subtype, so they are joined by field name first. Defaults for A and
        // domains for A and B make two rows: A with both, B with a domain only. The pointers lead
        // into the subtype's own maps, which do not change meanwhile.
        std::map<std::u16string, std::pair<const com::Variant*, const std::u16string*>> perField;
        for (const auto& [field, value] : subtype.defaults)
            perField[field].first = &value;
        for (const auto& [field, domain] : subtype.domains)
            perField[field].second = &domain;
        for (const auto& [field, entry] : perField) {
            values.reset();
            values.bindInt(1, record.id);
            values.bindInt(2, subtype.code);
            values.bindText(3, std::u16string_view(field));
            // VT_EMPTY in the type column marks a row that has no default and exists for its
            // domain alone; loadDetails makes no default entry for an empty value.
            if (entry.first)
                bindStoredVariant(values, 4, 5, *entry.first);
            else
                values.bindInt(4, VT_EMPTY);
            if (entry.second)
                values.bindText(6, std::u16string_view(*entry.second));
            if (HRESULT hr = stepDone(values); FAILED(hr))
                return hr;
        }
    }

    // Only relationship classes have this part, so for other datasets the table holds no row at
    // all; the same goes for metadata below.
    if (record.relationship) {
        const RelationshipDef& rel = *record.relationship;
        if (HRESULT hr =
                store_.prepare("INSERT INTO gdb_relationships(dataset, origin, destination,"
                               " forward_label, backward_label, cardinality, notification, composite,"
                               " attributed, origin_primary_key, destination_primary_key,"
                               " origin_foreign_key, destination_foreign_key)"
                               " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?)",
                               statement);
            FAILED(hr))
            return hr;
        statement.bindInt(1, record.id);
        statement.bindInt(2, rel.originId);
        statement.bindInt(3, rel.destinationId);
        statement.bindText(4, std::u16string_view(rel.forwardLabel));
        statement.bindText(5, std::u16string_view(rel.backwardLabel));
        statement.bindInt(6, rel.cardinality);
        statement.bindInt(7, rel.notification);
        statement.bindInt(8, rel.composite);
        statement.bindInt(9, rel.attributed);
        statement.bindText(10, std::u16string_view(rel.originPrimaryKey));
        statement.bindText(11, std::u16string_view(rel.destinationPrimaryKey));
        statement.bindText(12, std::u16string_view(rel.originForeignKey));
        statement.bindText(13, std::u16string_view(rel.destinationForeignKey));
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
    }

    if (HRESULT hr = store_.prepare("INSERT INTO gdb_extensions(dataset, position, name, value_type, value)"
                                    " VALUES(?,?,?,?,?)",
                                    statement);
        FAILED(hr))
        return hr;
    for (size_t i = 0; i < record.extProperties.size(); ++i) {
        statement.reset();
        statement.bindInt(1, record.id);
        statement.bindInt(2, static_cast<int64_t>(i));
        statement.bindText(3, std::u16string_view(record.extProperties[i].first));
        bindStoredVariant(statement, 4, 5, record.extProperties[i].second);
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
    }

    if (record.metadata) {
        if (HRESULT hr = store_.prepare("INSERT INTO gdb_metadata(dataset, xml) VALUES(?, ?)", statement);
            FAILED(hr))
            return hr;
        statement.bindInt(1, record.id);
        statement.bindText(2, std::u16string_view(*record.metadata));
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Deletes the catalog rows only, not the dataset's own table. The record is marked dropped after
// the last statement has succeeded, so a failure leaves it visible. It stays in datasets_, hidden
// from the lookups, and a later load either lets it go or fills it again if its row is back.
HRESULT Catalog::remove(DatasetRecord& record)
{
    if (HRESULT hr = deleteDetails(record.id); FAILED(hr))
        return hr;
    Statement statement;
    if (HRESULT hr = store_.prepare("DELETE FROM gdb_datasets WHERE id = ?", statement); FAILED(hr))
        return hr;
    statement.bindInt(1, record.id);
    if (HRESULT hr = stepDone(statement); FAILED(hr))
        return hr;
    record.dropped = true;
    return S_OK;
}

// Works like insert for datasets: a row with just the name supplies the id, and saveDomain
// completes it. A name that differs from an existing one only in case is refused by the UNIQUE
// constraint.
HRESULT Catalog::insertDomain(const std::shared_ptr<DomainRecord>& domain)
{
    Statement statement;
    if (HRESULT hr = store_.prepare("INSERT INTO gdb_domains(name) VALUES(?)", statement); FAILED(hr))
        return hr;
    statement.bindText(1, std::u16string_view(domain->name));
    if (HRESULT hr = stepDone(statement); FAILED(hr))
        return hr;
    domain->id = store_.lastInsertId();
    domains_.push_back(domain);
    return saveDomain(*domain);
}

// Updates the domain's row and replaces all its codes, so codes that were removed or reordered
// need no separate handling. The domain must already have its id.
HRESULT Catalog::saveDomain(const DomainRecord& domain)
{
    Statement statement;
    if (HRESULT hr =
            store_.prepare("UPDATE gdb_domains SET name = ?, type = ?, field_type = ?, description = ?,"
                           " owner = ?, merge_policy = ?, split_policy = ?, min_type = ?, min_value = ?,"
                           " max_type = ?, max_value = ? WHERE id = ?",
                           statement);
        FAILED(hr))
        return hr;
    statement.bindText(1, std::u16string_view(domain.name));
    statement.bindInt(2, domain.type);
    statement.bindInt(3, domain.fieldType);
    statement.bindText(4, std::u16string_view(domain.description));
    statement.bindText(5, std::u16string_view(domain.owner));
    statement.bindInt(6, domain.mergePolicy);
    statement.bindInt(7, domain.splitPolicy);
    bindStoredVariant(statement, 8, 9, domain.minValue);
    bindStoredVariant(statement, 10, 11, domain.maxValue);
    statement.bindInt(12, domain.id);
    if (HRESULT hr = stepDone(statement); FAILED(hr))
        return hr;
    // The old codes go first, because the new ones reuse the positions from 0 on and would collide
    // with them on the primary key.
    if (HRESULT hr = store_.prepare("DELETE FROM gdb_domain_codes WHERE domain = ?", statement); FAILED(hr))
        return hr;
    statement.bindInt(1, domain.id);
    if (HRESULT hr = stepDone(statement); FAILED(hr))
        return hr;
    if (HRESULT hr = store_.prepare("INSERT INTO gdb_domain_codes(domain, position, code_type, code, name)"
                                    " VALUES(?,?,?,?,?)",
                                    statement);
        FAILED(hr))
        return hr;
    for (size_t i = 0; i < domain.codes.size(); ++i) {
        statement.reset();
        statement.bindInt(1, domain.id);
        statement.bindInt(2, static_cast<int64_t>(i));
        bindStoredVariant(statement, 3, 4, domain.codes[i].first);
        statement.bindText(5, std::u16string_view(domain.codes[i].second));
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Removes the codes and then the domain itself, and only then takes it off the list. Fields that
// name the domain are not looked at here; a caller that must keep used domains has to check
// beforehand.
HRESULT Catalog::removeDomain(DomainRecord& domain)
{
    Statement statement;
    for (const char* sql :
         {"DELETE FROM gdb_domain_codes WHERE domain = ?", "DELETE FROM gdb_domains WHERE id = ?"}) {
        if (HRESULT hr = store_.prepare(sql, statement); FAILED(hr))
            return hr;
        statement.bindInt(1, domain.id);
        if (HRESULT hr = stepDone(statement); FAILED(hr))
            return hr;
    }
    // The match is by address, so exactly the object passed in is removed. If the list held the
    // last reference, the object is destroyed here, which is why domain is not used after this
    // point.
    domains_.erase(
        std::remove_if(domains_.begin(), domains_.end(), [&](const auto& d) { return d.get() == &domain; }),
        domains_.end());
    return S_OK;
}

}  // namespace aoengine
