// The handlers' guard: an error ends the handler and is shown once, under the interface
// texts' Error caption; connections made with it hand the signal's arguments on and stop an
// error at the slot.
#include "core/ui/guard.h"

#include "core/errors.h"
#include "core/interfacetexts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"
#include "testsupport.h"

#include <QAction>
#include <QComboBox>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace kp;

namespace {

// The order of the members matters: the prompts exist before they are installed, and as members
// are destroyed in reverse order, they are uninstalled before they go. Every test can then read
// what was shown from prompts.messages.
class Guard : public ::testing::Test {
protected:
    ScriptedPrompts prompts;
    ScopedInstall<Prompts> installedPrompts{&prompts};
    QWidget context;
};

TEST_F(Guard, AnErrorEndsTheHandlerAndIsShownOnceUnderTheErrorCaption)
{
    struct Case {
        const char *what;
        std::function<void()> fail;
        const char *shown;
    };
    // The three ways an error can arrive. The text of a standard exception is bytes and is read as
    // UTF-8, so \xc3\xa9 must show as é. A thrown int carries no text and gets a fixed one.
    const Case cases[] = {
        {"our error", [] { throw Error(QStringLiteral("The disk is full \u00e9")); }, "The disk is full \u00e9"},
        {"a standard exception", [] { throw std::runtime_error("bad allocation \xc3\xa9"); }, "bad allocation \u00e9"},
        {"anything else", [] { throw 42; }, "Unknown error"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that a size of 1 below means this error was shown exactly
        // once.
        prompts.messages.clear();
        bool ranOn = false;
        EXPECT_FALSE(guarded(&context, [&] {
            c.fail();
            ranOn = true;
        })) << c.what;
        EXPECT_FALSE(ranOn) << c.what;
        ASSERT_EQ(prompts.messages.size(), 1) << c.what;
        EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Error")) << c.what;
        EXPECT_EQ(prompts.messages[0].text, QString::fromUtf8(c.shown)) << c.what;
        EXPECT_EQ(prompts.messages[0].icon, MessageIcon::Error) << c.what;
    }

    prompts.messages.clear();
    int runs = 0;
    EXPECT_TRUE(guarded(&context, [&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
}

// The inner guard handles the error completely. The outer one sees none, returns true and adds no
// second message.
TEST_F(Guard, AnInnerGuardShowsTheErrorAndTheOuterHandlerGoesOn)
{
    bool outerRanOn = false;
    EXPECT_TRUE(guarded(&context, [&] {
        guarded(&context, [] { throw Error(QStringLiteral("inner")); });
        outerRanOn = true;
    }));
    EXPECT_TRUE(outerRanOn);
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("inner"));
}

// The caption is looked up when the error is shown. Inside the block the German texts apply, and
// after it the former ones are back, so the second error has the caption "Error" again.
TEST_F(Guard, TheCaptionFollowsTheInstalledTexts)
{
    InterfaceTexts german;
    german.setText(QStringLiteral("ErrorString"), QStringLiteral("Fehler"));
    {
        const ScopedInstall<InterfaceTexts> installedTexts(&german);
        guarded(&context, [] { throw Error(QStringLiteral("x")); });
    }
    guarded(&context, [] { throw Error(QStringLiteral("y")); });
    ASSERT_EQ(prompts.messages.size(), 2);
    EXPECT_EQ(prompts.messages[0].caption, QStringLiteral("Fehler"));
    EXPECT_EQ(prompts.messages[1].caption, QStringLiteral("Error"));
}

TEST_F(Guard, WithoutPromptsTheErrorIsLoggedAndNothingThrows)
{
    // Starts as true, so that false afterwards can only come from guarded. The inner install hides
    // the fixture's prompts for the length of the block.
    bool result = true;
    {
        const ScopedInstall<Prompts> none(nullptr);
        EXPECT_NO_THROW(result = guarded(&context, [] { throw Error(QStringLiteral("nobody to tell")); }));
    }
    EXPECT_FALSE(result);
}

// Notes the call before it throws, so the test can tell a slot that ran and failed from one that
// was never called.
class Receiver : public QObject {
public:
    QList<int> got;
    int plainCalls = 0;
    void plain()
    {
        ++plainCalls;
        throw Error(QStringLiteral("plain failed"));
    }
    void take(int value)
    {
        got << value;
        if (value == 2)
            throw Error(QStringLiteral("two failed"));
    }
};

TEST_F(Guard, ConnectionsHandTheArgumentsOnAndStopErrorsAtTheSlot)
{
    QComboBox box;
    // Filling an empty combo box selects its first entry. That happens before the connections are
    // made, so neither list starts with a 0.
    box.addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QAction action(nullptr);
    auto receiver = std::make_unique<Receiver>();
    QList<int> byFunctor;
    connectGuarded(&box, &QComboBox::currentIndexChanged, receiver.get(), &Receiver::take);
    connectGuarded(&box, &QComboBox::currentIndexChanged, &context, [&](int i) {
        byFunctor << i;
        if (i == 1)
            throw std::runtime_error("functor failed");
    });
    // A slot may take fewer arguments than the signal (triggered carries "checked").
    connectGuarded(&action, &QAction::triggered, receiver.get(), &Receiver::plain);

    // Qt calls the slots in the order they were connected. Index 1 passes take and fails in the
    // functor; index 2 fails in take, and the functor still runs and notes 2. This gives the order
    // of the messages checked below.
    box.setCurrentIndex(1);
    box.setCurrentIndex(2);
    action.trigger();
    EXPECT_EQ(receiver->got, (QList<int>{1, 2}));
    EXPECT_EQ(byFunctor, (QList<int>{1, 2}));
    EXPECT_EQ(receiver->plainCalls, 1);
    QStringList texts;
    for (const ScriptedPrompts::Shown &m : prompts.messages)
        texts << m.text;
    EXPECT_EQ(texts, (QStringList{QStringLiteral("functor failed"), QStringLiteral("two failed"),
                                  QStringLiteral("plain failed")}));

    // The connection ends with its receiver.
    receiver.reset();
    // Only the functor, tied to the context widget, is still connected. It notes 0 and throws
    // nothing, so the number of messages stays at 3.
    box.setCurrentIndex(0);
    action.trigger();
    EXPECT_EQ(prompts.messages.size(), 3);
    EXPECT_EQ(byFunctor, (QList<int>{1, 2, 0}));
}

} // namespace
