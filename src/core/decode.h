// One generic, table-driven decoder for every record that arrives as JSON: command
// arguments, agent-service replies and native bridge messages.
//
// A record describes itself once, with its name and its members in declared order:
//
//     template <> struct RecordTraits<LocalFileWatch> {
//         static constexpr std::string_view name = "LocalFileWatch";
//         static constexpr auto fields = std::make_tuple(
//             field("watch_id", &LocalFileWatch::watch_id),
//             field("recursive", &LocalFileWatch::recursive),
//             field_with_default("created_at", &LocalFileWatch::created_at));
//     };
//
// and `decode_value<LocalFileWatch>(json)` / `encode_value(record)` follow the rules below.
//
// From a JSON object: each member by its exact key, other keys skipped; members are taken
// in key order (our objects keep keys sorted), so a type fault in any present member is
// reported before a missing one; after the last key the first missing required member in
// declared order fails. `std::optional` members that are absent or null are none; members
// marked `field_with_default` keep the value the struct initialises them with.
// From a JSON array: one element per member in declared order; a short array fails unless
// every missing member has a default; a long array fails. Anything else fails.
//
// The messages are the JSON reader's own:
//   missing field `<key>`
//   invalid type: <found>, expected <expectation>
//   invalid value: <found>, expected <expectation>
//   invalid length <n>, expected <expectation>
// e.g. "invalid type: floating point `1.0`, expected u32", "invalid value: integer `-1`,
// expected u32", "invalid length 2, expected struct LocalFileWatch with 3 elements".
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json_text.h"
#include "core/result.h"

namespace norvanta::decode {

// How a value is named in a reader message: "null", "boolean `true`", "integer `5`",
// "floating point `1.5`", "string \"a\"", "sequence", "map".
std::string describe(const Json& value);

std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);
std::string invalid_length(std::size_t length, std::string_view expected);
std::string missing_field(std::string_view key);
std::string unknown_variant(std::string_view found, const std::vector<std::string_view>& expected);

// ---- members of a record ------------------------------------------------------------

template <class R, class M>
struct FieldDef {
    std::string_view key;
    M R::*member;
    bool defaulted;
};

template <class R, class M>
constexpr FieldDef<R, M> field(std::string_view key, M R::*member) {
    return {key, member, false};
}

// A member that may be left out (in an object or at the end of an array); it keeps the
// value the record's type gives it.
template <class R, class M>
constexpr FieldDef<R, M> field_with_default(std::string_view key, M R::*member) {
    return {key, member, true};
}

template <class R>
struct RecordTraits;  // specialised by each record: `name` and `fields`

template <class R>
concept Record = requires {
    { RecordTraits<R>::name } -> std::convertible_to<std::string_view>;
    RecordTraits<R>::fields;
};

// Enumerations written as texts: specialise with a list of {text, value} pairs.
template <class E>
struct EnumTraits;

template <class E>
concept TextEnum = requires {
    EnumTraits<E>::values;
};

// ---- codecs -------------------------------------------------------------------------

template <class T, class Enable = void>
struct Codec;

template <class T>
Result<T> decode_value(const Json& value) {
    return Codec<T>::decode(value);
}

template <class T>
OrderedJson encode_value(const T& value) {
    return Codec<T>::encode(value);
}

template <class T>
std::string encode_text(const T& value) {
    return to_json_text(encode_value(value));
}

template <>
struct Codec<std::string> {
    static Result<std::string> decode(const Json& v) {
        if (v.is_string()) return v.get<std::string>();
        return fail(invalid_type(v, "a string"));
    }
    static OrderedJson encode(const std::string& v) { return v; }
};

template <>
struct Codec<bool> {
    static Result<bool> decode(const Json& v) {
        if (v.is_boolean()) return v.get<bool>();
        return fail(invalid_type(v, "a boolean"));
    }
    static OrderedJson encode(bool v) { return v; }
};

// Integer kinds: a float is a type fault, an integer outside the range a value fault.
namespace detail {
template <class I>
constexpr std::string_view integer_name() {
    if constexpr (std::is_same_v<I, std::uint8_t>) return "u8";
    else if constexpr (std::is_same_v<I, std::uint16_t>) return "u16";
    else if constexpr (std::is_same_v<I, std::uint32_t>) return "u32";
    else if constexpr (std::is_same_v<I, std::uint64_t>) return "u64";
    else if constexpr (std::is_same_v<I, std::int32_t>) return "i32";
    else if constexpr (std::is_same_v<I, std::int64_t>) return "i64";
}
}  // namespace detail

template <class I>
struct Codec<I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>>> {
    static Result<I> decode(const Json& v) {
        constexpr auto name = detail::integer_name<I>();
        if (v.is_number_unsigned()) {
            auto n = v.get<std::uint64_t>();
            if (n > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return fail(invalid_value(v, name));
            return static_cast<I>(n);
        }
        if (v.is_number_integer()) {
            auto n = v.get<std::int64_t>();
            if (n < static_cast<std::int64_t>(std::numeric_limits<I>::min()) ||
                (n >= 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<I>::max())))
                return fail(invalid_value(v, name));
            return static_cast<I>(n);
        }
        return fail(invalid_type(v, name));
    }
    static OrderedJson encode(I v) { return v; }
};

template <>
struct Codec<double> {
    static Result<double> decode(const Json& v) {
        if (v.is_number()) return v.get<double>();
        return fail(invalid_type(v, "f64"));
    }
    static OrderedJson encode(double v) { return v; }
};

// Any JSON value, kept as it came (objects keep sorted keys).
template <>
struct Codec<Json> {
    static Result<Json> decode(const Json& v) { return v; }
    static OrderedJson encode(const Json& v) { return OrderedJson(v); }
};

template <class T>
struct Codec<std::optional<T>> {
    static Result<std::optional<T>> decode(const Json& v) {
        if (v.is_null()) return std::optional<T>{};
        auto inner = Codec<T>::decode(v);
        if (!inner) return inner.failure();
        return std::optional<T>(std::move(inner).value());
    }
    static OrderedJson encode(const std::optional<T>& v) { return v ? Codec<T>::encode(*v) : OrderedJson(nullptr); }
};

template <class T>
struct Codec<std::vector<T>> {
    static Result<std::vector<T>> decode(const Json& v) {
        if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.size());
        for (const auto& element : v) {
            auto item = Codec<T>::decode(element);
            if (!item) return item.failure();
            out.push_back(std::move(item).value());
        }
        return out;
    }
    static OrderedJson encode(const std::vector<T>& v) {
        OrderedJson out = OrderedJson::array();
        for (const auto& item : v) out.push_back(Codec<T>::encode(item));
        return out;
    }
};

// A map of texts to values; written with its keys sorted.
template <class T>
struct Codec<std::map<std::string, T>> {
    static Result<std::map<std::string, T>> decode(const Json& v) {
        if (!v.is_object()) return fail(invalid_type(v, "a map"));
        std::map<std::string, T> out;
        for (auto it = v.begin(); it != v.end(); ++it) {
            auto item = Codec<T>::decode(it.value());
            if (!item) return item.failure();
            out.emplace(it.key(), std::move(item).value());
        }
        return out;
    }
    static OrderedJson encode(const std::map<std::string, T>& v) {
        OrderedJson out = OrderedJson::object();
        for (const auto& [key, item] : v) out[key] = Codec<T>::encode(item);
        return out;
    }
};

template <TextEnum E>
struct Codec<E> {
    static Result<E> decode(const Json& v) {
        if (!v.is_string()) return fail(invalid_type(v, "variant identifier"));
        const auto& text = v.get_ref<const std::string&>();
        std::vector<std::string_view> names;
        for (const auto& [name, value] : EnumTraits<E>::values) {
            if (text == name) return value;
            names.push_back(name);
        }
        return fail(unknown_variant(text, names));
    }
    static OrderedJson encode(E e) {
        for (const auto& [name, value] : EnumTraits<E>::values)
            if (value == e) return std::string(name);
        return nullptr;
    }
};

template <Record R>
struct Codec<R> {
    static constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(RecordTraits<R>::fields)>>;

    static std::string expectation() { return "struct " + std::string(RecordTraits<R>::name); }

    static Result<R> decode(const Json& v) {
        if (v.is_object()) return from_object(v);
        if (v.is_array()) return from_array(v);
        return fail(invalid_type(v, expectation()));
    }

    static OrderedJson encode(const R& record) {
        OrderedJson out = OrderedJson::object();
        std::apply([&](const auto&... f) { ((out[std::string(f.key)] = encode_member(record.*(f.member))), ...); },
                   RecordTraits<R>::fields);
        return out;
    }

private:
    template <class M>
    static OrderedJson encode_member(const M& m) {
        return Codec<M>::encode(m);
    }

    template <class M>
    static constexpr bool is_optional(const std::optional<M>*) {
        return true;
    }
    static constexpr bool is_optional(const void*) { return false; }

    template <class F>
    static bool may_be_absent(const F& f) {
        using M = std::remove_reference_t<decltype(std::declval<R&>().*(f.member))>;
        return f.defaulted || is_optional(static_cast<const M*>(nullptr));
    }

    template <class F>
    static std::optional<std::string> read_member(R& out, const F& f, const Json& element) {
        using M = std::remove_reference_t<decltype(out.*(f.member))>;
        auto decoded = Codec<M>::decode(element);
        if (!decoded) return decoded.error();
        out.*(f.member) = std::move(decoded).value();
        return std::nullopt;
    }

    static Result<R> from_object(const Json& v) {
        R out{};
        bool seen[count] = {};
        for (auto it = v.begin(); it != v.end(); ++it) {
            std::optional<std::string> error;
            std::size_t index = 0;
            std::apply(
                [&](const auto&... f) {
                    ((!error && !seen[index] && f.key == it.key()
                          ? (seen[index] = true, error = read_member(out, f, it.value()), void())
                          : void(),
                      ++index),
                     ...);
                },
                RecordTraits<R>::fields);
            if (error) return fail(*error);
        }
        std::optional<std::string> missing;
        std::size_t index = 0;
        std::apply(
            [&](const auto&... f) {
                ((!missing && !seen[index] && !may_be_absent(f) ? (missing = missing_field(f.key), void()) : void(),
                  ++index),
                 ...);
            },
            RecordTraits<R>::fields);
        if (missing) return fail(*missing);
        return out;
    }

    static Result<R> from_array(const Json& v) {
        R out{};
        std::optional<std::string> error;
        std::size_t index = 0;
        const std::size_t length = v.size();
        std::apply(
            [&](const auto&... f) {
                (([&] {
                     if (error) return;
                     if (index < length) {
                         error = read_member(out, f, v[index]);
                     } else if (!f.defaulted) {
                         error = invalid_length(index, expectation() + " with " + std::to_string(count) +
                                                           (count == 1 ? " element" : " elements"));
                     }
                     ++index;
                 }()),
                 ...);
            },
            RecordTraits<R>::fields);
        if (error) return fail(*error);
        if (length > count) return fail(invalid_length(length, "fewer elements in array"));
        return out;
    }
};

}  // namespace norvanta::decode
