// The feature-linked annotation of a feature: every annotation row related
// to it through a relationship class whose destination is an annotation
// class is read as classic annotation and merged into the feature as the
// "geodb_text{}." lists, one element per text.
#include "dataset/geodbkindmakers.h"
#include "dataset/geodbspatialfeature.h"

#include "arcobjects/geometryenums.h"
#include "core/comresult.h"
#include "core/geodbmessages.h"
#include "core/geodbutilitycenter.h"
#include "core/numberconversion.h"
#include "core/numberedmessages.h"
#include "core/orxobsoletestringimp.h"
#include "core/readersettings.h"
#include "core/superstring.h"

#include "arcobjects/annotation.h"
#include "arcobjects/dataset.h"
#include "arcobjects/esrisystem.h"
#include "arcobjects/relationship.h"
#include "arcobjects/row.h"
#include "arcobjects/table.h"
#include "com/bstr.h"
#include "orx/iorxfeature.h"
#include "orx/iorxgeometryall.h"
#include "orx/iorxlogfile.h"
#include "orx/iorxsession.h"

#include <array>
#include <memory>

namespace {

// How a column's value is obtained: Given values are worked out in the reading loop, the others
// are fetched from the annotation as encoded text, real, integer or plain string.
enum class Form { Given, Text, Real, Integer, AsIs };

// The fallback stands in when the annotation lacks the attribute, so a list still gets an element
// and stays in step with the others.
struct ListColumn {
    const char* name;
    Form form;
    const char* fallback;
};

// The lists, in the order they are set and each annotation's values are
// appended.
constexpr std::array<ListColumn, 30> kColumns{{
    {"geodb_text_feat_class_name", Form::Given, ""},
    {"geodb_text_string", Form::Text, ""},
    {"geodb_text_x_coord", Form::Given, ""},
    {"geodb_text_y_coord", Form::Given, ""},
    {"geodb_text_angle", Form::Given, ""},
    {"geodb_text_flip_angle", Form::Real, "0"},
    {"geodb_anno_class_id", Form::Integer, "-1"},
    {"geodb_symbol_id", Form::Integer, "-1"},
    {"geodb_h_align", Form::AsIs, ""},
    {"geodb_v_align", Form::AsIs, ""},
    {"geodb_text_word_spacing", Form::Real, "0"},
    {"geodb_text_character_width", Form::Real, "100"},
    {"geodb_font_size", Form::Real, "0"},
    {"geodb_text_x_offset", Form::Real, "0"},
    {"geodb_text_y_offset", Form::Real, "0"},
    {"geodb_text_ref_scale", Form::Real, "0"},
    {"geodb_text_size", Form::Real, "0"},
    {"geodb_right_to_left", Form::AsIs, ""},
    {"geodb_color", Form::AsIs, ""},
    {"geodb_font_name", Form::AsIs, ""},
    {"geodb_font_bold", Form::AsIs, ""},
    {"geodb_font_underline", Form::AsIs, ""},
    {"geodb_font_strikethrough", Form::AsIs, ""},
    {"geodb_font_italic", Form::AsIs, ""},
    {"geodb_font_weight", Form::AsIs, ""},
    {"geodb_font_charset", Form::AsIs, ""},
    {"geodb_text_leader_line", Form::AsIs, ""},
    {"geodb_text_leader_line_anchor_point", Form::AsIs, ""},
    {"geodb_text_break_char", Form::Integer, "-1"},
    {"geodb_text_clip", Form::AsIs, ""},
}};

// Positions in kColumns of the columns the loops treat specially; reordering the first five rows
// means changing these too.
constexpr size_t kClassName = 0, kTextString = 1, kX = 2, kY = 3, kAngle = 4;
const char* const kUtf16 = "utf-16le";

// The value of one column of a read annotation, or its fallback.
std::string columnValue(const IORXFeature& annotation, const ListColumn& column)
{
    // A missing attribute is no error. For example, an annotation without
    // geodb_text_character_width gives "100", and one without geodb_symbol_id gives "-1".
    switch (column.form) {
    case Form::Real: {
        double value = 0.0;
        return annotation.getAttributeReal(column.name, value) ? doubleToString(value) : column.fallback;
    }
    case Form::Integer: {
        int32_t value = 0;
        return annotation.getAttributeInt(column.name, value) ? int64ToString(value) : column.fallback;
    }
    case Form::Text: {
        ORXObsoleteStringImp value;
        return annotation.getAttributeEncoded(column.name, kUtf16, value) ? value.str() : column.fallback;
    }
    case Form::AsIs: {
        ORXObsoleteStringImp value;
        return annotation.getAttribute(column.name, value) ? value.str() : column.fallback;
    }
    // The caller fills the Given columns itself, so this case just completes the switch.
    case Form::Given: break;
    }
    return column.fallback;
}

}  // namespace

// Needs row_ to be set. Returns 0 when the feature has no linked annotation class, nonzero when an
// annotation can't be read, and throws ComError when a required COM pointer is null. The feature
// is changed only at the very end, so a failure on the way leaves it without partial lists.
uint32_t GeodbSpatialFeature::readLinkedAnnotation(IORXFeature& feature)
{
    com::Ptr<IObject> object(row_);
    if (!object)
        throw com::ComError(E_POINTER);
    com::Ptr<IObjectClass> objectClass;
    noteComResult(object->get_Class(&objectClass), log_);
    if (!objectClass)
        throw com::ComError(E_POINTER);
    com::Ptr<IEnumRelationshipClass> classes;
    // The origin role limits the search to relationship classes that start at this feature's
    // class. Failing to get them counts as having none.
    if (FAILED(objectClass->get_RelationshipClasses(esriRelRoleOrigin, &classes)) || !classes)
        return 0;
    // One list per column, shared by all relationship classes. Element n of every list describes
    // the same text, so each annotation must append to all of them or to none.
    std::array<ORXObsoleteStringArrayImp, kColumns.size()> lists;
    bool found = false;
    noteComResult(classes->Reset(), log_);
    com::Ptr<IRelationshipClass> relationship;
    while (classes->Next(&relationship) == S_OK) {
        if (!relationship)
            throw com::ComError(E_POINTER);
        com::Ptr<IObjectClass> destination;
        noteComResult(relationship->get_DestinationClass(&destination), log_);
        com::Ptr<IDataset> dataset(destination);
        if (!dataset)
            throw com::ComError(E_POINTER);
        com::Bstr browseName;
        noteComResult(dataset->get_BrowseName(browseName.out()), log_);
        std::string className = SuperString(browseName.get()).stdStringRef();
        com::Ptr<IUnknown> extension;
        noteComResult(com::Ptr<IClass>(destination)->get_Extension(&extension), log_);
        // A destination without the annotation extension is an ordinary related table and is
        // passed over.
        if (!com::Ptr<IAnnoClass>(extension))
            continue;
        // Set once an annotation class is seen, even if no row is related; the lists are then
        // handed over empty.
        found = true;
        com::Ptr<ISet> related;
        noteComResult(relationship->GetObjectsRelatedToObject(object, &related), log_);
        if (!related)
            throw com::ComError(E_POINTER);
        noteComResult(related->Reset(), log_);
        IORXSession* session = nullptr;
        if (getUtilityService(log_, session))
            return 1;
        // One scratch feature serves all annotations of this relationship class. Errors in the
        // loop below set status and break instead of returning, so that destroyFeature is still
        // reached.
        IORXFeature* scratch = session->createFeature();
        com::Ptr<IUnknown> item;
        uint32_t status = 0;
        while (status == 0 && related->Next(&item) == S_OK) {
            if (!com::Ptr<IAnnotationFeature>(item))
                continue;
            // Annotation rows are read by the annotation kind's feature.
            const auto make = kindMakers(kKindAnnotation).readingFeature;
            // Owned for one pass of the loop. If the annotation kind has no registered maker the
            // pointer is null, the cast below gives null too, and the read ends with the
            // unexpected object error.
            const std::unique_ptr<IGeodbFeature> made(make ? make(log_, readerSettings_) : nullptr);
            auto* annotationFeature = dynamic_cast<GeodbSpatialFeature*>(made.get());
            if (!annotationFeature) {
                logNumberedMessage(log_, kORXError, kUnexpectedObject);
                status = 1;
                break;
            }
            GeodbSpatialFeature& annotation = *annotationFeature;
            // The annotation is read under its own class's name, not under
            // the name of the table being read.
            annotation.tableName_ = className;
            if (annotation.setRowAndTable(com::Ptr<IRow>(item), com::Ptr<ITable>(destination))) {
                status = 1;
                break;
            }
            // An annotation without geometry is skipped with a warning before anything is
            // appended, so the lists keep equal lengths.
            if (annotation.geometryType() == esriGeometryNull) {
                logNumberedMessage(log_, kORXWarning, kLinkedAnnotationWithoutText, className);
                continue;
            }
            // What one annotation set must not show as another's.
            scratch->reset();
            if (annotation.fetchFeature(*scratch)) {
                status = 1;
                break;
            }
            ORXObsoleteStringImp readName;
            // The name the annotation reports replaces the browse name, for this row's list value
            // and for the rows of the class that follow.
            if (scratch->getAttribute("geodb_text_feat_class_name", readName))
                className = readName.str();
            const IORXGeometry* geometry = scratch->getGeometryConst();
            const auto* text = geometry ? static_cast<const IORXText*>(geometry->castTo(kORXText)) : nullptr;
            // The location is found through the text, so a non-null location also proves that text
            // can be used for the rotation below.
            const IORXGeometry* location = text ? text->getLocation() : nullptr;
            if (!location) {
                logNumberedMessage(log_, kORXWarning, kLinkedAnnotationWithoutText, className);
                continue;
            }
            // A location that is not a point leaves both coordinates at 0, and the annotation is
            // still listed.
            double x = 0.0, y = 0.0;
            if (const auto* point = static_cast<const IORXPoint*>(location->castTo(kORXPoint))) {
                x = point->getX();
                y = point->getY();
            }
            // Appends exactly one value to each list. A text at x 5, y 7 without a flip angle puts
            // 5 into lists[2], 7 into lists[3] and the fallback "0" into lists[5].
            for (size_t i = 0; i < kColumns.size(); ++i) {
                std::string value;
                if (i == kClassName)
                    value = className;
                else if (i == kX)
                    value = doubleToString(x);
                else if (i == kY)
                    value = doubleToString(y);
                else if (i == kAngle)
                    value = doubleToString(text->getRotation());
                else
                    value = columnValue(*scratch, kColumns[i]);
                lists[i].appendString(ORXObsoleteStringImp(value));
            }
        }
        session->destroyFeature(scratch);
        // Checked after the scratch feature is destroyed; the lists gathered so far are discarded.
        if (status)
            return status;
    }
    // With no linked annotation class the feature gets no geodb_text attributes at all.
    if (!found)
        return 0;
    for (size_t i = 0; i < kColumns.size(); ++i) {
        // Joins the list prefix and the column name, as in "geodb_text{}.geodb_text_size".
        const std::string name = std::string("geodb_text{}.") + kColumns[i].name;
        // The strings were fetched as UTF-16LE bytes in columnValue, so they have to be set under
        // the same encoding to be read back correctly.
        if (i == kTextString)
            feature.setListAttributeEncoded(ORXObsoleteStringImp(name), lists[i], kUtf16);
        else
            feature.setListAttribute(name.c_str(), lists[i]);
    }
    return 0;
}
