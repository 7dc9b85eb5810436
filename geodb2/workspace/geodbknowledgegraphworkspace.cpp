/*
 * Opens a workspace as a knowledge graph and chooses the dataset class for a name by asking the
 * graph's data model. A successful open must come first, because it sets graph_, from which the
 * model and the feature workspace are taken. Reading goes straight through: find the dataset, tell
 * its kind, look the name up in the model, make the reader. Writing is split into hooks that share
 * a plan: one finds the existing dataset, one settles the kind, one makes the writer. Requests for
 * version lists end at once with a warning, and one for version differences is an error.
 */
#include "workspace/geodbknowledgegraphworkspace.h"

#include "core/comresult.h"
#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberedmessages.h"
#include "dataset/geodbfeatureclass.h"
#include "dataset/geodbknowledgegraph.h"
#include "workspace/geodbreadingdatasets.h"
#include "core/geodbutilities.h"

#include "arcobjects/dataset.h"
#include "com/comerror.h"
#include "orx/iorxfeature.h"
#include "orx/iorxlogfile.h"

namespace {

// Knowledge graphs keep coordinates to a hundredth of a unit.
constexpr double kGraphScale = 100.0;
constexpr const char* kGraphProduct = "Esri Knowledge";

// Copies by length, so the text need not end in a null character.
std::string textOf(const IORXString& name)
{
    return std::string(name.data(), name.length());
}

// Whether the model's list of entity or relationship types (the one
// `getTypes` reads) has a type of the name.
template <class Type, class Types>
bool hasTypeNamed(const com::Ptr<IDEGraphDataModel>& model, HRESULT (IDEGraphDataModel::*getTypes)(Types**),
                  const wyn::ex::UString& name, IORXLogFile* log)
{
    com::Ptr<Types> types;
    // A missing model, a failed call and a call that succeeds without giving a list all count as
    // having no such type. Callers cannot tell a read failure from an unknown name, and both can
    // end in refuseUnknownType.
    if (!model || FAILED(noteComResult((model.GetInterfacePtr()->*getTypes)(&types), log)) || !types)
        return false;
    com::Ptr<Type> type;
    com::Bstr bstr(name.utf16());
    // Success alone is not enough: a lookup may succeed and still hand back no type.
    return SUCCEEDED(noteComResult(types->GetByName(bstr.get(), &type), log)) && type;
}

}  // namespace

GeodbKnowledgeGraphWorkspace::~GeodbKnowledgeGraphWorkspace()
{
    graph_ = nullptr;
}

uint32_t GeodbKnowledgeGraphWorkspace::open(com::Ptr<IWorkspace> workspace)
{
    // When the base fails, graph_ is left untouched, which is null on a new object; dataModel then
    // gives null and no type is found.
    if (GeodbWorkspace::open(workspace))
        return 1;
    graph_ = queryOrThrow<IKnowledgeGraphWorkspace>(workspace.GetInterfacePtr());
    return 0;
}

uint32_t GeodbKnowledgeGraphWorkspace::readVersionList(IORXFeature&, bool& endOfList)
{
    // The list is reported as finished, not as failed, so a caller reading to the end simply gets
    // no versions.
    endOfList = true;
    logNumberedMessage(logFile_, kORXWarning, kNoVersionList, "", "", "", "", "", "", "", "");
    return 0;
}

uint32_t GeodbKnowledgeGraphWorkspace::readHistoricalVersionList(IORXFeature&, bool& endOfList)
{
    endOfList = true;
    logNumberedMessage(logFile_, kORXWarning, kNoHistoricalVersionList, "", "", "", "", "", "", "", "");
    return 0;
}

// Only enterprise geodatabases keep versions to tell differences between.
uint32_t GeodbKnowledgeGraphWorkspace::nextDataset(IGeodbDataset*& dataset, com::Ptr<IUnknown>& companion)
{
    // Both outputs are cleared before the error is returned, so the caller is not left with
    // pointers from an earlier call.
    dataset = nullptr;
    companion = nullptr;
    return logNumberedMessage(logFile_, kORXError, kNoVersionDifferences, "Knowledge graph");
}

double GeodbKnowledgeGraphWorkspace::defaultXYScale()
{
    return kGraphScale;
}

double GeodbKnowledgeGraphWorkspace::defaultZScale()
{
    return kGraphScale;
}

// Asks for a new copy on each call and keeps none. A name that proves to be a relationship type
// therefore costs two copies, one for the entity lookup and one for the relationship lookup.
com::Ptr<IDEGraphDataModel> GeodbKnowledgeGraphWorkspace::dataModel()
{
    com::Ptr<IDEGraphDataModel> model;
    if (graph_ && FAILED(noteComResult(graph_->GetGraphDataModelCopy(&model), logFile_)))
        model = nullptr;
    return model;
}

bool GeodbKnowledgeGraphWorkspace::findEntityType(const wyn::ex::UString& name)
{
    return hasTypeNamed<IGraphEntityType>(dataModel(), &IDEGraphDataModel::get_GraphEntityTypes, name,
                                          logFile_);
}

bool GeodbKnowledgeGraphWorkspace::findRelationshipType(const wyn::ex::UString& name)
{
    return hasTypeNamed<IGraphRelationshipType>(dataModel(), &IDEGraphDataModel::get_GraphRelationshipTypes,
                                                name, logFile_);
}

com::Ptr<IFeatureWorkspace> GeodbKnowledgeGraphWorkspace::graphFeatureWorkspace()
{
    return queryOrThrow<IFeatureWorkspace>(graph_.GetInterfacePtr());
}

uint32_t GeodbKnowledgeGraphWorkspace::refuseUnknownType(const std::string& name)
{
    return logNumberedMessage(logFile_, kORXError, kNotAGraphType, name);
}

uint32_t GeodbKnowledgeGraphWorkspace::openDatasetForReading(const IORXString& name, IGeodbDataset*& dataset)
{
    // Cleared first, so every early return below leaves the caller with null.
    dataset = nullptr;
    com::Ptr<IDataset> esriDataset;
    bool exists = false;
    if (findTable(name, esriDataset, exists, graphFeatureWorkspace()))
        return 1;
    const std::string nameText = textOf(name);
    const std::string whereClause = whereClauseFor(nameText);
    // The dataset pointer, not the exists flag, decides here whether the name was found.
    if (!esriDataset) {
        ORXObsoleteStringArrayImp names;
        names.append(nameText);
        return reportMissingDataset(names);
    }
    const uint32_t kind = datasetKindOf(name, logFile_, readerSettings_, esriDataset);
    const ORXObsoleteStringImp where(whereClause);
    const wyn::ex::UString typeName(nameText.c_str());
    // Stays null for an invalid kind, and for an entity type that is neither spatial nor a table.
    // adoptReadingDataset is called even then and has to deal with null.
    IGeodbDataset* made = nullptr;
    if (kind == kKindInvalid) {
        // No dataset class reads it.
    } else if (!findEntityType(typeName)) {
        // The model is asked before the kind is looked at, so a relationship type whose dataset is
        // of kind kKindTable still gets the relationship class. Entity types are asked first, so a
        // name in both lists is read as an entity.
        if (!findRelationshipType(typeName))
            return refuseUnknownType(nameText);
        made = new GeodbKnowledgeGraphRelationship(name, logFile_, where, readerSettings_);
    } else if (isSpatialGeodbType(kind)) {
        made = new GeodbFeatureClass(name, logFile_, static_cast<int32_t>(kind), where, readerSettings_);
    } else if (kind == kKindTable) {
        made = new GeodbKnowledgeGraphEntity(name, logFile_, where, readerSettings_);
    }
    return adoptReadingDataset(made, kGraphProduct, nameText, esriDataset, dataset);
}

// The graph's feature workspace, which a dataset that is there but cannot
// be opened leaves without a warning.
uint32_t GeodbKnowledgeGraphWorkspace::findDatasetForWriting(const IORXString& name, WritePlan& plan,
                                                             bool& exists)
{
    // Kept in the plan before the search, so it is there whatever findTable returns.
    // settleWritingKind later goes by plan.existing.
    plan.featureWorkspace = graphFeatureWorkspace();
    return findTable(name, plan.existing, exists, plan.featureWorkspace);
}

// An existing dataset is what the graph says it is: an entity type keeps its
// kind (a table becomes an entity table), a relationship type is a
// relationship; a name that is neither is refused.
uint32_t GeodbKnowledgeGraphWorkspace::settleWritingKind(const IORXString& name, const WritePlan& plan,
                                                         uint32_t, uint32_t& kind)
{
    // For a new dataset the caller's kind stands. If that is kKindTable, makeDatasetForWriting has
    // no class for it.
    if (!plan.existing)
        return 0;
    const std::string nameText = textOf(name);
    const wyn::ex::UString typeName(nameText.c_str());
    // An entity type asked for as kKindTable becomes kKindGraphEntity, while kKindPoint stays
    // kKindPoint. A relationship type overrides whatever kind came in.
    if (findEntityType(typeName))
        kind = kind == kKindTable ? kKindGraphEntity : kind;
    else if (findRelationshipType(typeName))
        kind = kKindGraphRelationship;
    else
        return refuseUnknownType(nameText);
    return 0;
}

IGeodbDataset* GeodbKnowledgeGraphWorkspace::makeDatasetForWriting(uint32_t kind, const IORXString& name,
                                                                   const WritePlan& plan)
{
    // The constructors for writing take the log file before the name, those for reading the name
    // before the log file; the argument order picks the mode. A kind without a case, kKindTable
    // included, gives null.
    switch (kind) {
    case kKindGraphEntity:
        return new GeodbKnowledgeGraphEntity(logFile_, name, plan.parameters, plan.definition,
                                             writerSettings_);
    case kKindGraphRelationship:
        return new GeodbKnowledgeGraphRelationship(logFile_, name, plan.parameters, plan.definition,
                                                   writerSettings_);
    case kKindPoint:
    case kKindMultipoint:
    case kKindPolyline:
    case kKindPolygon:
        return new GeodbFeatureClass(logFile_, name, plan.parameters, plan.definition, writerSettings_);
    default: return nullptr;
    }
}
