// Versioned feature classes of an enterprise geodatabase through
// orx-translate: two writers in child versions of DEFAULT, differences read
// between a child and its parent, and reads at a historical marker.
#include "enterprisetranslation.h"

#include "samplegdb.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

namespace {

// Runs orx-translate against an enterprise geodatabase and checks what versioned writers and
// readers leave behind. The fixture copies the sample's Wells into it and registers the class as
// versioned, and its helpers build the command lines for writers and reads. A writer fed through a
// pipe stays open while a test looks at the database or starts a second writer, which is how two
// child versions come to exist at once. The tests then compare lines read back with lines read
// before the edits, or look for message numbers in the output.
constexpr const char* kWells = "Wells";

// The definition a writer needs to change rows of Wells by their object ID.
constexpr const char* kWellsUpdates =
    R"j({"schema":{"feature_type":"Wells","attributes":{"orx_geometry{0}":"geodb_point","OBJECTID":"integer",)j"
    R"j("Name":"char(30)","GEODB_OBJECT_ID_NAME":"OBJECTID","GEODB_UPDATE_KEY_COLUMNS":"OBJECTID"},)j"
    R"j("geometry":null}})j"
    "\n";

// Gives one update line that finds its row by object ID. It only works after kWellsUpdates has
// been fed, since that line names OBJECTID as the key column. The name goes into the JSON as it
// stands, so it must not hold quotes or backslashes.
std::string renamed(int oid, const std::string& name)
{
    return R"({"feature_type":"Wells","attributes":{"orx_db_operation":"UPDATE","OBJECTID":{"int32":)" +
           std::to_string(oid) + R"(},"Name":")" + name + R"("},"geometry":null})" + "\n";
}

// A writer whose feature lines are fed while it runs.
class FedWriter {
public:
    // popen returns while the program still runs, with its standard input on the pipe. Both output
    // streams go to the log because a pipe opened for writing gives nothing to read from. The
    // arguments pass through a shell, so spaces and special characters in them count.
    FedWriter(const std::string& arguments, const std::string& log)
        : log_(log),
          pipe_(popen((std::string(ORX_TRANSLATE_PROGRAM) + " " + arguments + " >" + log + " 2>&1").c_str(),
                      "w"))
    {
    }
    // A test that ends early on a failed assertion still ends the writer's input here and waits
    // for it. After finish the pointer is null, so the pipe is not closed twice.
    ~FedWriter()
    {
        if (pipe_)
            (void)pclose(pipe_);
    }
    // The pipe has one owner; a copy would close the same stream a second time.
    FedWriter(const FedWriter&) = delete;
    FedWriter& operator=(const FedWriter&) = delete;

    void feed(const std::string& lines)
    {
        // A failed assertion leaves only this function, not the test that called it.
        ASSERT_TRUE(pipe_);
        fputs(lines.c_str(), pipe_);
        // stdio buffers the pipe. Without the flush the lines could stay in this process while the
        // test waits for the version that the writer makes from them.
        fflush(pipe_);
    }
    // Ends the input and waits for the writer: its exit status and messages.
    programtest::ProgramRun finish()
    {
        // pclose ends the writer's input and then waits, so the log is read only once it is
        // complete. A pipe that never opened, or a wait status that is no normal exit, becomes -1,
        // which no exit status can equal.
        const int status = pipe_ ? pclose(pipe_) : -1;
        pipe_ = nullptr;
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, programtest::readFile(log_)};
    }

private:
    std::string log_;
    // Null when popen failed or finish has already closed it.
    FILE* pipe_;
};

class EnterpriseVersions : public enterprisetest::EnterpriseTranslation {
protected:
    void SetUp() override
    {
        EnterpriseTranslation::SetUp();
        // A skip or a fatal failure in the base class returns only from the base's SetUp, so
        // without this test the copy below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        const std::string sample = path("sample.gdb");
        ASSERT_EQ(samplegdb::createSampleGeodatabase(sample), "");
        expectRun(options("GEODATABASE_FILE", kWells) + "copy GEODATABASE_FILE " + sample +
                  " GEODATABASE_SDE " + enterprise());
        // The class must exist before it can be registered, so this follows the copy.
        registerAsVersioned(u"Wells");
    }

    // A writer of Wells in DEFAULT (child empty) or in a child of it that
    // is reconciled and posted at the end unless post is false.
    std::string writer(const std::string& child, bool post = true) const
    {
        std::string arguments =
            options("GEODATABASE_SDE", kWells) + "--directive GEODATABASE_SDE_TRANSACTION_TYPE=VERSIONING ";
        // An empty child adds neither directive, and the edits go to DEFAULT. For child "work"
        // with post false the directives name the version work and set RECONCILE_AND_POST=no,
        // which leaves the edits in the child for a later read.
        if (!child.empty())
            arguments += "--directive GEODATABASE_SDE_CHILD_VERSION_NAME=" + child +
                         " --directive GEODATABASE_SDE_RECONCILE_AND_POST=" + (post ? "yes " : "no ");
        return arguments + "write GEODATABASE_SDE " + enterprise();
    }
    std::string wells(const std::string& extra = {})
    {
        return readLines("GEODATABASE_SDE", enterprise(), kWells, extra);
    }
    void waitForVersion(const std::string& name)
    {
        auto connection = pgtest::connect(enterprise());
        // 600 tries with 50 ms between them give the writer at least 30 seconds; then the test
        // fails instead of hanging.
        for (int attempt = 0; attempt < 600; ++attempt) {
            aoengine::PgResult found;
            // The version is looked up by its bare name, without an owner, and the count must be
            // exactly 1: the same name under two owners would go on waiting.
            ASSERT_EQ(connection->exec("SELECT count(*) FROM gdb_versions WHERE name = $1",
                                       {aoengine::PgParam::text(name)}, found),
                      S_OK);
            if (found.integer(0, 0) == 1)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the version " << name << " was not made";
    }
    // Lines with one well's name replaced.
    static std::string withName(std::string lines, const std::string& from, const std::string& to)
    {
        // The pattern includes the closing quote, so a name that only begins with the wanted one
        // does not match. Only the first match is replaced, and when there is none the test fails
        // but the lines come back unchanged.
        const std::string was = R"("Name":{"text":")" + from + "\"";
        const size_t at = lines.find(was);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            lines.replace(at, was.size(), R"("Name":{"text":")" + to + "\"");
        return lines;
    }
};

TEST_F(EnterpriseVersions, TheFirstOfTwoChildWritersPostsAndTheSecondReportsItsConflict)
{
    const std::string before = wells();
    FedWriter first(writer("first"), path("first.log"));
    FedWriter second(writer("second"), path("second.log"));
    first.feed(kWellsUpdates + renamed(1, "First"));
    second.feed(kWellsUpdates + renamed(1, "Second"));
    // Both versions must exist before either writer posts. A second child made after the first
    // one's post would start from the new name, and there would be no conflict to report.
    waitForVersion("first");
    waitForVersion("second");

    const auto posted = first.finish();
    EXPECT_EQ(posted.status, 0) << posted.output;
    EXPECT_NE(posted.output.find("402006"), std::string::npos) << "posted:\n" << posted.output;
    // The second writer's input ends only after the first has exited, which settles which of the
    // two meets the conflict.
    const auto refused = second.finish();
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_NE(refused.output.find("901998"), std::string::npos) << "a conflict in Wells:\n" << refused.output;
    EXPECT_NE(refused.output.find("Wells"), std::string::npos) << refused.output;
    programtest::expectSameLines(wells(), withName(before, "Limmat", "First"),
                                 "DEFAULT holds the first's edit only");
}

TEST_F(EnterpriseVersions, DifferencesWrittenIntoACopyOfTheParentMakeItTheChild)
{
    const std::string parent = path("parent.gdb");
    // The replay below finds its rows by object ID, so it relies on rows 1 and 2 having the same
    // IDs in this copy as in DEFAULT.
    expectRun(options("GEODATABASE_SDE", kWells) + "copy GEODATABASE_SDE " + enterprise() +
              " GEODATABASE_FILE " + parent);
    FedWriter child(writer("work", false), path("work.log"));
    // One edit of each kind: row 1 is updated, row 2 is deleted, and the line without
    // orx_db_operation adds a row. The differences must later show all three.
    child.feed(kWellsUpdates + renamed(1, "Renamed") +
               R"({"feature_type":"Wells","attributes":{"orx_db_operation":"DELETE","OBJECTID":{"int32":2}},)"
               R"("geometry":null})"
               "\n"
               R"({"feature_type":"Wells","coordinate_system":"EPSG:4326","attributes":{"Name":"Added"},)"
               R"("geometry":{"type":"point","x":8.6,"y":47.45,"z":420.0}})"
               "\n");
    const auto written = child.finish();
    ASSERT_EQ(written.status, 0) << written.output;
    // Reading needs the version's name with its owner in front, while the writer was given just
    // "work".
    const std::string version = "--directive GEODATABASE_SDE_VERSION=" + role() + ".work ";

    std::string differences =
        readLines("GEODATABASE_SDE", enterprise(), kWells,
                  version + "--directive GEODATABASE_SDE_READ_VERSION_DIFFERENCES=yes "
                            "--directive GEODATABASE_SDE_COMPARE_TRANSACTIONAL_VERSION=sde.DEFAULT ");
    for (const char* operation : {"INSERT", "UPDATE", "DELETE"})
        EXPECT_NE(differences.find(std::string("\"orx_db_operation\":\"") + operation), std::string::npos)
            << operation << " in\n"
            << differences;
    // The parent's copy takes the changed rows by their object ID.
    const std::string attributes = "\"attributes\":{";
    const size_t at = differences.find(attributes);
    ASSERT_NE(at, std::string::npos) << differences;
    // Only the first attributes object gets the key column, as in the definition line
    // kWellsUpdates. The pair ends in a comma, so the object must have further members after it.
    differences.insert(at + attributes.size(), "\"GEODB_UPDATE_KEY_COLUMNS\":\"OBJECTID\",");
    const std::string replay = path("replay.jsonl");
    std::ofstream(replay) << differences;
    expectRun(options("GEODATABASE_FILE", kWells) + "write GEODATABASE_FILE " + parent + " -i " + replay);
    programtest::expectSameLines(programtest::comparableLines(readLines("GEODATABASE_FILE", parent, kWells)),
                                 programtest::comparableLines(wells(version)),
                                 "the parent's copy with the differences");
}

TEST_F(EnterpriseVersions, AReadAtAHistoricalMarkerGivesTheRowsAsTheyWere)
{
    const std::string before = wells();
    com::Ptr<IHistoricalMarker> marker;
    // The marker has to fall between the read of the old rows and the edit; set later, it would
    // already show the new name.
    ASSERT_EQ(com::Ptr<IHistoricalWorkspace>(engine())->AddHistoricalMarker(com::Bstr(u"before").get(),
                                                                            com::Variant(), &marker),
              S_OK);
    FedWriter edit(writer(""), path("default.log"));
    edit.feed(kWellsUpdates + renamed(3, "Later"));
    const auto written = edit.finish();
    ASSERT_EQ(written.status, 0) << written.output;
    // This shows that the edit reached DEFAULT. Without it the comparison at the marker would also
    // pass if the writer had changed nothing.
    programtest::expectSameLines(wells(), withName(before, "Glatt", "Later"), "DEFAULT now");
    programtest::expectSameLines(wells("--directive GEODATABASE_SDE_HISTORICAL_VERSION_NAME=before "), before,
                                 "DEFAULT at the marker");
}

// What a user is refused against a versioned geodatabase: writing in an
// edit session outside versions, and reading for a child version a table
// that is not versioned.
TEST_F(EnterpriseVersions, EditsOutsideVersionsAndChildReadsOfPlainTablesAreRefused)
{
    const std::string lines = path("wells.jsonl");
    std::ofstream(lines) << wells();
    const auto editing = expectRun(options("GEODATABASE_SDE", kWells) +
                                       "--directive GEODATABASE_SDE_TRANSACTION_TYPE=EDIT_SESSION write "
                                       "GEODATABASE_SDE " +
                                       enterprise() + " -i " + lines,
                                   1);
    EXPECT_NE(editing.output.find("402137"), std::string::npos) << editing.output;

    // Parcels is created but, unlike Wells, not passed to registerAsVersioned.
    enginetest::createTable(engine(), u"Parcels",
                            enginetest::fields({enginetest::field(u"OBJECTID", esriFieldTypeOID),
                                                enginetest::field(u"Name", esriFieldTypeString, 30)}));
    const auto reading = expectRun(options("GEODATABASE_SDE", "Parcels") +
                                       "--directive GEODATABASE_SDE_CHILD_VERSION_NAME=survey read "
                                       "GEODATABASE_SDE " +
                                       enterprise(),
                                   1);
    EXPECT_NE(reading.output.find("901770"), std::string::npos) << reading.output;
    // Wells is versioned: its child version's reader reads it.
    const auto versioned = expectRun(options("GEODATABASE_SDE", kWells) +
                                     "--directive GEODATABASE_SDE_CHILD_VERSION_NAME=work read "
                                     "GEODATABASE_SDE " +
                                     enterprise());
    // The same directive on a versioned class must not bring the message, so the refusal above
    // depends on the table and not on the directive alone.
    EXPECT_EQ(versioned.output.find("901770"), std::string::npos) << versioned.output;
}

}  // namespace
