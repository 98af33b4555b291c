// A request to end reaches long loading loops at once and the event loop when it runs again.
#include "app/ui/termination.h"
#include "core/stoprequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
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
        QElapsedTimer waited;
        waited.start();
        while (handled == 0 && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(handled, 1);
    }
    kp::clearStopRequest();
}

} // namespace
