/*
 * Describes the program's four tool windows to the registry as entries of menu text plus two
 * functions: make builds the window, show brings it up. The functions capture nothing and take
 * what they need from the ToolContext passed on each call. The order of the add calls is the menu
 * order.
 */
#include "app/ui/programtools.h"

#include "app/ui/aboutform.h"
#include "app/ui/optionsform.h"
#include "app/ui/tipform.h"
#include "core/programservices.h"
#include "search/ui/searchform.h"
#include "tree/ui/toolwindows.h"

namespace kp {

void registerProgramTools(ToolRegistry &registry)
{
    // Designated initialisers must follow the order in which the fields are declared; a field left
    // out keeps its default.
    registry.add({.action = QStringLiteral("FindAction"),
                  .caption = QStringLiteral("Search"),
                  .hint = QStringLiteral("Find"),
                  .menu = QStringLiteral("ToolsMenu"),
                  .separatorBefore = true,
                  .shortcut = QKeySequence(QStringLiteral("Ctrl+F")),
                  .toolbarIcon = true,
                  .make = [](const ToolContext &c) -> QWidget * {
                      auto *form = new TSearchForm(c.dm, c.session, c.workspace, c.program.texts(), c.owner);
                      // The command and the tree are set before the form is returned, so both are
                      // in place by the first showWindow().
                      form->setCommand(c.command);
                      form->setTree(c.tree);
                      return form;
                  },
                  .show = [](QWidget *w, const ToolContext &) { static_cast<TSearchForm *>(w)->showWindow(); }});
    registry.add({.action = QStringLiteral("OptionsAction"),
                  .caption = QStringLiteral("Options..."),
                  .hint = QStringLiteral("Options"),
                  .menu = QStringLiteral("ToolsMenu"),
                  .separatorBefore = true,
                  .make = [](const ToolContext &c) -> QWidget * { return new TOptionsForm(c.program, c.owner); },
                  .show = showModal});
    registry.add({.action = QStringLiteral("TipOfTheDayAction"),
                  .caption = QStringLiteral("&Tip of the Day"),
                  .menu = QStringLiteral("HelpMenu"),
                  .make = [](const ToolContext &c) -> QWidget * { return new TTipForm(c.program, c.owner); },
                  .show = showModal});
    // The form is built from the owner alone and gets its texts in show, so a box kept and opened
    // again follows a change of language.
    registry.add({.action = QStringLiteral("AboutAction"),
                  .caption = QStringLiteral("About..."),
                  .menu = QStringLiteral("HelpMenu"),
                  .separatorBefore = true,
                  .make = [](const ToolContext &c) -> QWidget * { return new TAboutForm(c.owner); },
                  .show = [](QWidget *w, const ToolContext &c) {
                      // The version and the texts of the language in use, as the box opens.
                      static_cast<TAboutForm *>(w)->setTexts(c.program.versionTexts(), c.program.texts());
                      runModalTool(w);
                  }});
}

} // namespace kp
