// Toolbar icons: the desktop theme's when it has them, ours otherwise, and never words where a
// drawing exists.
#include "core/ui/toolicons.h"
#include "notes/ui/notesform.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace kp;

namespace {

// Restores the icon theme the test changed.
struct ThemeGuard {
    // Theme name and search paths are global to the application. They are read when the guard is
    // made, so it must be declared before the test changes them.
    QString name = QIcon::themeName();
    QStringList paths = QIcon::themeSearchPaths();
    // A destructor, so that the old theme also comes back when a failed ASSERT leaves the test
    // early.
    ~ThemeGuard()
    {
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(name);
    }
};

// An icon made from a file name is not null even when the file cannot be drawn, so a pixmap is
// asked for as well.
bool draws(const QIcon &icon) { return !icon.isNull() && !icon.pixmap(QSize(16, 16)).isNull(); }

TEST(ToolbarIcons, EveryKnownActionHasADrawingWithoutATheme)
{
    ThemeGuard guard;
    QIcon::setThemeSearchPaths({});
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    for (const QString &name : toolicons::actionNames())
        EXPECT_TRUE(draws(toolicons::icon(name))) << name.toStdString();
    EXPECT_TRUE(toolicons::icon(QStringLiteral("NoSuchAction")).isNull());
}

TEST(ToolbarIcons, TheDesktopThemeComesFirstAndOursFillsItsGaps)
{
    ThemeGuard guard;
    QTemporaryDir dir;
    const QString theme = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(QDir().mkpath(theme + QStringLiteral("/16x16/actions")));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    // The smallest theme Qt accepts here: one folder, for icons of exactly 16 pixels, the size the
    // test asks for.
    index.write("[Icon Theme]\nName=plain\nDirectories=16x16/actions\n\n[16x16/actions]\nSize=16\nType=Fixed\n");
    index.close();
    QImage red(16, 16, QImage::Format_ARGB32);
    // Plain red tells the source of an icon by a single pixel in its middle.
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(theme + QStringLiteral("/16x16/actions/edit-cut.png")));
    QIcon::setThemeSearchPaths({dir.path()});
    QIcon::setThemeName(QStringLiteral("plain"));

    const QImage cut = toolicons::icon(QStringLiteral("rvActionCut")).pixmap(QSize(16, 16)).toImage();
    EXPECT_EQ(cut.pixelColor(8, 8), QColor(Qt::red)) << "the theme's edit-cut";
    const QImage copy = toolicons::icon(QStringLiteral("rvActionCopy")).pixmap(QSize(16, 16)).toImage();
    ASSERT_FALSE(copy.isNull()) << "the theme has no edit-copy: ours";
    EXPECT_NE(copy.pixelColor(8, 8), QColor(Qt::red));
}

TEST(ToolbarIcons, TheNotePagesToolbarsShowIconsNotWords)
{
    TNotesForm form;
    // Counted so that the loop cannot pass by finding no buttons at all.
    int buttons = 0;
    for (QToolBar *bar : {form.MainToolbar, form.SecondToolbar}) {
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
        for (QAction *a : bar->actions()) {
            auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            if (a->isSeparator() || !button)
                continue; // the font boxes
            ++buttons;
            EXPECT_TRUE(draws(a->icon())) << a->objectName().toStdString();
            // A button can have a style of its own, so the bar's style alone proves too little.
            EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << a->objectName().toStdString();
            EXPECT_FALSE(a->toolTip().isEmpty()) << "the words stay as the tool tip";
        }
    }
    EXPECT_GT(buttons, 30);
}

} // namespace
