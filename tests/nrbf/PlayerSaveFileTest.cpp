/*
 * Checks that PlayerSaveFile turns a PlayerData into NRBF bytes and back, and that input it cannot
 * use is refused with a fitting status and reason. ExpectedFreshSave lays out one save by hand;
 * its object ids and member positions are the ones later cases use to find what they alter. Those
 * cases go through Mutated, which encodes a save, reads it into an object graph, lets a callback
 * change the graph and writes it again. The FailedSave fixture first puts a good file on disk,
 * then a second save is made to fail in a child process and the first must survive.
 */
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "TestSupport.h"
#include "game/data/PlayerSaveFile.h"
#include "platform/nrbf/Reader.h"
#include "platform/nrbf/Writer.h"

namespace {

using savetest::Bytes;
using savetest::FreshStore;
using savetest::FullStore;
using Status = PlayerSaveFile::LoadStatus;

// Spelled out here so that the expected bytes do not depend on PlayerSaveFile::kLibraryName. The
// first test encodes with that constant and compares with these bytes, so it fails if the two
// texts drift apart.
constexpr std::string_view kLibrary = "Flapstrike, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr std::string_view kMscorlib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// Builds a closed generic type name as the .NET runtime spells it: each argument sits in its own
// brackets together with its assembly, and all of them share an outer pair. For X`2 with
// System.String and System.Boolean this gives X`2[[System.String, mscorlib, ...],[System.Boolean,
// mscorlib, ...]], with no space after the comma between arguments.
std::string Generic(std::string_view name, std::initializer_list<std::string_view> args) {
    std::string s(name);
    s += '[';
    bool first = true;
    for (std::string_view a : args) {
        s += first ? "[" : ",[";
        s += a;
        s += ", ";
        s += kMscorlib;
        s += ']';
        first = false;
    }
    return s + ']';
}

// The fresh store's file, record by record as the reference serializer would write it.
std::vector<std::uint8_t> ExpectedFreshSave() {
    // The dictionary's name is written twice, as the type of a root member and as the class name
    // of object 3. The pair's name likewise recurs in the array and in the first pair, so sharing
    // the strings keeps those places identical.
    const std::string dictionary = Generic("System.Collections.Generic.Dictionary`2", {"System.String", "System.Boolean"});
    const std::string comparer = Generic("System.Collections.Generic.GenericEqualityComparer`1", {"System.String"});
    const std::string pair = Generic("System.Collections.Generic.KeyValuePair`2", {"System.String", "System.Boolean"});
    Bytes b;
    // SerializedStreamHeader (0): root object 1, header id -1, format version 1.0.
    b.u8(0).i32(1).i32(-1).i32(1).i32(0);
    // BinaryLibrary (12): library 2, the game's code library.
    b.u8(12).i32(2).str(kLibrary);
    // ClassWithMembersAndTypes (5): object 1, class "PlayerData", 17 member names in declaration order.
    b.u8(5).i32(1).str("PlayerData").i32(17);
    // This order sets the member indexes used further down: 2 is _playerCoins_, 10 is
    // _purchasedSkinList_ and 12 is _language. The types, the type info and the values must follow
    // the same order, because NRBF ties them to the names by position alone.
    for (const char* name : {"_highScore_", "_deathCounter_", "_playerCoins_", "_increaseAdRateCounter_", "_hasTutPlayed_",
                             "_isSFXMuted_", "_isMusicMuted_", "_hasSeenConsentForm_", "_userPrivacyConsent_",
                             "_hasRequestedReview_", "_purchasedSkinList_", "_selectedSkin_", "_language", "_roundsPlayed",
                             "_gamesSinceDoubleCoins", "_lastDailyRewardClaim", "_dailyRewardClaims"}) {
        b.str(name);
    }
    // Binary types: 0 primitive for ten members, 3 system class (the map), 1 string twice, 0 primitive four times.
    b.raw({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 1, 0, 0, 0, 0});
    // Additional type info: Int32 (8) x3, Byte (2), Boolean (1) x6, the map's class name, Int32 x2, DateTime (13), Int32.
    b.raw({8, 8, 8, 2, 1, 1, 1, 1, 1, 1}).str(dictionary).raw({8, 8, 13, 8});
    // The class's library id.
    b.i32(2);
    // Values: three int32 zeros, byte 0, six false booleans.
    b.i32(0).i32(0).i32(0).u8(0).raw({0, 0, 0, 0, 0, 0});
    // _purchasedSkinList_: MemberReference (9) to object 3, written after the root.
    b.u8(9).i32(3);
    // _selectedSkin_ and _language: BinaryObjectString (6) records in place, objects 4 and 5.
    b.u8(6).i32(4).str("DefaultBirdSpriteSheet");
    b.u8(6).i32(5).str("english");
    // _roundsPlayed 0, _gamesSinceDoubleCoins 0.
    b.i32(0).i32(0);
    // _lastDailyRewardClaim: 2000-01-01 01:01:01 as 630822852610000000 ticks, kind 0 in the top two bits.
    b.i64(630'822'852'610'000'000);
    // _dailyRewardClaims 0.
    b.i32(0);
    // SystemClassWithMembersAndTypes (4): object 3, the dictionary, members Version, Comparer, HashSize, KeyValuePairs.
    b.u8(4).i32(3).str(dictionary).i32(4).str("Version").str("Comparer").str("HashSize").str("KeyValuePairs");
    // Types: primitive, system class, primitive, system class; then Int32, the comparer, Int32, the pair array.
    b.raw({0, 3, 0, 3}).u8(8).str(comparer).u8(8).str(pair + "[]");
    // Version 14 (one change per key added), Comparer -> object 6, HashSize 17 (buckets after 14 adds), pairs -> 7.
    b.i32(14).u8(9).i32(6).i32(17).u8(9).i32(7);
    // SystemClassWithMembersAndTypes (4): object 6, the string equality comparer, no members.
    b.u8(4).i32(6).str(comparer).i32(0);
    // BinaryArray (7): object 7, single-dimension (0), rank 1, length 14, elements of system class (3) KeyValuePair.
    b.u8(7).i32(7).u8(0).i32(1).i32(14).u8(3).str(pair);
    // Pairs are written in the order of this array, so moving a name changes the bytes even though
    // the map would hold the same entries.
    const char* skins[] = {"DefaultBirdSpriteSheet", "DiscoBirdSpriteSheet", "SirBirdSpriteSheet", "NinjaBirdSpriteSheet",
                           "PirateBirdSpriteSheet", "ArmyBirdSpriteSheet", "AviatorBirdSpriteSheet", "GradBirdSpriteSheet",
                           "DoctorBirdSpriteSheet", "NudeBirdSpriteSheet", "PunkBirdSpriteSheet", "WizardBirdSpriteSheet",
                           "PrincessBirdSpriteSheet", "KingBirdSpriteSheet"};
    // Runs parallel to skins: indexes 0, 8 and 13 are owned, which are the Default, Doctor and
    // King birds.
    const bool owned[] = {true, false, false, false, false, false, false, false, true, false, false, false, false, true};
    for (int i = 0; i < 14; ++i) {
        // A pair and its key take two consecutive ids, the pair's being negated. Pair 0 is -8 with
        // key 9, pair 1 is -10 with key 11, and pair 13 is -34 with key 35.
        const std::int32_t pairId = -(8 + 2 * i);  // value types take negative ids
        if (i == 0) {
            // SystemClassWithMembersAndTypes (4): the first pair carries the layout: key (string, 1), value (Boolean).
            b.u8(4).i32(pairId).str(pair).i32(2).str("key").str("value").raw({1, 0}).u8(1);
        } else {
            // ClassWithId (1): later pairs reuse the first pair's layout.
            b.u8(1).i32(pairId).i32(-8);
        }
        // key: BinaryObjectString in place; value: one byte.
        b.u8(6).i32(-pairId + 1).str(skins[i]).u8(owned[i] ? 1 : 0);
    }
    // MessageEnd (11).
    b.u8(11);
    return b.data();
}

// A round trip alone would still pass if Encode and Decode shared a mistake. Comparing with bytes
// laid out by hand rules that out, and the committed fixture is held to the same bytes.
TEST(PlayerSaveFile, FreshStoreEncodesExactlyAsTheRecordLayoutSays) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(PlayerSaveFile::Encode(FreshStore(), PlayerSaveFile::kLibraryName, bytes, error)) << error;
    const std::vector<std::uint8_t> expected = ExpectedFreshSave();
    ASSERT_EQ(bytes.size(), expected.size());
    // The sizes were asserted equal just before, so the index is in range for both vectors.
    // Comparing byte by byte gives the offset of the first difference, which can be looked up in
    // the record layout above.
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], expected[i]) << "first difference at byte " << i;
    EXPECT_EQ(savetest::Fixture("fresh-player-save.dat"), expected) << "the committed fresh save is out of date";

    const PlayerSaveFile::LoadResult decoded = PlayerSaveFile::Decode(expected, PlayerSaveFile::StartingSkinNames());
    ASSERT_TRUE(decoded.ok()) << decoded.reason;
    EXPECT_EQ(decoded.data, FreshStore());
    EXPECT_EQ(decoded.libraryName, kLibrary);
    // A save that loads can still carry remarks in reason, so a store that matches the skin table
    // has to leave it empty.
    EXPECT_TRUE(decoded.reason.empty()) << decoded.reason;
}

TEST(PlayerSaveFile, SaveThenLoadGivesBackEveryMember) {
    savetest::TempDir dir;
    // All three stores go to the same path in turn, so the second and third saves also replace an
    // existing file.
    for (const PlayerData& data : {FreshStore(), FullStore(), PlayerData()}) {
        const PlayerSaveFile file(dir / PlayerSaveFile::kFileName);
        const PlayerSaveFile::SaveResult saved = file.Save(data);
        ASSERT_TRUE(saved.ok) << saved.reason;
        const PlayerSaveFile::LoadResult loaded = file.Load();
        ASSERT_TRUE(loaded.ok()) << PlayerSaveFile::StatusName(loaded.status) << ": " << loaded.reason;
        EXPECT_EQ(loaded.data, data);
    }
    // Only the save itself is left: the temporary file went into it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The library name is written as configured and reported back on loading, but it plays no part in
// deciding whether the root is a PlayerData.
TEST(PlayerSaveFile, LibraryNameIsASettingAndAPlayerDataRootOfAnyLibraryLoads) {
    savetest::TempDir dir;
    // The name of 300 letters needs a length prefix of two bytes, since NRBF stores string lengths
    // seven bits at a time: 300 becomes 0xAC 0x02.
    for (const std::string& library : {std::string("Flapstrike.Game, Version=2.1.0.0, Culture=neutral, PublicKeyToken=null"),
                                      std::string("SomeOtherStudio.Scripts, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
                                      std::string(""), std::string(300, 'L')}) {
        PlayerSaveFile::Options options;
        options.libraryName = library;
        const PlayerSaveFile file(dir / "playerInfo.dat", options);
        ASSERT_TRUE(file.Save(FullStore()).ok);
        const std::vector<std::uint8_t> bytes = savetest::ReadFile(file.path());
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(library), std::string::npos) << library;

        // Opened with default options, so the name checked below can come only from the file and
        // not from the setting used to save it.
        const PlayerSaveFile::LoadResult loaded = PlayerSaveFile(file.path()).Load();
        ASSERT_TRUE(loaded.ok()) << library << ": " << loaded.reason;
        EXPECT_EQ(loaded.libraryName, library);
        EXPECT_EQ(loaded.data, FullStore()) << library;
    }
}

// Takes the graph of a valid save apart and puts it back with one change.
std::vector<std::uint8_t> Mutated(const std::function<void(nrbf::Graph&)>& change) {
    // Failures are recorded with EXPECT because ASSERT returns without a value and so does not
    // compile in a function that returns a vector.
    std::vector<std::uint8_t> bytes;
    std::string error;
    // Encodes the fresh store, so the ids and indexes of ExpectedFreshSave hold for the graph
    // handed to the callback.
    EXPECT_TRUE(PlayerSaveFile::Encode(FreshStore(), kLibrary, bytes, error));
    nrbf::ReadResult read = nrbf::Read(bytes);
    EXPECT_TRUE(read.ok());
    change(read.graph);
    std::vector<std::uint8_t> out;
    const nrbf::WriteResult w = nrbf::Write(read.graph, out);
    EXPECT_TRUE(w.ok) << w.reason;
    return out;
}

// Member names and types belong to the layout, while the values sit in the object itself. The
// reference points into the graph, so a change made through it ends up in the written stream.
nrbf::ClassLayout& RootLayout(nrbf::Graph& g) { return g.LayoutAt(g.Root()->layout); }

TEST(PlayerSaveFile, FilesThatAreNotUsableSavesAreToldApart) {
    savetest::TempDir dir;
    // One unusable file: make puts it at a path that is free beforehand, and reasonMentions is
    // text that must occur in the reason. An empty reasonMentions matches any reason, leaving the
    // status as the check.
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> make;
        Status status;
        const char* reasonMentions;
    };
    std::vector<std::uint8_t> good;
    std::string error;
    ASSERT_TRUE(PlayerSaveFile::Encode(FullStore(), kLibrary, good, error));
    // The returned function holds its own copy of the bytes, so it can run later in the loop,
    // after the temporaries in the table are gone.
    auto write = [](std::vector<std::uint8_t> bytes) {
        return [bytes](const std::filesystem::path& p) { savetest::WriteFile(p, bytes); };
    };
    // In the altered saves, object 1 is the root, 3 the dictionary, 6 its comparer and -8 the
    // first pair. Pointing the skin map at object 6 therefore gives it a real object of the wrong
    // class. In the case with the corrupted record type, offset 17 is the first byte after the
    // 17-byte header, and 0x33 is the 51 that the reason must mention.
    const Case cases[] = {
        {"no file", [](const std::filesystem::path&) {}, Status::NoFile, "no file"},
        {"a folder where the file should be", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         Status::Unreadable, "not a regular file"},
        {"an empty file", write({}), Status::Truncated, "empty"},
        {"half a save", write(std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)), Status::Truncated,
         ""},
        {"another language's object stream", write(savetest::Fixture("foreign-object-stream.dat")), Status::Foreign,
         "serialization header"},
        {"another program's file", write(savetest::Fixture("foreign-other.dat")), Status::Foreign, "serialization header"},
        {"another game's save", write(savetest::Fixture("real-binaryformatter-save.dat")), Status::NotPlayerData,
         "SaveLoad+PlayerData"},
        {"a root that is a string", write(Bytes().u8(0).i32(1).i32(-1).i32(1).i32(0).u8(6).i32(1).str("x").u8(11).data()),
         Status::NotPlayerData, "string"},
        {"a corrupted record type", write([&] { auto b = good; b[17] = 0x33; return b; }()), Status::Damaged, "51"},
        {"a member missing", write(Mutated([](nrbf::Graph& g) { RootLayout(g).memberNames[2] = "_playerCoinz_"; })),
         Status::Damaged, "_playerCoins_ is missing"},
        {"a member of another type",
         write(Mutated([](nrbf::Graph& g) {
             // The declared type and the value change together. If they disagreed, the stream
             // itself would be malformed and the case would no longer be about a member's type.
             RootLayout(g).memberTypes[2] = nrbf::TypeInfo::Of(nrbf::PrimitiveType::Int64);
             g.Find(1)->values[2] = nrbf::Value::Of(std::int64_t(5));
         })),
         Status::Damaged, "_playerCoins_ is not of type Int32"},
        {"a string member holding a number",
         write(Mutated([](nrbf::Graph& g) {
             // A slot declared as Object may hold a boxed number, so the stream stays valid NRBF
             // although _language is no longer a string.
             RootLayout(g).memberTypes[12] = nrbf::TypeInfo::Of(nrbf::BinaryType::Object);
             g.Find(1)->values[12] = nrbf::Value::Of(std::int32_t(5));
         })),
         Status::Damaged, "_language is not a string"},
        {"a null skin map", write(Mutated([](nrbf::Graph& g) { g.Find(1)->values[10] = nrbf::Value::Null(); })),
         Status::Damaged, "null"},
        {"a skin map of another type",
         write(Mutated([](nrbf::Graph& g) { g.Find(1)->values[10] = nrbf::Value::Ref(6); })), Status::Damaged,
         "not a dictionary"},
        // Pair 10's key (string 29) renamed to pair 9's key.
        {"a skin held twice", write(Mutated([](nrbf::Graph& g) { g.Find(29)->text = "NudeBirdSpriteSheet"; })),
         Status::Damaged, "NudeBirdSpriteSheet twice"},
        {"a null skin key", write(Mutated([](nrbf::Graph& g) { g.Find(-8)->values[0] = nrbf::Value::Null(); })),
         Status::Damaged, "key is null"},
        {"a dictionary without its hash size",
         write(Mutated([](nrbf::Graph& g) { g.LayoutAt(g.Find(3)->layout).memberNames[2] = "Size"; })), Status::Damaged,
         "HashSize is missing"},
        {"a bigger file than any save", write(std::vector<std::uint8_t>(2u << 20, 0)), Status::Damaged, "bytes"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = dir / "playerInfo.dat";
        // The cases share one path, and an earlier one may have left a file or a folder there.
        // remove_all clears both and does not mind when nothing exists.
        std::filesystem::remove_all(path);
        c.make(path);
        const PlayerSaveFile::LoadResult loaded = PlayerSaveFile(path).Load();
        EXPECT_EQ(loaded.status, c.status) << c.what << ": " << PlayerSaveFile::StatusName(loaded.status) << ": "
                                           << loaded.reason;
        EXPECT_NE(loaded.reason.find(c.reasonMentions), std::string::npos) << c.what << ": " << loaded.reason;
    }
}

// Cuts the save at every length from 0 to one byte short of the whole. A cut inside the header, a
// string or a record must be reported as Truncated, never as Foreign or Damaged.
TEST(PlayerSaveFile, EveryTruncationOfASaveIsRefused) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(PlayerSaveFile::Encode(FullStore(), kLibrary, bytes, error));
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const PlayerSaveFile::LoadResult loaded =
            PlayerSaveFile::Decode(std::span(bytes.data(), length), PlayerSaveFile::StartingSkinNames());
        // ASSERT stops at the first wrong length; going on could repeat much the same failure for
        // many others.
        ASSERT_EQ(loaded.status, Status::Truncated) << length << " bytes: " << loaded.reason;
    }
}

TEST(PlayerSaveFile, SkinMapDifferencesFromTheTableAreReportedButLoad) {
    PlayerData lacking = FullStore();
    // Taking out one skin of the table while the full store has one that is not in it gives a
    // difference in both directions from a single save.
    std::erase_if(lacking._purchasedSkinList_, [](const auto& e) { return e.first == "KingBirdSpriteSheet"; });
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(PlayerSaveFile::Encode(lacking, kLibrary, bytes, error));
    const PlayerSaveFile::LoadResult loaded = PlayerSaveFile::Decode(bytes, PlayerSaveFile::StartingSkinNames());
    ASSERT_TRUE(loaded.ok()) << loaded.reason;
    EXPECT_EQ(loaded.data, lacking);
    // Missing means in the list passed to Decode but not in the file, and extra means the reverse.
    // Neither stops the load, and the data keeps the map as the file has it.
    EXPECT_EQ(loaded.missingSkins, std::vector<std::string>{"KingBirdSpriteSheet"});
    EXPECT_EQ(loaded.extraSkins, std::vector<std::string>{"FestiveBirdSpriteSheet"});
    EXPECT_NE(loaded.reason.find("lacks KingBirdSpriteSheet"), std::string::npos) << loaded.reason;
    EXPECT_NE(loaded.reason.find("adds FestiveBirdSpriteSheet"), std::string::npos) << loaded.reason;

    // The same bytes, compared with the names they hold, show no difference, so the result follows
    // the list passed in and not a fixed table.
    const PlayerSaveFile::LoadResult exact = PlayerSaveFile::Decode(bytes, [&] {
        std::vector<std::string> names;
        for (const auto& [name, owned] : lacking._purchasedSkinList_) names.push_back(name);
        return names;
    }());
    EXPECT_TRUE(exact.missingSkins.empty());
    EXPECT_TRUE(exact.extraSkins.empty());
}

TEST(PlayerSaveFile, ADictionaryThatNeverHeldAKeyLoadsAsAnEmptyMap) {
    // The runtime writes HashSize 0 and no KeyValuePairs member for such a dictionary.
    const std::vector<std::uint8_t> bytes = Mutated([](nrbf::Graph& g) {
        // Names and types are parallel lists, so the last entry has to leave both. The object's
        // values are then cut to three to match: Version 0, the comparer, HashSize 0.
        nrbf::ClassLayout& dictionary = g.LayoutAt(g.Find(3)->layout);
        dictionary.memberNames.pop_back();
        dictionary.memberTypes.pop_back();
        g.Find(3)->values = {nrbf::Value::Of(std::int32_t(0)), nrbf::Value::Ref(6), nrbf::Value::Of(std::int32_t(0))};
    });
    const PlayerSaveFile::LoadResult loaded = PlayerSaveFile::Decode(bytes, PlayerSaveFile::StartingSkinNames());
    ASSERT_TRUE(loaded.ok()) << loaded.reason;
    EXPECT_TRUE(loaded.data._purchasedSkinList_.empty());
    // With an empty map, each skin of the starting table counts as missing, yet the load succeeds.
    EXPECT_EQ(loaded.missingSkins.size(), kStartingSkinTable.size());
}

TEST(PlayerSaveFile, BytesAfterTheMessageEndAreIgnoredWithANote) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(PlayerSaveFile::Encode(FullStore(), kLibrary, bytes, error));
    bytes.insert(bytes.end(), {0xDE, 0xAD});
    const PlayerSaveFile::LoadResult loaded = PlayerSaveFile::Decode(bytes, PlayerSaveFile::StartingSkinNames());
    ASSERT_TRUE(loaded.ok()) << loaded.reason;
    EXPECT_EQ(loaded.data, FullStore());
    // The load is ok and reason is still filled in, so callers must judge success by the status
    // and not by an empty reason.
    EXPECT_NE(loaded.reason.find("2 bytes after the message end"), std::string::npos) << loaded.reason;
}

// Starts from a good save on disk and keeps its exact bytes, so a test can make the next save fail
// and then show that nothing was lost.
class FailedSave : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(file_.Save(FreshStore()).ok);
        before_ = savetest::ReadFile(file_.path());
    }
    // Compares the raw bytes first, which also catches changes that decoding would overlook, then
    // loads the file to show that it is still usable.
    void ExpectOldFileKept() {
        EXPECT_EQ(savetest::ReadFile(file_.path()), before_);
        const PlayerSaveFile::LoadResult loaded = file_.Load();
        ASSERT_TRUE(loaded.ok()) << loaded.reason;
        EXPECT_EQ(loaded.data, FreshStore());
    }
    // Declared before file_, whose initializer builds its path from this directory; members are
    // initialized in declaration order.
    savetest::TempDir dir_;
    PlayerSaveFile file_{dir_ / PlayerSaveFile::kFileName};
    std::vector<std::uint8_t> before_;
};

TEST_F(FailedSave, WhenTheDiskFillsUpHalfwayThroughTheWrite) {
    // A file-size limit below the save's size stands in for a full disk: write() fails part way.
    const pid_t child = ::fork();
    // The save runs in a child because the lowered limit applies to the whole process, and an
    // ordinary process cannot raise a hard limit again. The parent stays free to read and write
    // files.
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default action of SIGXFSZ ends the process. With the signal ignored, write() returns
        // an error instead, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const PlayerSaveFile::SaveResult saved = file_.Save(FullStore());
        // The exit code carries the verdict back to the parent. Leaving through _exit skips
        // destructors and the rest of the test run in the child, so cleanup and reporting stay
        // with the parent.
        const bool reported = !saved.ok && saved.reason.find("cannot write") != std::string::npos;
        ::_exit(reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal has to fail
    // here first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported";
    ExpectOldFileKept();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1) << "a temporary file was left";
}

}  // namespace
