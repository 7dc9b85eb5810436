// Values read from the engine's stored records (annotation elements,
// symbols, CIM objects).  A record is outside data: a value of the wrong
// kind, a number outside its type or not finite, or nesting deeper than a
// record ever has makes the record damaged, reported as RecordDamaged,
// never a conversion outside the type.
#pragma once

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace aoengine {

struct RecordDamaged : std::runtime_error {
    RecordDamaged() : std::runtime_error("The stored annotation is damaged.") {}
};

// Records nest a few levels (a symbol in an element in a group); this is
// far beyond any of them.
inline constexpr size_t kMaxRecordDepth = 64;

template <class T>
T recordValue(const nlohmann::json& value)
{
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean())
            throw RecordDamaged();
        return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string())
            throw RecordDamaged();
        return value.get<std::string>();
    } else if constexpr (std::is_floating_point_v<T>) {
        // Stored records hold finite numbers only; that is checked when
        // they are stored and when they are read.
        if (!value.is_number())
            throw RecordDamaged();
        return static_cast<T>(value.get<double>());
    } else {
        static_assert(std::is_integral_v<T>);
        using Limits = std::numeric_limits<T>;
        if (value.is_number_unsigned()) {
            const uint64_t number = value.get<uint64_t>();
            if (number > static_cast<uint64_t>(Limits::max()))
                throw RecordDamaged();
            return static_cast<T>(number);
        }
        if (value.is_number_integer()) {
            const int64_t number = value.get<int64_t>();
            if (number < static_cast<int64_t>(Limits::min()) ||
                (number > 0 && static_cast<uint64_t>(number) > static_cast<uint64_t>(Limits::max())))
                throw RecordDamaged();
            return static_cast<T>(number);
        }
        // Whole numbers written as reals (a colour component, an id).
        if (value.is_number_float()) {
            const double number = value.get<double>();
            const double bound = std::ldexp(1.0, Limits::digits);
            if (!std::isfinite(number) || number != std::trunc(number) || number >= bound ||
                number < (Limits::is_signed ? -bound : 0.0))
                throw RecordDamaged();
            return static_cast<T>(number);
        }
        throw RecordDamaged();
    }
}

// True when the JSON text nests no deeper than kMaxRecordDepth (brackets
// inside strings do not count).
bool withinRecordDepth(const uint8_t* data, size_t size);
// True when every number of the value is finite: only such a record can be
// read back.
bool onlyFiniteNumbers(const nlohmann::json& value);

}  // namespace aoengine
