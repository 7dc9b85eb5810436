/*
 * Checks the per-type writer modes, the capped message logging and the defaults of the writer
 * settings, with fresh objects in each test. A mode goes in under a feature type name through
 * setWriterMode; lookupWriterModeRecord then gives the plain stored record, while
 * featureOperationFor and updatesGeometry answer with a default when there is none. Order matters
 * where a template type is named, because asking for an operation can itself store a record.
 */
#include "core/writersettings.h"

#include "core/messagelimiter.h"
#include "core/orxobsoletestringimp.h"

#include "orx/host/hostfeature.h"
#include "orx/host/hostlogfile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orxhost::HostFeature;
using orxhost::HostLogFile;

WriterModeRecord updateRecord()
{
    WriterModeRecord record;
    record.featureOperation = kOperationUpdate;
    record.matchColumns = {"ID"};
    return record;
}

TEST(MessageLimiter, LogsEachNumberAtMostFiveTimes)
{
    HostLogFile log;
    MessageLimiter limiter(&log);
    ORXObsoleteStringArrayImp params;
    params.append("t");
    int logged = 0;
    // Six calls against a cap of five: the sum of the return values ends at 5, and the refused
    // sixth call raises neither the log's count nor the limiter's own.
    for (int i = 0; i < 6; ++i)
        logged += limiter.log(402001, kORXWarning, params) ? 1 : 0;
    EXPECT_EQ(logged, 5);
    EXPECT_EQ(log.count(402001), 5u);
    // The cap is kept per message number, so 402002 still gets through after 402001 has used up
    // its five.
    EXPECT_TRUE(limiter.log(402002, kORXWarning));
    EXPECT_EQ(log.count(402002), 1u);
    EXPECT_EQ(limiter.count(402001), 5u);
    EXPECT_EQ(limiter.count(402003), 0u);
}

TEST(MessageLimiter, CountsWithoutALogFile)
{
    // The second argument replaces the default cap. log and admit draw on the same count: log
    // makes it 1, admit makes it 2, and the next log is refused.
    MessageLimiter limiter(nullptr, 2);
    EXPECT_TRUE(limiter.log(1, kORXWarning));
    EXPECT_TRUE(limiter.admit(1));
    EXPECT_FALSE(limiter.log(1, kORXWarning));
}

TEST(WriterModes, TypesWithoutARecordBehaveAsTheDefault)
{
    GeodbWriterSettings settings(nullptr);
    HostFeature feature;
    feature.setFeatureType("roads");
    WriterModeRecord out;
    // 99 is a marker: a failed lookup that filled in defaults would overwrite it.
    out.featureOperation = 99;
    EXPECT_FALSE(lookupWriterModeRecord(settings, "roads", out));
    EXPECT_EQ(out.featureOperation, 99u);  // untouched
    EXPECT_EQ(settings.featureOperationFor(feature), kOperationInsert);
    EXPECT_TRUE(settings.updatesGeometry("roads"));
    // Unlike the record lookup, this call clears its output when it returns false, so the old text
    // must be gone.
    wyn::ex::UString clause("stale");
    EXPECT_FALSE(settings.whereBuilderClause("roads", clause));
    EXPECT_TRUE(clause.empty());
    EXPECT_EQ(settings.writerModes().size(), 0u);  // nothing stored by asking
}

TEST(WriterModes, StoredRecordsAreCopiesAndNamesAreCaseSensitive)
{
    GeodbWriterSettings settings(nullptr);
    WriterModeRecord record = updateRecord();
    record.updateGeometry = kUpdateGeometryNo;
    // The clause is stored percent-encoded and comes back decoded, with %20 turned into a space.
    record.whereBuilderClause = "ID%20=%20@Value(ID)";
    settings.setWriterMode("Roads", record);
    record.featureOperation = kOperationDelete;  // the stored copy stays

    WriterModeRecord out;
    ASSERT_TRUE(lookupWriterModeRecord(settings, "Roads", out));
    EXPECT_EQ(out.featureOperation, kOperationUpdate);
    EXPECT_FALSE(lookupWriterModeRecord(settings, "roads", out));
    EXPECT_FALSE(settings.updatesGeometry("Roads"));

    wyn::ex::UString clause;
    ASSERT_TRUE(settings.whereBuilderClause("Roads", clause));
    EXPECT_EQ(clause.toUtf8(), "ID = @Value(ID)");

    // Setting a mode again replaces the whole record. A default record still counts as stored, so
    // the lookup returns true.
    settings.setWriterMode("Roads", WriterModeRecord{});
    ASSERT_TRUE(lookupWriterModeRecord(settings, "Roads", out));
    EXPECT_EQ(out, WriterModeRecord{});
}

TEST(WriterModes, ATemplateTypeLendsItsRecordOnce)
{
    GeodbWriterSettings settings(nullptr);
    settings.setWriterMode("A", updateRecord());
    HostFeature first;
    first.setFeatureType("B");
    first.setAttribute("orx_template_feature_type", "A");
    EXPECT_EQ(settings.featureOperationFor(first), kOperationUpdate);

    // B keeps its own copy, also for features without the template name and
    // after A's record changes.
    WriterModeRecord deleting = updateRecord();
    deleting.featureOperation = kOperationDelete;
    settings.setWriterMode("A", deleting);
    // This feature names no template, so an update answer can come only from the record B received
    // earlier.
    HostFeature second;
    second.setFeatureType("B");
    EXPECT_EQ(settings.featureOperationFor(second), kOperationUpdate);

    // A template without a record lends nothing: the answer is the default insert and C stays
    // without a record.
    HostFeature unknown;
    unknown.setFeatureType("C");
    unknown.setAttribute("orx_template_feature_type", "Z");
    EXPECT_EQ(settings.featureOperationFor(unknown), kOperationInsert);
    WriterModeRecord out;
    EXPECT_FALSE(lookupWriterModeRecord(settings, "C", out));
}

TEST(WriterModes, ManyTypesSurviveTheTableGrowing)
{
    GeodbWriterSettings settings(nullptr);
    for (int i = 0; i < 100; ++i) {
        WriterModeRecord record;
        // A distinct value per type shows a lost record as well as one that ended up under another
        // name.
        record.matchIdAttribute = "id" + std::to_string(i);
        settings.setWriterMode(("type" + std::to_string(i)).c_str(), record);
    }
    for (int i = 0; i < 100; ++i) {
        WriterModeRecord out;
        ASSERT_TRUE(lookupWriterModeRecord(settings, ("type" + std::to_string(i)).c_str(), out));
        EXPECT_EQ(out.matchIdAttribute, "id" + std::to_string(i));
    }
}

TEST(WriterSettings, DefaultsAndFeatureTypeParameters)
{
    GeodbWriterSettings settings(nullptr);
    // NaN is unequal to itself, so an equality check could not prove this default.
    EXPECT_TRUE(std::isnan(settings.spatialDomain.xOrigin));
    EXPECT_TRUE(std::isnan(settings.spatialDomain.gridSize1));
    EXPECT_EQ(settings.spatialDomain.zMode, SpatialDomainSettings::kAutoDetectZ);
    EXPECT_EQ(settings.defaultZValue, 0.0);
    EXPECT_EQ(settings.messageLimiter.limit(), 5u);

    EXPECT_EQ(settings.featureTypeParameters("roads"), nullptr);
    auto parameters = std::make_shared<ParameterDictionary>(orxHashString, 16, orxEqualString);
    parameters->set("GEODB_XYSCALE", "1000");
    settings.setFeatureTypeParameters("roads", parameters);
    ParameterDictionary* found = settings.featureTypeParameters("roads");
    // Comparing the pointers shows that the settings hand back the same dictionary and not a copy
    // of it.
    ASSERT_EQ(found, parameters.get());
    EXPECT_EQ(*found->lookup("GEODB_XYSCALE"), "1000");
}

}  // namespace
