// One main for every test program: a QApplication (offscreen unless a platform is set), then
// GoogleTest. Prompts default to a scripted instance so no test ever waits on a modal dialog.
#include "core/prompts.h"
#include "core/scriptedprompts.h"

#include "app/ui/application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kp::Application app(argc, argv);
    kp::ScriptedPrompts prompts;
    kp::Prompts::install(&prompts);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
