// The game's JSON document model (Json), its parser and writer, and the record mapping that every tuning
// record, level file and saved record uses. Game headers include this file, never a JSON library.
//
// ---------------------------------------------------------------------------------------------------------
// Record mapping: declare the fields once, read and write them both
// ---------------------------------------------------------------------------------------------------------
//
//   struct GrowConfig {
//       float Multiplier = 1.5f;             // member initialisers are the defaults
//       int MaxFloors = 6;
//       std::vector<int> Steps;
//       ShieldConfig Shield;                 // a nested record (it has its own Visit)
//       std::vector<ShieldConfig> Extra;     // a list of records
//
//       template <class V>
//       void Visit(V& v) {
//           v("Multiplier", Multiplier);      // member name in the document, then the field
//           v("MaxFloors", MaxFloors);
//           v("Steps", Steps);
//           v("Shield", Shield);
//           v("Extra", Extra);
//       }
//   };
//
//   GrowConfig cfg;                                  // starts with its defaults
//   JsonReadRecord(doc, cfg, "grow.json");           // reads over them; the file name goes into warnings
//   Json back = JsonWriteRecord(cfg);                // members in Visit order
//
// Reading rules (the same at every depth):
//   - a member the document does not have keeps the field's default;
//   - members the record does not name are ignored (JsonUnknownMembers, at the end of this file, lists
//     them for callers that want to point at typos);
//   - a member of the wrong type logs a warning naming the file and the member path
//     (e.g. "buildings[2].team") and keeps the field's default;
//   - in a list, an element of the wrong type becomes a default element, so parallel lists keep their
//   indices.
//   - integers read into float fields; a float with an integral value (3.0) reads into an int field.
//
// Field types supported out of the box: bool, every integer type, enums (by their integer value), float,
// double, std::string, Json (any value, kept as it is), Vector2 / Vector3 ({"x", "y", "z"} objects),
// Color ({"r", "g", "b", "a"}), std::vector of any supported type, and records (types with Visit).
// Any other type: specialise JsonTraits<T> with Read and Write (ValueCurve.h shows how).
// A Visit that needs to fix values up after reading can test `if constexpr (V::IsReading)`.
// ---------------------------------------------------------------------------------------------------------
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/Math.h"

namespace lf {

// Where and why a document could not be read. line and column are 1-based (column counts characters);
// both are 0 when the error is not at a position (for example a missing file).
struct JsonError {
    std::string file;
    int line = 0;
    int column = 0;
    std::string message;

    std::string ToString() const;  // "file:line:column: message"
};

struct JsonMember;

// One JSON value. Numbers keep the difference between integers (int64) and floats (double); objects keep
// their members in insertion order (and Dump writes them in that order). Reading accessors never fail:
// a missing member or a value of another type gives the default passed in.
class Json {
public:
    enum class Type { Null, Bool, Int, Float, String, Array, Object };
    using Array_t = std::vector<Json>;
    using Object_t = std::vector<JsonMember>;

    // (Constructors are defined after JsonMember: they need it complete.)
    Json() = default;
    Json(std::nullptr_t);
    Json(bool b);
    template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Json(T v);
    Json(double d);
    Json(float f);  // stored as the double with the float's shortest decimal form, so 0.1f writes "0.1"
    Json(const char* s);
    Json(std::string s);
    Json(std::string_view s);

    static Json Object();  // an empty object
    static Json Array();   // an empty array
    // An object with exactly these members, in this order (repeated names are kept as given).
    static Json FromMembers(Object_t members);

    // Parses one document (strict JSON; a leading UTF-8 byte order mark is skipped; bytes inside strings
    // are kept as they are, valid UTF-8 or not). On failure returns nothing and fills *err, or logs the
    // error when err is null. fileName only labels the error.
    static std::optional<Json> Parse(std::string_view text, std::string_view fileName = {},
                                     JsonError* err = nullptr);
    // Reads and parses a file; a missing or unreadable file is an error like a malformed one.
    static std::optional<Json> ParseFile(const std::filesystem::path& path, JsonError* err = nullptr);

    // Writes the document. indent < 0: compact on one line; indent >= 0: one value per line, nested
    // values indented by that many spaces. Floats are written so that they read back to the same double
    // and always with a '.' or exponent, so they read back as floats; NaN and infinity are written as null.
    // The text is always valid UTF-8: Parse keeps invalid bytes inside strings as they are, and Dump
    // writes each byte that starts no valid UTF-8 sequence as U+FFFD.
    std::string Dump(int indent = -1) const;

    Type type() const { return static_cast<Type>(value_.index()); }
    static const char* TypeName(Type t);  // "null", "a boolean", "an integer", … (for messages)
    bool IsNull() const { return type() == Type::Null; }
    bool IsBool() const { return type() == Type::Bool; }
    bool IsInt() const { return type() == Type::Int; }
    bool IsFloat() const { return type() == Type::Float; }
    bool IsNumber() const { return IsInt() || IsFloat(); }
    bool IsString() const { return type() == Type::String; }
    bool IsArray() const { return type() == Type::Array; }
    bool IsObject() const { return type() == Type::Object; }

    // Number of array items or object members; 0 for every other value.
    size_t size() const;
    bool empty() const { return size() == 0; }

    // Object member by name (the first one, should a document repeat a name), or null.
    const Json* Find(std::string_view key) const;
    Json* Find(std::string_view key);
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // Member or item, or a shared null value when there is none: doc["a"]["b"][2].AsInt() is always safe.
    const Json& operator[](std::string_view key) const;
    const Json& operator[](const char* key) const { return (*this)[std::string_view(key)]; }
    const Json& operator[](size_t index) const;
    const Json& operator[](int index) const;  // so that j[0] is not taken for a null member name

    // Array items / object members, in order; empty for other values. On a temporary they hand back
    // the contents themselves, so `for (auto& item : Load().Items())` does not read a destroyed value.
    const Array_t& Items() const&;
    const Object_t& Members() const&;
    Array_t Items() &&;
    Object_t Members() &&;

    // Typed reads: the value when the type fits, the default otherwise. AsInt also accepts a float with an
    // integral value; AsFloat accepts integers.
    int64_t AsInt(int64_t def = 0) const;
    double AsFloat(double def = 0.0) const;
    bool AsBool(bool def = false) const;
    std::string AsString(std::string_view def = {}) const;
    // The stored value when it has exactly that type, or null (no conversion, no copy).
    const std::string* GetString() const { return std::get_if<std::string>(&value_); }
    const int64_t* GetInt() const { return std::get_if<int64_t>(&value_); }
    const double* GetFloat() const { return std::get_if<double>(&value_); }

    // Builders. Set replaces an existing member's value in place (its position is kept) or appends;
    // Push appends an item. On a null value both first turn it into an object / array; on any other
    // type they log an error and do nothing. Both return *this for chaining.
    Json& Set(std::string_view key, Json value);
    Json& Push(Json value);
    bool Remove(std::string_view key);  // true when the member existed

    // Same type and same contents; objects compare their members in order; 1 and 1.0 differ.
    friend bool operator==(const Json& a, const Json& b);

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array_t, Object_t> value_;
};

struct JsonMember {
    std::string key;
    Json value;
    friend bool operator==(const JsonMember&, const JsonMember&) = default;
};

inline Json::Json(std::nullptr_t) {}
inline Json::Json(bool b) : value_(b) {}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) Json::Json(T v) {
    if constexpr (std::is_unsigned_v<T> && sizeof(T) >= sizeof(int64_t)) {
        if (v > static_cast<T>(std::numeric_limits<int64_t>::max())) {
            value_ = static_cast<double>(v);
            return;
        }
    }
    value_ = static_cast<int64_t>(v);
}
inline Json::Json(double d) : value_(d) {}
inline Json::Json(const char* s) : value_(std::string(s ? s : "")) {}
inline Json::Json(std::string s) : value_(std::move(s)) {}
inline Json::Json(std::string_view s) : value_(std::string(s)) {}

// ---------------------------------------------------------------------------------------------------------
// Record mapping machinery (see the top of this file for the pattern).
// ---------------------------------------------------------------------------------------------------------

// Carries the file name, the path of the member being read and the warning count through a record read.
class JsonReadContext {
public:
    explicit JsonReadContext(std::string_view file = {}) : file_(file) {}

    // Logs a warning that names the file and the current member path.
    void Warn(std::string_view message);
    // Logs the standard "wrong type, default kept" warning for the current member.
    void WarnType(const char* expected, const Json& found);
    int WarningCount() const { return warnings_; }
    // With logging off, warnings are counted but not written (a caller checking a document that will be
    // read again, with its warnings, later).
    void SetLogging(bool on) { logging_ = on; }
    const std::string& File() const { return file_; }
    const std::string& Path() const { return path_; }  // e.g. "buildings[2].team"; empty at the top

    // Appends ".key" or "[index]" to the path while it lives.
    class Scope {
    public:
        Scope(JsonReadContext& ctx, std::string_view key);
        Scope(JsonReadContext& ctx, size_t index);
        ~Scope() { ctx_.path_.resize(oldSize_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        JsonReadContext& ctx_;
        size_t oldSize_;
    };

private:
    std::string file_;
    std::string path_;
    int warnings_ = 0;
    bool logging_ = true;
};

// How one type reads from and writes to a Json value. Read returns false (after a warning through ctx)
// when the value does not fit, and then leaves `out` as it was.
template <class T, class Enable = void>
struct JsonTraits {
    static_assert(sizeof(T) == 0,
                  "No JSON mapping for this type: give it `template <class V> void Visit(V& v)` listing its "
                  "fields, or specialise lf::JsonTraits<T> with Read and Write.");
};

// A record: any type with `template <class V> void Visit(V&)`.
class JsonReader;
template <class T>
concept JsonRecord = requires(T& t, JsonReader& r) {
    t.Visit(r);
};

template <class T>
bool JsonReadValue(const Json& j, T& out, JsonReadContext& ctx) {
    return JsonTraits<T>::Read(j, out, ctx);
}
template <class T>
Json JsonWriteValue(const T& value) {
    return JsonTraits<T>::Write(value);
}

// The visitor a record's Visit receives when it is read: v("Name", field) reads member "Name" into field.
class JsonReader {
public:
    static constexpr bool IsReading = true;
    JsonReader(const Json& object, JsonReadContext& ctx) : object_(object), ctx_(ctx) {}

    template <class T>
    void operator()(std::string_view key, T& field) {
        const Json* member = object_.Find(key);
        if (!member) return;  // missing: the default stays
        JsonReadContext::Scope scope(ctx_, key);
        JsonReadValue(*member, field, ctx_);
    }

    const Json& Object() const { return object_; }
    JsonReadContext& Context() { return ctx_; }

private:
    const Json& object_;
    JsonReadContext& ctx_;
};

// The visitor a record's Visit receives when it is written: v("Name", field) sets member "Name".
class JsonWriter {
public:
    static constexpr bool IsReading = false;
    template <class T>
    void operator()(std::string_view key, const T& field) {
        object_.Set(key, JsonWriteValue(field));
    }
    Json Take() { return std::move(object_); }

private:
    Json object_ = Json::Object();
};

// Reads a record from an object; returns true when it was read without a warning.
template <class R>
bool JsonReadRecord(const Json& json, R& record, JsonReadContext& ctx) {
    const int before = ctx.WarningCount();
    JsonReadValue(json, record, ctx);
    return ctx.WarningCount() == before;
}
template <class R>
bool JsonReadRecord(const Json& json, R& record, std::string_view fileName = {}) {
    JsonReadContext ctx(fileName);
    return JsonReadRecord(json, record, ctx);
}

// Writes a record as an object with its members in Visit order.
template <class R>
Json JsonWriteRecord(const R& record) {
    return JsonWriteValue(record);
}

// Reads one member of `object` into `field` with the record rules; true when the member was there and fit.
template <class T>
bool JsonRead(const Json& object, std::string_view key, T& field, JsonReadContext* ctx = nullptr) {
    const Json* member = object.Find(key);
    if (!member) return false;
    JsonReadContext local;
    JsonReadContext& c = ctx ? *ctx : local;
    JsonReadContext::Scope scope(c, key);
    return JsonReadValue(*member, field, c);
}

// ---- mappings of the supported types ------------------------------------------------------------------

template <>
struct JsonTraits<bool> {
    static bool Read(const Json& j, bool& out, JsonReadContext& ctx) {
        if (!j.IsBool()) {
            ctx.WarnType("a boolean", j);
            return false;
        }
        out = j.AsBool();
        return true;
    }
    static Json Write(bool v) { return Json(v); }
};

namespace json_detail {
// The integral value of j when it is an integer, or a float with an integral value inside int64's range.
std::optional<int64_t> IntegralValue(const Json& j);
}  // namespace json_detail

template <class T>
struct JsonTraits<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static bool Read(const Json& j, T& out, JsonReadContext& ctx) {
        std::optional<int64_t> v = json_detail::IntegralValue(j);
        if (!v) {
            ctx.WarnType("an integer", j);
            return false;
        }
        bool fits;
        if constexpr (std::is_unsigned_v<T>) {
            fits = *v >= 0 && static_cast<uint64_t>(*v) <= std::numeric_limits<T>::max();
        } else {
            fits = *v >= std::numeric_limits<T>::min() && *v <= std::numeric_limits<T>::max();
        }
        if (!fits) {
            ctx.Warn("integer out of range; the default is kept");
            return false;
        }
        out = static_cast<T>(*v);
        return true;
    }
    static Json Write(T v) { return Json(v); }
};

template <class T>
struct JsonTraits<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static bool Read(const Json& j, T& out, JsonReadContext& ctx) {
        U u{};
        if (!JsonTraits<U>::Read(j, u, ctx)) return false;
        out = static_cast<T>(u);
        return true;
    }
    static Json Write(T v) { return Json(static_cast<U>(v)); }
};

template <>
struct JsonTraits<double> {
    static bool Read(const Json& j, double& out, JsonReadContext& ctx) {
        if (!j.IsNumber()) {
            ctx.WarnType("a number", j);
            return false;
        }
        out = j.AsFloat();
        return true;
    }
    static Json Write(double v) { return Json(v); }
};

template <>
struct JsonTraits<float> {
    static bool Read(const Json& j, float& out, JsonReadContext& ctx) {
        if (!j.IsNumber()) {
            ctx.WarnType("a number", j);
            return false;
        }
        const double d = j.AsFloat();
        // Converting a double beyond float's range is undefined; such a value is a data fault.
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
            ctx.Warn("number out of range for a float; the default is kept");
            return false;
        }
        out = static_cast<float>(d);
        return true;
    }
    static Json Write(float v) { return Json(v); }
};

template <>
struct JsonTraits<std::string> {
    static bool Read(const Json& j, std::string& out, JsonReadContext& ctx) {
        if (!j.IsString()) {
            ctx.WarnType("a string", j);
            return false;
        }
        out = *j.GetString();
        return true;
    }
    static Json Write(const std::string& v) { return Json(v); }
};

template <>
struct JsonTraits<Json> {
    static bool Read(const Json& j, Json& out, JsonReadContext&) {
        out = j;
        return true;
    }
    static Json Write(const Json& v) { return v; }
};

template <class T, class A>
struct JsonTraits<std::vector<T, A>> {
    static bool Read(const Json& j, std::vector<T, A>& out, JsonReadContext& ctx) {
        if (!j.IsArray()) {
            ctx.WarnType("an array", j);
            return false;
        }
        std::vector<T, A> items;
        items.reserve(j.size());
        size_t i = 0;
        for (const Json& item : j.Items()) {
            JsonReadContext::Scope scope(ctx, i++);
            T value{};
            JsonReadValue(item, value, ctx);  // a bad element stays default-constructed
            items.push_back(std::move(value));
        }
        out = std::move(items);
        return true;
    }
    static Json Write(const std::vector<T, A>& v) {
        Json a = Json::Array();
        for (const T& item : v) a.Push(JsonWriteValue(item));
        return a;
    }
};

template <JsonRecord R>
struct JsonTraits<R> {
    static bool Read(const Json& j, R& out, JsonReadContext& ctx) {
        if (!j.IsObject()) {
            ctx.WarnType("an object", j);
            return false;
        }
        JsonReader reader(j, ctx);
        out.Visit(reader);
        return true;
    }
    static Json Write(const R& v) {
        JsonWriter writer;
        // Visit is declared once, non-const, for both directions; the writer only reads the fields.
        const_cast<R&>(v).Visit(writer);
        return writer.Take();
    }
};

// Vectors and colours are objects with one number member per component; missing components keep theirs.
template <>
struct JsonTraits<Vector2> {
    static bool Read(const Json& j, Vector2& out, JsonReadContext& ctx);
    static Json Write(const Vector2& v);
};
template <>
struct JsonTraits<Vector3> {
    static bool Read(const Json& j, Vector3& out, JsonReadContext& ctx);
    static Json Write(const Vector3& v);
};
template <>
struct JsonTraits<Color> {
    static bool Read(const Json& j, Color& out, JsonReadContext& ctx);
    static Json Write(const Color& v);
};

// ---------------------------------------------------------------------------------------------------------
// Members a record does not name
// ---------------------------------------------------------------------------------------------------------
//
// Reading ignores members a record does not name, so a misspelt field ("enabeld") quietly keeps its
// default. JsonUnknownMembers lists them, at every depth of nested records and lists of records, as
// paths below the given value ("enabeld", "Shield.Multiplir", "Extra[2].Nme"). It reads nothing into
// the record and warns about nothing itself; values of the wrong type are the reader's business.

namespace json_detail {

template <class T>
struct VectorElement {
    using type = void;
};
template <class T, class A>
struct VectorElement<std::vector<T, A>> {
    using type = T;
};

inline void AppendPath(std::string& path, std::string_view key) {
    if (!path.empty()) path += '.';
    path += key;
}

template <class T>
void CollectUnknownMembers(const Json& j, std::string& path, std::vector<std::string>& out);

// The visitor that walks a record's declared names instead of reading its values.
class JsonNameCollector {
public:
    static constexpr bool IsReading = true;
    JsonNameCollector(const Json& object, std::string& path, std::vector<std::string>& out)
        : object_(object), path_(path), out_(out) {}

    template <class T>
    void operator()(std::string_view key, T&) {
        known_.push_back(key);
        const Json* member = object_.Find(key);
        if (!member) return;
        const size_t old = path_.size();
        AppendPath(path_, key);
        CollectUnknownMembers<T>(*member, path_, out_);
        path_.resize(old);
    }

    bool Knows(std::string_view key) const {
        for (std::string_view k : known_)
            if (k == key) return true;
        return false;
    }

private:
    const Json& object_;
    std::string& path_;
    std::vector<std::string>& out_;
    std::vector<std::string_view> known_;
};

template <class T>
void CollectUnknownMembers(const Json& j, std::string& path, std::vector<std::string>& out) {
    if constexpr (JsonRecord<T>) {
        if (!j.IsObject()) return;
        T record{};
        JsonNameCollector names(j, path, out);
        record.Visit(names);
        for (const JsonMember& m : j.Members()) {
            if (names.Knows(m.key)) continue;
            std::string where = path;
            AppendPath(where, m.key);
            out.push_back(std::move(where));
        }
    } else if constexpr (!std::is_void_v<typename VectorElement<T>::type>) {
        if (!j.IsArray()) return;
        size_t i = 0;
        for (const Json& item : j.Items()) {
            const size_t old = path.size();
            path += '[';
            path += std::to_string(i++);
            path += ']';
            CollectUnknownMembers<typename VectorElement<T>::type>(item, path, out);
            path.resize(old);
        }
    }
}

}  // namespace json_detail

template <class R>
std::vector<std::string> JsonUnknownMembers(const Json& json) {
    std::vector<std::string> out;
    std::string path;
    json_detail::CollectUnknownMembers<R>(json, path, out);
    return out;
}

}  // namespace lf
