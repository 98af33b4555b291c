// Installing a seam for a scope: whatever was installed before comes back, in nested scopes
// too, and the clock falls back to the system's when none was installed.
#include "core/scopedinstall.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/interfacetexts.h"
#include "core/scriptedprompts.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kp;

namespace {

TEST(ScopedInstall, PutsBackWhatWasInstalledBefore)
{
    // A non-null starting point matters here: with null, the last check could not tell putting the
    // earlier object back from merely clearing the slot.
    Prompts *outside = Prompts::installed();
    ASSERT_NE(outside, nullptr); // the test program's own
    ScriptedPrompts first, second;
    {
        const ScopedInstall<Prompts> a(&first);
        EXPECT_EQ(&Prompts::current(), &first);
        {
            const ScopedInstall<Prompts> b(&second);
            EXPECT_EQ(&Prompts::current(), &second);
            // Installing null counts as an installation too: it hides `second`, and as Prompts has
            // no fallback, current() throws. At the end of the block `none` goes before `b`, in
            // reverse order of construction, so the slot steps back through `second` to `first`.
            const ScopedInstall<Prompts> none(nullptr);
            EXPECT_EQ(Prompts::installed(), nullptr);
            EXPECT_THROW(Prompts::current(), Error);
        }
        EXPECT_EQ(&Prompts::current(), &first);
    }
    EXPECT_EQ(Prompts::installed(), outside);
}

TEST(ScopedInstall, TheClockFallsBackToTheSystemClock)
{
    ASSERT_EQ(Clock::installed(), nullptr);
    // Declared before the guard, so the clock outlives the scope in which it is installed.
    const FixedClock fixed(QDateTime(QDate(2001, 2, 3), QTime(4, 5)));
    {
        const ScopedInstall<Clock> installed(&fixed);
        EXPECT_EQ(Clock::current().now(), QDateTime(QDate(2001, 2, 3), QTime(4, 5)));
    }
    EXPECT_EQ(Clock::installed(), nullptr);
    // The two readings are taken at different moments, so they may differ a little; a fixed time
    // from 2001 still in place would miss by years.
    EXPECT_LT(qAbs(Clock::current().now().secsTo(QDateTime::currentDateTime())), 60);
}

TEST(ScopedInstall, InterfaceTextsFallBackToEnglish)
{
    InterfaceTexts russian;
    russian.setText(QStringLiteral("ErrorString"), QStringLiteral("Ошибка"));
    {
        const ScopedInstall<InterfaceTexts> installed(&russian);
        EXPECT_EQ(InterfaceTexts::current().error(), QStringLiteral("Ошибка"));
    }
    EXPECT_EQ(InterfaceTexts::installed(), nullptr);
    EXPECT_EQ(InterfaceTexts::current().error(), QStringLiteral("Error"));
}

} // namespace
