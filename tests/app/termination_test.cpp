// A request to end reaches long loading loops at once and the event loop when it runs again.
#include "app/ui/termination.h"
#include "core/stoprequest.h"

#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(Termination, ASignalIsSeenAtOnceAndThenHandledByTheEventLoop)
{
    kp::clearStopRequest();
    int handled = 0;
    {
        kp::TerminationHandler handler([&handled] { ++handled; });
        ASSERT_EQ(std::raise(SIGTERM), 0);
        EXPECT_TRUE(kp::stopRequested()) << "a loop that is running sees it without the event loop";
        EXPECT_EQ(handled, 0);
        EXPECT_TRUE(QTest::qWaitFor([&handled] { return handled != 0; }, 10000));
        EXPECT_EQ(handled, 1);
    }
    kp::clearStopRequest();
}

} // namespace
