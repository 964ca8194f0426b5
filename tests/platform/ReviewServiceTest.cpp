/*
 * Checks a prompt flow in two steps: a request yields an info, and a launch spends that info to
 * have the presenter show the prompt. The presenter receives a reply object, and the first answer
 * given through it, or its loss without an answer, ends the launch. Until then the launch reads as
 * NotCompleted and further requests are refused. The scripted presenter chooses what becomes of
 * the reply, while the fake service completes with codes the test sets.
 */
#include "platform/LocalReviewService.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/fakes/FakeReviewService.h"

namespace {

using platform::LocalReviewService;
using platform::ReviewErrorCode;
using platform::ReviewPromptReply;

// Stands in for the game's dialog: answers each prompt the way the test says.
class ScriptedPresenter : public platform::ReviewPresenter {
public:
    // Close and Fail answer inside the call. Keep stores a copy, so the prompt stays up after the
    // call returns.
    enum class Answer { Close, Fail, Drop, Keep };
    Answer answer = Answer::Close;
    std::optional<ReviewPromptReply> kept;
    int prompts = 0;

    void PresentReviewPrompt(ReviewPromptReply reply) override {
        ++prompts;
        switch (answer) {
            case Answer::Close: reply.Closed(); break;
            case Answer::Fail: reply.Failed(); break;
            // The reply is destroyed unanswered on return, which the launch reports as
            // PromptAbandoned.
            case Answer::Drop: break;
            case Answer::Keep: kept = reply; break;
        }
    }
};

TEST(LocalReviewServiceTest, TheLaunchEndsWithThePresentersAnswer) {
    struct Case {
        ScriptedPresenter::Answer answer;
        ReviewErrorCode expected;
    };
    const Case cases[] = {
        {ScriptedPresenter::Answer::Close, ReviewErrorCode::NoError},
        {ScriptedPresenter::Answer::Fail, ReviewErrorCode::PromptFailed},
        {ScriptedPresenter::Answer::Drop, ReviewErrorCode::PromptAbandoned},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::ToString(c.expected));
        // Declared before the service, which is given a pointer to it, so that it is destroyed
        // later.
        ScriptedPresenter presenter;
        presenter.answer = c.answer;
        LocalReviewService review;
        review.SetPresenter(&presenter);
        auto prepared = review.RequestReviewFlow();
        ASSERT_TRUE(prepared.IsDone());
        ASSERT_EQ(prepared.Result().error, ReviewErrorCode::NoError);
        auto launched = review.LaunchReviewFlow(prepared.Result().info);
        // The presenter acts inside LaunchReviewFlow, so the launch is done on return without any
        // polling.
        ASSERT_TRUE(launched.IsDone());
        EXPECT_EQ(launched.Result().error, c.expected);
        EXPECT_EQ(presenter.prompts, 1);
        EXPECT_FALSE(review.IsPromptUp());
    }
}

TEST(LocalReviewServiceTest, APromptThatStaysUpBlocksAnotherUntilAnswered) {
    ScriptedPresenter presenter;
    presenter.answer = ScriptedPresenter::Answer::Keep;
    LocalReviewService review;
    review.SetPresenter(&presenter);
    auto launched = review.LaunchReviewFlow(review.RequestReviewFlow().Result().info);
    EXPECT_FALSE(launched.IsDone());
    EXPECT_EQ(launched.Result().error, ReviewErrorCode::NotCompleted);  // never reads as success early
    EXPECT_EQ(review.RequestReviewFlow().Result().error, ReviewErrorCode::FlowInProgress);

    // Copies of a reply stand for the same prompt. Closed on this copy ends the launch, and Failed
    // on the other comes too late, so the result stays NoError.
    ReviewPromptReply copy = *presenter.kept;
    copy.Closed();
    presenter.kept->Failed();  // a second answer changes nothing
    presenter.kept.reset();
    EXPECT_EQ(launched.Result().error, ReviewErrorCode::NoError);
    EXPECT_EQ(review.RequestReviewFlow().Result().error, ReviewErrorCode::NoError);
}

TEST(LocalReviewServiceTest, RefusesWhatItCannotDo) {
    LocalReviewService review;
    EXPECT_EQ(review.RequestReviewFlow().Result().error, ReviewErrorCode::NoPresenter);
    // The info is made up, yet the missing presenter is what gets reported, so that check takes
    // precedence.
    EXPECT_EQ(review.LaunchReviewFlow({1}).Result().error, ReviewErrorCode::NoPresenter);

    ScriptedPresenter presenter;
    review.SetPresenter(&presenter);
    // Each request replaces the info of the one before. After these two calls just the second can
    // be launched, and just once.
    auto first = review.RequestReviewFlow().Result().info;
    auto second = review.RequestReviewFlow().Result().info;
    EXPECT_EQ(review.LaunchReviewFlow(first).Result().error, ReviewErrorCode::InvalidReviewInfo);  // superseded
    EXPECT_EQ(review.LaunchReviewFlow({}).Result().error, ReviewErrorCode::InvalidReviewInfo);
    EXPECT_EQ(review.LaunchReviewFlow(second).Result().error, ReviewErrorCode::NoError);
    EXPECT_EQ(review.LaunchReviewFlow(second).Result().error, ReviewErrorCode::InvalidReviewInfo);  // used
    // Of the four launches made with a presenter set, one reached it.
    EXPECT_EQ(presenter.prompts, 1);
}

TEST(FakeReviewServiceTest, CompletesWithScriptedCodesAtOnceOrWhenReleased) {
    platform::FakeReviewService fake;
    // A scripted launch code leaves the prepare step alone, which still succeeds below.
    fake.ScriptLaunch(ReviewErrorCode::PromptFailed);
    auto prepared = fake.RequestReviewFlow();
    ASSERT_TRUE(prepared.IsDone());
    EXPECT_EQ(prepared.Result().error, ReviewErrorCode::NoError);
    EXPECT_EQ(fake.LaunchReviewFlow(prepared.Result().info).Result().error, ReviewErrorCode::PromptFailed);

    // While completion is held, an operation stays unfinished until CompleteHeld gives it the
    // scripted code.
    fake.HoldCompletion(true);
    fake.ScriptPrepare(ReviewErrorCode::NoPresenter);
    auto held = fake.RequestReviewFlow();
    EXPECT_FALSE(held.IsDone());
    fake.CompleteHeld();
    EXPECT_EQ(held.Result().error, ReviewErrorCode::NoPresenter);
    EXPECT_EQ(fake.PrepareRequests(), 2);
    EXPECT_EQ(fake.LaunchRequests(), 1);
    EXPECT_EQ(fake.LaunchedInfos()[0].id, prepared.Result().info.id);
}

}  // namespace
