// The sensor products a new mosaic dataset can be made for, each with its
// bands: name and wavelength range in nanometres, as the texts stored.
#pragma once

#include <string>
#include <vector>

struct ProductBand {
    const char* name;
    const char* minimum;
    const char* maximum;
};

// The bands of the product keyword, compared exactly; empty for a keyword
// without built-in bands ("CUSTOM" among them).
const std::vector<ProductBand>& productBandsOf(const std::string& keyword);
