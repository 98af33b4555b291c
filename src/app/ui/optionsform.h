#pragma once
// "Options": the user's view of most settings. Made once with the main window and reused; each
// showing takes the in-memory values, "OK" stores what changed (see app/options.h).
#include "app/options.h"

#include <QDialog>

class QCheckBox;
class QColorDialog;
class QComboBox;
class QFileDialog;
class QFontDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeView;

namespace kp {

class ProgramServices;

class TOptionsForm : public QDialog {
    Q_OBJECT
public:
    TOptionsForm(ProgramServices &program, QWidget *parent);

    // Each showing: the controls take the current in-memory values.
    void FormShow();
    // Stores the changed values and closes; a birthday text that is no whole number is
    // reported and the dialog stays open.
    void OKButtonClick();
    // Tree font and background apply and write at once; "Cancel" does not undo them.
    void TreeFontButtonClick();
    void TreeBackgroundButtonClick();
    // The folder chooser: the folder chosen goes into the edit box, stored by "OK".
    void FavoritesFolderButtonClick();

    OptionsValues values() const;

    QCheckBox *StartupWithWindowsCheckBox, *RunMinimizedCheckBox, *ShowTipsOnStartupCheckBox,
        *XMinimizeCheckBox, *MinimizeToTrayCheckBox;
    QLabel *RemindBirthdayLabel, *ThemeLabel, *FavoritesFolderLabel;
    QLineEdit *RemindBirthdayEdit, *FavoritesFolderEdit;
    QComboBox *ThemeComboBox;
    QPushButton *TreeFontButton, *TreeBackgroundButton, *FavoritesFolderButton, *OKButton, *CancelButton;
    QTabWidget *PageControl;
    QFontDialog *FontDialog;
    QColorDialog *ColorDialog;
    QFileDialog *FavoritesFolderDialog;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reportError(const QString &text);

    ProgramServices &m_main;
};

// The tree font as the settings file keeps it, from a chosen font; the character set and the
// colour (which the font dialog does not choose) come from the present settings.
TreeFontSettings treeFontFromFont(const QFont &font, const TreeFontSettings &present);

} // namespace kp
