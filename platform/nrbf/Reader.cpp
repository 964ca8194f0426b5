/*
 * Parses an NRBF byte stream into a graph of objects, without recursion. The header is read first,
 * then records are taken one by one; each class, string or array is created in the graph at once,
 * and those with pending values get a frame on an explicit stack. While frames exist, each step
 * reads one value or null run for the innermost one, so nested records are finished before their
 * parent goes on. Ids are checked only after the message end, because references may point
 * forward. Every failure goes through one function that keeps the first error, and a failed read
 * hands back an empty graph.
 */
#include "platform/nrbf/Reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

namespace nrbf {

std::string_view ReadErrorName(ReadError error) {
    switch (error) {
        case ReadError::None: return "none";
        case ReadError::NotNrbf: return "not an NRBF stream";
        case ReadError::Truncated: return "truncated";
        case ReadError::Malformed: return "malformed";
        case ReadError::Unsupported: return "unsupported";
        case ReadError::LimitExceeded: return "limit exceeded";
    }
    return "?";
}

namespace {

// Arrays in these streams have at most 32 dimensions.
constexpr std::int32_t kMaxRank = 32;

// Accepts an optional sign, digits with at most one point, and an optional exponent. "-1.5e3",
// "5." and ".5" pass; an empty text, "." and "1e" do not.
bool ValidDecimalText(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    std::size_t digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // Stops without failing, because an exponent may follow. Anything else left over is
            // caught by the final length check: "1.2.3" stops at its second point and is refused.
            break;
        }
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        std::size_t expDigits = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// State of a single read: a position in the input, the running totals for the limits, and the
// stack of unfinished records. It holds references to the options and the result, so both have to
// outlive it.
class Parser {
public:
    Parser(std::span<const std::uint8_t> data, const ReadOptions& options, ReadResult& result)
        : data_(data), options_(options), result_(result), graph_(result.graph) {}

    bool Run() {
        if (!ReadHeader()) return false;
        for (;;) {
            if (!stack_.empty()) {
                // Unfinished records come first: bytes after a class or array header are its
                // values, and are top-level records only once the stack is empty.
                if (!Step()) return false;
                continue;
            }
            if (Remaining() == 0) return Fail(ReadError::Truncated, "input ends before the message end");
            std::uint8_t type = 0;
            if (!BeginRecord(type, "a record")) return false;
            if (type == static_cast<std::uint8_t>(RecordType::MessageEnd)) break;
            if (type == static_cast<std::uint8_t>(RecordType::BinaryLibrary)) {
                if (!ReadLibrary()) return false;
                continue;
            }
            if (type == static_cast<std::uint8_t>(RecordType::MethodCall) ||
                type == static_cast<std::uint8_t>(RecordType::MethodReturn)) {
                return Fail(ReadError::Unsupported, "remoting " + std::string(RecordTypeName(type)) + " records are not read");
            }
            if (!IsObjectRecord(type)) {
                return Fail(ReadError::Malformed,
                            "record " + std::string(RecordTypeName(type)) + " (" + std::to_string(type) +
                                ") cannot stand at the top level");
            }
            // Nobody refers to a top-level record by position, so the index is not used; any frame
            // it needs has already been pushed.
            std::size_t index = 0;
            if (!ReadObjectRecord(type, index)) return false;
        }
        // Set before the trailing-byte check so that the caller learns how much follows the
        // message end even when that is an error.
        result_.offset = pos_;
        result_.trailingBytes = Remaining();
        if (result_.trailingBytes != 0 && !options_.allowTrailingBytes) {
            return Fail(ReadError::Malformed, std::to_string(result_.trailingBytes) + " bytes after the message end");
        }
        // Runs last because an object or library may be defined after the place that names it.
        return Resolve();
    }

    // Returns false in every case, so callers can write "return Fail(...)". Only the first error
    // is kept, together with the position at that moment.
    bool Fail(ReadError error, std::string reason) {
        if (result_.error == ReadError::None) {
            result_.error = error;
            result_.reason = std::move(reason);
            result_.offset = pos_;
        }
        return false;
    }

private:
    // Names its object by position instead of by pointer, since the object list grows while frames
    // are open.
    struct Frame {
        std::size_t object;  // index into the graph's objects
        std::size_t count;   // values the record carries
    };

    // The position never passes the end of the data, so this subtraction cannot wrap.
    std::size_t Remaining() const { return data_.size() - pos_; }

    bool Need(std::size_t n, std::string_view what) {
        if (Remaining() >= n) return true;
        return Fail(ReadError::Truncated, "input ends inside " + std::string(what));
    }

    // Reads a little-endian value of a trivially copyable type. The copy avoids alignment trouble
    // at odd positions, and the position moves only when all bytes are there.
    template <class T>
    bool Raw(T& out, std::string_view what) {
        if (!Need(sizeof(T), what)) return false;
        std::memcpy(&out, data_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        // Only big-endian hosts have to reverse the bytes, and single bytes have no order.
        if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) {
            out = std::bit_cast<T>(ByteSwap(std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(out)));
        }
        return true;
    }

    template <std::size_t N>
    static std::array<std::uint8_t, N> ByteSwap(std::array<std::uint8_t, N> bytes) {
        std::reverse(bytes.begin(), bytes.end());
        return bytes;
    }

    // For signed counts that must not be negative. Each caller still has to compare the count with
    // the input or a limit before allocating from it.
    bool Count(std::int32_t& out, std::string_view what) {
        if (!Raw(out, what)) return false;
        if (out < 0) return Fail(ReadError::Malformed, std::string(what) + " is negative (" + std::to_string(out) + ")");
        return true;
    }

    // The length comes in groups of seven bits, lowest first, with the high bit of a byte meaning
    // that another follows. Bytes AC 02 give 44 + 2 * 128 = 300.
    bool LengthPrefixedString(std::string& out, std::string_view what) {
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!Raw(b, what)) return false;
            if (i == 4) {
                // Four bytes have supplied 28 bits, so the fifth may add only three more, and a
                // continuation bit here is refused as well. The largest length is therefore 2^31 -
                // 1.
                if (b > 0x07) return Fail(ReadError::Malformed, "length of " + std::string(what) + " does not fit 31 bits");
                length |= static_cast<std::uint32_t>(b) << 28;
                break;
            }
            length |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        // Compared with the input before the copy, so a huge length in a short input allocates
        // nothing.
        if (length > Remaining()) {
            return Fail(ReadError::Truncated, std::string(what) + " of " + std::to_string(length) +
                                                  " bytes runs past the end of the input");
        }
        // The bytes are copied as they are; whether they form valid UTF-8 is not checked here.
        out.assign(reinterpret_cast<const char*>(data_.data() + pos_), length);
        pos_ += length;
        return true;
    }

    // Each record's type byte passes through here, including the header, nulls and references, so
    // maxRecords bounds them all. Exactly maxRecords records are still accepted.
    bool BeginRecord(std::uint8_t& type, std::string_view what) {
        if (!Raw(type, what)) return false;
        if (++result_.records > options_.maxRecords) {
            return Fail(ReadError::LimitExceeded, "more than " + std::to_string(options_.maxRecords) + " records");
        }
        return true;
    }

    // Has to list the same types as the cases in ReadObjectRecord; a type missing here would be
    // rejected before it got there.
    static bool IsObjectRecord(std::uint8_t type) {
        switch (static_cast<RecordType>(type)) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::BinaryObjectString:
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return true;
            default:
                return false;
        }
    }

    bool ReadHeader() {
        // An empty input counts as truncated; a first byte of the wrong type counts as not being
        // this format.
        if (data_.empty()) return Fail(ReadError::Truncated, "the input is empty");
        std::uint8_t type = 0;
        if (!BeginRecord(type, "the header")) return false;
        if (type != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
            // Moves back to the start so that the reported offset is that of the unexpected byte.
            pos_ = 0;
            return Fail(ReadError::NotNrbf, "the first byte is " + std::to_string(type) + ", not a serialization header");
        }
        if (!Raw(graph_.rootId, "the header") || !Raw(graph_.headerId, "the header") ||
            !Raw(graph_.majorVersion, "the header") || !Raw(graph_.minorVersion, "the header")) {
            return false;
        }
        if (graph_.majorVersion != 1 || graph_.minorVersion != 0) {
            return Fail(ReadError::Unsupported, "format version " + std::to_string(graph_.majorVersion) + "." +
                                                    std::to_string(graph_.minorVersion) + " (only 1.0 is known)");
        }
        return true;
    }

    // Used both at the top level and in front of a member value, since a library record may stand
    // in either place.
    bool ReadLibrary() {
        std::int32_t id = 0;
        std::string name;
        if (!Raw(id, "a library record") || !LengthPrefixedString(name, "a library name")) return false;
        if (!graph_.AddLibrary(id, std::move(name))) {
            return Fail(ReadError::Malformed, "library id " + std::to_string(id) + " is defined twice");
        }
        return true;
    }

    // Checks the raw byte before the cast, so later switches see only types that can carry a
    // value.
    bool ReadPrimitiveTypeByte(PrimitiveType& out, std::string_view what) {
        std::uint8_t raw = 0;
        if (!Raw(raw, what)) return false;
        if (!IsValuePrimitiveType(raw)) {
            return Fail(ReadError::Malformed, "primitive type " + std::to_string(raw) + " is not valid in " + std::string(what));
        }
        out = static_cast<PrimitiveType>(raw);
        return true;
    }

    // A lower bound used to test array lengths against the input, so it may be too small but not
    // too large. It is never 0, because StartArray divides by it.
    static std::size_t MinimumSize(PrimitiveType type) {
        switch (type) {
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16: return 2;
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Single: return 4;
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64:
            case PrimitiveType::Double:
            case PrimitiveType::TimeSpan:
            case PrimitiveType::DateTime: return 8;
            default: return 1;  // booleans, bytes, and the variable-size char and decimal
        }
    }

    // Decodes one to three UTF-8 bytes. E2 82 AC starts with 2, becomes 0x82 after the second byte
    // and 0x20AC after the third.
    bool ReadChar(char32_t& out) {
        std::uint8_t b0 = 0;
        if (!Raw(b0, "a char")) return false;
        if (b0 < 0x80) {
            out = b0;
            return true;
        }
        int extra = 0;
        char32_t c = 0;
        if ((b0 & 0xE0) == 0xC0) {
            extra = 1;
            c = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            extra = 2;
            c = b0 & 0x0F;
        } else {
            // A char is one UTF-16 unit, so four-byte sequences cannot occur.
            return Fail(ReadError::Malformed, "a char is not one UTF-8 encoded UTF-16 unit");
        }
        for (int i = 0; i < extra; ++i) {
            std::uint8_t b = 0;
            if (!Raw(b, "a char")) return false;
            if ((b & 0xC0) != 0x80) return Fail(ReadError::Malformed, "a char is not valid UTF-8");
            c = (c << 6) | (b & 0x3F);
        }
        // Refuses values that would fit a shorter form, such as C0 80 for zero, and surrogate
        // halves. Each accepted char thus has exactly one encoding.
        const bool overlong = (extra == 1 && c < 0x80) || (extra == 2 && c < 0x800);
        if (overlong || (c >= 0xD800 && c <= 0xDFFF)) return Fail(ReadError::Malformed, "a char is not valid UTF-8");
        out = c;
        return true;
    }

    bool ReadPrimitive(PrimitiveType type, Primitive& out) {
        switch (type) {
            case PrimitiveType::Boolean: {
                std::uint8_t v = 0;
                if (!Raw(v, "a boolean")) return false;
                // Any byte other than 0 reads as true.
                out = v != 0;
                return true;
            }
            // In this and the following cases the local variable has the exact type of the wanted
            // variant alternative, and the assignment picks the alternative from it. A wider local
            // would store a different primitive type.
            case PrimitiveType::Byte: { std::uint8_t v; if (!Raw(v, "a byte")) return false; out = v; return true; }
            case PrimitiveType::SByte: { std::int8_t v; if (!Raw(v, "an sbyte")) return false; out = v; return true; }
            case PrimitiveType::Int16: { std::int16_t v; if (!Raw(v, "an int16")) return false; out = v; return true; }
            case PrimitiveType::UInt16: { std::uint16_t v; if (!Raw(v, "a uint16")) return false; out = v; return true; }
            case PrimitiveType::Int32: { std::int32_t v; if (!Raw(v, "an int32")) return false; out = v; return true; }
            case PrimitiveType::UInt32: { std::uint32_t v; if (!Raw(v, "a uint32")) return false; out = v; return true; }
            case PrimitiveType::Int64: { std::int64_t v; if (!Raw(v, "an int64")) return false; out = v; return true; }
            case PrimitiveType::UInt64: { std::uint64_t v; if (!Raw(v, "a uint64")) return false; out = v; return true; }
            case PrimitiveType::Single: {
                // Read as an integer and then reinterpreted, so the bit pattern reaches the float
                // unchanged.
                std::uint32_t v;
                if (!Raw(v, "a single")) return false;
                out = std::bit_cast<float>(v);
                return true;
            }
            case PrimitiveType::Double: {
                std::uint64_t v;
                if (!Raw(v, "a double")) return false;
                out = std::bit_cast<double>(v);
                return true;
            }
            case PrimitiveType::TimeSpan: {
                std::int64_t v;
                if (!Raw(v, "a time span")) return false;
                out = TimeSpan{v};
                return true;
            }
            case PrimitiveType::DateTime: {
                std::uint64_t v;
                if (!Raw(v, "a date")) return false;
                const DateTime d = DateTime::FromBinary(v);
                // The packed form leaves 62 bits for the ticks, more than the calendar needs. Only
                // the upper end is tested because FromBinary cannot give a negative value.
                if (d.ticks > DateTime::kMaxTicks) {
                    return Fail(ReadError::Malformed, "date ticks " + std::to_string(d.ticks) + " are past 9999-12-31");
                }
                out = d;
                return true;
            }
            case PrimitiveType::Char: {
                char32_t c = 0;
                if (!ReadChar(c)) return false;
                out = c;
                return true;
            }
            case PrimitiveType::Decimal: {
                Decimal d;
                if (!LengthPrefixedString(d.text, "a decimal")) return false;
                if (!ValidDecimalText(d.text)) return Fail(ReadError::Malformed, "decimal text is not a number");
                out = std::move(d);
                return true;
            }
            // Neither has an inline value form; nulls and strings arrive as records of their own.
            case PrimitiveType::Null:
            case PrimitiveType::String:
                break;
        }
        return Fail(ReadError::Malformed, "primitive type " + std::to_string(static_cast<int>(type)) + " has no value form");
    }

    // Reads what follows a binary type byte: a primitive code, a class name, a class name with
    // library id, or nothing. The output is reset first, so no fields of an earlier type remain.
    bool ReadTypeInfo(BinaryType type, TypeInfo& out, std::string_view what) {
        out = TypeInfo::Of(type);
        switch (type) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                return ReadPrimitiveTypeByte(out.primitive, what);
            case BinaryType::SystemClass:
                return LengthPrefixedString(out.className, what);
            case BinaryType::Class:
                return LengthPrefixedString(out.className, what) && Raw(out.libraryId, what);
            default:
                return true;
        }
    }

    bool ReadBinaryTypeByte(BinaryType& out, std::string_view what) {
        std::uint8_t raw = 0;
        if (!Raw(raw, what)) return false;
        // Relies on PrimitiveArray being the highest enumerator and on there being no gaps below
        // it.
        if (raw > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
            return Fail(ReadError::Malformed, "binary type " + std::to_string(raw) + " in " + std::string(what));
        }
        out = static_cast<BinaryType>(raw);
        return true;
    }

    // Turns the outcome of a graph insert into a position. It has to be called with the insert as
    // its argument, because it takes the last object in the list to be the new one. Null is
    // reported as a duplicate id, which holds because the layouts passed to AddClass exist.
    bool CreateObject(Object* created, std::int32_t id, std::size_t& index) {
        if (!created) return Fail(ReadError::Malformed, "object id " + std::to_string(id) + " is used twice");
        index = graph_.objects().size() - 1;
        return true;
    }

    bool PushFrame(std::size_t index, std::size_t count) {
        // A record with no values is complete already and needs no frame, so it does not count
        // toward the depth either.
        if (count == 0) return true;
        if (stack_.size() >= options_.maxDepth) {
            return Fail(ReadError::LimitExceeded, "records nested more than " + std::to_string(options_.maxDepth) + " deep");
        }
        stack_.push_back({index, count});
        return true;
    }

    // Counts declared elements over all arrays, not per array. With a limit of 100 and 90 already
    // used, 10 more pass and 11 fail.
    bool ChargeElements(std::uint64_t count) {
        // Subtracting from the limit instead of adding to the total avoids overflow, since
        // elements_ never exceeds the limit. A saturated product from ElementCount is refused here
        // unless the limit is just as large.
        if (count > options_.maxElements - elements_) {
            return Fail(ReadError::LimitExceeded, "more than " + std::to_string(options_.maxElements) + " array elements");
        }
        elements_ += static_cast<std::size_t>(count);
        return true;
    }

    // A class, string or array record whose type byte has been read. Creates the object; its values
    // are read by the caller's loop through the frame pushed here.
    bool ReadObjectRecord(std::uint8_t rawType, std::size_t& index) {
        const RecordType type = static_cast<RecordType>(rawType);
        switch (type) {
            case RecordType::BinaryObjectString: {
                std::int32_t id = 0;
                std::string text;
                if (!Raw(id, "a string record") || !LengthPrefixedString(text, "a string")) return false;
                return CreateObject(graph_.AddString(id, std::move(text)), id, index);
            }
            case RecordType::ClassWithId: {
                std::int32_t id = 0;
                std::int32_t metadataId = 0;
                if (!Raw(id, "a class record") || !Raw(metadataId, "a class record")) return false;
                const Object* metadata = graph_.Find(metadataId);
                // The referenced object has to be read already, because its layout gives the
                // number and types of the members that follow.
                if (!metadata || metadata->kind != ObjectKind::Class) {
                    return Fail(ReadError::Malformed, "class record " + std::to_string(id) + " refers to metadata of object " +
                                                          std::to_string(metadataId) + ", which is not an earlier class");
                }
                // Copied out before the new object is added, since the insert may move the list
                // that metadata points into.
                const std::size_t layout = metadata->layout;
                return StartClass(id, layout, index);
            }
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembers: {
                ClassLayout layout;
                // The four record types differ in two independent ways: whether a library id is
                // given, and whether member types are. The rest of the case depends only on these
                // flags.
                layout.system = type == RecordType::SystemClassWithMembersAndTypes || type == RecordType::SystemClassWithMembers;
                layout.typed = type == RecordType::SystemClassWithMembersAndTypes || type == RecordType::ClassWithMembersAndTypes;
                std::int32_t id = 0;
                std::int32_t memberCount = 0;
                if (!Raw(id, "a class record") || !LengthPrefixedString(layout.name, "a class name") ||
                    !Count(memberCount, "a member count")) {
                    return false;
                }
                // Every member name takes at least one byte (and a type byte when typed).
                const std::size_t perMember = layout.typed ? 2 : 1;
                // Checked before the resize so that the count cannot force a large allocation.
                // Dividing avoids overflow: with 10 bytes left, a typed class may declare at most
                // 5 members.
                if (static_cast<std::size_t>(memberCount) > Remaining() / perMember) {
                    return Fail(ReadError::Truncated, "class " + layout.name + " declares " + std::to_string(memberCount) +
                                                          " members, more than the input can hold");
                }
                layout.memberNames.resize(static_cast<std::size_t>(memberCount));
                for (std::string& name : layout.memberNames) {
                    if (!LengthPrefixedString(name, "a member name")) return false;
                }
                if (layout.typed) {
                    // All type bytes come first and the details of each type after them, so two
                    // passes are needed.
                    std::vector<BinaryType> binaryTypes(static_cast<std::size_t>(memberCount));
                    for (BinaryType& b : binaryTypes) {
                        if (!ReadBinaryTypeByte(b, "a member type")) return false;
                    }
                    layout.memberTypes.resize(binaryTypes.size());
                    for (std::size_t i = 0; i < binaryTypes.size(); ++i) {
                        if (!ReadTypeInfo(binaryTypes[i], layout.memberTypes[i], "a member type")) return false;
                    }
                }
                // Comes after the member types in the stream. The id is not looked up yet, because
                // the library may be defined later; Resolve does that.
                if (!layout.system && !Raw(layout.libraryId, "a class record")) return false;
                // Each full class record adds its own layout; ClassWithId records share one by
                // position.
                return StartClass(id, graph_.AddLayout(std::move(layout)), index);
            }
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                std::int32_t id = 0;
                std::int32_t length = 0;
                if (!Raw(id, "an array record") || !Count(length, "an array length")) return false;
                TypeInfo element = TypeInfo::Of(type == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object);
                if (type == RecordType::ArraySinglePrimitive) {
                    // Of the three short forms, only the primitive one carries a type byte; for
                    // the other two the record type says it all.
                    element.binaryType = BinaryType::Primitive;
                    if (!ReadPrimitiveTypeByte(element.primitive, "an array record")) return false;
                }
                return StartArray(id, type, ArrayKind::Single, {length}, {}, std::move(element), index);
            }
            case RecordType::BinaryArray: {
                std::int32_t id = 0;
                std::uint8_t rawKind = 0;
                std::int32_t rank = 0;
                if (!Raw(id, "an array record") || !Raw(rawKind, "an array record") || !Raw(rank, "an array record")) return false;
                if (rawKind > static_cast<std::uint8_t>(ArrayKind::RectangularOffset)) {
                    return Fail(ReadError::Malformed, "array kind " + std::to_string(rawKind));
                }
                const ArrayKind kind = static_cast<ArrayKind>(rawKind);
                const bool rectangular = kind == ArrayKind::Rectangular || kind == ArrayKind::RectangularOffset;
                // Only rectangular kinds may have more than one dimension. The upper limit also
                // keeps the two vectors below small.
                if (rank < 1 || rank > kMaxRank || (!rectangular && rank != 1)) {
                    return Fail(ReadError::Malformed, "array rank " + std::to_string(rank));
                }
                std::vector<std::int32_t> lengths(static_cast<std::size_t>(rank));
                for (std::int32_t& l : lengths) {
                    if (!Count(l, "an array length")) return false;
                }
                std::vector<std::int32_t> lowerBounds;
                // Lower bounds are present only for the offset kinds. They are read without a sign
                // check because a bound may be negative.
                if (kind == ArrayKind::SingleOffset || kind == ArrayKind::JaggedOffset || kind == ArrayKind::RectangularOffset) {
                    lowerBounds.resize(static_cast<std::size_t>(rank));
                    for (std::int32_t& b : lowerBounds) {
                        if (!Raw(b, "an array lower bound")) return false;
                    }
                }
                // The element type follows the lengths and bounds, so the array's size in bytes
                // can be judged only after this.
                BinaryType elementBinary{};
                TypeInfo element;
                if (!ReadBinaryTypeByte(elementBinary, "an array element type") ||
                    !ReadTypeInfo(elementBinary, element, "an array element type")) {
                    return false;
                }
                return StartArray(id, type, kind, std::move(lengths), std::move(lowerBounds), std::move(element), index);
            }
            default:
                break;
        }
        return Fail(ReadError::Malformed, "record type " + std::to_string(rawType) + " is not an object record");
    }

    // Creates the object with no values and leaves them to Step, which appends them in member
    // order.
    bool StartClass(std::int32_t id, std::size_t layout, std::size_t& index) {
        const std::size_t count = graph_.layouts()[layout].memberNames.size();
        // Each member takes at least one byte, since null runs are not allowed in classes. The
        // test matters most for ClassWithId, where a few bytes can call up a layout with many
        // members.
        if (count > Remaining()) {
            return Fail(ReadError::Truncated, "class record " + std::to_string(id) + " has " + std::to_string(count) +
                                                  " members, more than the input can hold");
        }
        std::vector<Value> values;
        values.reserve(count);
        if (!CreateObject(graph_.AddClass(id, layout, std::move(values)), id, index)) return false;
        return PushFrame(index, count);
    }

    // Creates the array and, for primitive elements, reads them at once; other elements are left
    // to Step through a frame.
    bool StartArray(std::int32_t id, RecordType record, ArrayKind kind, std::vector<std::int32_t> lengths,
                    std::vector<std::int32_t> lowerBounds, TypeInfo element, std::size_t& index) {
        const std::uint64_t total = ElementCount(lengths);
        // Comes first because it bounds the total by maxElements, a size_t value, on which the
        // later casts of the total depend.
        if (!ChargeElements(total)) return false;
        const bool primitive = element.binaryType == BinaryType::Primitive;
        // Checks the whole array before its object is created. With 20 bytes left, 5 Int32 values
        // pass and 6 fail.
        if (primitive && total > Remaining() / MinimumSize(element.primitive)) {
            return Fail(ReadError::Truncated, "array " + std::to_string(id) + " of " + std::to_string(total) + " " +
                                                  std::string(PrimitiveTypeName(element.primitive)) +
                                                  " values runs past the end of the input");
        }
        std::vector<Value> values;
        // Null runs can stand for many elements in a few bytes, so reserve only what the input can hold.
        values.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(total, Remaining())));
        // Copied because the element description is moved into the graph by the next call.
        const PrimitiveType primitiveType = element.primitive;
        if (!CreateObject(graph_.AddArray(id, record, kind, std::move(lengths), std::move(lowerBounds), std::move(element),
                                          std::move(values)),
                          id, index)) {
            return false;
        }
        // A frame would make Step look at the slot type for each element; primitives follow one
        // another without record bytes, so a plain loop does.
        if (!primitive) return PushFrame(index, static_cast<std::size_t>(total));
        for (std::uint64_t i = 0; i < total; ++i) {
            Primitive p;
            if (!ReadPrimitive(primitiveType, p)) return false;
            graph_.ObjectAt(index).values.push_back(Value::Of(std::move(p)));
        }
        return true;
    }

    // Reads the next value of the innermost record.
    bool Step() {
        // A copy, because reading a child may push onto the stack and move its entries.
        const Frame frame = stack_.back();
        // Used only up to the point where a child may be added; after that the object is looked up
        // again by position, as the list may have moved.
        Object& object = graph_.ObjectAt(frame.object);
        // The number of values stored so far doubles as the read position, so each value read has
        // to be appended exactly once.
        const std::size_t next = object.values.size();
        if (next >= frame.count) {
            // The parent's value for this record was appended when the record began, so the frame
            // below simply carries on.
            stack_.pop_back();
            return true;
        }
        const bool isArray = object.kind == ObjectKind::Array;
        const TypeInfo* slot = nullptr;
        if (isArray) {
            slot = &object.elementType;
        } else {
            const ClassLayout& layout = graph_.layouts()[object.layout];
            // In range because a typed layout has as many types as names, and next is below that
            // count. Without types the slot stays null and the value has to come as a record.
            if (layout.typed) slot = &layout.memberTypes[next];
        }
        // A primitive member is stored bare, with no record byte in front, so reading a record
        // here would lose step with the stream.
        if (slot && slot->binaryType == BinaryType::Primitive) {
            Primitive p;
            if (!ReadPrimitive(slot->primitive, p)) return false;
            graph_.ObjectAt(frame.object).values.push_back(Value::Of(std::move(p)));
            return true;
        }

        // Repeats only after a library record, which may precede the value but is not one itself.
        for (;;) {
            std::uint8_t type = 0;
            if (!BeginRecord(type, "a member value")) return false;
            switch (static_cast<RecordType>(type)) {
                case RecordType::BinaryLibrary:
                    if (!ReadLibrary()) return false;
                    continue;  // the value itself follows
                case RecordType::ObjectNull:
                    return Append(frame.object, Value::Null());
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    std::int32_t n = 0;
                    if (static_cast<RecordType>(type) == RecordType::ObjectNullMultiple256) {
                        std::uint8_t small = 0;
                        if (!Raw(small, "a null run")) return false;
                        n = small;
                    } else if (!Count(n, "a null run")) {
                        return false;
                    }
                    // One run would fill several members of possibly different types, so even a
                    // run of length 1 is refused outside arrays.
                    if (!isArray) return Fail(ReadError::Malformed, "a null run stands for a class member");
                    // The test for less than 1 comes first, so the cast sees a positive number.
                    // With 10 elements and 7 read, a run of 3 fits and 4 does not.
                    if (n < 1 || static_cast<std::size_t>(n) > frame.count - next) {
                        return Fail(ReadError::Malformed, "a null run of " + std::to_string(n) + " does not fit the " +
                                                              std::to_string(frame.count - next) + " elements left");
                    }
                    // Fills the whole run in one step with default-constructed values, which have
                    // to mean null.
                    graph_.ObjectAt(frame.object).values.resize(next + static_cast<std::size_t>(n));
                    return true;
                }
                case RecordType::MemberReference: {
                    std::int32_t id = 0;
                    if (!Raw(id, "a member reference")) return false;
                    // The target may come later in the stream, so only the id is kept; Resolve
                    // checks that it exists.
                    return Append(frame.object, Value::Ref(id));
                }
                case RecordType::MemberPrimitiveTyped: {
                    PrimitiveType p{};
                    Primitive value;
                    // A boxed value brings its own type byte, which is how primitives appear in
                    // object slots and untyped classes.
                    if (!ReadPrimitiveTypeByte(p, "a boxed value") || !ReadPrimitive(p, value)) return false;
                    return Append(frame.object, Value::Of(std::move(value)));
                }
                default:
                    break;
            }
            if (!IsObjectRecord(type)) {
                return Fail(ReadError::Malformed, "record " + std::string(RecordTypeName(type)) + " (" +
                                                      std::to_string(type) + ") cannot stand for a member value");
            }
            // The child's id is known only once its record is read; its frame goes above ours.
            std::size_t child = 0;
            if (!ReadObjectRecord(type, child)) return false;
            // The parent gets its value right after the child's header, before the child's own
            // values are read. In the next step the child's frame is on top if it has values, and
            // the parent resumes at its next slot once that is popped.
            graph_.ObjectAt(frame.object).values.push_back(Value::Inline(graph_.objects()[child].id));
            return true;
        }
    }

    bool Append(std::size_t object, Value value) {
        graph_.ObjectAt(object).values.push_back(std::move(value));
        return true;
    }

    // Checks the ids that could not be checked while reading: the root, the libraries of classes,
    // members and array elements, and the target of each reference.
    bool Resolve() {
        if (!graph_.Root()) {
            return Fail(ReadError::Malformed, "the root object " + std::to_string(graph_.rootId) + " is not in the stream");
        }
        for (const ClassLayout& layout : graph_.layouts()) {
            // System classes carry no library id, so they are left out.
            if (!layout.system && !graph_.FindLibrary(layout.libraryId)) {
                return Fail(ReadError::Malformed, "class " + layout.name + " names library " +
                                                      std::to_string(layout.libraryId) + ", which is not defined");
            }
            for (const TypeInfo& t : layout.memberTypes) {
                if (t.binaryType == BinaryType::Class && !graph_.FindLibrary(t.libraryId)) {
                    return Fail(ReadError::Malformed, "a member type of " + layout.name + " names library " +
                                                          std::to_string(t.libraryId) + ", which is not defined");
                }
            }
        }
        for (const Object& object : graph_.objects()) {
            if (object.kind == ObjectKind::Array && object.elementType.binaryType == BinaryType::Class &&
                !graph_.FindLibrary(object.elementType.libraryId)) {
                return Fail(ReadError::Malformed, "array " + std::to_string(object.id) + " names library " +
                                                      std::to_string(object.elementType.libraryId) + ", which is not defined");
            }
            for (const Value& value : object.values) {
                // Inline values need no check, because their object was created when the value was
                // stored.
                if (value.kind == Value::Kind::Reference && !graph_.Find(value.id)) {
                    return Fail(ReadError::Malformed, "object " + std::to_string(object.id) + " refers to object " +
                                                          std::to_string(value.id) + ", which is not in the stream");
                }
            }
        }
        return true;
    }

    std::span<const std::uint8_t> data_;
    const ReadOptions& options_;
    ReadResult& result_;
    Graph& graph_;
    // Next byte to read; it moves only after a length check and so stays within the data.
    std::size_t pos_ = 0;
    // Declared elements of all arrays so far, kept at or below maxElements.
    std::size_t elements_ = 0;
    // Records still waiting for values, the innermost last. Its size is the nesting depth that
    // maxDepth limits.
    std::vector<Frame> stack_;
};

}  // namespace

ReadResult Read(std::span<const std::uint8_t> data, const ReadOptions& options) {
    ReadResult result;
    Parser parser(data, options, result);
    // Makes sure that a false return is never reported as success, should some path fail without
    // naming a reason.
    if (!parser.Run() && result.error == ReadError::None) {
        parser.Fail(ReadError::Malformed, "unknown failure");
    }
    // Drops the partly built graph on failure, so callers never see dangling ids; the error, its
    // reason and the offset stay in the result.
    if (!result.ok()) result.graph = Graph();
    return result;
}

}  // namespace nrbf
