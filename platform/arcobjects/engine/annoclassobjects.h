// The symbol collection and the annotation classes of an annotation feature
// class.  Both are values: the class extension builds them from its
// extension properties and keeps their records there.
#pragma once

#include "arcobjects/engine/annotationobjects.h"

#include <map>

namespace aoengine {

class SymbolCollection
    : public com::Object<SymbolCollection, ISymbolCollection, IAnnotationRecord, ISupportErrorInfo> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_Symbol(LONG id, ITextSymbol** symbol) override;
    HRESULT Add(LONG id, ITextSymbol* symbol) override;
    HRESULT AddSymbol(ITextSymbol* symbol, BSTR name, LONG* id) override;
    // [{"id", "name", "symbol"}, ...]; an entry without a symbol holds the
    // default text symbol.
    nlohmann::json record() override;
    static com::Ptr<ISymbolCollection> fromRecord(const nlohmann::json& record);

private:
    struct Entry {
        std::u16string name;
        nlohmann::json symbol;
    };
    std::map<LONG, Entry> symbols_;
};

class AnnotationClassProperties : public com::Object<AnnotationClassProperties, IAnnotationClassProperties,
                                                     IAnnotationRecord, ISupportErrorInfo> {
public:
    HRESULT get_ClassID(LONG* id) override;
    HRESULT put_ClassID(LONG id) override;
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_SymbolID(LONG* id) override;
    HRESULT put_SymbolID(LONG id) override;
    nlohmann::json record() override;
    static com::Ptr<IAnnotationClassProperties> fromRecord(const nlohmann::json& record);

private:
    LONG classId_ = 0;
    std::u16string name_ = u"Default";
    LONG symbolId_ = 0;
};

class AnnotationClassCollection : public com::Object<AnnotationClassCollection, IAnnotationClassCollection,
                                                     IAnnotationRecord, ISupportErrorInfo> {
public:
    HRESULT get_Count(LONG* count) override;
    HRESULT get_NextClassID(LONG* id) override;
    HRESULT QueryItem(LONG classId, IAnnotationClassProperties** properties) override;
    HRESULT Add(IAnnotationClassProperties* properties) override;
    // [{"id", "name", "symbolId"}, ...]
    nlohmann::json record() override;
    static com::Ptr<IAnnotationClassCollection> fromRecord(const nlohmann::json& record);

private:
    std::map<LONG, nlohmann::json> classes_;
};

// The fields every annotation feature class has: the object id, the shape
// and the element with its ids and status.
class AnnotationClassDescription
    : public com::Object<AnnotationClassDescription, IAnnotationClassDescription, ISupportErrorInfo> {
public:
    HRESULT get_RequiredFields(IFields** fields) override;
};

void registerAnnotationClassObjects();

}  // namespace aoengine
