// The application's last net under the handlers' guards: an error that escapes every handler
// is shown and the program goes on; in the tests' application it also fails the running test,
// so a handler that lacks its guard is found.
#include "app/ui/application.h"

#include "core/errors.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace kp;

namespace {

// An object whose event handler fails as an unguarded handler might.
class Failing : public QObject {
protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw Error(QStringLiteral("The disk is full"));
        return QObject::event(e);
    }
};

class LastNet : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    Failing failing;
};

TEST_F(LastNet, AnErrorEscapingAHandlerIsShownAndTheProgramGoesOn)
{
    QEvent first(QEvent::User);
    EXPECT_NONFATAL_FAILURE(QCoreApplication::sendEvent(&failing, &first), "The disk is full");
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Korvel Pad"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("The disk is full"));
    EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error);
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    EXPECT_NONFATAL_FAILURE(QCoreApplication::processEvents(), "The disk is full");
    EXPECT_EQ(prompts.messages.size(), 2) << "the next event is handled as well";
}

TEST_F(LastNet, FailsTheRunningTestInTheTestsApplication)
{
    QEvent event(QEvent::User);
    EXPECT_NONFATAL_FAILURE(QCoreApplication::sendEvent(&failing, &event),
                            "An error reached the application's last net: The disk is full");
}

} // namespace
