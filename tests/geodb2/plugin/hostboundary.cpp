// No exception leaves a call the host makes into a reader, a writer or the
// library: an error thrown inside one fails the call with message 919900,
// which names what stopped and the error.
#include "plugin/geodbentrypoints.h"

#include "com/fault.h"
#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"
#include "orx/host/hoststring.h"
#include "orx/host/hosttest.h"
#include "orx/iorxreader.h"
#include "orx/iorxwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using orxhost::HostFeature;
using orxhost::HostLogFile;
using orxhost::HostStringArray;

// These tests force an out-of-memory error inside each listed host call and check that it comes
// back as a failure value and a logged error, not as an exception. Each test lists its calls as
// HostCall entries, and one shared helper arms the fault, makes the call and examines the log. The
// reader and writer tests run their whole list on a single object, so a call that failed must
// leave it fit for the next one. The last test does the same for the two functions that create
// those objects.
constexpr uint32_t kHostCallStopped = 919900;

// One host call: the fault point inside it, what the message says stopped,
// and whether the call answered its failure value.
struct HostCall {
    // Used twice: to arm the fault, and to ask afterwards whether it fired.
    const char* faultPoint;
    // Compared with the message's first parameter. It can differ from the fault point: read and
    // readSchema both report "Reading the geodatabase".
    std::string stopped;
    // True means the call gave its failure value, which depends on its return type: 1 for a
    // status, false for a yes or no answer, 0 for queryOption. The functions capture the test's
    // locals by reference, so the list must not outlive them.
    std::function<bool()> failed;
};

// Makes each call throw from inside and checks that it fails with the
// numbered message, lets nothing escape, and that the call works again once
// nothing is armed.
void expectEachCallStopsWithAMessage(HostLogFile& log, const std::vector<HostCall>& calls)
{
    for (const HostCall& call : calls) {
        log.clear();
        // Armed for one firing, with an error code and text that do not depend on the call.
        com::faults().arm(call.faultPoint, E_OUTOFMEMORY, u"no memory left", 1);
        // Starts as false, so a call that lets the exception escape fails both checks below.
        bool failed = false;
        EXPECT_NO_THROW(failed = call.failed()) << call.faultPoint;
        EXPECT_TRUE(failed) << call.faultPoint;
        // A call may also fail by itself, for instance opening a geodatabase that is not there.
        // The count shows that the armed fault was reached, and only once.
        EXPECT_EQ(com::faults().fired(call.faultPoint), 1) << call.faultPoint;
        // A fatal check returns from this helper, so the calls left in the list are skipped while
        // the calling test goes on after it.
        ASSERT_TRUE(orxhost::test::loggedNumber(log, kHostCallStopped, kORXError))
            << call.faultPoint << orxhost::test::describe(log);
        const auto& records = log.records();
        ASSERT_FALSE(records.empty());
        // Both parameters are read by index below, so their number is checked first.
        ASSERT_GE(records.back().params.size(), 2u);
        // The last record is the one examined: nothing may be logged after the message that the
        // call was stopped.
        EXPECT_EQ(records.back().params[0], call.stopped);
        EXPECT_FALSE(records.back().params[1].empty()) << call.faultPoint;
        // Takes the fault away before the next call, which may pass through the same point.
        com::faults().disarm(call.faultPoint);
    }
}

// The reader is made with only a log, and its open is the first call to fail, so the other calls
// run on a reader that never opened a geodatabase. Each must still turn the error into its own
// failure value.
TEST(HostBoundary, EveryReaderCallThatThrowsFailsWithANumberedMessage)
{
    HostLogFile log;
    IORXReader* reader = nullptr;
    ASSERT_EQ(ORX_createReader(&log, nullptr, nullptr, &reader, "GEODATABASE_FILE", "GEODATABASE_FILE"), 0u);
    HostFeature feature;
    HostStringArray params;
    uint32_t end = 0;
    expectEachCallStopsWithAMessage(
        log,
        {
            {"GeodbReader::open", "GeodbReader::open", [&] { return reader->open("x.gdb", params) == 1u; }},
            {"GeodbReader::read", "Reading the geodatabase",
             [&] { return reader->read(feature, end) == 1u; }},
            {"GeodbReader::readSchema", "Reading the geodatabase",
             [&] { return reader->readSchema(feature, end) == 1u; }},
            {"GeodbReader::setConstraints", "GeodbReader::setConstraints",
             [&] { return reader->setConstraints(feature) == 1u; }},
            {"GeodbReader::isWorkspaceKindSupported", "GeodbReader::isWorkspaceKindSupported",
             [&] { return !reader->isWorkspaceKindSupported(); }},
            {"GeodbReader::getProperties", "GeodbReader::getProperties",
             [&] { return !reader->getProperties("*", params); }},
            {"GeodbReader::queryOption", "GeodbReader::queryOption",
             [&] { return reader->queryOption(1) == 0; }},
            {"GeodbReader::abort", "GeodbReader::abort", [&] { return reader->abort() == 1u; }},
            {"GeodbReader::close", "GeodbReader::close", [&] { return reader->close() == 1u; }},
        });
    // Unarmed, the calls answer as always.
    EXPECT_TRUE(reader->isWorkspaceKindSupported());
    // The same call with the same arguments failed in the list above, so success here shows that
    // the failure left nothing behind in the reader.
    EXPECT_TRUE(reader->getProperties("*", params));
    EXPECT_EQ(ORX_destroyReader(reader), 0u);
}

// As for the reader, open fails first and the remaining calls run on a writer that is not open.
// Each writer call in the list answers 1 on failure.
TEST(HostBoundary, EveryWriterCallThatThrowsFailsWithANumberedMessage)
{
    HostLogFile log;
    IORXWriter* writer = nullptr;
    ASSERT_EQ(ORX_createWriter(&log, nullptr, nullptr, &writer, "GEODATABASE_FILE", "GEODATABASE_FILE"), 0u);
    HostFeature feature;
    HostStringArray line{"GEODATABASE_FILE_DEF", "Roads"};
    expectEachCallStopsWithAMessage(
        log, {
                 {"GeodbWriter::open", "GeodbWriter::open", [&] { return writer->open("x.gdb") == 1u; }},
                 {"GeodbWriter::write", "GeodbWriter::write", [&] { return writer->write(feature) == 1u; }},
                 {"GeodbWriter::startTransaction", "GeodbWriter::startTransaction",
                  [&] { return writer->startTransaction() == 1u; }},
                 {"GeodbWriter::commitTransaction", "GeodbWriter::commitTransaction",
                  [&] { return writer->commitTransaction() == 1u; }},
                 {"GeodbWriter::rollbackTransaction", "GeodbWriter::rollbackTransaction",
                  [&] { return writer->rollbackTransaction() == 1u; }},
                 {"GeodbWriter::addDefinitionLine", "GeodbWriter::addDefinitionLine",
                  [&] { return writer->addDefinitionLine(line) == 1u; }},
                 {"GeodbWriter::abort", "GeodbWriter::abort", [&] { return writer->abort() == 1u; }},
                 {"GeodbWriter::close", "GeodbWriter::close", [&] { return writer->close() == 1u; }},
             });
    // Abort failed in the list with its fault armed; without it, abort answers 0 even though this
    // writer never opened anything.
    EXPECT_EQ(writer->abort(), 0u);
    EXPECT_EQ(ORX_destroyWriter(writer), 0u);
}

// No object exists yet when these calls fail, so the message has to reach the host through the log
// passed as an argument.
TEST(HostBoundary, CreatingAReaderOrWriterThatThrowsFailsWithANumberedMessage)
{
    HostLogFile log;
    IORXReader* reader = nullptr;
    IORXWriter* writer = nullptr;
    expectEachCallStopsWithAMessage(log, {
                                             {"ORX_createReader", "ORX_createReader",
                                              [&] {
                                                  return ORX_createReader(&log, nullptr, nullptr, &reader,
                                                                          "GEODATABASE_FILE", "KW") == 1u;
                                              }},
                                             {"ORX_createWriter", "ORX_createWriter",
                                              [&] {
                                                  return ORX_createWriter(&log, nullptr, nullptr, &writer,
                                                                          "GEODATABASE_FILE", "KW") == 1u;
                                              }},
                                         });
    // Both pointers started as null and must still be null: a creation that failed hands the
    // caller nothing to use or destroy.
    EXPECT_EQ(reader, nullptr);
    EXPECT_EQ(writer, nullptr);
}

}  // namespace
