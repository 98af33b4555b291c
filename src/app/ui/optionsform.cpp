/*
 * Builds the options dialog and moves values between its fields and the program's settings,
 * reached through the ProgramServices reference it keeps. Showing the dialog fills the fields from
 * the settings, and OK gathers them into one value and hands it to storeOptions, closing only when
 * that returns without an Error. The tree font and background buttons work apart from this: each
 * stores and applies its choice at once, so a later Cancel does not take it back. The folder
 * chosen with Browse only lands in its edit field and waits for OK like the rest.
 */
#include "app/ui/optionsform.h"

#include "app/autostart.h"
#include "app/themes.h"
#include "core/programservices.h"
#include "core/errors.h"
#include "core/prompts.h"
#include "core/ui/firstfield.h"
#include "core/ui/guard.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QCoreApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <cmath>

namespace kp {
namespace {
// Font heights in the settings are pixels at the classic 96 dots per inch.
constexpr double PixelsPerPoint = 96.0 / 72.0;
} // namespace

// Turns the font picked in the dialog into the settings' form, which holds the size twice: in
// points, and as a negative pixel height at 96 dots per inch. A 10 point font gives size 10 and
// height -13, from 10 * 96 / 72 = 13.33 rounded.
TreeFontSettings treeFontFromFont(const QFont &font, const TreeFontSettings &present)
{
    // Starting from the present settings keeps the value of any field not assigned below.
    TreeFontSettings f = present;
    f.name = font.family();
    // Qt reports a point size of -1 for a font set in pixels, so the other branch works backwards
    // from the pixel size: 13 pixels give height -13 and 13 / 1.333 = 9.75, stored as size 10.
    if (font.pointSizeF() > 0) {
        f.size = int(std::lround(font.pointSizeF()));
        f.height = -int(std::lround(font.pointSizeF() * PixelsPerPoint));
    } else {
        f.height = -font.pixelSize();
        f.size = int(std::lround(font.pixelSize() / PixelsPerPoint));
    }
    // QFontInfo describes the font the system really matched, so when the family is not installed
    // the pitch is that of its substitute.
    f.pitch = QFontInfo(font).fixedPitch() ? 2 : 0;
    f.bold = font.bold();
    f.italic = font.italic();
    f.underline = font.underline();
    f.strikeOut = font.strikeOut();
    return f;
}

// Creates all controls and the three chooser dialogs once, but leaves the fields unfilled: their
// values come from FormShow each time the form is shown.
TOptionsForm::TOptionsForm(ProgramServices &program, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                             | Qt::WindowStaysOnTopHint) // a dialog: no minimize or maximize button
    , m_main(program)
{
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Options"));
    setModal(true);

    // Returns the object with its own type, so a control is created, named and assigned in one
    // expression.
    auto named = [](auto *object, const char *name) {
        object->setObjectName(QString::fromLatin1(name));
        return object;
    };

    PageControl = named(new QTabWidget(this), "PageControl");
    auto *general = named(new QWidget, "GeneralTabSheet");
    auto *view = named(new QWidget, "ViewTabSheet");
    PageControl->addTab(general, QStringLiteral("General"));
    PageControl->addTab(view, QStringLiteral("View"));

    StartupWithWindowsCheckBox = named(new QCheckBox(QStringLiteral("Start when I log in"), general),
                                       "StartupWithWindowsCheckBox");
    RunMinimizedCheckBox = named(new QCheckBox(QStringLiteral("Run minimized"), general),
                                 "RunMinimizedCheckBox");
    ShowTipsOnStartupCheckBox = named(new QCheckBox(QStringLiteral("Show Tips on Start-up"), general),
                                      "ShowTipsOnStartupCheckBox");
    XMinimizeCheckBox = named(
        new QCheckBox(QStringLiteral("Minimize instead of close when X is pressed"), general),
        "XMinimizeCheckBox");
    MinimizeToTrayCheckBox = named(new QCheckBox(QStringLiteral("Minimize to tray"), general),
                                   "MinimizeToTrayCheckBox");
    RemindBirthdayLabel = named(
        new QLabel(QStringLiteral("Remind about Contact Birthday before [days]:"), general),
        "RemindBirthdayLabel");
    // The font and palette are copies, changed and set back, so only this label turns bold and
    // red.
    QFont bold = RemindBirthdayLabel->font();
    bold.setBold(true);
    RemindBirthdayLabel->setFont(bold);
    QPalette red = RemindBirthdayLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    RemindBirthdayLabel->setPalette(red);
    RemindBirthdayEdit = named(new QLineEdit(general), "RemindBirthdayEdit");
    RemindBirthdayEdit->setMaximumWidth(60);
    // The validator only restrains typing: text set by code bypasses it, and an unfinished entry
    // such as an empty field can still be there when OK is clicked.
    RemindBirthdayEdit->setValidator(new QIntValidator(MinRemindBirthday, MaxRemindBirthday, RemindBirthdayEdit));
    RemindBirthdayLabel->setBuddy(RemindBirthdayEdit);

    auto *generalLayout = new QVBoxLayout(general);
    for (QCheckBox *box : {StartupWithWindowsCheckBox, RunMinimizedCheckBox, ShowTipsOnStartupCheckBox,
                           XMinimizeCheckBox, MinimizeToTrayCheckBox})
        generalLayout->addWidget(box);
    generalLayout->addSpacing(8);
    auto *birthday = new QHBoxLayout;
    birthday->addWidget(RemindBirthdayLabel);
    birthday->addWidget(RemindBirthdayEdit);
    birthday->addStretch();
    generalLayout->addLayout(birthday);
    FavoritesFolderLabel = named(new QLabel(QStringLiteral("Favorites folder (internet shortcuts):"), general),
                                 "FavoritesFolderLabel");
    FavoritesFolderEdit = named(new QLineEdit(general), "FavoritesFolderEdit");
    FavoritesFolderButton = named(new QPushButton(QStringLiteral("Browse..."), general), "FavoritesFolderButton");
    FavoritesFolderLabel->setBuddy(FavoritesFolderEdit);
    generalLayout->addWidget(FavoritesFolderLabel);
    auto *favorites = new QHBoxLayout;
    favorites->addWidget(FavoritesFolderEdit, 1);
    favorites->addWidget(FavoritesFolderButton);
    generalLayout->addLayout(favorites);
    generalLayout->addStretch();

    TreeFontButton = named(new QPushButton(QStringLiteral("Set Tree Font"), view), "TreeFontButton");
    TreeBackgroundButton = named(new QPushButton(QStringLiteral("Set Tree Background Color"), view),
                                 "TreeBackgroundButton");
    ThemeLabel = named(new QLabel(QStringLiteral("Application Theme"), view), "ThemeLabel");
    ThemeComboBox = named(new QComboBox(view), "ThemeComboBox");
    ThemeComboBox->setEditable(true); // a name typed or stored that we do not offer is kept
    // Pressing Enter after typing a theme name must not add that name to the list.
    ThemeComboBox->setInsertPolicy(QComboBox::NoInsert);
    ThemeComboBox->addItems(themes::names());
    ThemeLabel->setBuddy(ThemeComboBox);

    auto *viewLayout = new QGridLayout(view);
    viewLayout->addWidget(TreeFontButton, 0, 0, 1, 2);
    viewLayout->addWidget(TreeBackgroundButton, 1, 0, 1, 2);
    viewLayout->addWidget(ThemeLabel, 2, 0);
    viewLayout->addWidget(ThemeComboBox, 2, 1);
    viewLayout->setRowStretch(3, 1);
    viewLayout->setColumnStretch(1, 1);

    OKButton = named(new QPushButton(QStringLiteral("OK"), this), "OKButton");
    CancelButton = named(new QPushButton(QStringLiteral("Cancel"), this), "CancelButton");
    OKButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);

    auto *all = new QVBoxLayout(this);
    all->addWidget(PageControl);
    all->addLayout(buttons);

    // The chooser dialogs are children of the form and reused for each click; their object names
    // are also what runDialog is given to tell them apart.
    FontDialog = named(new QFontDialog(this), "FontDialog");
    ColorDialog = named(new QColorDialog(this), "ColorDialog");
    FavoritesFolderDialog = named(new QFileDialog(this), "FavoritesFolderDialog");
    FavoritesFolderDialog->setFileMode(QFileDialog::Directory);
    FavoritesFolderDialog->setOption(QFileDialog::ShowDirsOnly);

    // The buttons that write the settings file.
    connectGuarded(OKButton, &QPushButton::clicked, this, &TOptionsForm::OKButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(TreeFontButton, &QPushButton::clicked, this, &TOptionsForm::TreeFontButtonClick);
    connectGuarded(TreeBackgroundButton, &QPushButton::clicked, this, &TOptionsForm::TreeBackgroundButtonClick);
    connectGuarded(FavoritesFolderButton, &QPushButton::clicked, this, &TOptionsForm::FavoritesFolderButtonClick);
}

void TOptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return; // restored from minimised: keep what the user has typed
    // Refilling on each real show drops whatever was typed before an earlier Cancel.
    FormShow();
    // Centres the form on its screen, less the space taken by panels. With an area of 1920 x 1080
    // at the origin and a form of 400 x 300, the centres are (959, 539) and (199, 149), so it
    // moves to (760, 390).
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // The first field of the tab it opens on; Enter still means OK, the default button.
    focusFirstField(PageControl->currentIndex() == 0 ? static_cast<QWidget *>(StartupWithWindowsCheckBox)
                                                     : TreeFontButton);
}

// Overwrites every field that values() reads back; a setting added to one belongs in the other
// too.
void TOptionsForm::FormShow()
{
    const Settings &s = m_main.settings();
    StartupWithWindowsCheckBox->setChecked(s.startupWithWindows);
    RunMinimizedCheckBox->setChecked(s.runMinimized);
    ShowTipsOnStartupCheckBox->setChecked(s.showTipsOnStartup);
    XMinimizeCheckBox->setChecked(s.xMinimize);
    MinimizeToTrayCheckBox->setChecked(s.minimizeToTray);
    // Sets the text alone and leaves the current index as it was, so the theme has to be read with
    // currentText, not by index.
    ThemeComboBox->setEditText(s.theme);
    RemindBirthdayEdit->setText(QString::number(s.remindBirthday));
    FavoritesFolderEdit->setText(s.favoritesFolder);
}

// Takes a snapshot of the fields without checking it; the birthday days stay text, as typed.
OptionsValues TOptionsForm::values() const
{
    OptionsValues v;
    v.startupWithWindows = StartupWithWindowsCheckBox->isChecked();
    v.runMinimized = RunMinimizedCheckBox->isChecked();
    v.showTipsOnStartup = ShowTipsOnStartupCheckBox->isChecked();
    v.xMinimize = XMinimizeCheckBox->isChecked();
    v.minimizeToTray = MinimizeToTrayCheckBox->isChecked();
    v.theme = ThemeComboBox->currentText();
    v.remindBirthdayText = RemindBirthdayEdit->text();
    v.favoritesFolder = FavoritesFolderEdit->text();
    return v;
}

void TOptionsForm::reportError(const QString &text)
{
    Prompts::current().message(m_main.texts().error(), text, MessageIcon::Error, Ok);
}

// Hands storeOptions the field values together with the actions for autostart and theme. An Error
// keeps the dialog open with the entries intact, and the focus goes to the birthday field whatever
// the error was.
void TOptionsForm::OKButtonClick()
{
    OptionsEffects effects;
    effects.startupWithSystem = [](bool on) {
        autostart::setEnabled(on, QCoreApplication::applicationFilePath());
    };
    // The tray and the close button read the in-memory settings when they act.
    effects.theme = [this] { m_main.applyTheme(); };
    try {
        storeOptions(values(), m_main.settings(), m_main.ini(), effects);
    } catch (const Error &e) {
        reportError(e.message());
        RemindBirthdayEdit->setFocus();
        return;
    }
    accept();
}

void TOptionsForm::TreeFontButtonClick()
{
    FontDialog->setCurrentFont(m_main.treeFont());
    if (!Prompts::current().runDialog(FontDialog->objectName(),
                                      [this] { return FontDialog->exec() == QDialog::Accepted; }))
        return;
    // The same settings object supplies the present font and receives the new one; that works
    // because treeFontFromFont returns a finished copy before storeTreeFont runs.
    Settings &s = m_main.settings();
    storeTreeFont(treeFontFromFont(FontDialog->currentFont(), s.treeFont), s, m_main.ini());
    m_main.applyTreeFont();
}

// Starts from the colour the tree shows now, and stores only red, green and blue, so any alpha is
// dropped.
void TOptionsForm::TreeBackgroundButtonClick()
{
    ColorDialog->setCurrentColor(m_main.treePalette().color(QPalette::Base));
    if (!Prompts::current().runDialog(ColorDialog->objectName(),
                                      [this] { return ColorDialog->exec() == QDialog::Accepted; }))
        return;
    const QColor c = ColorDialog->currentColor();
    storeTreeBackground(colorFromRgb(c.red(), c.green(), c.blue()), m_main.settings(), m_main.ini());
    // The call that applies the font also follows a change of background, after the colour has
    // been stored.
    m_main.applyTreeFont();
}

} // namespace kp

namespace kp {

void TOptionsForm::FavoritesFolderButtonClick()
{
    // With an empty field the dialog stays at the folder it was last in.
    if (!FavoritesFolderEdit->text().isEmpty())
        FavoritesFolderDialog->setDirectory(FavoritesFolderEdit->text());
    if (!Prompts::current().runDialog(FavoritesFolderDialog->objectName(),
                                      [this] { return FavoritesFolderDialog->exec() == QDialog::Accepted; }))
        return;
    const QStringList chosen = FavoritesFolderDialog->selectedFiles();
    if (!chosen.isEmpty())
        FavoritesFolderEdit->setText(chosen.first());
}

} // namespace kp
