/*
 * Passes the workspace's requests on to the dataset, cursor and context classes. The two make
 * functions pick a maker from the kindMakers table by kind, and the others hand one call or a
 * delete to the object they are given.
 */
#include "workspace/geodbreadingdatasets.h"

#include "workspace/geodbtableinfo.h"

#include "core/geodbformattypes.h"
#include "core/orxobsoletestringimp.h"

#include "arcobjects/dataset.h"
#include "dataset/geodbkindmakers.h"
#include "dataset/igeodbcontext.h"
#include "dataset/igeodbcursor.h"
#include "dataset/igeodbdataset.h"

uint32_t datasetKindOf(const IORXString& name, IORXLogFile* log, GeodbReaderSettings* settings,
                       com::Ptr<IDataset> dataset)
{
    GeodbTableInfo info(name, log, settings);
    info.setDataset(dataset);
    return static_cast<uint32_t>(info.getDatasetKind());
}

IGeodbDataset* makeReadingDataset(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                  const std::string& whereClause, GeodbReaderSettings* settings)
{
    const auto make = kindMakers(kind).readingDataset;
    // A table entry without a maker gives null, so the caller must test the result. The wrapped
    // where clause is a temporary that lives only until the maker returns.
    return make ? make(kind, name, log, ORXObsoleteStringImp(whereClause), settings) : nullptr;
}

IGeodbDataset* makeWritingDataset(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                  ORXTValHashDictionary<std::string, std::string>* parameters,
                                  std::shared_ptr<GeodbAttributeDefinitions> definition,
                                  GeodbWriterSettings* settings)
{
    // Raster catalogs do not write.
    const auto make = kindMakers(kind).writingDataset;
    return make ? make(kind, name, log, parameters, std::move(definition), settings) : nullptr;
}

uint32_t initializeDatasetForReading(IGeodbDataset* dataset, com::Ptr<IDataset> esriDataset)
{
    return dataset->initializeForReading(esriDataset);
}

void deleteDataset(IGeodbDataset* dataset)
{
    // The delete needs the complete class, which this file includes and the header only
    // forward-declares. Null is allowed and does nothing.
    delete dataset;
}

uint32_t finishCursor(IGeodbCursor* cursor)
{
    return cursor->finish();
}

void deleteCursor(IGeodbCursor* cursor)
{
    delete cursor;
}

uint32_t finishContext(IGeodbContext* context, bool commit)
{
    return context->finish(commit);
}

void deleteContext(IGeodbContext* context)
{
    delete context;
}
