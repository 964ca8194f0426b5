/*
 * Records events as JSON lines in a local file and, when a server is configured, also queues them
 * for posting in batches. LogEvent adds to both. Flush posts the oldest queued events but leaves
 * them in queue_, and Poll hands the finished request to FinishBatch, which removes the settled
 * events and may start the next batch. The queue file mirrors queue_ and dropped_, so unsent
 * events survive a restart. Personal-data requests run beside this and are answered from Poll, so
 * the owner has to keep calling it.
 */
#include "platform/LocalAnalytics.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>
#include <unordered_set>

#include "engine/base/Log.h"
#include "platform/DataFiles.h"

namespace platform {
namespace {

constexpr std::chrono::milliseconds kAnalyticsTimeout{5000};
constexpr std::size_t kMaxQueueFileBytes = 4 * 1024 * 1024;

std::string UtcTimestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[64];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 are printed as 2024-03.
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));
    return buffer;
}

nlohmann::json ParamsJson(const AnalyticsParameters& parameters) {
    nlohmann::json params = nlohmann::json::object();
    for (const AnalyticsParameter& p : parameters) {
        // The value keeps the JSON type of the alternative it holds; a repeated name overwrites
        // the earlier value.
        std::visit([&params, &p](const auto& v) { params[p.name] = v; }, p.value);
    }
    return params;
}

// Indent -1 gives compact output with line breaks inside strings escaped, so an event stays on one
// line of the event file. The default error handler would throw on text that is not valid UTF-8.
std::string Dump(const nlohmann::json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }


// A refusal that sending the same batch again cannot change: the batch is given up and counted.
bool RefusedForGood(const HttpResponse& r) {
    // A 503, for example, gives false here, so FinishBatch keeps the events queued.
    return !r.networkError && (r.status == 400 || r.status == 403 || r.status == 413 || r.status == 415);
}

}  // namespace

std::string AnalyticsEventLine(std::string_view timestamp, std::string_view anonymousId, std::string_view name,
                               const AnalyticsParameters& parameters) {
    nlohmann::json line = {{"time", timestamp}, {"id", anonymousId}, {"event", name}, {"params", ParamsJson(parameters)}};
    return Dump(line);
}

// The file paths are built from the member dataDirectory_, because the parameter has been moved
// from by then; this relies on the declaration order in the class. A passed `http` or `identity`
// is not owned and must outlive this object. A queue limit of 0 is raised to 1.
LocalAnalytics::LocalAnalytics(std::filesystem::path dataDirectory, std::string webServer, HttpClient* http,
                               PlayerIdentity* identity, std::size_t queueLimit)
    : dataDirectory_(std::move(dataDirectory)),
      eventFile_(dataDirectory_ / kEventFileName),
      queueFile_(dataDirectory_ / kQueueFileName),
      webServer_(std::move(webServer)),
      http_(http),
      ownIdentity_(identity ? nullptr : std::make_unique<PlayerIdentity>(dataDirectory_)),
      identity_(identity ? identity : ownIdentity_.get()),
      queueLimit_(std::max<std::size_t>(queueLimit, 1)) {
    while (!webServer_.empty() && webServer_.back() == '/') webServer_.pop_back();
    LoadQueue();
}

const std::string& LocalAnalytics::AnonymousId() {
    // Static, so that the returned reference stays valid after the call.
    static const std::string kNone;
    return identity_->Ensure("analytics events") ? identity_->Id() : kNone;
}

void LocalAnalytics::LoadQueue() {
    queue_.clear();
    dropped_ = 0;
    const FileBytes file = ReadFileBytes(queueFile_, kMaxQueueFileBytes);
    if (file.status == FileBytes::Status::Missing) return;
    // With exceptions off, text that does not parse gives a discarded value, which is not an
    // object. The shape check below therefore covers unreadable files, broken JSON and wrong
    // content alike.
    nlohmann::json root = file.status == FileBytes::Status::Ok
                              ? nlohmann::json::parse(file.bytes.begin(), file.bytes.end(), nullptr, false)
                              : nlohmann::json();
    if (!root.is_object() || !root.contains("events") || !root["events"].is_array()) {
        // Unsent analytics are not worth keeping a damaged copy of; the count says they were lost.
        engine::Log::Warning("Analytics queue " + queueFile_.string() + " is unusable (" +
                             (file.error.empty() ? std::string("not a queue") : file.error) + "); its events are dropped");
        // How many events were lost is unknown, so 1 stands for the loss. Being above zero, it
        // also makes the next Flush report it even with no events queued.
        dropped_ = 1;
        return;
    }
    if (root.contains("dropped") && root["dropped"].is_number_unsigned()) dropped_ = root["dropped"].get<std::uint64_t>();
    for (const auto& e : root["events"]) {
        // The uid is what FinishBatch matches to take an event off the queue, so an entry without
        // a usable one is counted as dropped instead of kept.
        if (!e.is_object() || !e.contains("uid") || !e["uid"].is_string() || !IsLowerHex(e["uid"].get<std::string>(), 16) ||
            !e.contains("event") || !e["event"].is_string()) {
            ++dropped_;
            continue;
        }
        queue_.push_back({e["uid"].get<std::string>(), Dump(e)});
    }
    if (queue_.size() > queueLimit_) {
        // The oldest events are at the front and go first: 1003 loaded with a limit of 1000 adds 3
        // to dropped_ and erases the first 3.
        dropped_ += queue_.size() - queueLimit_;
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() - queueLimit_));
    }
}

void LocalAnalytics::SaveQueue() {
    std::string error;
    bool ok = true;
    // With nothing to remember the file is removed rather than written empty. Removing a file that
    // does not exist sets no error.
    if (queue_.empty() && dropped_ == 0) {
        std::error_code ec;
        std::filesystem::remove(queueFile_, ec);
        ok = !ec;
        if (ec) error = ec.message();
    } else {
        // The events are already serialized, so the document is joined from text instead of being
        // built and dumped again at each save.
        std::string text = "{\"version\": 1, \"dropped\": " + std::to_string(dropped_) + ", \"events\": [\n";
        for (std::size_t i = 0; i < queue_.size(); ++i) {
            text += queue_[i].json;
            text += i + 1 < queue_.size() ? ",\n" : "\n";
        }
        text += "]}\n";
        ok = WriteFileAtomically(queueFile_, text, error);
    }
    // Warns once per failing stretch; the first save that works sets the flag back.
    if (!ok && !queueFailing_) engine::Log::Warning("Analytics queue not stored, unsent events last for this run only: " + error);
    queueFailing_ = !ok;
}

void LocalAnalytics::SetConsent(bool given) {
    consent_ = given;
    if (given) {
        // Whatever an earlier launch could not send goes at the start.
        Flush();
        return;
    }
    // Nothing recorded before the answer leaves the device after a no.
    const bool hadQueue = !queue_.empty() || dropped_ > 0;
    queue_.clear();
    dropped_ = 0;
    std::error_code ec;
    // The file can exist although nothing was loaded from it, for instance with an empty event
    // list, hence the second test. With queue_ and dropped_ cleared, SaveQueue removes the file.
    if (hadQueue || std::filesystem::exists(queueFile_, ec)) SaveQueue();
}

void LocalAnalytics::LogEvent(std::string_view name, const AnalyticsParameters& parameters) {
    if (!consent_) return;
    if (name.empty()) {
        engine::Log::Warning("Analytics event without a name dropped");
        return;
    }
    // Taken once, so the recorded line and the queued copy carry the same time.
    const std::string time = UtcTimestamp();
    const std::string line = AnalyticsEventLine(time, AnonymousId(), name, parameters);
    std::string error;
    if (!AppendLine(eventFile_, line, error)) {
        // One line per failing stretch, not one per event.
        if (!writeFailing_) engine::Log::Warning("Analytics events not recorded: " + error);
        writeFailing_ = true;
    } else {
        writeFailing_ = false;
    }
    // IsOnline tells whether sending is set up, not whether the network works; events logged
    // without a connection are still queued.
    if (!IsOnline()) return;
    const std::string uid = RandomHex(16);
    // The queued copy has no player identifier, because Flush sends the identity once for the
    // whole batch.
    queue_.push_back({uid, Dump({{"uid", uid}, {"time", time}, {"event", name}, {"params", ParamsJson(parameters)}})});
    if (queue_.size() > queueLimit_) {
        dropped_ += queue_.size() - queueLimit_;
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(queue_.size() - queueLimit_));
    }
    SaveQueue();
}

// Posts one batch at a time and returns at once. The events stay in queue_ until FinishBatch sees
// the answer, so a failed request loses none of them. A dropped count alone is enough to send a
// batch.
void LocalAnalytics::Flush() {
    if (!consent_ || !IsOnline() || Sending() || (queue_.empty() && dropped_ == 0)) return;
    if (!identity_->Ensure("analytics events")) return;
    std::string events;
    std::vector<std::string> uids;
    for (const Queued& q : queue_) {
        // The 1 is for the comma: 12000 bytes so far plus an event of 300 makes 12301, over the
        // 12288 of kBatchBytes, so that event waits. The first event is taken whatever its size,
        // or an oversized one would block the queue for good.
        if (!uids.empty() && events.size() + q.json.size() + 1 > kBatchBytes) break;
        if (!events.empty()) events += ",";
        events += q.json;
        uids.push_back(q.uid);
    }
    const std::string body = "{\"playerId\": " + Dump(identity_->Id()) + ", \"secret\": " + Dump(identity_->Secret()) +
                             ", \"dropped\": " + std::to_string(dropped_) + ", \"events\": [" + events + "]}";
    HttpGetOptions options;
    options.timeout = kAnalyticsTimeout;
    options.maxBodyBytes = 16 * 1024;
    batch_.request = http_->Post(webServer_ + kEventsPath, body, "application/json", options);
    batch_.uids = std::move(uids);
    // Remembered as sent, since dropped_ can grow before the answer comes and the growth must stay
    // for a later report.
    batch_.dropped = dropped_;
}

void LocalAnalytics::FinishBatch() {
    // Copied before batch_ is moved from and reset. The reset makes Sending() false, without which
    // the Flush at the end would return at once.
    const HttpResponse response = batch_.request.Response();
    Batch sent = std::move(batch_);
    batch_ = Batch{};
    // A no while the batch was on its way has already emptied the queue.
    if (!consent_) return;
    const bool accepted = response.Ok();
    const bool givenUp = !accepted && RefusedForGood(response);
    if (!accepted && !givenUp) {
        // Offline or the server is busy: everything stays queued for the next round end, focus loss or start.
        if (!sendFailing_) engine::Log::Warning("Analytics events not sent (" + ServerErrorOf(response) + "); they are kept and sent later");
        sendFailing_ = true;
        return;
    }
    sendFailing_ = false;
    const std::unordered_set<std::string> uids(sent.uids.begin(), sent.uids.end());
    const std::size_t before = queue_.size();
    // Matched by uid and not by position, because LogEvent may have added events or trimmed the
    // front while the batch was under way.
    std::erase_if(queue_, [&uids](const Queued& q) { return uids.count(q.uid) > 0; });
    const std::size_t removed = before - queue_.size();
    // Consent withdrawn and given again during the request leaves dropped_ below sent.dropped; the
    // minimum keeps the unsigned count from wrapping around.
    dropped_ -= std::min(dropped_, sent.dropped);
    if (givenUp) {
        engine::Log::Warning("Analytics events refused by the server (" + ServerErrorOf(response) + "); " +
                             std::to_string(removed) + " dropped");
        dropped_ += removed;
    } else if (response.body.size() > 0) {
        // Events the server lists as refused have already left the queue above; the list is only
        // logged, with its first item as a sample.
        const nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
        if (answer.is_object() && answer.contains("refused") && answer["refused"].is_array() && !answer["refused"].empty()) {
            engine::Log::Warning("The server refused " + std::to_string(answer["refused"].size()) + " analytics event(s): " +
                                 Dump(answer["refused"][0]));
        }
    }
    // Stored before the next batch starts, so that a quit during it does not bring back events
    // settled here.
    SaveQueue();
    // A backlog from an offline spell drains batch after batch while the server takes them.
    if (!givenUp && !queue_.empty()) Flush();
}

// Works without analytics consent. The callbacks are not run inside this call: cases known at once
// go to answers_, the others wait in access_, and Poll delivers both.
void LocalAnalytics::RequestPersonalDataUrl(PersonalDataCallbacks callbacks) {
    if (webServer_.empty()) {
        answers_.push_back({std::move(callbacks), false, {}, {}});
        return;
    }
    if (!http_) {
        answers_.push_back({std::move(callbacks), true, {}, "this build has no web client"});
        return;
    }
    if (!identity_->Ensure("personal data")) {
        answers_.push_back({std::move(callbacks), true, {}, "no player identity on this device"});
        return;
    }
    const std::string body = Dump({{"playerId", identity_->Id()}, {"secret", identity_->Secret()}});
    HttpGetOptions options;
    options.timeout = kAnalyticsTimeout;
    options.maxBodyBytes = 4096;
    access_.push_back({http_->Post(webServer_ + kAccessPath, body, "application/json", options), std::move(callbacks)});
}

void LocalAnalytics::Poll() {
    if (batch_.request.IsValid() && batch_.request.IsDone()) FinishBatch();
    for (auto it = access_.begin(); it != access_.end();) {
        if (!it->request.IsDone()) {
            ++it;
            continue;
        }
        // A reference into the request, so it must not be used after the erase below.
        const HttpResponse& r = it->request.Response();
        const nlohmann::json answer = r.Ok() ? nlohmann::json::parse(r.body, nullptr, false) : nlohmann::json();
        // Only a lower-case hexadecimal token is accepted, which can be put into the address
        // without escaping.
        if (answer.is_object() && answer.contains("access") && answer["access"].is_string() &&
            IsLowerHex(answer["access"].get<std::string>(), 64)) {
            answers_.push_back({std::move(it->callbacks), true, webServer_ + kPersonalDataPath + answer["access"].get<std::string>(), {}});
        } else {
            answers_.push_back({std::move(it->callbacks), true, {}, r.Ok() ? std::string("not an access answer") : ServerErrorOf(r)});
        }
        it = access_.erase(it);
    }
    if (answers_.empty()) return;
    // A callback may ask again; that answer waits for the next Poll.
    std::vector<Answer> due;
    due.swap(answers_);
    for (Answer& a : due) {
        if (!a.held) {
            if (a.callbacks.onNothingHeld) a.callbacks.onNothingHeld();
        } else if (!a.failure.empty()) {
            if (a.callbacks.onFailure) a.callbacks.onFailure(a.failure);
        } else if (a.callbacks.onUrl) {
            a.callbacks.onUrl(a.url);
        }
    }
}

}  // namespace platform
