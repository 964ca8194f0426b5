#pragma once
// Fetches the date from the game's web server, which decides whether a daily reward is due. The
// phone's own clock plays no part, so changing it neither grants nor withholds a reward.
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "platform/nrbf/Records.h"

// The server's reply, month-day-year/hour:minute:second (for example 12-17-2026/16:05:09), taken
// apart. Leading zeros are optional, whitespace around a number is accepted and text after a second
// "/" or a third ":" is ignored; anything else (an error page, a missing part, a sign, a month 13, a
// 30 February) is refused with the reason in `why`.
struct ServerDateReply {
    std::string datePart;
    std::string timePart;
    nrbf::DateTime dateTime;
};
bool ParseServerDateReply(std::string_view body, ServerDateReply& out, std::string& why);

class TimeManager : public engine::Component {
    ENGINE_COMPONENT(TimeManager)
public:
    static constexpr std::string_view kPath = "/getdate.php";
    static constexpr float kTimeoutSeconds = 2.0f;
    // A date is a few bytes; anything much larger is not an answer to this question.
    static constexpr std::size_t kMaxReplyBytes = 4096;

    std::string _url;
    std::string _timeData;
    std::string _currentTime;
    std::string _currentDate;
    bool _wasTimeRetrieved = false;
    nrbf::DateTime _currentDateTime;

    // Ends at once when there is no web client; otherwise after the reply or the time-out.
    engine::RoutineHandle GetTime();
    bool GetWasTimeRetrived() const { return _wasTimeRetrieved; }
    nrbf::DateTime GetCurrentDateTime() const { return _currentDateTime; }
    const std::string& GetCurrentDateNow() const { return _currentDate; }
    const std::string& GetCurrentTimeNow() const { return _currentTime; }

    void OnCreate() override;

private:
    engine::Routine GetTimeRoutine();
    void TakeReply(std::string body, long status);
};
