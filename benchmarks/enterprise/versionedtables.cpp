// Reading a table of an enterprise geodatabase through the engine's table
// objects, as a plain table and registered as versioned (its rows then come
// from the version's states: the rows registered, plus ten saved sessions
// that each changed one row).  Needs a server (GEODB_TEST_POSTGRES):
//   scripts/postgres.sh build/benchmarks/enterprise/versionedtables_benchmark
#include "arcobjects/geodatabase.h"
#include "arcobjects/geometry.h"
#include "arcobjects/geometryfactory.h"
#include "arcobjects/version.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/variant.h"
#include "benchserver.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace aoengine;

namespace {

// Size of each class; the points fill a grid of 100 by 100.
constexpr int kRows = 10000;
// Must not exceed kRows, because session i edits the feature whose object ID is i.
constexpr int kSessions = 10;

template <class I>
com::Ptr<I> make(REFCLSID clsid)
{
    com::Ptr<I> object;
    (void)CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid, reinterpret_cast<void**>(&object));
    return object;
}

// IField and IFieldEdit are two interfaces of one object, so what is set through edit shows in the
// field returned. A geometry field also needs a definition, here always of points.
com::Ptr<IField> field(const char16_t* name, esriFieldType type)
{
    com::Ptr<IField> made = make<IField>(CLSID_Field);
    com::Ptr<IFieldEdit> edit(made);
    edit->put_Name(com::Bstr(name).get());
    edit->put_Type(type);
    if (type == esriFieldTypeGeometry) {
        com::Ptr<IGeometryDefEdit> definition = make<IGeometryDefEdit>(CLSID_GeometryDef);
        definition->put_GeometryType(esriGeometryPoint);
        edit->putref_GeometryDef(com::Ptr<IGeometryDef>(definition));
    }
    return made;
}

// A database of its own with the classes "plain" and "versioned", each of
// kRows points.
class Geodatabase {
public:
    // Each failed step returns early and leaves the class pointers null, which table() passes on
    // and the benchmark reports. The object still counts as constructed, so its destructor cleans
    // up whatever was made.
    Geodatabase()
    {
        // The process ID keeps runs going on at the same time from sharing a database or role.
        name_ = "geodb_bench_vt_" + std::to_string(getpid());
        role_ = "bench_" + name_;
        // The empty name keeps the connection string's own database. The administrative connection
        // has to sit outside the benchmark's database, which it creates and later drops.
        const PgConnectionSettings address = benchserver::settings({});
        if (PgConnection::open(address, admin_) != S_OK)
            return;
        (void)admin_->exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
        (void)admin_->exec("DROP ROLE IF EXISTS " + role_);
        if (admin_->exec("CREATE DATABASE " + name_) != S_OK ||
            admin_->exec("CREATE ROLE " + role_ + " LOGIN SUPERUSER PASSWORD 'Bench-Word'") != S_OK)
            return;
        com::Ptr<IPropertySet> keywords = make<IPropertySet>(CLSID_PropertySet);
        auto put = [&](const char16_t* key, const std::string& value) {
            keywords->SetProperty(com::Bstr(key).get(), com::Variant(std::u16string_view(
                                                            std::u16string(value.begin(), value.end()))));
        };
        put(u"SERVER", address.host);
        put(u"INSTANCE", address.port.empty() ? "5432" : address.port);
        put(u"DATABASE", name_);
        put(u"USER", role_);
        put(u"PASSWORD", "Bench-Word");
        // The database becomes a geodatabase when it is created as one.
        com::Ptr<IWorkspaceFactory> factory = make<IWorkspaceFactory>(CLSID_SdeWorkspaceFactory);
        com::Ptr<IWorkspaceName> created;
        if (!factory ||
            factory->Create(com::Bstr(u"").get(), com::Bstr(u"").get(), keywords, 0, &created) != S_OK ||
            factory->Open(keywords, 0, &workspace_) != S_OK)
            return;
        plain_ = fill(u"plain");
        versioned_ = fill(u"versioned");
        // A class that was not fully versioned is given up, so argument 1 reports an error instead
        // of timing a table with too few sessions. The plain class stays usable.
        if (versioned_ && !version(versioned_))
            versioned_ = nullptr;
    }
    ~Geodatabase()
    {
        // Members would otherwise be released only after this body, so the COM objects are let go
        // by hand before their database is dropped. The database goes before the role, since
        // PostgreSQL refuses to drop a role that still owns objects.
        plain_ = nullptr;
        versioned_ = nullptr;
        workspace_ = nullptr;
        if (admin_) {
            (void)admin_->exec("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
            (void)admin_->exec("DROP ROLE IF EXISTS " + role_);
        }
    }

    // The pointer is borrowed: it holds no reference for the caller and lasts as long as this
    // object. It is null when that class could not be made.
    IFeatureClass* table(bool versioned) { return versioned ? versioned_ : plain_; }

private:
    // Creates one class and fills it, returning null if the creation, an insert or the flush
    // fails, so a partly filled class is never handed out.
    com::Ptr<IFeatureClass> fill(const char16_t* name)
    {
        com::Ptr<IFields> fields = make<IFields>(CLSID_Fields);
        com::Ptr<IFieldsEdit> edit(fields);
        // The order sets the field indexes: OBJECTID is 0, Tag 1, Label 2 and Shape 3. The
        // put_Value and get_Value calls rely on it.
        for (auto [fieldName, type] : {std::pair{u"OBJECTID", esriFieldTypeOID},
                                       {u"Tag", esriFieldTypeInteger},
                                       {u"Label", esriFieldTypeString},
                                       {u"Shape", esriFieldTypeGeometry}})
            edit->AddField(field(fieldName, type));
        com::Ptr<IFeatureClass> made;
        if (com::Ptr<IFeatureWorkspace>(workspace_)
                ->CreateFeatureClass(com::Bstr(name).get(), fields, nullptr, nullptr, esriFTSimple,
                                     com::Bstr(u"Shape").get(), nullptr, &made) != S_OK)
            return nullptr;
        com::Ptr<IFeatureCursor> insert;
        com::Ptr<IFeatureBuffer> buffer;
        if (made->Insert(VARIANT_TRUE, &insert) != S_OK || made->CreateFeatureBuffer(&buffer) != S_OK)
            return nullptr;
        com::Ptr<IPoint> point = make<IPoint>(CLSID_Point);
        for (int i = 0; i < kRows; ++i) {
            // The remainder gives x and the integer quotient y: row 1234 lies at (34, 12) and the
            // last, 9999, at (99, 99).
            point->PutCoords(i % 100, i / 100);
            buffer->putref_Shape(com::Ptr<IGeometry>(point));
            buffer->put_Value(1, com::Variant(static_cast<int32_t>(i)));
            buffer->put_Value(2, com::Variant(std::u16string_view(u"a label of some length")));
            if (insert->InsertFeature(buffer, nullptr) != S_OK)
                return nullptr;
        }
        // The insert cursor is buffered, so a row's failure may surface only here.
        if (insert->Flush() != S_OK)
            return nullptr;
        return made;
    }

    // Registers the class and saves kSessions sessions of one changed row.
    bool version(IFeatureClass* table)
    {
        // Registration follows the filling, so the 10000 rows are already there and only the
        // sessions below add changes.
        if (com::Ptr<IVersionedObject>(table)->RegisterAsVersioned(VARIANT_TRUE) != S_OK)
            return false;
        com::Ptr<IWorkspaceEdit> session(workspace_);
        // Counts from 1 because i is also the object ID. Session 3 sets the Tag of feature 3 to
        // -3.
        for (int i = 1; i <= kSessions; ++i) {
            com::Ptr<IFeature> feature;
            // The order of the chain matters: the edit session opens before the feature is
            // fetched, and StopEditing saves only after Store has succeeded. Stopping inside the
            // loop gives ten separately saved sessions instead of one with ten changes.
            if (session->StartEditing(VARIANT_FALSE) != S_OK || table->GetFeature(i, &feature) != S_OK ||
                feature->put_Value(1, com::Variant(static_cast<int32_t>(-i))) != S_OK ||
                feature->Store() != S_OK || session->StopEditing(VARIANT_TRUE) != S_OK)
                return false;
        }
        return true;
    }

    std::string name_;
    std::string role_;
    // Stays open for the whole run because the destructor needs it to drop the database and role.
    // It is tested there, since the connection may have failed.
    std::unique_ptr<PgConnection> admin_;
    com::Ptr<IWorkspace> workspace_;
    com::Ptr<IFeatureClass> plain_;
    com::Ptr<IFeatureClass> versioned_;
};

// Made at the first measurement, gone before the COM layer is.
std::unique_ptr<Geodatabase> made;

// Builds the geodatabase once for both arguments, before the timed loop starts. A failed build is
// kept as well, so the second argument does not try again.
Geodatabase& geodatabase()
{
    if (!made)
        made = std::make_unique<Geodatabase>();
    return *made;
}

// Argument: 0 the plain table, 1 the versioned one.
void BM_ReadAllRows(benchmark::State& state)
{
    // Comes before geodatabase(), which would otherwise try to connect without a connection
    // string.
    if (!std::getenv("GEODB_TEST_POSTGRES")) {
        state.SkipWithError("GEODB_TEST_POSTGRES is not set");
        return;
    }
    IFeatureClass* table = geodatabase().table(state.range(0) != 0);
    if (!table) {
        state.SkipWithError("the geodatabase could not be made");
        return;
    }
    int64_t rows = 0;
    for (auto _ : state) {
        com::Ptr<IFeatureCursor> cursor;
        // VARIANT_TRUE asks for a recycling cursor, which may reuse one feature object. That suits
        // this loop, as each Tag is taken before the next feature is fetched.
        if (table->Search(nullptr, VARIANT_TRUE, &cursor) != S_OK) {
            state.SkipWithError("the search failed");
            return;
        }
        com::Ptr<IFeature> feature;
        int64_t read = 0;
        while (cursor->NextFeature(&feature) == S_OK) {
            com::Variant tag;
            feature->get_Value(1, &tag);
            // lVal matches Tag's integer type, and DoNotOptimize keeps the compiler from
            // discarding the value.
            benchmark::DoNotOptimize(tag.lVal);
            ++read;
        }
        // The sessions change values but add and remove no rows, so both arguments must read
        // exactly kRows.
        if (read != kRows) {
            state.SkipWithError("rows were lost");
            return;
        }
        // Sums over all iterations, so the rate covers every pass: three passes count 30000 rows.
        rows += read;
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReadAllRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // COM has to be running on this thread before the first benchmark creates an object.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The geodatabase is held in a static pointer, which would otherwise be destroyed after main
    // returns. Resetting it here releases its COM objects before CoUninitialize and drops the
    // database.
    made.reset();
    CoUninitialize();
    return 0;
}
