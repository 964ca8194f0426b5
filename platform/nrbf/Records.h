#pragma once
// The object graph of a binary serialization stream ([MS-NRBF]) as plain values: the libraries,
// the class layouts (a layout is shared by every object written with ClassWithId against it), and
// the objects in the order their records appear. Members and array elements are Values that hold a
// primitive, a null, or an object id: either an object whose record sits in place or a member
// reference to one written elsewhere. Standard library only, so the save tool and the fuzzer can use
// it without the engine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace nrbf {

enum class RecordType : std::uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class ArrayKind : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// 100-nanosecond ticks since 0001-01-01 in the low 62 bits of the stored value, the kind in the top 2.
struct DateTime {
    static constexpr std::int64_t kTicksPerSecond = 10'000'000;
    static constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31 23:59:59.9999999
    enum Kind : std::uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

    std::int64_t ticks = 0;
    std::uint8_t kind = Unspecified;  // 0..3; 3 is the runtime's "local, ambiguous hour" marker

    // Proleptic Gregorian calendar. Answers false for an invalid date or time.
    static bool FromCivil(int year, int month, int day, int hour, int minute, int second, DateTime& out,
                          std::uint8_t kind = Unspecified);
    void ToCivil(int& year, int& month, int& day, int& hour, int& minute, int& second, std::int64_t& fraction) const;

    std::uint64_t ToBinary() const;
    static DateTime FromBinary(std::uint64_t raw);

    friend bool operator==(const DateTime&, const DateTime&) = default;
};

struct TimeSpan {
    std::int64_t ticks = 0;
    friend bool operator==(const TimeSpan&, const TimeSpan&) = default;
};

// Kept as the text the stream carries (invariant culture, e.g. "-12.50").
struct Decimal {
    std::string text;
    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// One alternative per primitive type; PrimitiveTypeOf() names the alternative held.
using Primitive = std::variant<bool, std::uint8_t, char32_t, Decimal, double, std::int16_t, std::int32_t,
                               std::int64_t, std::int8_t, float, TimeSpan, DateTime, std::uint16_t,
                               std::uint32_t, std::uint64_t>;

PrimitiveType PrimitiveTypeOf(const Primitive& value);
// The product of array lengths, saturating at the largest uint64.
std::uint64_t ElementCount(const std::vector<std::int32_t>& lengths);
// Valid as a member, array element or boxed value: every type but Null and String.
bool IsValuePrimitiveType(std::uint8_t raw);
std::string_view PrimitiveTypeName(PrimitiveType type);
std::string_view RecordTypeName(std::uint8_t raw);

struct Value {
    enum class Kind : std::uint8_t {
        Null,
        PrimitiveValue,
        Object,     // the object's record is written in this position
        Reference,  // a member reference to an object written elsewhere
    };
    Kind kind = Kind::Null;
    std::int32_t id = 0;
    Primitive primitive{};

    static Value Null() { return {}; }
    static Value Of(Primitive p) { return {Kind::PrimitiveValue, 0, std::move(p)}; }
    static Value Inline(std::int32_t objectId) { return {Kind::Object, objectId, {}}; }
    static Value Ref(std::int32_t objectId) { return {Kind::Reference, objectId, {}}; }

    bool isNull() const { return kind == Kind::Null; }
    bool isPrimitive() const { return kind == Kind::PrimitiveValue; }
    bool isObject() const { return kind == Kind::Object || kind == Kind::Reference; }

    friend bool operator==(const Value&, const Value&) = default;
};

// The declared type of a member or of array elements.
struct TypeInfo {
    BinaryType binaryType = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
    std::string className;                          // SystemClass and Class
    std::int32_t libraryId = 0;                     // Class

    static TypeInfo Of(PrimitiveType p) { return {BinaryType::Primitive, p, {}, 0}; }
    static TypeInfo Of(BinaryType b) { return {b, PrimitiveType::Null, {}, 0}; }
    static TypeInfo SystemClass(std::string name) { return {BinaryType::SystemClass, PrimitiveType::Null, std::move(name), 0}; }
    static TypeInfo Class(std::string name, std::int32_t library) {
        return {BinaryType::Class, PrimitiveType::Null, std::move(name), library};
    }

    friend bool operator==(const TypeInfo&, const TypeInfo&) = default;
};

struct ClassLayout {
    std::string name;
    bool system = false;  // the class belongs to the core library and names no library record
    bool typed = true;    // member types are in the stream (the ...AndTypes records)
    std::int32_t libraryId = 0;
    std::vector<std::string> memberNames;
    std::vector<TypeInfo> memberTypes;  // one per member when typed, empty otherwise

    friend bool operator==(const ClassLayout&, const ClassLayout&) = default;
};

struct Library {
    std::int32_t id = 0;
    std::string name;

    friend bool operator==(const Library&, const Library&) = default;
};

enum class ObjectKind : std::uint8_t { Class, String, Array };

struct Object {
    ObjectKind kind = ObjectKind::Class;
    std::int32_t id = 0;

    // Class: index into Graph::layouts(); values are the members in layout order.
    std::size_t layout = 0;
    // Class members or array elements (row-major for rectangular arrays).
    std::vector<Value> values;

    // String: the text as the stream carries it (UTF-8, not validated).
    std::string text;

    // Array: the record it came from (BinaryArray or one of the single-dimension forms).
    RecordType arrayRecord = RecordType::BinaryArray;
    ArrayKind arrayKind = ArrayKind::Single;
    std::vector<std::int32_t> lengths;
    std::vector<std::int32_t> lowerBounds;  // only for the *Offset kinds
    TypeInfo elementType;

    friend bool operator==(const Object&, const Object&) = default;
};

class Graph {
public:
    std::int32_t rootId = 1;
    std::int32_t headerId = -1;
    std::int32_t majorVersion = 1;
    std::int32_t minorVersion = 0;

    const std::vector<Library>& libraries() const { return libraries_; }
    const std::vector<ClassLayout>& layouts() const { return layouts_; }
    const std::vector<Object>& objects() const { return objects_; }

    const Object* Find(std::int32_t id) const;
    // Mutable access for builders; an object's id must not be changed through it.
    Object* Find(std::int32_t id);
    Object& ObjectAt(std::size_t index) { return objects_[index]; }
    ClassLayout& LayoutAt(std::size_t index) { return layouts_[index]; }
    const Library* FindLibrary(std::int32_t id) const;
    const Object* Root() const { return Find(rootId); }
    // The object a value points at (in place or by reference); null for nulls, primitives and
    // dangling ids.
    const Object* Resolve(const Value& value) const;

    // Class objects only; empty / null for the others.
    const ClassLayout* LayoutOf(const Object& object) const;
    std::string_view ClassName(const Object& object) const;
    // The library record's name, or "" for a system class.
    std::string_view LibraryName(const Object& object) const;
    const Value* Member(const Object& object, std::string_view name) const;
    const TypeInfo* MemberType(const Object& object, std::string_view name) const;

    // Building. Each answers false when the id is already taken (or the layout index is unknown).
    bool AddLibrary(std::int32_t id, std::string name);
    std::size_t AddLayout(ClassLayout layout);
    Object* AddClass(std::int32_t id, std::size_t layout, std::vector<Value> values);
    Object* AddString(std::int32_t id, std::string text);
    Object* AddArray(std::int32_t id, RecordType record, ArrayKind kind, std::vector<std::int32_t> lengths,
                     std::vector<std::int32_t> lowerBounds, TypeInfo elementType, std::vector<Value> values);

private:
    Object* Add(Object object);

    std::vector<Library> libraries_;
    std::vector<ClassLayout> layouts_;
    std::vector<Object> objects_;
    std::unordered_map<std::int32_t, std::size_t> index_;
};

}  // namespace nrbf
