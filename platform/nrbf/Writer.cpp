/*
 * Turns a Graph into the bytes of one serialization stream, appending to a caller's vector. Run
 * first checks the links between objects, then writes the stream header, walks each object that no
 * other object holds in place, adds the libraries still unwritten and closes with the end record.
 * For each object, Header writes the record's fixed part and EmitTree writes the values behind it,
 * going down into in-place children with an explicit stack. Along the way the emitter remembers
 * which objects, libraries and layouts are already out, so later records can refer back to them.
 * The first failure stops the walk and its reason travels back in the WriteResult.
 */
#include "platform/nrbf/Writer.h"

#include <bit>
#include <limits>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <variant>

namespace nrbf {

namespace {

// Holds the state of a single write. Run does not reset heldInPlace_ or librariesEmitted_, so a
// second write needs a new Emitter.
class Emitter {
public:
    // Both arguments are kept by reference and must outlive the emitter.
    Emitter(const Graph& graph, std::vector<std::uint8_t>& out) : graph_(graph), out_(out) {}

    // The link checks run before the first byte is written. Later failures can leave a partial
    // stream in the output vector, so its content means something only when the result is ok.
    WriteResult Run() {
        out_.clear();
        const auto& objects = graph_.objects();
        if (!graph_.Root()) return Error("the root object " + std::to_string(graph_.rootId) + " is not in the graph");
        for (const Object& object : objects) {
            for (const Value& value : object.values) {
                if (!value.isObject()) continue;
                // Covers references as well as in-place values. EmitTree relies on it: it uses the
                // result of Find for a child without testing for null.
                if (!graph_.Find(value.id)) {
                    return Error("object " + std::to_string(object.id) + " refers to object " + std::to_string(value.id) +
                                 ", which is not in the graph");
                }
                // The kind is tested before the counter is touched, so a plain reference never
                // creates an entry. The walk below depends on that, because having an entry at all
                // means "written by its holder".
                if (value.kind == Value::Kind::Object && ++heldInPlace_[value.id] > 1) {
                    return Error("object " + std::to_string(value.id) + " is held in place twice");
                }
            }
        }
        emitted_.assign(objects.size(), false);
        layoutMetadata_.assign(graph_.layouts().size(), std::nullopt);

        U8(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
        I32(graph_.rootId);
        I32(graph_.headerId);
        I32(graph_.majorVersion);
        I32(graph_.minorVersion);
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // An object held in place gets its record at the holder's position. Starting it here
            // as well would write the same id twice.
            if (heldInPlace_.count(objects[i].id)) continue;
            if (!EmitTree(i)) return result_;
        }
        // Catches cycles of in-place values. If 5 holds 6 in place and 6 holds 5, both have an
        // entry in heldInPlace_, the loop above skips both, and neither is marked as emitted.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (!emitted_[i]) {
                return Error("object " + std::to_string(objects[i].id) + " is held in place only inside itself");
            }
        }
        // Libraries no record needs still belong to the graph.
        for (const nrbf::Library& library : graph_.libraries()) {
            // Library returns at once for ids already written, so this adds just the leftovers.
            if (!Library(library.id)) return result_;
        }
        U8(static_cast<std::uint8_t>(RecordType::MessageEnd));
        return result_;
    }

private:
    // One object whose values are being written: its index in the graph's objects and the position
    // of the next value to write.
    struct Frame {
        std::size_t object;
        std::size_t next;
    };

    WriteResult Error(std::string reason) {
        result_.ok = false;
        result_.reason = std::move(reason);
        return result_;
    }
    // Error for the helpers that answer bool: it stores the reason and gives false, which callers
    // pass straight up until Run returns result_.
    bool Fail(std::string reason) {
        Error(std::move(reason));
        return false;
    }

    void U8(std::uint8_t v) { out_.push_back(v); }
    template <class T>
    void LittleEndian(T v) {
        using U = std::make_unsigned_t<T>;
        // Going through the unsigned type makes the shifts plain bit moves for negative values
        // too. An int32 of 258 becomes 02 01 00 00, and -1 becomes FF FF FF FF.
        U u = static_cast<U>(v);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            out_.push_back(static_cast<std::uint8_t>(u & 0xFF));
            if constexpr (sizeof(T) > 1) u = static_cast<U>(u >> 8);
        }
    }
    void I32(std::int32_t v) { LittleEndian(v); }

    // Writes the byte length in groups of seven bits, lowest group first, with the top bit set
    // while more groups follow. A length of 300 gives AC 02: 300 & 0x7F is 2C, plus 80, then 300
    // >> 7 is 2. The do-while makes an empty string write its single zero byte.
    bool String(std::string_view s) {
        if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
            return Fail("a string of " + std::to_string(s.size()) + " bytes is too long for the format");
        }
        auto length = static_cast<std::uint32_t>(s.size());
        do {
            std::uint8_t b = length & 0x7F;
            length >>= 7;
            if (length != 0) b |= 0x80;
            U8(b);
        } while (length != 0);
        out_.insert(out_.end(), s.begin(), s.end());
        return true;
    }

    // Writes one UTF-16 unit as one to three UTF-8 bytes. Surrogates have no UTF-8 form and values
    // above FFFF need two units, so both are refused. For example 20AC gives E2 82 AC.
    bool Char(char32_t c) {
        if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) return Fail("a char is not one UTF-16 unit");
        if (c < 0x80) {
            U8(static_cast<std::uint8_t>(c));
        } else if (c < 0x800) {
            U8(static_cast<std::uint8_t>(0xC0 | (c >> 6)));
            U8(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
        } else {
            U8(static_cast<std::uint8_t>(0xE0 | (c >> 12)));
            U8(static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F)));
            U8(static_cast<std::uint8_t>(0x80 | (c & 0x3F)));
        }
        return true;
    }

    // Writes the bare value with no type byte; where the stream needs one, the caller writes it
    // first. bool, float and double have their own branches because make_unsigned in LittleEndian
    // does not accept them.
    bool Primitive(const nrbf::Primitive& p) {
        return std::visit(
            [this](const auto& v) -> bool {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, bool>) {
                    U8(v ? 1 : 0);
                } else if constexpr (std::is_same_v<T, char32_t>) {
                    return Char(v);
                } else if constexpr (std::is_same_v<T, Decimal>) {
                    return String(v.text);
                } else if constexpr (std::is_same_v<T, float>) {
                    LittleEndian(std::bit_cast<std::uint32_t>(v));
                } else if constexpr (std::is_same_v<T, double>) {
                    LittleEndian(std::bit_cast<std::uint64_t>(v));
                } else if constexpr (std::is_same_v<T, TimeSpan>) {
                    LittleEndian(v.ticks);
                } else if constexpr (std::is_same_v<T, DateTime>) {
                    // Checked before packing, since the stored form has 62 bits for the ticks and
                    // two for the kind. A kind of 4 would not fit in its two bits.
                    if (v.ticks < 0 || v.ticks > DateTime::kMaxTicks || v.kind > 3) {
                        return Fail("a date outside 0001-01-01 .. 9999-12-31 or with kind " + std::to_string(v.kind));
                    }
                    LittleEndian(v.ToBinary());
                } else {
                    LittleEndian(v);
                }
                return true;
            },
            p);
    }

    // For slots with a declared primitive type. Their values carry no type byte, so a value of
    // another type could have another width and shift everything a reader takes from there on.
    bool TypedPrimitive(const Value& value, PrimitiveType expected, std::int32_t owner) {
        if (!value.isPrimitive() || PrimitiveTypeOf(value.primitive) != expected) {
            return Fail("object " + std::to_string(owner) + " holds a value that is not the declared " +
                        std::string(PrimitiveTypeName(expected)));
        }
        return Primitive(value.primitive);
    }

    // Writes what follows a type's BinaryType byte, which the caller has already written or the
    // record implies. String, Object, ObjectArray and StringArray need nothing more.
    bool TypeInfoBody(const TypeInfo& t) {
        switch (t.binaryType) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                if (!IsValuePrimitiveType(static_cast<std::uint8_t>(t.primitive))) {
                    return Fail("primitive type " + std::string(PrimitiveTypeName(t.primitive)) + " has no value form");
                }
                U8(static_cast<std::uint8_t>(t.primitive));
                return true;
            case BinaryType::SystemClass:
                return String(t.className);
            case BinaryType::Class:
                if (!String(t.className)) return false;
                I32(t.libraryId);
                return true;
            default:
                return true;
        }
    }

    // Writes a library record the first time its id is needed. Callers must call it before the
    // first byte of the record that names the library, or the library record would land inside
    // that one.
    bool Library(std::int32_t id) {
        if (librariesEmitted_.count(id)) return true;
        const nrbf::Library* library = graph_.FindLibrary(id);
        if (!library) return Fail("library " + std::to_string(id) + " is not in the graph");
        U8(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
        I32(id);
        if (!String(library->name)) return false;
        librariesEmitted_.insert(id);
        return true;
    }

    // Writes a class record up to its first member value. The first object of a layout carries the
    // names and types; later ones carry just their own id and that first object's id.
    bool ClassHeader(const Object& object) {
        if (object.layout >= graph_.layouts().size()) return Fail("object " + std::to_string(object.id) + " has no layout");
        const ClassLayout& layout = graph_.layouts()[object.layout];
        // The stream stores no value count for an object. A reader takes it from the layout, so
        // the two must agree exactly.
        if (object.values.size() != layout.memberNames.size() ||
            (layout.typed && layout.memberTypes.size() != layout.memberNames.size())) {
            return Fail("object " + std::to_string(object.id) + " of class " + layout.name +
                        " does not hold one value per member");
        }
        if (!layout.system && !Library(layout.libraryId)) return false;
        for (const TypeInfo& t : layout.memberTypes) {
            if (t.binaryType == BinaryType::Class && !Library(t.libraryId)) return false;
        }
        // If objects 3 and 7 share a layout and 3 came first, 7 is written as ClassWithId, 7, 3.
        if (const auto& metadata = layoutMetadata_[object.layout]) {
            U8(static_cast<std::uint8_t>(RecordType::ClassWithId));
            I32(object.id);
            I32(*metadata);
            return true;
        }
        // Set before any member is written, so a child of the same class nested inside this object
        // can already refer to it. By then this header is complete in the stream.
        layoutMetadata_[object.layout] = object.id;
        RecordType type = layout.system ? (layout.typed ? RecordType::SystemClassWithMembersAndTypes : RecordType::SystemClassWithMembers)
                                        : (layout.typed ? RecordType::ClassWithMembersAndTypes : RecordType::ClassWithMembers);
        U8(static_cast<std::uint8_t>(type));
        I32(object.id);
        if (!String(layout.name)) return false;
        I32(static_cast<std::int32_t>(layout.memberNames.size()));
        for (const std::string& name : layout.memberNames) {
            if (!String(name)) return false;
        }
        if (layout.typed) {
            // Two passes, because the format lists the type bytes of all members before the extra
            // data. Members of type Int32, String and Class give 0 1 4, then 8 for Int32, nothing
            // for String, then the class name and library id.
            for (const TypeInfo& t : layout.memberTypes) U8(static_cast<std::uint8_t>(t.binaryType));
            for (const TypeInfo& t : layout.memberTypes) {
                if (!TypeInfoBody(t)) return false;
            }
        }
        if (!layout.system) I32(layout.libraryId);
        return true;
    }

    bool ArrayHeader(const Object& object) {
        const std::string id = std::to_string(object.id);
        // Done first, so ElementCount multiplies only zero or positive lengths.
        for (const std::int32_t l : object.lengths) {
            if (l < 0) return Fail("array " + id + " has a negative length");
        }
        // Lengths 2 and 3 need exactly six values, and a length of zero needs none. ElementCount
        // saturates instead of wrapping, so an overflowing product cannot match a small value
        // count by accident.
        if (object.lengths.empty() || ElementCount(object.lengths) != object.values.size()) {
            return Fail("array " + id + " does not hold one value per element");
        }
        const TypeInfo& element = object.elementType;
        const bool single = object.arrayRecord != RecordType::BinaryArray;
        if (single) {
            // The single-dimension records have no room for a rank or lower bounds, and the record
            // type itself implies the element type. A record type that is no array form matches
            // none of the three and fails here too.
            const bool matches = object.lengths.size() == 1 && object.lowerBounds.empty() &&
                                 ((object.arrayRecord == RecordType::ArraySinglePrimitive && element.binaryType == BinaryType::Primitive) ||
                                  (object.arrayRecord == RecordType::ArraySingleObject && element.binaryType == BinaryType::Object) ||
                                  (object.arrayRecord == RecordType::ArraySingleString && element.binaryType == BinaryType::String));
            if (!matches) return Fail("array " + id + " does not fit the " + std::string(RecordTypeName(static_cast<std::uint8_t>(object.arrayRecord))) + " record");
            U8(static_cast<std::uint8_t>(object.arrayRecord));
            I32(object.id);
            I32(object.lengths[0]);
            // Only the primitive form has to name its element type, with one byte.
            if (object.arrayRecord == RecordType::ArraySinglePrimitive) return TypeInfoBody(element);
            return true;
        }
        if (object.arrayRecord != RecordType::BinaryArray) return Fail("array " + id + " names no array record");
        const bool offset = object.arrayKind == ArrayKind::SingleOffset || object.arrayKind == ArrayKind::JaggedOffset ||
                            object.arrayKind == ArrayKind::RectangularOffset;
        const bool rectangular = object.arrayKind == ArrayKind::Rectangular || object.arrayKind == ArrayKind::RectangularOffset;
        // Kinds other than the rectangular ones have exactly one dimension. The offset kinds need
        // one lower bound per dimension and the others none: a RectangularOffset array with
        // lengths 2 and 3 needs two bounds.
        if (object.lengths.size() > 32 || (!rectangular && object.lengths.size() != 1) ||
            (offset ? object.lowerBounds.size() != object.lengths.size() : !object.lowerBounds.empty())) {
            return Fail("array " + id + " has a shape its kind does not allow");
        }
        if (element.binaryType == BinaryType::Class && !Library(element.libraryId)) return false;
        U8(static_cast<std::uint8_t>(RecordType::BinaryArray));
        I32(object.id);
        U8(static_cast<std::uint8_t>(object.arrayKind));
        I32(static_cast<std::int32_t>(object.lengths.size()));
        for (const std::int32_t l : object.lengths) I32(l);
        for (const std::int32_t b : object.lowerBounds) I32(b);
        U8(static_cast<std::uint8_t>(element.binaryType));
        return TypeInfoBody(element);
    }

    // Writes the object's own record; answers whether its values follow as a frame.
    bool Header(std::size_t index, bool& hasFrame) {
        const Object& object = graph_.objects()[index];
        emitted_[index] = true;
        hasFrame = false;
        switch (object.kind) {
            case ObjectKind::String:
                U8(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
                I32(object.id);
                return String(object.text);
            case ObjectKind::Class:
                if (!ClassHeader(object)) return false;
                hasFrame = !object.values.empty();
                return true;
            case ObjectKind::Array:
                if (!ArrayHeader(object)) return false;
                // Primitive elements are written here back to back, with no record bytes between
                // them. They cannot hold children, so the array needs no frame.
                if (object.elementType.binaryType == BinaryType::Primitive) {
                    for (const Value& v : object.values) {
                        if (!TypedPrimitive(v, object.elementType.primitive, object.id)) return false;
                    }
                    return true;
                }
                hasFrame = !object.values.empty();
                return true;
        }
        return Fail("object " + std::to_string(object.id) + " is of no known kind");
    }

    // Pointer distance from the start of the objects vector. The pointer must come from this graph
    // and must not be null.
    std::size_t IndexOf(const Object* object) const { return static_cast<std::size_t>(object - graph_.objects().data()); }

    // Writes one object and everything held in place below it, depth first. The explicit stack
    // keeps deep nesting off the call stack. With A holding B in place and then a reference to C,
    // the order is A's header, B's header, B's values, then the reference.
    bool EmitTree(std::size_t root) {
        bool hasFrame = false;
        if (!Header(root, hasFrame)) return false;
        std::vector<Frame> stack;
        if (hasFrame) stack.push_back({root, 0});
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const Object& object = graph_.objects()[frame.object];
            if (frame.next >= object.values.size()) {
                stack.pop_back();
                continue;
            }
            const bool isArray = object.kind == ObjectKind::Array;
            // Stays null for an untyped layout. Such members then go through the switch below,
            // where a primitive value brings its own type byte.
            const TypeInfo* slot = nullptr;
            if (isArray) {
                slot = &object.elementType;
            } else if (graph_.layouts()[object.layout].typed) {
                slot = &graph_.layouts()[object.layout].memberTypes[frame.next];
            }
            const Value& value = object.values[frame.next];
            // In practice this serves class members, since Header has already written arrays of
            // primitives.
            if (slot && slot->binaryType == BinaryType::Primitive) {
                if (!TypedPrimitive(value, slot->primitive, object.id)) return false;
                ++frame.next;
                continue;
            }
            switch (value.kind) {
                case Value::Kind::Null: {
                    std::size_t run = 1;
                    // Nulls are merged in arrays only; a class writes one ObjectNull per member.
                    // Three nulls in a row give 13 3 and move next by three, while 300 need the
                    // form with a four-byte count because one byte ends at 255.
                    if (isArray) {
                        while (frame.next + run < object.values.size() && object.values[frame.next + run].isNull()) ++run;
                    }
                    if (run == 1) {
                        U8(static_cast<std::uint8_t>(RecordType::ObjectNull));
                    } else if (run < 256) {
                        U8(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple256));
                        U8(static_cast<std::uint8_t>(run));
                    } else {
                        U8(static_cast<std::uint8_t>(RecordType::ObjectNullMultiple));
                        I32(static_cast<std::int32_t>(run));
                    }
                    frame.next += run;
                    break;
                }
                case Value::Kind::PrimitiveValue:
                    U8(static_cast<std::uint8_t>(RecordType::MemberPrimitiveTyped));
                    U8(static_cast<std::uint8_t>(PrimitiveTypeOf(value.primitive)));
                    if (!Primitive(value.primitive)) return false;
                    ++frame.next;
                    break;
                case Value::Kind::Reference:
                    // Only the id is written. The target has its own record elsewhere, before or
                    // after this point.
                    U8(static_cast<std::uint8_t>(RecordType::MemberReference));
                    I32(value.id);
                    ++frame.next;
                    break;
                case Value::Kind::Object: {
                    ++frame.next;  // before the push, which may move the frame
                    const std::size_t child = IndexOf(graph_.Find(value.id));
                    if (emitted_[child]) return Fail("object " + std::to_string(value.id) + " is held in place inside itself");
                    bool childFrame = false;
                    if (!Header(child, childFrame)) return false;
                    // The child goes on top of the stack, so all its values are written before the
                    // parent's next one. A child without a frame is already complete after Header.
                    if (childFrame) stack.push_back({child, 0});
                    break;
                }
            }
        }
        return true;
    }

    const Graph& graph_;
    std::vector<std::uint8_t>& out_;
    WriteResult result_;
    // How often each id is held in place. After the checks in Run, an entry means exactly one
    // holder.
    std::unordered_map<std::int32_t, int> heldInPlace_;
    std::unordered_set<std::int32_t> librariesEmitted_;
    // By object index, set when the object's record is started.
    std::vector<bool> emitted_;
    // By layout index: the id of the first object written with that layout, empty until there is
    // one.
    std::vector<std::optional<std::int32_t>> layoutMetadata_;
};

}  // namespace

// Uses a new Emitter for each call and replaces whatever out held before.
WriteResult Write(const Graph& graph, std::vector<std::uint8_t>& out) {
    return Emitter(graph, out).Run();
}

}  // namespace nrbf
