// The soccer sample match on a real X display (see MatchScreenCheck.h): the
// players, the ball and the score on the court, and the score's pixels
// changing after the first goal. Skipped without a display, unless
// Brisk_REQUIRE_GL=1 makes that a failure.
#include "zandor/src/tests/support/MatchScreenCheck.h"

namespace {

using GlMatchTest = TST::HeldSampleTest;

TEST_F(GlMatchTest, ThePlayersBallAndScoreShowAndTheGoalChangesTheScore)
{
    Zandor::Testing::CheckMatchOnScreen(GOLARA_DELIVERABLE_DIR, GOLARA_CLIENT_PATH, GOLARA_LAUNCH_PASSPHRASE,
                                        "Golara", out.Path(), pid);
}

// The local player on the keys (see CheckKeysOnScreen): a held arrow runs it,
// X passes and asks the ball back, C shoots and scores.
TEST_F(GlMatchTest, TheKeysRunPassAndShootTheLocalPlayer)
{
    Zandor::Testing::CheckKeysOnScreen(GOLARA_DELIVERABLE_DIR, GOLARA_CLIENT_PATH, GOLARA_LAUNCH_PASSPHRASE,
                                       "Golara", out.Path(), pid);
}

} // namespace
