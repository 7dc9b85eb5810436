// The two records a feature type's definition leaves for writing: the
// GEODB_ settings of its definition line and its user attributes.  Only
// declared here, so that any header can name them.
#pragma once

#include <memory>
#include <string>
#include <vector>

class ORXObsoleteStringArrayImp;
template <class Key, class Value>
class ORXTValHashDictionary;

// GEODB_ settings of one feature type's definition: keyword to value.
using ParameterDictionary = ORXTValHashDictionary<std::string, std::string>;

// The user attributes of one defined feature type (the workspace's record
// of its definition line): each array holds the attribute name and its type.
using GeodbAttributeDefinitions = std::vector<std::shared_ptr<ORXObsoleteStringArrayImp>>;
