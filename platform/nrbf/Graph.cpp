/*
 * Holds the value types and the store behind a parsed NRBF stream: calendar arithmetic for dates,
 * checks and names for type codes, and the lookups and inserts of the object graph. Objects, class
 * layouts and libraries sit in separate lists; an object points to its layout by position, while
 * values and layouts point to objects and libraries by id. A layout therefore has to be added
 * before a class that uses it, whereas ids may be stored before their target exists. Lookups
 * report a miss with null or an empty view, and inserts of objects and libraries refuse an id that
 * is already taken.
 */
#include "platform/nrbf/Records.h"

#include <iterator>
#include <limits>

namespace nrbf {

namespace {

constexpr std::int64_t kTicksPerDay = 86'400 * DateTime::kTicksPerSecond;
// Days from 0001-01-01 to 1970-01-01 in the proleptic Gregorian calendar.
constexpr std::int64_t kDaysToUnixEpoch = 719'162;

// Days since 1970-01-01 (H. Hinnant's civil-date algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the last months of the previous year, which puts the leap day
    // at the very end of a counted year.
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are shifted by 399 first to round
    // down: year -1 lands in era -1, not 0, and yoe stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months are renumbered from March = 0, and (153 * mp + 2) / 5 gives the days before month mp:
    // April is mp 1, so 155 / 5 = 31.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the counted year is 1969, so era is 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, using the same March-based year. Day 0 becomes 719468, which gives era
// 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1970-01-01.
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // Needs the month computed just above, because January and February belong to the following
    // calendar year.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month has to be 1 to 12 already, since it indexes the table without a check.
int DaysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

bool DateTime::FromCivil(int year, int month, int day, int hour, int minute, int second, DateTime& out,
                         std::uint8_t kind) {
    // The month range is tested before DaysInMonth runs, and short-circuiting keeps a bad month
    // out of its table. On failure the output is left untouched.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || kind > 3) {
        return false;
    }
    // Shifts the day count so that 0001-01-01, which is -719162 relative to 1970, becomes day 0.
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
                              kDaysToUnixEpoch;
    out.ticks = days * kTicksPerDay + ((hour * 60 + minute) * 60 + second) * kTicksPerSecond;
    out.kind = kind;
    return true;
}

void DateTime::ToCivil(int& year, int& month, int& day, int& hour, int& minute, int& second,
                       std::int64_t& fraction) const {
    // Negative ticks are shown as 0001-01-01 00:00:00; without the clamp the remainders below
    // would be negative too.
    const std::int64_t t = ticks < 0 ? 0 : ticks;
    CivilFromDays(t / kTicksPerDay - kDaysToUnixEpoch, year, month, day);
    std::int64_t rest = t % kTicksPerDay;
    // The sub-second ticks have to be taken before rest is reduced to whole seconds. From there
    // 3661 seconds split into 1 hour, 1 minute and 1 second.
    fraction = rest % kTicksPerSecond;
    rest /= kTicksPerSecond;
    second = static_cast<int>(rest % 60);
    minute = static_cast<int>(rest / 60 % 60);
    hour = static_cast<int>(rest / 3600);
}

// Packs the kind into the top two bits and the ticks into the low 62. FromBinary undoes this for
// ticks from 0 up to 2^62 - 1.
std::uint64_t DateTime::ToBinary() const {
    return (static_cast<std::uint64_t>(ticks) & 0x3FFF'FFFF'FFFF'FFFFull) | (static_cast<std::uint64_t>(kind & 3u) << 62);
}

// The result is never negative, but 62 bits can hold more than the calendar allows, so callers
// have to compare the ticks with kMaxTicks themselves.
DateTime DateTime::FromBinary(std::uint64_t raw) {
    return {static_cast<std::int64_t>(raw & 0x3FFF'FFFF'FFFF'FFFFull), static_cast<std::uint8_t>(raw >> 62)};
}

PrimitiveType PrimitiveTypeOf(const Primitive& value) {
    // Indexed by the variant's alternative order.
    static constexpr PrimitiveType kTypes[] = {
        PrimitiveType::Boolean, PrimitiveType::Byte,     PrimitiveType::Char,   PrimitiveType::Decimal,
        PrimitiveType::Double,  PrimitiveType::Int16,    PrimitiveType::Int32,  PrimitiveType::Int64,
        PrimitiveType::SByte,   PrimitiveType::Single,   PrimitiveType::TimeSpan, PrimitiveType::DateTime,
        PrimitiveType::UInt16,  PrimitiveType::UInt32,   PrimitiveType::UInt64,
    };
    // Catches an alternative added to or removed from the variant, but not a reordering; the table
    // has to be kept in step by hand.
    static_assert(std::size(kTypes) == std::variant_size_v<Primitive>);
    return kTypes[value.index()];
}

// Multiplies the dimensions and saturates at the 64-bit maximum instead of wrapping, so a limit
// check on the result still works. Lengths {2, 3, 4} give 24, and an empty list gives 1.
std::uint64_t ElementCount(const std::vector<std::int32_t>& lengths) {
    for (const std::int32_t l : lengths) {
        // Zero is looked for before multiplying, so a zero dimension gives 0 even when the others
        // would overflow. It also keeps the division below from dividing by zero.
        if (l <= 0) return 0;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t total = 1;
    for (const std::int32_t l : lengths) {
        const auto n = static_cast<std::uint64_t>(l);
        if (total > kMax / n) return kMax;
        total *= n;
    }
    return total;
}

// Works on the raw byte so that the check can come before the cast to PrimitiveType.
bool IsValuePrimitiveType(std::uint8_t raw) {
    return raw >= 1 && raw <= 16 && raw != 4;
}

std::string_view PrimitiveTypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean: return "Boolean";
        case PrimitiveType::Byte: return "Byte";
        case PrimitiveType::Char: return "Char";
        case PrimitiveType::Decimal: return "Decimal";
        case PrimitiveType::Double: return "Double";
        case PrimitiveType::Int16: return "Int16";
        case PrimitiveType::Int32: return "Int32";
        case PrimitiveType::Int64: return "Int64";
        case PrimitiveType::SByte: return "SByte";
        case PrimitiveType::Single: return "Single";
        case PrimitiveType::TimeSpan: return "TimeSpan";
        case PrimitiveType::DateTime: return "DateTime";
        case PrimitiveType::UInt16: return "UInt16";
        case PrimitiveType::UInt32: return "UInt32";
        case PrimitiveType::UInt64: return "UInt64";
        case PrimitiveType::Null: return "Null";
        case PrimitiveType::String: return "String";
    }
    // Reached only by a value that matches no enumerator. With no default case, compilers that
    // check switches can point out a missing name.
    return "?";
}

// Takes the raw byte because error messages also have to describe bytes that are no known record
// type.
std::string_view RecordTypeName(std::uint8_t raw) {
    switch (static_cast<RecordType>(raw)) {
        case RecordType::SerializedStreamHeader: return "SerializedStreamHeader";
        case RecordType::ClassWithId: return "ClassWithId";
        case RecordType::SystemClassWithMembers: return "SystemClassWithMembers";
        case RecordType::ClassWithMembers: return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes: return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes: return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString: return "BinaryObjectString";
        case RecordType::BinaryArray: return "BinaryArray";
        case RecordType::MemberPrimitiveTyped: return "MemberPrimitiveTyped";
        case RecordType::MemberReference: return "MemberReference";
        case RecordType::ObjectNull: return "ObjectNull";
        case RecordType::MessageEnd: return "MessageEnd";
        case RecordType::BinaryLibrary: return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256: return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple: return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive: return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject: return "ArraySingleObject";
        case RecordType::ArraySingleString: return "ArraySingleString";
        case RecordType::MethodCall: return "MethodCall";
        case RecordType::MethodReturn: return "MethodReturn";
    }
    return "unknown";
}

// The index maps an id to a position in the object list, not to a pointer, so its entries hold
// when the list grows.
const Object* Graph::Find(std::int32_t id) const {
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &objects_[it->second];
}

Object* Graph::Find(std::int32_t id) {
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &objects_[it->second];
}

const Library* Graph::FindLibrary(std::int32_t id) const {
    for (const Library& library : libraries_) {
        if (library.id == id) return &library;
    }
    return nullptr;
}

const Object* Graph::Resolve(const Value& value) const {
    return value.isObject() ? Find(value.id) : nullptr;
}

// Only class objects have a meaningful layout position, so the kind is checked before the position
// is used.
const ClassLayout* Graph::LayoutOf(const Object& object) const {
    if (object.kind != ObjectKind::Class || object.layout >= layouts_.size()) return nullptr;
    return &layouts_[object.layout];
}

std::string_view Graph::ClassName(const Object& object) const {
    const ClassLayout* layout = LayoutOf(object);
    return layout ? std::string_view(layout->name) : std::string_view();
}

// Empty for strings, arrays and system classes, which belong to no library id, and also when the
// id has no library entry.
std::string_view Graph::LibraryName(const Object& object) const {
    const ClassLayout* layout = LayoutOf(object);
    if (!layout || layout->system) return {};
    const Library* library = FindLibrary(layout->libraryId);
    return library ? std::string_view(library->name) : std::string_view();
}

// Bounded by both lists because a class still being read has fewer values than member names. If a
// name occurs twice, the first one wins.
const Value* Graph::Member(const Object& object, std::string_view name) const {
    const ClassLayout* layout = LayoutOf(object);
    if (!layout) return nullptr;
    for (std::size_t i = 0; i < layout->memberNames.size() && i < object.values.size(); ++i) {
        if (layout->memberNames[i] == name) return &object.values[i];
    }
    return nullptr;
}

// Null also when the layout was recorded without types, so null does not prove that the member is
// absent.
const TypeInfo* Graph::MemberType(const Object& object, std::string_view name) const {
    const ClassLayout* layout = LayoutOf(object);
    if (!layout || !layout->typed) return nullptr;
    for (std::size_t i = 0; i < layout->memberNames.size() && i < layout->memberTypes.size(); ++i) {
        if (layout->memberNames[i] == name) return &layout->memberTypes[i];
    }
    return nullptr;
}

bool Graph::AddLibrary(std::int32_t id, std::string name) {
    if (FindLibrary(id)) return false;
    libraries_.push_back({id, std::move(name)});
    return true;
}

// The returned position is the handle that objects keep, so layouts must not be removed or
// reordered.
std::size_t Graph::AddLayout(ClassLayout layout) {
    layouts_.push_back(std::move(layout));
    return layouts_.size() - 1;
}

Object* Graph::Add(Object object) {
    if (index_.count(object.id)) return nullptr;
    // The size before the push is the position the new object is about to take, so this has to
    // come first. The id is known to be free here because a duplicate has already returned null.
    index_.emplace(object.id, objects_.size());
    objects_.push_back(std::move(object));
    return &objects_.back();
}

// Null means either an unknown layout or an id already in use; the values may be empty and be
// filled in later.
Object* Graph::AddClass(std::int32_t id, std::size_t layout, std::vector<Value> values) {
    if (layout >= layouts_.size()) return nullptr;
    Object object;
    object.kind = ObjectKind::Class;
    object.id = id;
    object.layout = layout;
    object.values = std::move(values);
    return Add(std::move(object));
}

Object* Graph::AddString(std::int32_t id, std::string text) {
    Object object;
    object.kind = ObjectKind::String;
    object.id = id;
    object.text = std::move(text);
    return Add(std::move(object));
}

// Stores the shape as given, without comparing the lengths with the number of values.
Object* Graph::AddArray(std::int32_t id, RecordType record, ArrayKind kind, std::vector<std::int32_t> lengths,
                        std::vector<std::int32_t> lowerBounds, TypeInfo elementType, std::vector<Value> values) {
    Object object;
    object.kind = ObjectKind::Array;
    object.id = id;
    object.arrayRecord = record;
    object.arrayKind = kind;
    object.lengths = std::move(lengths);
    object.lowerBounds = std::move(lowerBounds);
    object.elementType = std::move(elementType);
    object.values = std::move(values);
    return Add(std::move(object));
}

}  // namespace nrbf
