// Features as JSON: one object per feature, as the feature files and the
// recorder pipeline write them, one per line.
//
//   {"feature_type": "roads",
//    "coordinate_system": "LL84",                      (when set)
//    "attributes": {"name": "Main St",                 (a text)
//                   "lanes": {"int32": 2},             (typed values)
//                   "label": {"text": "...", "encoding": "utf-16le"},
//                   "photo": {"binary": "<base64>"},
//                   "width": {"null": "real64"}},
//    "geometry_text_attributes": ["leader"],           (when declared)
//    "shape": {"type": 2, "dimension": 2,              (classic shape, when set)
//              "vertices": [[0, 0], [1, 1]],
//              "parts": [{"type": 8, "rings": [[0, 5], [5, 4]]}]},
//    "geometry": {...} or null}                        (the geometry object)
//
// Typed values name their type: int8, uint8, int16, uint16, int32, uint32,
// int64, uint64, real32, real64 (non-finite as "NaN", "Infinity",
// "-Infinity"), boolean.  On reading, a bare JSON number is an int32 (int64
// or uint64 when it needs more) or a real64, a bare true/false a boolean and
// a bare null a null text.  Texts in the file are UTF-8.
#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class IORXFeature;
class IORXGeometry;

namespace orxhost {

using Json = nlohmann::ordered_json;

class HostFeature;

Json featureToJson(const IORXFeature& feature);
// Fills `feature` (after reset); false with a description in `error` when
// the object is not a feature.
bool featureFromJson(const Json& json, IORXFeature& feature, std::string& error);

std::string featureToJsonLine(const IORXFeature& feature);

// The attributes of a feature of another maker, in its order: each name and
// value as UTF-8 text (the name read in the system encoding).
std::vector<std::pair<std::string, std::string>> attributeTexts(const IORXFeature& feature);

// Writes features as lines of featureToJson's text without building the
// document: each line is appended to one buffer that is reused, and the
// attribute names of a feature type are converted once.
class FeatureLineWriter {
public:
    // The feature's line, without the line end; valid until the next call.
    const std::string& line(const IORXFeature& feature);
    // Why the last feature's geometry could not be read (its line then
    // holds an "unknown" geometry); empty when it could.
    const std::string& error() const { return error_; }

private:
    // One attribute name as the last feature of its type had it.
    struct Key {
        std::string name;  // as the feature holds it (system encoding)
        std::string text;  // the quoted, escaped UTF-8 name and the colon
    };

    void appendAttributes(const HostFeature& feature, std::vector<Key>& keys);
    std::vector<Key>& keysOf(const std::string& featureType);

    std::string line_;
    std::string error_;
    std::unordered_map<std::string, std::vector<Key>> types_;
    std::string lastType_;
    std::vector<Key>* lastKeys_ = nullptr;
};

// Reads feature lines into features, as a stream, keeping the parser and
// its buffers from one line to the next.  A line the stream does not take
// is read again as a document, whose messages name what is wrong.
class FeatureLineReader {
public:
    FeatureLineReader();
    ~FeatureLineReader();
    FeatureLineReader(const FeatureLineReader&) = delete;
    FeatureLineReader& operator=(const FeatureLineReader&) = delete;

    // Fills `feature` (after reset) from one line; false with the reason in
    // `error` when the line is no feature.  Never throws for bad input.
    bool read(std::string_view line, IORXFeature& feature, std::string& error);

private:
    struct Stream;
    std::unique_ptr<Stream> stream_;
};

// One line read by a reader of the calling thread.
bool featureFromJsonLine(std::string_view line, IORXFeature& feature, std::string& error);

// The geometry text form of features: the geometry's JSON.  Null (and an
// error) when the text is no geometry.
std::string geometryText(const IORXGeometry& geometry);
IORXGeometry* geometryFromText(const std::string& text, std::string& error);

}  // namespace orxhost
