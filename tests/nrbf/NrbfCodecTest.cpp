/*
 * Checks the binary serialization reader and writer against each other, against a real save and
 * against damaged input. A graph built in memory with every record kind is written, read back and
 * written again, and it also serves as the valid starting point for the writer's refusals and the
 * truncation cuts. Hand-built byte streams then give the reader impossible lengths, counts and
 * references, while an AllocationProbe measures what it allocates before refusing. The last tests
 * cover trailing bytes and date arithmetic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "AllocationProbe.h"
#include "TestSupport.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"

namespace {

using namespace nrbf;
using savetest::Bytes;

// The stream header is 17 bytes: a record type of 0, then four 32-bit values holding the root id,
// the header id, and the major and minor version. Tests add records directly after it.
Bytes Header(std::int32_t root = 1) {
    Bytes b;
    b.u8(0).i32(root).i32(-1).i32(1).i32(0);
    return b;
}

// A failed write is reported but does not stop the test, so the caller then works with whatever
// bytes were produced.
std::vector<std::uint8_t> WriteOk(const Graph& graph) {
    std::vector<std::uint8_t> out;
    const WriteResult w = Write(graph, out);
    EXPECT_TRUE(w.ok) << w.reason;
    return out;
}

// One graph that uses every record kind the writer emits and every primitive type.
Graph EveryRecordKind() {
    Graph g;
    g.AddLibrary(2, "Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    g.AddLibrary(3, "Other");

    ClassLayout sample;
    sample.name = "Game.Sample";
    sample.libraryId = 2;
    // Adds a name and its type together so the two lists stay the same length. The order of the
    // calls below fixes the order of the values in sampleValues.
    auto member = [&](std::string name, TypeInfo type) {
        sample.memberNames.push_back(std::move(name));
        sample.memberTypes.push_back(std::move(type));
    };
    member("b", TypeInfo::Of(PrimitiveType::Boolean));
    member("u8", TypeInfo::Of(PrimitiveType::Byte));
    member("c", TypeInfo::Of(PrimitiveType::Char));
    member("m", TypeInfo::Of(PrimitiveType::Decimal));
    member("d", TypeInfo::Of(PrimitiveType::Double));
    member("i16", TypeInfo::Of(PrimitiveType::Int16));
    member("i32", TypeInfo::Of(PrimitiveType::Int32));
    member("i64", TypeInfo::Of(PrimitiveType::Int64));
    member("i8", TypeInfo::Of(PrimitiveType::SByte));
    member("f", TypeInfo::Of(PrimitiveType::Single));
    member("span", TypeInfo::Of(PrimitiveType::TimeSpan));
    member("when", TypeInfo::Of(PrimitiveType::DateTime));
    member("u16", TypeInfo::Of(PrimitiveType::UInt16));
    member("u32", TypeInfo::Of(PrimitiveType::UInt32));
    member("u64", TypeInfo::Of(PrimitiveType::UInt64));
    member("text", TypeInfo::Of(BinaryType::String));
    member("boxed", TypeInfo::Of(BinaryType::Object));
    member("other", TypeInfo::Class("Game.Other", 3));
    member("none", TypeInfo::SystemClass("System.Version"));
    member("objects", TypeInfo::Of(BinaryType::ObjectArray));
    member("strings", TypeInfo::Of(BinaryType::StringArray));
    member("ints", {BinaryType::PrimitiveArray, PrimitiveType::Int32, {}, 0});
    // The returned index ties objects to this layout. Objects 1 and 20 both use it, which is what
    // makes the second one a short record.
    const std::size_t sampleLayout = g.AddLayout(sample);

    ClassLayout other;  // untyped: every value is a record of its own
    other.name = "Game.Other";
    other.typed = false;
    other.libraryId = 3;
    other.memberNames = {"x", "y"};
    const std::size_t otherLayout = g.AddLayout(other);

    // A system class belongs to no library, so no library id is set. Being untyped as well, it
    // covers the remaining combination of the two flags.
    ClassLayout systemUntyped;
    systemUntyped.name = "System.Collections.Hashtable";
    systemUntyped.system = true;
    systemUntyped.typed = false;
    systemUntyped.memberNames = {"LoadFactor"};
    const std::size_t hashtableLayout = g.AddLayout(systemUntyped);

    DateTime when;
    DateTime::FromCivil(2019, 12, 31, 23, 0, 5, when, DateTime::Local);
    // Values are given in member order. An otherId of 0 refers to object 11 instead of holding it,
    // because an object may be held in place just once. The seed changes two values: 2 gives -0.5
    // and 2.
    auto sampleValues = [&](std::int32_t textId, std::int32_t otherId, std::int32_t seed) {
        return std::vector<Value>{
            Value::Of(true), Value::Of(std::uint8_t(200)), Value::Of(char32_t(0x20AC)), Value::Of(Decimal{"-79.5"}),
            Value::Of(-0.25 * seed), Value::Of(std::int16_t(-300)), Value::Of(std::int32_t(seed)),
            Value::Of(std::int64_t(-1) << 40), Value::Of(std::int8_t(-7)), Value::Of(1.5f), Value::Of(TimeSpan{-36'000'000'000}),
            Value::Of(when), Value::Of(std::uint16_t(65535)), Value::Of(std::uint32_t(4'000'000'000u)),
            Value::Of(std::numeric_limits<std::uint64_t>::max()), Value::Inline(textId), Value::Of(std::int32_t(5)),
            otherId ? Value::Inline(otherId) : Value::Ref(11), Value::Null(), Value::Ref(30), Value::Ref(31), Value::Ref(32)};
    };
    // Object 1 holds 10 and 11 in place, while its references to 30, 31 and 32 point forward to
    // arrays that are added later.
    g.AddClass(1, sampleLayout, sampleValues(10, 11, 1));
    g.AddString(10, "h\xC3\xA9llo");
    g.AddClass(11, otherLayout, {Value::Of(std::int16_t(4)), Value::Inline(12)});
    g.AddString(12, std::string(200, 'y'));  // a two-byte length prefix
    // Same layout again: written as ClassWithId.
    g.AddClass(20, sampleLayout, sampleValues(21, 0, 2));
    // An empty string is still an object with an id, and is distinct from a null.
    g.AddString(21, "");

    // The first three nulls form a run short enough for a one-byte count. The reference leads back
    // to the root, so the graph has a cycle.
    std::vector<Value> objects = {Value::Null(), Value::Null(), Value::Null(), Value::Inline(33), Value::Ref(1),
                                  Value::Of(2.5)};
    objects.resize(objects.size() + 300);  // a null run past 255
    // A value after the long run shows that the run ends where it should. The array now has 6 +
    // 300 + 1 = 307 elements.
    objects.push_back(Value::Inline(40));
    g.AddArray(30, RecordType::ArraySingleObject, ArrayKind::Single, {static_cast<std::int32_t>(objects.size())}, {},
               TypeInfo::Of(BinaryType::Object), objects);
    g.AddString(33, "in an array");
    g.AddClass(40, hashtableLayout, {Value::Of(0.72f)});
    // Covers the three ways a string slot can be filled: held in place, null, and a reference to a
    // string that another object holds.
    g.AddArray(31, RecordType::ArraySingleString, ArrayKind::Single, {3}, {}, TypeInfo::Of(BinaryType::String),
               {Value::Inline(34), Value::Null(), Value::Ref(10)});
    g.AddString(34, "s");
    g.AddArray(32, RecordType::ArraySinglePrimitive, ArrayKind::Single, {3}, {}, TypeInfo::Of(PrimitiveType::Int32),
               {Value::Of(std::int32_t(1)), Value::Of(std::int32_t(-2)), Value::Of(std::int32_t(3))});
    // Two rows of three make six values, 0 to 55 in steps of 11. The lower bounds 1 and -1 check
    // that offsets survive, including a negative one.
    std::vector<Value> grid;
    for (int i = 0; i < 6; ++i) grid.push_back(Value::Of(std::int16_t(i * 11)));
    g.AddArray(50, RecordType::BinaryArray, ArrayKind::RectangularOffset, {2, 3}, {1, -1},
               TypeInfo::Of(PrimitiveType::Int16), grid);
    // The outer array holds one inner byte array in place and one null. Object 52 is defined
    // separately below and is written inside this one.
    g.AddArray(51, RecordType::BinaryArray, ArrayKind::Jagged, {2}, {},
               {BinaryType::PrimitiveArray, PrimitiveType::Byte, {}, 0}, {Value::Inline(52), Value::Null()});
    g.AddArray(52, RecordType::ArraySinglePrimitive, ArrayKind::Single, {2}, {}, TypeInfo::Of(PrimitiveType::Byte),
               {Value::Of(std::uint8_t(0)), Value::Of(std::uint8_t(255))});
    // An array of no elements still has to keep its element type and the library that type comes
    // from.
    g.AddArray(53, RecordType::BinaryArray, ArrayKind::Single, {0}, {}, TypeInfo::Class("Game.Other", 3), {});
    return g;
}

TEST(NrbfCodec, EveryRecordKindRoundTripsToTheSameGraphAndBytes) {
    const Graph original = EveryRecordKind();
    const std::vector<std::uint8_t> bytes = WriteOk(original);
    const ReadResult read = Read(bytes);
    ASSERT_TRUE(read.ok()) << read.reason << " at " << read.offset;
    // The reader must stop exactly at the end, so no bytes are left unread.
    EXPECT_EQ(read.offset, bytes.size());
    EXPECT_EQ(read.graph.libraries(), original.libraries());
    EXPECT_EQ(read.graph.layouts(), original.layouts());
    EXPECT_EQ(read.graph.objects(), original.objects());
    // Writing the graph that was read must give identical bytes. This also covers choices the
    // graph comparison does not see, such as how runs of nulls are encoded.
    EXPECT_EQ(WriteOk(read.graph), bytes);

    const Object& root = *read.graph.Root();
    EXPECT_EQ(read.graph.ClassName(root), "Game.Sample");
    EXPECT_EQ(read.graph.LibraryName(root), "Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null");
    EXPECT_EQ(read.graph.Resolve(*read.graph.Member(root, "text"))->text, "h\xC3\xA9llo");
    const Object* other = read.graph.Resolve(*read.graph.Member(root, "other"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(read.graph.LibraryName(*other), "Other");
    EXPECT_EQ(read.graph.Find(20)->layout, root.layout);  // the ClassWithId copy shares the layout
}

// Each byte carries seven bits, lowest group first, and its high bit says that another byte
// follows. For 200 the low group is 0x48, which becomes 0xC8 with that bit, and the remaining 1
// follows.
TEST(NrbfCodec, WriterEncodesLengthsInSevenBitGroups) {
    struct Case {
        std::size_t length;
        std::vector<std::uint8_t> prefix;
    };
    const Case cases[] = {{0, {0x00}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {200, {0xC8, 0x01}},
                          {16384, {0x80, 0x80, 0x01}}};
    for (const Case& c : cases) {
        Graph g;
        g.AddString(1, std::string(c.length, 'a'));
        const std::vector<std::uint8_t> bytes = WriteOk(g);
        // header (17 bytes), record type, object id, then the length prefix
        ASSERT_GE(bytes.size(), 22 + c.prefix.size());
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 22, bytes.begin() + 22 + c.prefix.size()), c.prefix)
            << "length " << c.length;
        // The final 1 is the message end record. A string of 200 bytes gives 22 + 2 + 200 + 1 =
        // 225.
        EXPECT_EQ(bytes.size(), 22 + c.prefix.size() + c.length + 1);
    }
}

TEST(NrbfCodec, WriterRefusesGraphsItCannotRepresent) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*mutate)(Graph&);
    };
    // The indexes into object 1 and 20 follow the member order of the sample layout: 0 is the
    // Boolean, 2 the Char, 11 the DateTime, 15 the text and 19 the object array. Reordering those
    // members means changing these cases.
    const Case cases[] = {
        {"a value that is not the declared primitive",
         [](Graph& g) { g.Find(1)->values[0] = Value::Of(std::int32_t(1)); }},
        {"a dangling reference", [](Graph& g) { g.Find(1)->values[19] = Value::Ref(999); }},
        {"an object held in place twice", [](Graph& g) { g.Find(20)->values[15] = Value::Inline(10); }},
        {"an array whose length does not match", [](Graph& g) { g.Find(32)->values.pop_back(); }},
        {"a member count that does not match", [](Graph& g) { g.Find(11)->values.pop_back(); }},
        {"a date out of range", [](Graph& g) { g.Find(1)->values[11] = Value::Of(DateTime{-1, 0}); }},
        {"a char outside one UTF-16 unit", [](Graph& g) { g.Find(1)->values[2] = Value::Of(char32_t(0x1F600)); }},
        {"an object held in place only by itself",
         [](Graph& g) {
             // Object 40 was held by the last element of array 30. With that gone and 40 holding
             // itself, no object at the top level leads to it, so it would have no place in the
             // stream.
             g.Find(30)->values.back() = Value::Null();
             g.Find(40)->values[0] = Value::Inline(40);
         }},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy of a graph that is known to write, so a refusal can be
        // traced to that one change.
        Graph g = EveryRecordKind();
        c.mutate(g);
        std::vector<std::uint8_t> out;
        const WriteResult w = Write(g, out);
        EXPECT_FALSE(w.ok) << c.what;
        EXPECT_FALSE(w.reason.empty()) << c.what;
    }
}

TEST(NrbfCodec, RealSaveFromTheReferenceSerializerDecodesCompletelyAndReencodesExactly) {
    const std::vector<std::uint8_t> bytes = savetest::Fixture("real-binaryformatter-save.dat");
    // The counts below belong to this exact file, so a replaced or damaged fixture stops the test
    // here.
    ASSERT_EQ(bytes.size(), 43030u);
    const ReadResult read = Read(bytes);
    ASSERT_TRUE(read.ok()) << read.reason << " at " << read.offset;
    EXPECT_EQ(read.offset, bytes.size());
    EXPECT_EQ(read.trailingBytes, 0u);
    const Graph& g = read.graph;
    const Object& root = *g.Root();
    EXPECT_EQ(g.ClassName(root), "SaveLoad+PlayerData");
    EXPECT_EQ(g.LayoutOf(root)->memberNames.size(), 372u);
    ASSERT_EQ(g.libraries().size(), 2u);
    EXPECT_EQ(g.libraries()[0].name, "TowerDefenseApp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");

    // 263 records at the top level: the header, two libraries, 259 objects, the message end.
    std::size_t heldInPlace = 0;
    std::size_t dates = 0;
    for (const Object& o : g.objects()) {
        for (const Value& v : o.values) {
            // A true comparison adds 1 and a false one 0. Each value of kind Object stands for one
            // object written inside another instead of at the top level.
            heldInPlace += v.kind == Value::Kind::Object;
            dates += v.isPrimitive() && PrimitiveTypeOf(v.primitive) == PrimitiveType::DateTime;
        }
    }
    // Taking away the objects held in place leaves the 259 at the top level, and the 4 other
    // records bring the sum to 263.
    EXPECT_EQ(g.objects().size() - heldInPlace + 4, 263u);
    EXPECT_GT(dates, 0u);
    const Value* gems = g.Member(root, "gems");
    ASSERT_NE(gems, nullptr);
    // std::get throws if the member is not an Int32, so this checks the type along with the
    // number.
    EXPECT_EQ(std::get<std::int32_t>(gems->primitive), 152);

    EXPECT_EQ(WriteOk(g), bytes);
}

TEST(NrbfCodec, StreamsOfOtherFormatsAreRefusedWithAReason) {
    for (const char* name : {"foreign-object-stream.dat", "foreign-other.dat"}) {
        const std::vector<std::uint8_t> bytes = savetest::Fixture(name);
        // An empty fixture would be reported as truncated and not as another format, so it is
        // ruled out first.
        ASSERT_FALSE(bytes.empty()) << name;
        const ReadResult read = Read(bytes);
        EXPECT_EQ(read.error, ReadError::NotNrbf) << name;
        EXPECT_NE(read.reason.find("serialization header"), std::string::npos) << name << ": " << read.reason;
        EXPECT_TRUE(read.graph.objects().empty());
    }
}

// Reads the first length bytes through a span, without copying them. A failed assertion leaves
// this helper, so the loops go on to the remaining lengths.
void ExpectTruncatedAt(const std::vector<std::uint8_t>& bytes, std::size_t length) {
    const ReadResult read = Read(std::span(bytes.data(), length));
    ASSERT_EQ(read.error, ReadError::Truncated) << "prefix of " << length << " bytes: " << read.reason;
    ASSERT_FALSE(read.reason.empty());
    // The reported offset must lie within the bytes that were given, even when a record claims to
    // reach beyond them.
    ASSERT_LE(read.offset, length);
}

TEST(NrbfCodec, TruncatedStreamsAreRefusedAsTruncated) {
    // Every cut of a stream holding every record kind, including inside each record.
    const std::vector<std::uint8_t> sample = WriteOk(EveryRecordKind());
    // The full length is left out because it is a valid stream and would be read without error.
    for (std::size_t length = 0; length < sample.size(); ++length) ExpectTruncatedAt(sample, length);
    // The reference serializer's stream: every cut through its header, libraries and root layout, then
    // cuts spread over the rest (a prime step lands at every position within records).
    const std::vector<std::uint8_t> real = savetest::Fixture("real-binaryformatter-save.dat");
    // The step is 1 up to length 1024 and 97 from there, so the next cut after 1024 is at 1121.
    for (std::size_t length = 0; length < real.size(); length += length < 1024 ? 1 : 97) ExpectTruncatedAt(real, length);
    // The steps of 97 need not land on the last byte, so the cut that removes just the message end
    // is tested by itself.
    ExpectTruncatedAt(real, real.size() - 1);
}

// One damaged stream with the error it must cause. Options stay at their defaults unless a case
// depends on a particular limit.
struct Hostile {
    const char* what;
    std::vector<std::uint8_t> bytes;
    ReadError error;
    ReadOptions options = {};
};

std::vector<Hostile> HostileInputs() {
    std::vector<Hostile> cases;
    auto add = [&](const char* what, const Bytes& b, ReadError error, ReadOptions options = {}) {
        cases.push_back({what, b.data(), error, options});
    };
    const std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

    // Four bytes of 0xFF give 28 one bits and the final 0x07 adds three, making 2^31-1. That is a
    // valid length, so the refusal comes from the missing bytes; 0x0F in the next case sets a 32nd
    // bit and is malformed in itself.
    add("a string claiming 2^31-1 bytes", Header().u8(6).i32(1).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x07}).u8('a'),
        ReadError::Truncated);
    add("a string length past 31 bits", Header().u8(6).i32(1).raw({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), ReadError::Malformed);
    add("a class claiming 2^31-1 members", Header().u8(5).i32(1).str("C").i32(kMax).str("a"), ReadError::Truncated);
    add("a negative member count", Header().u8(5).i32(1).str("C").i32(-1), ReadError::Malformed);
    // The count claims about 16 GB of values while 8 bytes follow. The element limit catches it
    // first, and the next case lifts that limit to show that the missing bytes are then noticed.
    add("2^31-1 int64 values in 8 bytes", Header().u8(15).i32(1).i32(kMax).u8(9).i64(0), ReadError::LimitExceeded);
    {
        ReadOptions unlimited;
        unlimited.maxElements = std::numeric_limits<std::size_t>::max();
        add("2^31-1 int64 values with no element limit", Header().u8(15).i32(1).i32(kMax).u8(9).i64(0),
            ReadError::Truncated, unlimited);
    }
    // A null run describes any number of elements in five bytes, so the size of the stream puts no
    // bound on it and the element limit has to.
    add("an object array of 2^31-1 nulls in one run",
        Header().u8(16).i32(1).i32(kMax).u8(14).i32(kMax).u8(11), ReadError::LimitExceeded);
    // Two of these lengths multiply to just under 2^62, but the third takes the product to about
    // 2^93, past 64 bits. The limit has to be applied before the multiplication wraps.
    add("a rectangular array of (2^31-1)^3 elements",
        Header().u8(7).i32(1).u8(2).i32(3).i32(kMax).i32(kMax).i32(kMax).u8(0).u8(8), ReadError::LimitExceeded);
    add("an array of rank 1000", Header().u8(7).i32(1).u8(2).i32(1000), ReadError::Malformed);
    // Five nulls are claimed for an array with two slots.
    add("a null run longer than its array", Header().u8(16).i32(1).i32(2).u8(13).u8(5).u8(11), ReadError::Malformed);
    add("a null run of zero", Header().u8(16).i32(1).i32(2).u8(13).u8(0), ReadError::Malformed);
    {
        Bytes deep = Header();
        // Each level takes 9 bytes, so about 1.8 MB of input asks for 200000 levels. A reader that
        // called itself for each level without a limit could exhaust the stack.
        for (int i = 0; i < 200000; ++i) deep.u8(16).i32(i + 1).i32(1);  // each array holds the next in place
        add("arrays nested 200000 deep", deep, ReadError::LimitExceeded);
    }
    {
        // The stream is well formed in every other way, so the lowered record limit is the sole
        // reason to refuse it.
        Bytes many = Header();
        for (int i = 0; i < 2000; ++i) many.u8(6).i32(i + 1).str("s");
        many.u8(11);
        ReadOptions few;
        few.maxRecords = 1000;
        add("more records than allowed", many, ReadError::LimitExceeded, few);
    }
    add("metadata of an object that does not exist", Header().u8(1).i32(2).i32(99), ReadError::Malformed);
    add("metadata of the record itself", Header().u8(1).i32(1).i32(1), ReadError::Malformed);
    // References may point forward, as the sample graph does with its arrays, so a missing target
    // can be known only once the stream has ended.
    add("a reference to an object that is never written",
        Header().u8(4).i32(1).str("S").i32(1).str("o").u8(2).u8(9).i32(77).u8(11), ReadError::Malformed);
    add("one object id used twice", Header().u8(6).i32(1).str("a").u8(6).i32(1).str("b").u8(11), ReadError::Malformed);
    add("one library id used twice", Header().u8(12).i32(2).str("L").u8(12).i32(2).str("M").u8(11), ReadError::Malformed);
    add("a class in a library never defined", Header().u8(5).i32(1).str("C").i32(0).i32(7).u8(11), ReadError::Malformed);
    add("a root that is not in the stream", Header(5).u8(6).i32(1).str("a").u8(11), ReadError::Malformed);
    add("an unknown record type", Header().u8(0x30), ReadError::Malformed);
    add("a member reference at the top level", Header().u8(9).i32(1), ReadError::Malformed);
    // The member is an object, for which a single null would do. Runs are accepted as array
    // elements, even when they cover just one.
    add("a null run standing for a class member",
        Header().u8(4).i32(1).str("S").i32(1).str("o").u8(2).u8(13).u8(1).u8(11), ReadError::Malformed);
    add("a remoting call", Header().u8(21), ReadError::Unsupported);
    add("a second format version", Bytes().u8(0).i32(1).i32(-1).i32(2).i32(0).u8(11), ReadError::Unsupported);
    add("bytes after the message end", Header().u8(6).i32(1).str("a").u8(11).u8(0), ReadError::Malformed);
    add("a date past 9999-12-31", Header().u8(15).i32(1).i32(1).u8(13).i64(DateTime::kMaxTicks + 1).u8(11),
        ReadError::Malformed);
    add("a char that is not UTF-8", Header().u8(15).i32(1).i32(1).u8(3).u8(0xFF).u8(11), ReadError::Malformed);
    // 0xC0 0x80 spells the zero character in two bytes although one is enough, and such longer
    // spellings are not valid UTF-8.
    add("a char encoded overlong", Header().u8(15).i32(1).i32(1).u8(3).raw({0xC0, 0x80}).u8(11), ReadError::Malformed);
    add("a decimal that is not a number", Header().u8(15).i32(1).i32(1).u8(5).str("1e").u8(11), ReadError::Malformed);
    add("a primitive type with no value form", Header().u8(15).i32(1).i32(1).u8(18), ReadError::Malformed);
    add("a member type past the known ones", Header().u8(4).i32(1).str("S").i32(1).str("o").u8(8), ReadError::Malformed);
    return cases;
}

TEST(NrbfCodec, HostileLengthsAndCountsAreRefusedWithoutLargeAllocations) {
    for (const Hostile& c : HostileInputs()) {
        // The inputs are built before the loop starts, so their memory is not counted. A new probe
        // in each pass starts the figures again for each case.
        AllocationProbe probe;
        const ReadResult read = Read(c.bytes, c.options);
        EXPECT_EQ(read.error, c.error) << c.what << ": " << ReadErrorName(read.error) << ": " << read.reason;
        EXPECT_FALSE(read.reason.empty()) << c.what;
        // No single request may reach 1 MiB and their sum must stay below 64 MiB, whatever length
        // the input claims.
        EXPECT_LT(probe.largest(), 1u << 20) << c.what;
        EXPECT_LT(probe.total(), 64u << 20) << c.what;
    }
}

TEST(NrbfCodec, TrailingBytesAreCountedAndAllowedOnRequest) {
    const std::vector<std::uint8_t> bytes = Header().u8(6).i32(1).str("a").u8(11).raw({1, 2, 3}).data();
    ReadOptions options;
    options.allowTrailingBytes = true;
    const ReadResult read = Read(bytes, options);
    ASSERT_TRUE(read.ok()) << read.reason;
    EXPECT_EQ(read.trailingBytes, 3u);
    // The offset stops right after the message end: 17 header bytes, 5 for type and id, 2 for the
    // string and 1 for the end make 25 of the 28 bytes.
    EXPECT_EQ(read.offset, bytes.size() - 3);
}

TEST(NrbfCodec, DatesKeepTicksAndKindInSixtyTwoAndTwoBits) {
    DateTime d;
    ASSERT_TRUE(DateTime::FromCivil(2000, 1, 1, 1, 1, 1, d, DateTime::Utc));
    // 730119 days from 0001-01-01 to 2000-01-01, then 3661 seconds, in 100 ns ticks.
    EXPECT_EQ(d.ticks, 630'822'852'610'000'000);
    // The kind takes the top two bits, above 62 bits of ticks. Utc is 1 there, which sets bit 62.
    EXPECT_EQ(d.ToBinary(), 630'822'852'610'000'000ull | (1ull << 62));
    EXPECT_EQ(DateTime::FromBinary(d.ToBinary()), d);
    int y, mo, day, h, mi, s;
    std::int64_t fraction;
    d.ToCivil(y, mo, day, h, mi, s, fraction);
    EXPECT_EQ(std::vector<int>({y, mo, day, h, mi, s}), std::vector<int>({2000, 1, 1, 1, 1, 1}));
    // 2023 is not a leap year, so 29 February must be refused even though the day is below 31.
    EXPECT_FALSE(DateTime::FromCivil(2023, 2, 29, 0, 0, 0, d));
    ASSERT_TRUE(DateTime::FromCivil(9999, 12, 31, 23, 59, 59, d));
    // The last whole second of the year 9999 starts 9,999,999 ticks before the largest value, as a
    // second has ten million ticks.
    EXPECT_EQ(d.ticks, DateTime::kMaxTicks - 9'999'999);
}

}  // namespace
