// The game's analytics against flapstrike-server on loopback: the queue across an offline spell and
// a restart, what the server takes and refuses, and the personal-data page with its access, download
// and erasure.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <thread>

#include "engine/base/Log.h"
#include "platform/HttpClient.h"
#include "platform/LocalAnalytics.h"
#include "platform/LocalGamesService.h"
#include "platform/PlayerIdentity.h"
#include "server/Dashboard.h"
#include "server/EventStore.h"
#include "server/Store.h"
#include "server/WebServer.h"
#include "tests/server/BelievingChecker.h"
#include "tests/server/ServerScratch.h"
#include "tools/sim/SimStats.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::int64_t kNow = 1'798'000'000;  // 2026-12-23, a fixed server clock
constexpr std::int64_t kDay = 86400;

std::string Digits(char digit, std::size_t n) { return std::string(n, digit); }
const std::string kOperatorToken = "operator-" + std::string(40, '7');

class AnalyticsServer : public ::testing::Test, protected ServerScratch {
protected:
    AnalyticsServer() : ServerScratch("flapstrike-analytics-") {}
    ~AnalyticsServer() override { StopServer(); }

    void StartServer(int port = 0) {
        store_ = std::make_unique<server::Store>();
        events_ = std::make_unique<server::EventStore>(*store_);
        std::string error;
        ASSERT_TRUE(store_->Open(root_ / "server" / server::Store::kFileName, error)) << error;
        server::ServerConfig config;
        config.dataDir = root_ / "server";
        config.now = [this] { return static_cast<std::time_t>(now_.load()); };
        config.events = events_.get();
        config.eventLimits = limits_;
        config.operatorToken = kOperatorToken;
        config.checker = &checker_;
        web_ = std::make_unique<server::WebServer>(config, *store_, nullptr);
        ASSERT_TRUE(web_->Bind("127.0.0.1", port, error)) << error;
        port_ = web_->Port();
        thread_ = std::thread([this] { web_->Run(); });
        for (int i = 0; i < 2000 && !web_->IsRunning(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    }
    void StopServer() {
        if (!web_) return;
        web_->Stop();
        thread_.join();
        client_.reset();
        web_.reset();
        events_.reset();
        store_.reset();
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Lets the analytics see every answer, as the game's frames would.
    void Settle(platform::LocalAnalytics& a) {
        for (int i = 0; i < 100 && (a.Sending() || i == 0); ++i) {
            http_.WaitForAll(std::chrono::seconds(10));
            a.Poll();
        }
    }
    json Post(const std::string& path, const json& body) {
        auto res = client_->Post(path.c_str(), body.dump(), "application/json");
        EXPECT_TRUE(res);
        json out = json::parse(res->body, nullptr, false);
        out["status"] = res->status;
        if (res->has_header("Retry-After")) out["retryAfter"] = res->get_header_value("Retry-After");
        return out;
    }
    static json Event(const std::string& uid, const std::string& name, json params = json::object(), const std::string& time = "") {
        json e = {{"uid", uid}, {"event", name}, {"params", std::move(params)}};
        if (!time.empty()) e["time"] = time;
        return e;
    }
    json Batch(char who, json events, int dropped = 0) {
        return {{"playerId", Digits(who, 32)},
                {"secret", Digits(who, 64)},
                {"dropped", dropped},
                {"events", std::move(events)}};
    }
    std::int64_t Count(const std::string& name) {
        server::EventStore::Figures f;
        std::string error;
        EXPECT_TRUE(events_->ReadFigures(0, kNow / kDay + 1, f, error)) << error;
        return f.totals["event"][name];
    }

    platform::HttpClient http_;
    BelievingChecker checker_;
    std::unique_ptr<server::Store> store_;
    std::unique_ptr<server::EventStore> events_;
    std::unique_ptr<server::WebServer> web_;
    std::unique_ptr<httplib::Client> client_;
    std::thread thread_;
    std::atomic<std::int64_t> now_{kNow};
    server::EventLimits limits_;
    int port_ = 0;
};

std::string UtcText(std::int64_t at) {
    std::time_t t = static_cast<std::time_t>(at);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

TEST_F(AnalyticsServer, EventsQueuedOfflineAndAcrossARestartArriveOnce) {
    StartServer();
    const int port = port_;
    StopServer();
    {
        platform::LocalAnalytics ada(root_ / "ada", Address(), &http_);
        ada.SetConsent(true);
        ada.LogEvent("GameTime", {{"gameTime", 41}, {"score", 57}, {"kills", 2}, {"cause", "arrow"}});
        ada.LogEvent("RoundsPlayed1");
        ada.Flush();  // the round's end, with the server down
        Settle(ada);
        EXPECT_EQ(ada.QueuedEvents(), 2u);
        EXPECT_EQ(engine::Log::CountCaptured(engine::LogLevel::Warning, "Analytics events not sent"), 1);
    }
    StartServer(port);
    platform::LocalAnalytics ada(root_ / "ada", Address(), &http_);
    EXPECT_EQ(ada.QueuedEvents(), 2u);  // the queue outlived the restart
    ada.SetConsent(true);  // the start sends what waits
    Settle(ada);
    EXPECT_EQ(ada.QueuedEvents(), 0u);
    EXPECT_FALSE(fs::exists(ada.QueueFile()));
    EXPECT_EQ(Count("GameTime"), 1);
    EXPECT_EQ(Count("RoundsPlayed1"), 1);

    // An answer lost on the way back makes the game send a batch again; the server keeps one copy.
    const json batch = Batch('b', {Event(Digits('1', 16), "AdContinue")});
    EXPECT_EQ(Post("/events", batch)["stored"], 1);
    const json again = Post("/events", batch);
    EXPECT_EQ(again["stored"], 0);
    EXPECT_EQ(again["duplicates"], 1);
    EXPECT_EQ(Count("AdContinue"), 1);
}

TEST_F(AnalyticsServer, ConsentDecidesWhatLeavesTheDevice) {
    StartServer();
    platform::LocalAnalytics ada(root_ / "ada", Address(), &http_);
    ada.SetConsent(false);  // NO THANKS on the first start
    ada.LogEvent("GameTime", {{"gameTime", 12}});
    ada.Flush();
    Settle(ada);
    EXPECT_FALSE(fs::exists(ada.EventFile()));
    EXPECT_EQ(Count("GameTime"), 0);
    ada.SetConsent(true);  // agreed later from the settings
    ada.LogEvent("GameTime", {{"gameTime", 13}});
    ada.Flush();
    Settle(ada);
    EXPECT_EQ(Count("GameTime"), 1);
    ada.SetConsent(false);  // and declined again
    ada.LogEvent("GameTime", {{"gameTime", 14}});
    ada.Flush();
    Settle(ada);
    EXPECT_EQ(Count("GameTime"), 1);
}

TEST_F(AnalyticsServer, OnlyTheGamesOwnEventsAreTaken) {
    StartServer();
    struct Case {
        json event;
        bool taken;
    };
    const Case cases[] = {
        {Event(Digits('1', 16), "GameTime", {{"gameTime", 30}, {"score", 44}, {"kills", 1}, {"cause", "ground"}}),
         true},
        {Event(Digits('2', 16), "PurchasedSkinDiscoBirdSpriteSheet"), true},
        {Event(Digits('3', 16), "DailyRewardClaimed", {{"day", 5}}), true},
        {Event(Digits('4', 16), "DailyRewardClaimed", {{"day", 6}}), false},
        {Event(Digits('5', 16), "GameTime", {{"gameTime", "30"}}), false},
        {Event(Digits('6', 16), "GameTime", {{"email", "a@b.example"}}), false},
        {Event(Digits('7', 16), "GameTime", {{"cause", "boredom"}}), false},
        {Event(Digits('8', 16), "SomethingElse"), false},
        {Event(Digits('9', 16), "PurchasedSkin<script>"), false},
        {Event("not-a-uid", "AdCoins"), false},
        {json::array(), false},
    };
    json events = json::array();
    int taken = 0;
    for (const Case& c : cases) {
        events.push_back(c.event);
        taken += c.taken;
    }
    const json answer = Post("/events", Batch('a', events));
    EXPECT_EQ(answer["status"], 200);
    EXPECT_EQ(answer["stored"], taken);
    EXPECT_EQ(answer["refused"].size(), std::size(cases) - static_cast<std::size_t>(taken));

    // The batch as a whole: its shape, its size and its sender.
    EXPECT_EQ(Post("/events", {{"playerId", Digits('a', 32)}, {"events", json::array()}})["status"], 400);
    json tooMany = json::array();
    for (std::size_t i = 0; i <= limits_.maxEventsPerBatch; ++i) tooMany.push_back(Event(Digits('c', 16), "AdCoins"));
    EXPECT_EQ(Post("/events", Batch('a', tooMany))["status"], 400);
    json wrongSecret = Batch('a', {Event(Digits('d', 16), "AdCoins")});
    wrongSecret["secret"] = Digits('f', 64);
    EXPECT_EQ(Post("/events", wrongSecret)["status"], 403);
    EXPECT_EQ(client_->Post("/events", std::string(20000, ' '), "application/json")->status, 413);
}

TEST_F(AnalyticsServer, APlayerSendingTooMuchIsToldToWait) {
    limits_.eventsPerHour = 5;
    StartServer();
    json five = json::array();
    for (char c : std::string("12345")) five.push_back(Event(Digits(c, 16), "AdCoins"));
    EXPECT_EQ(Post("/events", Batch('a', five))["status"], 200);
    const json refused = Post("/events", Batch('a', {Event(Digits('6', 16), "AdCoins")}));
    EXPECT_EQ(refused["status"], 429);
    EXPECT_GT(std::stoi(refused["retryAfter"].get<std::string>()), 0);
    EXPECT_EQ(Post("/events", Batch('b', {Event(Digits('6', 16), "AdCoins")}))["status"],
              200);  // others are not held up
    now_ += 3600;
    EXPECT_EQ(Post("/events", Batch('a', {Event(Digits('6', 16), "AdCoins")}))["status"], 200);
}

TEST_F(AnalyticsServer, FiguresAddUpAcrossMonthsAndLeaveWithTheRetentionPeriod) {
    StartServer();
    std::int64_t oct31 = 0, nov1 = 0, nov15 = 0, nov30 = 0, dec1 = 0;
    for (auto [text, day] : {std::pair{"2026-10-31", &oct31}, {"2026-11-01", &nov1}, {"2026-11-15", &nov15}, {"2026-11-30", &nov30},
                             {"2026-12-01", &dec1}}) {
        ASSERT_TRUE(server::ParseDay(text, *day));
    }
    auto at = [](std::int64_t day) { return UtcText(day * kDay + 7200); };
    const json stored = Post("/events", Batch('a', {Event(Digits('1', 16), "AdCoins", json::object(), at(oct31)),
                                                    Event(Digits('2', 16), "AdCoins", json::object(), at(nov15)),
                                                    Event(Digits('3', 16), "AdCoins", json::object(), at(dec1))}));
    ASSERT_EQ(stored["stored"], 3) << stored.dump();
    auto count = [this](std::int64_t from, std::int64_t to) {
        server::EventStore::Figures f;
        std::string error;
        EXPECT_TRUE(events_->ReadFigures(from, to, f, error)) << error;
        return f.totals["event"]["AdCoins"];
    };
    // Whole months, days on either side of them, and periods inside one month.
    EXPECT_EQ(count(oct31, dec1), 3);
    EXPECT_EQ(count(nov1, nov30), 1);
    EXPECT_EQ(count(nov15 + 1, dec1), 1);
    EXPECT_EQ(count(oct31, nov15), 2);
    EXPECT_EQ(count(nov15 + 1, nov30), 0);

    std::int64_t deleted = 0;
    std::string error;
    ASSERT_TRUE(events_->DeleteBefore(nov15 - 5, deleted, error)) << error;  // the cut falls inside November
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(count(oct31, dec1), 2);
    EXPECT_EQ(count(nov1, nov30), 1);
    ASSERT_TRUE(events_->DeleteBefore(nov15 + 5, deleted, error)) << error;
    EXPECT_EQ(count(nov1, nov30), 0);
    EXPECT_EQ(count(oct31, dec1), 1);
    server::EventStore::Held held;
    ASSERT_TRUE(events_->Holdings(Digits('a', 32), held, error));
    ASSERT_EQ(held.events.size(), 1u);
    EXPECT_EQ(held.events[0].uid, Digits('3', 16));
}

// What the game does when the player asks for their page: the address it opens, without the secret.
std::string OpenFromTheGame(platform::LocalAnalytics& a, platform::HttpClient& http) {
    std::string url, failure;
    a.RequestPersonalDataUrl({[&](const std::string& u) { url = u; }, [&](const std::string& f) { failure = f; }, [] {}});
    for (int i = 0; i < 200 && url.empty() && failure.empty(); ++i) {
        http.WaitForAll(std::chrono::seconds(10));
        a.Poll();
    }
    EXPECT_EQ(failure, "");
    return url;
}

std::string Session(const std::string& page) {
    std::smatch m;
    static const std::regex session(R"re(name="session" value="([0-9a-f]{64})")re");
    return std::regex_search(page, m, session) ? m[1].str() : std::string();
}

TEST_F(AnalyticsServer, ThePlayerSeesDownloadsAndErasesWhatTheServerHolds) {
    StartServer();
    // Ada plays with consent: a score on two boards and a round's events.
    platform::PlayerIdentity identity(root_ / "ada");
    platform::LocalGamesService games(root_ / "ada", "Ada", Address(), &http_, &identity);
    platform::LocalAnalytics ada(root_ / "ada", Address(), &http_, &identity);
    games.SetRoundReplays([](std::int64_t score) { return BelievedReplay(score); });
    games.SignIn(true, nullptr);
    games.Poll();
    games.ReportScore("flapstrike_high_score", 321);
    games.ReportScore("weekly", 99);
    for (int i = 0; i < 50 && games.PendingRequests() > 0; ++i) {
        http_.WaitForAll(std::chrono::seconds(10));
        games.Poll();
    }
    ada.SetConsent(true);
    ada.LogEvent("GameTime", {{"gameTime", 61}, {"score", 321}, {"kills", 4}, {"cause", "archer"}});
    ada.Flush();
    Settle(ada);
    // Bo's data stays whatever Ada does.
    EXPECT_EQ(Post("/events", Batch('b', {Event(Digits('1', 16), "GameTime", {{"gameTime", 5}})}))["stored"], 1);

    const std::string url = OpenFromTheGame(ada, http_);
    ASSERT_EQ(url.rfind(Address() + "/personal-data/?access=", 0), 0u) << url;
    EXPECT_EQ(url.find(identity.Secret()), std::string::npos);
    const std::string path = url.substr(Address().size());
    auto page = client_->Get(path.c_str());
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find(identity.Id()), std::string::npos);
    EXPECT_NE(page->body.find("flapstrike_high_score"), std::string::npos);
    EXPECT_NE(page->body.find("321"), std::string::npos);
    EXPECT_NE(page->body.find("GameTime"), std::string::npos);
    EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
    EXPECT_EQ(client_->Get(path.c_str())->status, 403);  // the link works once
    const std::string session = Session(page->body);
    ASSERT_FALSE(session.empty());

    // A message sent from the page is the player's; one from the ordinary feedback page is no one's.
    const std::string form = "application/x-www-form-urlencoded";
    ASSERT_EQ(client_->Post("/feedback/", "message=Too%20many%20archers&session=" + session, form)->status, 200);
    ASSERT_EQ(client_->Post("/feedback/", "message=Nobody%27s%20words", form)->status, 200);

    auto download = client_->Post("/personal-data/download", "session=" + session, "application/x-www-form-urlencoded");
    ASSERT_EQ(download->status, 200);
    EXPECT_NE(download->get_header_value("Content-Disposition").find("attachment"), std::string::npos);
    const json held = json::parse(download->body);
    EXPECT_EQ(held["playerId"], identity.Id());
    EXPECT_EQ(held["scores"].size(), 2u);
    EXPECT_EQ(held["events"].size(), 1u);
    EXPECT_EQ(held["events"][0]["params"]["cause"], "archer");
    ASSERT_EQ(held["feedback"].size(), 1u);
    EXPECT_EQ(held["feedback"][0]["message"], "Too many archers");

    // The server has the board's answer at hand; the erasure must still take the player off it.
    auto board = [&] { return json::parse(client_->Get("/leaderboards/weekly?player=" + identity.Id())->body); };
    ASSERT_EQ(board()["entries"].size(), 1u);
    EXPECT_EQ(board()["player"]["score"], 99);
    EXPECT_EQ(client_->Post("/personal-data/erase", "session=" + session, "application/x-www-form-urlencoded")->status, 400);
    auto erased = client_->Post("/personal-data/erase", "session=" + session + "&confirm=yes", "application/x-www-form-urlencoded");
    ASSERT_EQ(erased->status, 200);
    EXPECT_NE(erased->body.find("holds nothing"), std::string::npos);
    server::EventStore::Held left;
    std::string error;
    ASSERT_TRUE(events_->Holdings(identity.Id(), left, error));
    EXPECT_TRUE(left.Empty());
    std::vector<server::RankedScore> top;
    ASSERT_TRUE(store_->Top("flapstrike_high_score", 100, top, error));
    EXPECT_TRUE(top.empty());
    ASSERT_TRUE(store_->Top("weekly", 100, top, error));
    EXPECT_TRUE(top.empty());
    EXPECT_TRUE(board()["entries"].empty());
    EXPECT_EQ(board()["player"], nullptr);
    EXPECT_EQ(Count("GameTime"), 1);  // Bo's round alone
    std::vector<server::Store::Feedback> feedback;
    ASSERT_TRUE(store_->AllFeedback(feedback, error));
    ASSERT_EQ(feedback.size(), 1u);
    EXPECT_EQ(feedback[0].message, "Nobody's words");
    EXPECT_EQ(client_->Post("/personal-data/download", "session=" + session, "application/x-www-form-urlencoded")->status, 403);

    // Opened again, the page says so.
    const std::string again = OpenFromTheGame(ada, http_);
    EXPECT_NE(client_->Get(again.substr(Address().size()).c_str())->body.find("holds nothing"), std::string::npos);
}

TEST_F(AnalyticsServer, AWrongSecretGetsNoPage) {
    StartServer();
    EXPECT_EQ(Post("/events", Batch('a', {Event(Digits('1', 16), "AdCoins")}))["stored"], 1);
    const json wrong = Post("/personal-data/access", {{"playerId", Digits('a', 32)}, {"secret", Digits('b', 64)}});
    EXPECT_EQ(wrong["status"], 403);
    EXPECT_FALSE(wrong.contains("access"));
    const json right = Post("/personal-data/access", {{"playerId", Digits('a', 32)}, {"secret", Digits('a', 64)}});
    ASSERT_EQ(right["status"], 200);
    // Made-up tokens and sessions open nothing, and an address with an identifier alone shows nothing.
    EXPECT_EQ(client_->Get(("/personal-data/?access=" + Digits('0', 64)).c_str())->status, 403);
    EXPECT_EQ(
        client_->Post("/personal-data/download", "session=" + Digits('0', 64), "application/x-www-form-urlencoded")
            ->status,
        403);
    EXPECT_EQ(client_->Get(("/personal-data/?id=" + Digits('a', 32)).c_str())->body.find("AdCoins"), std::string::npos);
    // A token outlives no more than its ten minutes.
    now_ += 11 * 60;
    EXPECT_EQ(client_->Get(("/personal-data/?access=" + right["access"].get<std::string>()).c_str())->status, 403);
}

TEST_F(AnalyticsServer, TheDashboardsFiguresAreThoseOfTheEventsAndLeaveWithAnErasure) {
    StartServer();
    const std::int64_t day = kNow / kDay - 1;  // yesterday and today
    const std::string yesterday = UtcText(day * kDay + 3600), today = UtcText(kNow - 60);
    auto round = [](char uid, int seconds, int score, const char* cause, const std::string& at) {
        return Event(Digits(uid, 16), "GameTime",
                     {{"gameTime", seconds}, {"score", score}, {"kills", 1}, {"cause", cause}}, at);
    };
    ASSERT_EQ(
        Post("/events", Batch('a', {round('1', 10, 20, "arrow", yesterday), round('2', 20, 40, "ground", yesterday),
                                    round('3', 30, 60, "arrow", yesterday),
                                    Event(Digits('4', 16), "ContinueOffered", json::object(), yesterday),
                                    Event(Digits('5', 16), "AdContinue", json::object(), yesterday),
                                    Event(Digits('6', 16), "ContinuePaid", {{"with", "video"}}, yesterday),
                                    Event(Digits('7', 16), "DailyRewardClaimed", {{"day", 1}}, yesterday),
                                    Event(Digits('8', 16), "DailyRewardClaimed", {{"day", 2}}, today),
                                    Event(Digits('9', 16), "PurchasedSkinDiscoBirdSpriteSheet", json::object(),
                                          today)}))["stored"],
        9);
    ASSERT_EQ(
        Post("/events", Batch('b', {round('1', 40, 80, "archer", today),
                                    Event(Digits('2', 16), "ContinueOffered", json::object(), today),
                                    Event(Digits('3', 16), "DailyRewardClaimed", {{"day", 1}}, today)}))["stored"],
        3);

    server::EventStore::Figures f;
    std::string error;
    ASSERT_TRUE(events_->ReadFigures(day, day + 1, f, error)) << error;
    EXPECT_EQ(f.roundsByDay, (std::map<std::int64_t, std::int64_t>{{day, 3}, {day + 1, 1}}));
    EXPECT_EQ(f.playersByDay, (std::map<std::int64_t, std::int64_t>{{day, 1}, {day + 1, 2}}));
    EXPECT_EQ(f.totals["cause"], (std::map<std::string, std::int64_t>{{"archer", 1}, {"arrow", 2}, {"ground", 1}}));
    EXPECT_EQ(f.totals["continue"], (std::map<std::string, std::int64_t>{{"paid", 1}, {"shown", 2}, {"taken", 1}}));
    EXPECT_EQ(f.totals["daily_reward"], (std::map<std::string, std::int64_t>{{"1", 2}, {"2", 1}}));
    EXPECT_EQ(f.totals["skin"], (std::map<std::string, std::int64_t>{{"DiscoBirdSpriteSheet", 1}}));
    // The percentiles flapstrike-sim would print for rounds of 10, 20, 30 and 40 seconds.
    const auto survival = server::SpreadOfCounts({{10, 1}, {20, 1}, {30, 1}, {40, 1}}, 100);
    EXPECT_DOUBLE_EQ(survival.p10, 13);
    EXPECT_DOUBLE_EQ(survival.median, 25);
    EXPECT_DOUBLE_EQ(survival.p90, 37);
    EXPECT_DOUBLE_EQ(survival.mean, 25);

    httplib::Headers bearer = {{"Authorization", "Bearer " + kOperatorToken}};
    auto page = client_->Get("/dashboard/", bearer);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("4 rounds, 3 player-days"), std::string::npos);
    EXPECT_NE(page->body.find("<svg"), std::string::npos);
    EXPECT_NE(page->body.find("<td>players</td><td>13.0</td><td>17.5</td><td>25.0</td>"), std::string::npos);
    EXPECT_NE(page->body.find("DiscoBirdSpriteSheet"), std::string::npos);
    const std::string onlyYesterday = "/dashboard/?from=" + server::DayText(day) + "&to=" + server::DayText(day);
    EXPECT_NE(client_->Get(onlyYesterday.c_str(), bearer)->body.find("3 rounds, 1 player-days"), std::string::npos);
    EXPECT_EQ(client_->Get("/dashboard/?from=2027-02-31", bearer)->status, 400);

    // Erasing a player takes their rounds out of every figure.
    ASSERT_TRUE(events_->Erase(Digits('a', 32), error)) << error;
    EXPECT_NE(client_->Get("/dashboard/", bearer)->body.find("1 rounds, 1 player-days"), std::string::npos);
}

TEST_F(AnalyticsServer, TheDashboardWantsTheOperatorToken) {
    StartServer();
    auto anonymous = client_->Get("/dashboard/");
    EXPECT_EQ(anonymous->status, 401);
    EXPECT_NE(anonymous->body.find("name=\"token\""), std::string::npos);
    EXPECT_EQ(client_->Get("/dashboard/", {{"Authorization", "Bearer not-the-token-at-all"}})->status, 401);
    EXPECT_EQ(client_->Post("/dashboard/login", "token=not-the-token-at-all", "application/x-www-form-urlencoded")->status, 401);
    auto login = client_->Post("/dashboard/login", "token=" + kOperatorToken, "application/x-www-form-urlencoded");
    ASSERT_EQ(login->status, 303);
    const std::string cookie = login->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
    EXPECT_EQ(cookie.find(kOperatorToken), std::string::npos);  // a keyed hash, not the token
    const std::string value = cookie.substr(0, cookie.find(';'));
    EXPECT_EQ(client_->Get("/dashboard/", {{"Cookie", value}})->status, 200);
    std::string forged = value;
    forged.back() = forged.back() == '0' ? '1' : '0';
    EXPECT_EQ(client_->Get("/dashboard/", {{"Cookie", forged}})->status, 401);
    now_ += server::kDashboardLoginSeconds + 1;
    EXPECT_EQ(client_->Get("/dashboard/", {{"Cookie", value}})->status, 401);
}

TEST(DashboardMeasures, AreFlapstrikeSimsOwnAndItsCsvStandsBesideThem) {
    // Rounds as the bot reports them, with ties and a long tail.
    std::vector<sim::Round> rounds;
    std::map<std::int64_t, std::int64_t> counts;
    double sum = 0;
    for (int i = 0; i < 37; ++i) {
        const int seconds = 5 + (i * i) % 61;
        rounds.push_back({static_cast<double>(seconds), static_cast<double>(seconds * 2), 1, 0, i % 3 ? "arrow" : "ground"});
        ++counts[seconds];
        sum += seconds;
    }
    const sim::Summary summary = sim::Summarise("defaults", rounds);
    const server::SimulatorRun::Spread players = server::SpreadOfCounts(counts, sum);
    EXPECT_DOUBLE_EQ(players.p10, summary.seconds.p10);
    EXPECT_DOUBLE_EQ(players.p25, summary.seconds.p25);
    EXPECT_DOUBLE_EQ(players.median, summary.seconds.median);
    EXPECT_DOUBLE_EQ(players.p75, summary.seconds.p75);
    EXPECT_DOUBLE_EQ(players.p90, summary.seconds.p90);
    EXPECT_DOUBLE_EQ(players.mean, summary.seconds.mean);

    const fs::path csv = fs::temp_directory_path() / ("flapstrike-sim-" + std::to_string(::getpid()) + ".csv");
    std::ofstream(csv) << sim::Csv({summary, sim::Summarise("other", {})});
    server::SimulatorRun run;
    std::string error;
    ASSERT_TRUE(server::ReadSimulatorCsv(csv, run, error)) << error;
    fs::remove(csv);
    EXPECT_EQ(run.tuning, "defaults");
    EXPECT_EQ(run.rounds, 37);
    EXPECT_NEAR(run.survival.median, summary.seconds.median, 1e-3);
    EXPECT_NEAR(run.score.p90, summary.score.p90, 1e-3);
    EXPECT_NEAR(run.deathShares["ground"], 13.0 / 37, 1e-4);
    EXPECT_FALSE(server::ReadSimulatorCsv("/nonexistent/sim.csv", run, error));
}

}  // namespace
