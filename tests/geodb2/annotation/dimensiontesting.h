// Helpers of the dimension writing tests: a dimension class made by the
// plug-in for writing, its insert cursor, and its features read back
// through dimension reading.
#pragma once

#include "annotationtesting.h"

#include "annotation/geodbdimensionfeatureclass.h"
#include "core/orxobsoletestringimp.h"
#include "core/writersettings.h"

namespace annotest {

// Every attribute a read dimension feature carries.
inline const char* const kDimensionAttributes[] = {"geodb_dim_style_id",
                                                   "geodb_dim_length",
                                                   "geodb_dim_custom_length",
                                                   "geodb_dim_using_custom_length",
                                                   "geodb_dim_type",
                                                   "geodb_dim_line_display",
                                                   "geodb_dim_extn_line_display",
                                                   "geodb_dim_marker_display",
                                                   "geodb_dim_text_angle",
                                                   "geodb_dim_extn_line_angle",
                                                   "geodb_dim_text_x",
                                                   "geodb_dim_text_y",
                                                   "geodb_dim_text_z",
                                                   "geodb_dim_begin_dimension_x",
                                                   "geodb_dim_begin_dimension_y",
                                                   "geodb_dim_begin_dimension_z",
                                                   "geodb_dim_end_dimension_x",
                                                   "geodb_dim_end_dimension_y",
                                                   "geodb_dim_end_dimension_z",
                                                   "geodb_dim_line_x",
                                                   "geodb_dim_line_y",
                                                   "geodb_dim_line_z",
                                                   "geodb_type"};

// Drives GeodbDimensionFeatureClass in both directions for the tests. create defines and creates a
// class in the workspace, createClass adds an insert cursor to it, and readBack opens a class by
// name with a separate dataset object and returns its features. Writing uses the settings held
// here, while reading uses the settings passed in by the test. The log, settings and workspace are
// borrowed, not owned, so they must outlive this object.
class DimensionWriter {
public:
    DimensionWriter(orxhost::HostLogFile& log, GeodbReaderSettings& settings, IWorkspace* workspace)
        : log_(log), settings_(settings), workspace_(workspace), writer_(&log)
    {
        // The writer settings are separate from the reader settings, so the format is set here as
        // well as in the test's own SetUp.
        writer_.formatType = kFormatFile;
        writer_.productIsArcGISPro = 1;
    }

    // Creates a new class with one user field; the status of the creation.
    uint32_t create(const char* name)
    {
        parameters_.set("geodb_type", "geodb_dimension");
        writer_.setFeatureTypeParameters(name, nullptr);
        // The definition is a list of string arrays, one per user field, each holding the field
        // name and then its type. Here the single entry is "Name" followed by "char(20)".
        auto definition = std::make_shared<GeodbAttributeDefinitions>();
        auto entry = std::make_shared<ORXObsoleteStringArrayImp>();
        entry->append("Name");
        entry->append("char(20)");
        definition->push_back(entry);
        // Each call replaces the class object of the call before, so a cursor should be finished
        // and released before another class is created with the same writer.
        class_ = std::make_unique<GeodbDimensionFeatureClass>(&log_, orxhost::HostString(name), &parameters_,
                                                              definition, &writer_);
        orxhost::HostFeature schema;
        // A failed definition is reported here as a test failure, whereas the status of create is
        // handed back unjudged. That lets a test provoke a failing creation and expect a nonzero
        // status.
        EXPECT_EQ(class_->defineForWriting(schema, com::Ptr<IUnknown>(workspace_)), 0u)
            << orxhost::test::describe(log_);
        return class_->create();
    }

    // A new class with one user field, and its insert cursor.
    std::unique_ptr<IGeodbCursor> createClass(const char* name)
    {
        EXPECT_EQ(create(name), 0u) << orxhost::test::describe(log_);
        // Starts null, so if no cursor is delivered the caller gets an empty pointer, which the
        // tests check before writing.
        IGeodbCursor* cursor = nullptr;
        EXPECT_EQ(class_->createInsertCursor(cursor), 0u) << orxhost::test::describe(log_);
        // Ownership of the raw cursor passes to the caller, who has to finish and release it
        // before calling readBack.
        return std::unique_ptr<IGeodbCursor>(cursor);
    }

    // Reads through a fresh dataset built with the reading constructor, so nothing cached in
    // class_ can stand in for what was really stored. The class is opened from the same workspace
    // that was used for writing.
    std::vector<std::unique_ptr<orxhost::HostFeature>> readBack(const char* name)
    {
        com::Ptr<IFeatureClass> written;
        EXPECT_EQ(com::Ptr<IFeatureWorkspace>(workspace_)->OpenFeatureClass(bstr(u16(name)).get(), &written),
                  S_OK);
        // Set before the dataset that receives a pointer to these settings is built. The settings
        // belong to the test, so the name stays in them after the call.
        settings_.currentTableName = ORXObsoleteStringImp(name);
        GeodbDimensionFeatureClass dataset(orxhost::HostString(name), &log_, orxhost::HostString(""),
                                           &settings_);
        EXPECT_EQ(dataset.initializeForReading(datasetOf(written)), 0u);
        return readAll(log_, settings_, dataset);
    }

private:
    orxhost::HostLogFile& log_;
    GeodbReaderSettings& settings_;
    IWorkspace* workspace_;
    GeodbWriterSettings writer_;
    ParameterDictionary parameters_{orxHashString, 16, orxEqualString};
    // Declared last so that it is destroyed first: it was given the addresses of writer_ and
    // parameters_, which must still exist while it does.
    std::unique_ptr<GeodbDimensionFeatureClass> class_;
};

}  // namespace annotest
