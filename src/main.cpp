// Korvel Pad: the main window first, then the data module, then the message loop; the first
// show opens the active database, or the one named on the command line. A second start only
// hands its request to the running program.
#include "app/commandline.h"
#include "app/firststart.h"
#include "app/instance.h"
#include "app/ui/application.h"
#include "app/ui/appprompts.h"
#include "app/ui/mainform.h"
#include "app/ui/programpages.h"
#include "app/ui/programtools.h"
#include "tree/ui/toolwindows.h"
#include "app/ui/termination.h"
#include "bookmarks/ui/browser.h"
#include "core/scopedinstall.h"
#include "core/stoprequest.h"
#include "storage/datamodule.h"
#include "tree/pages.h"

#include <QScopeGuard>

namespace {

QStringList rawArguments(int argc, char **argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    // --help and --version answer without a display. Other mistakes are judged once the
    // application has taken its own options (-platform, -style, ...) out of the list.
    if (const kp::StartArguments early = kp::parseStartArguments(rawArguments(argc, argv));
        early.action == kp::StartArguments::Action::Help || early.action == kp::StartArguments::Action::Version)
        return kp::reportStartArguments(early);
    kp::bookmarks::prepareProcessForWebView();
    kp::Application app(argc, argv);
    // A request to stop is honoured from here on, whatever window start-up shows then: before
    // the main window exists its loops just end, and each step below looks at the request.
    kp::TMainForm *mainForm = nullptr;
    kp::TerminationHandler termination([&mainForm] { kp::stopProgram(mainForm); });
    const kp::StartArguments start = kp::parseStartArguments(QCoreApplication::arguments());
    if (start.action != kp::StartArguments::Action::Run)
        return kp::reportStartArguments(start);
    // One program per settings folder: a later start hands its request to the running one.
    kp::InstanceChannel channel(kp::instanceServerName());
    const kp::InstanceChannel::HandOver handed = channel.handOver(start.database);
    if (handed == kp::InstanceChannel::HandOver::Taken)
        return 0;
    channel.listen(handed == kp::InstanceChannel::HandOver::NoneRunning);
    // A program on its way out takes no more requests: a later start runs on its own.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &channel, &kp::InstanceChannel::stopListening);
    kp::registerProgramPages(kp::PageRegistry::standard());
    kp::registerProgramTools(kp::ToolRegistry::standard());
    kp::AppPrompts prompts;
    const kp::ScopedInstall<kp::Prompts> installedPrompts(&prompts);
    try {
        kp::prepareFirstStart();
    } catch (const std::exception &e) {
        kp::Application::reportError(QString::fromUtf8(e.what()));
    }
    if (kp::stopRequested())
        return 0;

    // The data module first, so it goes last: the window and what it holds use it to the end.
    kp::TDM dm;
    kp::TMainForm form;
    // Errors the handlers' guards show are captioned in the window's language.
    const kp::ScopedInstall<kp::InterfaceTexts> installedTexts(&form.texts());
    form.setDataModule(dm);
    prompts.setMainForm(&form);
    form.setStartupDatabase(start.database);
    QObject::connect(&channel, &kp::InstanceChannel::requested, &form,
                     [&form](const QString &path) { form.openRequest(path); });
    mainForm = &form;
    const auto forgetForm = qScopeGuard([&mainForm] { mainForm = nullptr; });
    if (!kp::stopRequested()) {
        if (form.settings().runMinimized)
            form.showMinimized();
        else
            form.show();
    }
    // The first show may already have been asked to end (a signal while the tip was open);
    // then the loop is not entered at all.
    return kp::runUntilExit(form);
}
