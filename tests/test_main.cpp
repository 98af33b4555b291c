// One main for every test program: a QApplication (offscreen unless a platform is set), then
// GoogleTest. Prompts default to a scripted instance so no test ever waits on a modal dialog.
#include "core/prompts.h"
#include "core/scopedinstall.h"
#include "core/scriptedprompts.h"

#include "app/ui/application.h"
#include "app/ui/programpages.h"
#include "app/ui/programtools.h"
#include "bookmarks/ui/browser.h"
#include "tree/ui/toolwindows.h"
#include "tree/pages.h"

#include <gtest/gtest.h>

namespace {

// An error that reaches the application's last net means a handler lacks its guard: the
// running test fails (the program would show the error and go on, so the test would pass).
class TestApplication : public kp::Application {
public:
    using kp::Application::Application;

protected:
    void errorEscaped(const QString &text) override
    {
        ADD_FAILURE() << "An error reached the application's last net: " << text.toStdString();
        kp::Application::errorEscaped(text);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    kp::bookmarks::prepareProcessForWebView(); // the web page's own test starts the engine
    TestApplication app(argc, argv);
    // The program's kinds of page, as its main registers them.
    kp::registerProgramPages(kp::PageRegistry::standard());
    kp::registerProgramTools(kp::ToolRegistry::standard());
    // No test starts the web engine unless it asks for it: the bookmark page then has no browser.
    kp::bookmarks::installWebViewFactory([](QWidget *) { return nullptr; });
    kp::ScriptedPrompts prompts;
    const kp::ScopedInstall<kp::Prompts> installed(&prompts);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
