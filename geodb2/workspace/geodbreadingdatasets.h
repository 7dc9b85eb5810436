// The workspace's seam to the dataset, cursor and write-context classes:
// which class reads a dataset of a kind, and how the workspace drives and
// deletes the objects it owns.
#pragma once

#include "com/ptr.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IDataset;
class IORXLogFile;
class IORXString;
class IGeodbContext;
class IGeodbCursor;
class IGeodbDataset;
class GeodbReaderSettings;
class GeodbWriterSettings;
class ORXObsoleteStringArrayImp;
template <class Key, class Value>
class ORXTValHashDictionary;

// The dataset kind of an existing Esri dataset, as its descriptor reads it.
[[nodiscard]] uint32_t datasetKindOf(const IORXString& name, IORXLogFile* log, GeodbReaderSettings* settings,
                                     com::Ptr<IDataset> dataset);
// A new dataset object that reads a dataset of the kind, or null when no
// class reads that kind.
IGeodbDataset* makeReadingDataset(uint32_t kind, const IORXString& name, IORXLogFile* log,
                                  const std::string& whereClause, GeodbReaderSettings* settings);
// A new dataset object that writes a dataset of the kind, or null when no
// class writes that kind.
IGeodbDataset*
makeWritingDataset(uint32_t kind, const IORXString& name, IORXLogFile* log,
                   ORXTValHashDictionary<std::string, std::string>* parameters,
                   std::shared_ptr<std::vector<std::shared_ptr<ORXObsoleteStringArrayImp>>> definition,
                   GeodbWriterSettings* settings);
[[nodiscard]] uint32_t initializeDatasetForReading(IGeodbDataset* dataset, com::Ptr<IDataset> esriDataset);
void deleteDataset(IGeodbDataset* dataset);

[[nodiscard]] uint32_t finishCursor(IGeodbCursor* cursor);
void deleteCursor(IGeodbCursor* cursor);
[[nodiscard]] uint32_t finishContext(IGeodbContext* context, bool commit);
void deleteContext(IGeodbContext* context);
