// Importing the schema of a template geodatabase into another: its
// domains, tables and feature classes are made again, empty, in the
// target.  The document a caller names is the template geodatabase itself
// (a file geodatabase folder or a mobile geodatabase file).
#pragma once

#include "arcobjects/gdbxmlimport.h"
#include "com/errorinfo.h"
#include "com/object.h"

#include <string>
#include <vector>

namespace aoengine {

class NameMapping final : public com::Object<NameMapping, INameMapping> {
public:
    NameMapping(std::u16string name, bool conflicts) : name_(std::move(name)), conflicts_(conflicts) {}
    HRESULT get_Name(BSTR* name) override;
    HRESULT get_NameConflicts(VARIANT_BOOL* conflicts) override;
    HRESULT get_Children(IEnumNameMapping** children) override;

private:
    std::u16string name_;
    bool conflicts_;
};

class EnumNameMapping final : public com::Object<EnumNameMapping, IEnumNameMapping> {
public:
    explicit EnumNameMapping(std::vector<com::Ptr<INameMapping>> items) : items_(std::move(items)) {}
    HRESULT Next(INameMapping** mapping) override;
    HRESULT Reset() override;

private:
    std::vector<com::Ptr<INameMapping>> items_;
    std::size_t next_ = 0;
};

class GdbImporter final : public com::Object<GdbImporter, IGdbXmlImport, ISupportErrorInfo> {
public:
    HRESULT GenerateNameMapping(BSTR documentPath, IWorkspace* target, IEnumNameMapping** mapping,
                                VARIANT_BOOL* conflicts) override;
    HRESULT ImportWorkspace(BSTR documentPath, IEnumNameMapping* mapping, IWorkspace* target,
                            VARIANT_BOOL schemaOnly) override;
};

}  // namespace aoengine
