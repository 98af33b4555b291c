/*
 * Holds the style sheets for the menu and toolbar looks as constant text and returns one by theme
 * name. names() gives the names and styleSheet() turns one into its sheet, so a new theme needs a
 * sheet, an entry in the list and a branch in the lookup. Within a sheet the order of rules
 * matters: where two of equal weight match, Qt lets the later one win. That is why the pressed and
 * checked button rule follows the hover rule; the other way round, a checked button would lose its
 * look under the mouse.
 */
#include "app/themes.h"

namespace kp::themes {
namespace {

// Each sheet styles only menu bars, menus, toolbars and their buttons.
const char officeXP[] = R"(
QMenuBar { background: #ece9e6; border-bottom: 1px solid #c5c2b8; }
QMenuBar::item { padding: 3px 8px; background: transparent; }
QMenuBar::item:selected { background: #c1d2ee; border: 1px solid #316ac5; }
QMenuBar::item:pressed { background: #f9f8f7; border: 1px solid #8a867a; }
QMenu { background: #fcfcf9; border: 1px solid #8a867a; }
QMenu::item { padding: 4px 24px 4px 30px; border: 1px solid transparent; }
QMenu::item:selected { background: #c1d2ee; border: 1px solid #316ac5; color: black; }
QMenu::item:disabled { color: #a7a6aa; }
QMenu::icon { padding-left: 4px; }
QMenu::separator { height: 1px; background: #c5c2b8; margin: 3px 4px 3px 30px; }
QToolBar { background: #efedde; border: none; spacing: 2px; }
QToolBar::separator { background: #c5c2b8; width: 1px; margin: 4px 3px; }
QToolButton { border: 1px solid transparent; padding: 2px; }
QToolButton:hover { background: #c1d2ee; border: 1px solid #316ac5; }
QToolButton:pressed, QToolButton:checked { background: #98b5e2; border: 1px solid #316ac5; }
)";

// The stripes are short gradients that repeat. Coordinates are fractions of the widget's size, so
// y2:0.16 on a bar 25 pixels high repeats every 4 pixels, and x2:0.04 on a menu 200 pixels wide
// repeats every 8. The stops at 0.5 and 0.51 are nearly together, which makes a hard edge instead
// of a blend. Bars run the gradient downwards and get horizontal stripes; menus run it sideways
// and get vertical ones.
const char stripes[] = R"(
QMenuBar { background: qlineargradient(spread:repeat, x1:0, y1:0, x2:0, y2:0.16,
           stop:0 #e4e7ee, stop:0.5 #e4e7ee, stop:0.51 #d3d8e3, stop:1 #d3d8e3); }
QMenuBar::item { padding: 3px 8px; background: transparent; }
QMenuBar::item:selected { background: #5d6b8c; color: white; }
QMenu { background: qlineargradient(spread:repeat, x1:0, y1:0, x2:0.04, y2:0,
        stop:0 #f4f5f8, stop:0.5 #f4f5f8, stop:0.51 #e9ebf1, stop:1 #e9ebf1);
        border: 1px solid #5d6b8c; }
QMenu::item { padding: 4px 24px 4px 26px; }
QMenu::item:selected { background: #5d6b8c; color: white; }
QMenu::item:disabled { color: #9aa0ad; }
QMenu::separator { height: 2px; background: #b5bccb; margin: 3px 6px; }
QToolBar { background: qlineargradient(spread:repeat, x1:0, y1:0, x2:0, y2:0.16,
           stop:0 #e4e7ee, stop:0.5 #e4e7ee, stop:0.51 #d3d8e3, stop:1 #d3d8e3);
           border-bottom: 1px solid #9aa3b8; spacing: 2px; }
QToolBar::separator { background: #9aa3b8; width: 2px; margin: 4px 3px; }
QToolButton { border: 1px solid transparent; padding: 2px; }
QToolButton:hover { background: #aab4cc; border: 1px solid #5d6b8c; }
QToolButton:pressed, QToolButton:checked { background: #8d99b6; border: 1px solid #3f4a63; }
)";

// Bars shade from light grey at the top to darker grey at the bottom. Selected menu entries turn
// dark, so they also set white text; without it the normal #202020 would be hard to read. The idle
// button has a transparent border of one pixel, which keeps its contents from shifting when hover
// or pressing gives the border a colour.
const char aluminum[] = R"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fafafa, stop:0.5 #e1e1e1,
           stop:1 #c4c4c4); border-bottom: 1px solid #8c8c8c; }
QMenuBar::item { padding: 3px 9px; background: transparent; color: #202020; }
QMenuBar::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8e8e8e,
                          stop:1 #5a5a5a); color: white; border-radius: 3px; }
QMenu { background: #ececec; border: 1px solid #7a7a7a; }
QMenu::item { padding: 4px 24px 4px 26px; color: #202020; }
QMenu::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8e8e8e,
                       stop:1 #5a5a5a); color: white; }
QMenu::item:disabled { color: #9a9a9a; }
QMenu::separator { height: 1px; background: #a8a8a8; margin: 3px 6px; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #f2f2f2, stop:0.5 #d9d9d9,
           stop:1 #bdbdbd); border: 1px solid #8c8c8c; spacing: 3px; }
QToolBar::separator { background: #8c8c8c; width: 1px; margin: 4px 3px; }
QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 2px; }
QToolButton:hover { border: 1px solid #6e6e6e; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                    stop:0 #ffffff, stop:1 #cfcfcf); }
QToolButton:pressed, QToolButton:checked { background: #a9a9a9; border: 1px solid #5a5a5a; }
)";

// Blue bars with yellow to orange highlights. The hover gradient darkens downwards and the pressed
// one lightens, so the two states differ in more than strength. Separators start 30 pixels in,
// matching the left padding of the entries, and so stay clear of the icon column. The disabled
// rule follows the selected one, so a highlighted disabled entry keeps its grey text despite the
// black set for selection.
const char office2003[] = R"(
QMenuBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e3effe, stop:1 #9ebfe8);
           border-bottom: 1px solid #6591cd; }
QMenuBar::item { padding: 3px 8px; background: transparent; }
QMenuBar::item:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4cc,
                          stop:1 #ffd091); border: 1px solid #000080; }
QMenu { background: #f6f6f6; border: 1px solid #002d96; }
QMenu::item { padding: 4px 24px 4px 30px; border: 1px solid transparent; }
QMenu::item:selected { background: #ffeec2; border: 1px solid #000080; color: black; }
QMenu::item:disabled { color: #8d8d8d; }
QMenu::separator { height: 1px; background: #6a8ccb; margin: 3px 4px 3px 30px; }
QToolBar { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ddecfe, stop:0.5 #c1d8f9,
           stop:1 #81a9e2); border-bottom: 1px solid #3b619c; spacing: 2px; }
QToolBar::separator { background: #6a8ccb; width: 1px; margin: 4px 3px; }
QToolButton { border: 1px solid transparent; padding: 2px; }
QToolButton:hover { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff4cc,
                    stop:1 #ffd091); border: 1px solid #000080; }
QToolButton:pressed, QToolButton:checked { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,
                    stop:0 #fe9e56, stop:1 #ffd38c); border: 1px solid #000080; }
)";

} // namespace

const QStringList &names()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList list = {QStringLiteral("Default"), QStringLiteral("OfficeXP"),
                                     QStringLiteral("Stripes"), QStringLiteral("Aluminum"),
                                     QStringLiteral("Office2003")};
    return list;
}

// The comparison is exact: "OfficeXP" gives a sheet, "officexp" an empty string. The sheets hold
// only ASCII, so reading them as Latin-1 changes nothing.
QString styleSheet(const QString &name)
{
    if (name == QLatin1String("OfficeXP"))
        return QString::fromLatin1(officeXP);
    if (name == QLatin1String("Stripes"))
        return QString::fromLatin1(stripes);
    if (name == QLatin1String("Aluminum"))
        return QString::fromLatin1(aluminum);
    if (name == QLatin1String("Office2003"))
        return QString::fromLatin1(office2003);
    // "Default" has no branch of its own and ends here. Setting an empty sheet in Qt takes off the
    // one set before, which brings back the platform's look.
    return {};
}

} // namespace kp::themes
