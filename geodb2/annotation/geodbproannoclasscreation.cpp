// Creating a Pro annotation feature class: a classic annotation class of
// the same name is created first (fields, default symbol, annotation
// class, reference scale), then the geoprocessing tool that upgrades
// datasets turns it into a Pro class in place.
#include "annotation/geodbannotationfeatureclass.h"

#include "core/geodbformattypes.h"
#include "core/geodbmessages.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/status.h"
#include "core/superstring.h"
#include "dataset/geodbesriobjects.h"

#include "arcobjects/gpgeoprocessor.h"
#include "arcobjects/table.h"
#include "arcobjects/workspace.h"
#include "com/bstr.h"
#include "com/variant.h"
#include "core/comresult.h"

namespace {

// The tool's name followed by the alias of its toolbox, the form in which the geoprocessor finds a
// system tool.
constexpr const char16_t* kUpgradeTool = u"UpgradeDataset_management";

}  // namespace

GeodbProAnnoFeatureClass::~GeodbProAnnoFeatureClass() = default;

// The definition goes to two objects: this one and a classic class of the same table name,
// definition and settings, which create() uses to make the data. It has to run before create().
uint32_t GeodbProAnnoFeatureClass::defineForWriting(IORXFeature& schema, com::Ptr<IUnknown> workspace)
{
    if (GeodbFeatureClass::defineForWriting(schema, workspace))
        return 1;
    classicAnnotationClass_ = std::make_unique<GeodbAnnotationFeatureClass_v9>(
        log_, tableName_, settingsDictionary_, definition_, writerSettings_);
    return failedAsOne(classicAnnotationClass_->defineForWriting(schema, workspace));
}

uint32_t GeodbProAnnoFeatureClass::create()
{
    const std::string name = tableName_.str();
    // A Pro annotation class draws its texts in map units of its own.
    if (coordSysName_.str().empty())
        return logNumberedMessage(log_, kORXError, kProAnnotationWithoutCoordinateSystem, name);
    if (const uint32_t status = buildGeometryDef(); status)
        return status;
    // Null when defineForWriting() has not run, and again after a classic class was created, so a
    // second create() needs a new definition.
    if (!classicAnnotationClass_)
        return 1;
    if (const uint32_t status = classicAnnotationClass_->create(); status)
        return status;
    // The helper is let go before the tool runs, because an object still holding the class could
    // keep it locked against the upgrade.
    classicAnnotationClass_.reset();
    return upgradeToPro();
}

uint32_t GeodbProAnnoFeatureClass::upgradeToPro()
{
    com::Ptr<IWorkspace> workspace(workspace_);
    if (!workspace)
        throw com::ComError(E_POINTER);
    com::Bstr path;
    noteComResult(workspace->get_PathName(path.out()), log_);
    com::Ptr<IGeoProcessor> geoprocessor = makeEsriObject<IGeoProcessor>(CLSID_GeoProcessor);
    com::Ptr<IVariantArray> parameters = makeEsriObject<IVariantArray>(CLSID_VarArray);
    if (!geoprocessor || !parameters)
        throw com::ComError(E_POINTER);
    // The tool takes the class by its catalog path: a workspace at D:\city.gdb and a table Labels
    // give D:\city.gdb\Labels.
    const std::string input = SuperString(path.get()).stdString() + "\\" + tableName_.str();
    noteComResult(parameters->Add(com::Variant(SuperString(input).ustring().utf16())), log_);
    com::Ptr<IGeoProcessorResult> result;
    const HRESULT hr = geoprocessor->Execute(com::Bstr(kUpgradeTool).get(), parameters, nullptr, &result);
    if (FAILED(hr))
        // The classic class stays: the texts it holds are not lost.
        return logNumberedMessage(log_, kORXError, kProAnnotationUpgradeFailed, tableName_.str(),
                                  int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(geoprocessor, IGeoProcessor::iid));
    return afterCreate();
}

uint32_t GeodbProAnnoFeatureClass::afterCreate()
{
    if (!workspace_)
        throw com::ComError(E_POINTER);
    // The tool changes the class behind this object's back, so a reference from before the upgrade
    // is dropped and the class is opened again by name.
    featureClass_ = nullptr;
    // A success code without a class counts as a failure too, since the base step that follows is
    // meant for an open class.
    if (HRESULT hr = workspace_->OpenFeatureClass(SuperString(tableName_.str()).bstr(), &featureClass_);
        FAILED(hr) || !featureClass_)
        return logNumberedMessage(log_, kORXError, kDatasetNotCreated, "pro annotation feature class",
                                  tableName_.str(), int64ToString(static_cast<int32_t>(hr)),
                                  getComErrorText(workspace_, IFeatureWorkspace::iid));
    return GeodbFeatureClass::afterCreate();
}
