// One million rows of five fields (integer, double, text, date, short)
// inserted through the plug-in's insert cursor (host features converted
// into rows, a buffered insert cursor, one transaction), beside the same
// rows inserted through the engine's interfaces in the same run.  The
// counters give rows per second and the peak resident size after each
// count of rows, which must not grow with the rows.
#include "dataset/geodbtable.h"
#include "dataset/igeodbcursor.h"

#include "core/geodbutilitycenter.h"
#include "core/writersettings.h"

#include "arcobjects/geodatabase.h"
#include "com/apartment.h"
#include "com/bstr.h"
#include "com/fault.h"
#include "com/variant.h"
#include "orx/host/coordsys.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hostsession.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Holds two insert benchmarks built on the same steps: a fresh folder, geodatabase and table for
// each iteration, made off the clock, then one transaction around a loop over state.range(0) rows,
// a flush and a commit. BM_EngineInsert fills a row buffer by field position, while
// BM_PluginInsert sets named attributes on a host feature and leaves the conversion to the cursor.
// The field list stands twice, in BM_EngineInsert and in definition(), and both must stay alike
// for the rates to be comparable.
class Folder {
public:
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "geodb-insert-XXXXXX").string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Folder()
    {
        // The error_code overload keeps the destructor from throwing. Pass a Folder by reference,
        // because a copy's destructor would delete the directory while the original still needs
        // it.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

template <class I>
com::Ptr<I> create(REFCLSID clsid)
{
    com::Ptr<I> object;
    (void)CoCreateInstance(clsid, nullptr, CLSCTX_ALL, I::iid, reinterpret_cast<void**>(&object));
    return object;
}

com::Ptr<IWorkspace> makeGeodatabase(const Folder& folder)
{
    com::Ptr<IWorkspaceFactory> factory = create<IWorkspaceFactory>(CLSID_FileGDBWorkspaceFactory);
    std::u16string dir(folder.path().begin(), folder.path().end());
    com::Ptr<IWorkspaceName> name;
    if (FAILED(factory->Create(com::Bstr(dir).get(), com::Bstr(u"bench.gdb").get(), nullptr, 0, &name)))
        std::abort();
    com::Ptr<IUnknown> opened;
    (void)com::Ptr<IName>(name)->Open(&opened);
    return com::Ptr<IWorkspace>(opened);
}

com::Ptr<IField> field(const char16_t* name, esriFieldType type, LONG length = 0)
{
    com::Ptr<IFieldEdit> edit = create<IFieldEdit>(CLSID_Field);
    (void)edit->put_Name(com::Bstr(name).get());
    (void)edit->put_Type(type);
    if (length)
        (void)edit->put_Length(length);
    return com::Ptr<IField>(edit);
}

long peakResidentKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string label(int64_t i)
{
    return "row " + std::to_string(i);
}

void BM_EngineInsert(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    // Both benchmarks switch the journal off, so their rates are taken under the same setting.
    com::journal().enable(false);
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the workspace and so destroyed after it: the workspace pointer is gone
        // by the time the directory is deleted.
        Folder folder;
        com::Ptr<IWorkspace> workspace = makeGeodatabase(folder);
        com::Ptr<IFieldsEdit> fields = create<IFieldsEdit>(CLSID_Fields);
        // The order here fixes the positions that put_Value uses below: OBJECTID is 0, Count 1,
        // and so on up to Flag at 5.
        for (auto f : {field(u"OBJECTID", esriFieldTypeOID), field(u"Count", esriFieldTypeInteger),
                       field(u"Amount", esriFieldTypeDouble), field(u"Label", esriFieldTypeString, 20),
                       field(u"Stamp", esriFieldTypeDate), field(u"Flag", esriFieldTypeSmallInteger)})
            (void)fields->AddField(f);
        com::Ptr<ITable> table;
        (void)com::Ptr<IFeatureWorkspace>(workspace)->CreateTable(
            com::Bstr(u"Bench").get(), com::Ptr<IFields>(fields), nullptr, nullptr, nullptr, &table);
        state.ResumeTiming();
        com::Ptr<ITransactions> transactions(workspace);
        (void)transactions->StartTransaction();
        com::Ptr<ICursor> cursor;
        (void)table->Insert(VARIANT_TRUE, &cursor);
        com::Ptr<IRowBuffer> buffer;
        (void)table->CreateRowBuffer(&buffer);
        // One buffer serves all rows, and all five values are set each time, so nothing carries
        // over from the row before. Row 12,345 gets 12345, 6172.5, "row 12345", the date value
        // 42345 and flag 1.
        for (int64_t i = 0; i < rows; ++i) {
            const std::string text = label(i);
            (void)buffer->put_Value(1, com::Variant(static_cast<int32_t>(i)));
            (void)buffer->put_Value(2, com::Variant(static_cast<double>(i) * 0.5));
            (void)buffer->put_Value(3, com::Variant(std::u16string(text.begin(), text.end())));
            (void)buffer->put_Value(4, com::Variant::fromDate(40000.0 + static_cast<double>(i % 10000)));
            (void)buffer->put_Value(5, com::Variant(static_cast<int16_t>(i % 2)));
            if (FAILED(cursor->InsertRow(buffer, nullptr))) {
                state.SkipWithError("a row was refused");
                break;
            }
        }
        (void)cursor->Flush();
        (void)transactions->CommitTransaction();
    }
    // The rate divides by CPU time, as UseRealTime is not set: 1,000,000 rows in 4 s give 250,000
    // per second.
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_rss_kb"] = static_cast<double>(peakResidentKilobytes());
}

// Each entry is a two-element array, name then type. char(20) matches the length of 20 that the
// engine benchmark gives Label; at 1,000,000 rows the longest label, "row 999999", needs 10
// characters.
std::shared_ptr<GeodbAttributeDefinitions> definition()
{
    auto definition = std::make_shared<GeodbAttributeDefinitions>();
    for (auto [name, type] :
         {std::pair{"Count", "integer"}, std::pair{"Amount", "double"}, std::pair{"Label", "char(20)"},
          std::pair{"Stamp", "date"}, std::pair{"Flag", "smallint"}}) {
        auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
        entry->append(name);
        entry->append(type);
        definition->push_back(entry);
    }
    return definition;
}

void BM_PluginInsert(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    com::journal().enable(false);
    orxhost::HostLogFile log;
    orxhost::HostSession session{&log};
    orxhost::HostPluginServices services{session};
    orxhost::HostCoordSysManager coordSys;
    // The utility center is given pointers to the locals above, so the release after the loop has
    // to come before they leave scope.
    createUtilityCenter(&log, &services, &coordSys);
    utilityCenterInstance()->addRef();
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        com::Ptr<IWorkspace> workspace = makeGeodatabase(folder);
        GeodbWriterSettings settings{&log};
        settings.formatType = kFormatFile;
        orxhost::HostFeature schema;
        GeodbTable table(&log, ORXObsoleteStringImp("Bench"), nullptr, definition(), &settings);
        // A nonzero result means failure, and the order matters: create() runs only once
        // defineForWriting() has succeeded.
        if (table.defineForWriting(schema, com::Ptr<IUnknown>(workspace)) || table.create()) {
            state.SkipWithError("the table cannot be created");
            break;
        }
        state.ResumeTiming();
        com::Ptr<ITransactions> transactions(workspace);
        (void)transactions->StartTransaction();
        table.setTableFlag();
        IGeodbCursor* made = nullptr;
        if (table.createInsertCursor(made)) {
            state.SkipWithError("no insert cursor");
            break;
        }
        // createInsertCursor hands over a raw pointer, which is owned from here on.
        std::unique_ptr<IGeodbCursor> cursor(made);
        orxhost::HostFeature feature;
        for (int64_t i = 0; i < rows; ++i) {
            feature.reset();
            feature.setFeatureType("Bench");
            feature.setAttributeInt("Count", static_cast<int32_t>(i));
            feature.setAttributeReal("Amount", static_cast<double>(i) * 0.5);
            feature.setAttribute("Label", label(i).c_str());
            feature.setAttribute("Stamp", "20240131");
            feature.setAttributeInt16("Flag", static_cast<int16_t>(i % 2));
            if (cursor->writeFeature(feature)) {
                state.SkipWithError("a feature was refused");
                break;
            }
        }
        // finish() is called only if flush() returned 0.
        if (cursor->flush() || cursor->finish())
            state.SkipWithError("the rows cannot be flushed");
        // The cursor is destroyed here rather than at the end of the block, so that it is gone
        // before the transaction is committed.
        cursor.reset();
        (void)transactions->CommitTransaction();
    }
    // This is reached after a break as well, since the breaks leave only the loops, so the addRef
    // above is always paired.
    utilityCenterInstance()->release();
    state.counters["rows_per_second"] =
        benchmark::Counter(static_cast<double>(rows) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["peak_rss_kb"] = static_cast<double>(peakResidentKilobytes());
}

}  // namespace

// The plug-in runs first at each count, so that each peak size is its own.
BENCHMARK(BM_PluginInsert)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
// The peak resident size never falls within a process, so the figure reported here cannot be lower
// than what the plug-in runs before it reached. The rate is not affected by the order in this way.
BENCHMARK(BM_EngineInsert)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
