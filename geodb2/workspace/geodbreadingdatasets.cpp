#include "workspace/geodbreadingdatasets.h"

#include "workspace/geodbtableinfo.h"

#include "core/geodbformattypes.h"

#include "arcobjects/dataset.h"

uint32_t datasetKindOf(const IORXString& name, IORXLogFile* log, GeodbReaderSettings* settings,
                       com::Ptr<IDataset> dataset)
{
    GeodbTableInfo info(name, log, settings);
    info.setDataset(dataset);
    return static_cast<uint32_t>(info.getDatasetKind());
}

// The classes that read tables and feature classes are not part of the
// plug-in yet: no kind is read and the workspace owns no cursors or write
// contexts.

IGeodbDataset* makeReadingDataset(uint32_t, const IORXString&, IORXLogFile*, const std::string&,
                                  GeodbReaderSettings*)
{
    return nullptr;
}

uint32_t initializeDatasetForReading(IGeodbDataset*, com::Ptr<IDataset>) { return 1; }

void deleteDataset(IGeodbDataset*) {}

uint32_t finishCursor(IGeodbCursor*) { return 0; }

void deleteCursor(IGeodbCursor*) {}

uint32_t finishContext(IGeodbContext*, uint32_t) { return 0; }

void deleteContext(IGeodbContext*) {}
