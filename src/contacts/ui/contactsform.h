#pragma once
// TContactsForm, the contact card: one Contacts row over four tabs, the "Display as" box that
// names the item in the tree, the photo, the contact buttons and the "Note" tab's editor.
// Edits in the bound boxes stay pending until the page is left or stops being active; the
// coded boxes, the birthday date and the photo are written at once.
#include "tree/workspace.h"

#include <QComboBox>
#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QDateEdit;
class QFormLayout;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QScrollArea;
class QTabWidget;
class QToolBar;
class QToolButton;

namespace kp {

class IniFile;
class TDM;
class TNoteEditor;
class TNoteEditorPanel;
class TPhotoForm;
class TreeWorkspace;
namespace engine { class RowEdit; class Table; }

// An editable drop-down box that says when its list is about to open.
class TDropDownComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override;
};

class TContactsForm : public QWidget, public PageView {
    Q_OBJECT
public:
    // settings: the settings file the tab shown first is read from (none: the "General" tab).
    explicit TContactsForm(IniFile *settings, QWidget *parent = nullptr);
    ~TContactsForm() override;

    // The data module's tables and the tree whose items the card renames.
    void setDataModule(TDM *dm);
    void setWorkspace(TreeWorkspace *workspace) { m_workspace = workspace; }

    // The data module the card stands on (none before it is attached).
    TDM *dataModule() const { return m_dm; }

    // PageView
    QWidget *widget() override { return this; }
    void attach(TDM &dm, TreeWorkspace &workspace) override;
    void detach() override;
    void setTableInUse(bool inUse) override;
    bool hasPendingEdits() const override;
    void loadFromRow(const TItemRecord &record) override;
    void showPage() override;
    void hidePage() override;
    // The "Contact" menu of the menu bar, shown with the card: the eight quick commands.
    QList<QMenu *> makeMenus(QWidget *window) override;
    void setShortcutsActive(bool active) override;
    void titleChanged(const QString &text) override;
    void flushToRow() override;
    // A search found text in a column: its tab comes forward and its box selects the match
    // (position and length in the stored value). False for a column no box of a tab shows.
    bool showMatch(const QString &column, int position, int length, const QString &text) override;

    // Writes the tab shown into the settings (at program end).
    void FormDestroy();
    // The card stops being the active window or loses the focus: a pending edit is stored.
    void FormDeactivate();

    // Handlers, named as the window's controls and events name them.
    void DisplayAsComboBoxDropDown();
    void DisplayAsComboBoxChange(const QString &text);
    void SalutationComboBoxChange();
    void TypeComboBoxChange(QComboBox *box);
    void BirthdayDBCheckBoxClick();
    void BirthdayDateTimePickerChange();
    // A contact button: the field behind it, by column.
    void ContactActionExecute(const QString &column);
    // A quick command: the same request as the field's button, for the box's text as it is now.
    void QuickActionExecute(const QString &column);
    void AddPhotoActionExecute();
    void DeletePhotoActionExecute();
    void ViewPhotoActionExecute();
    void PhotoImageDblClick();
    // Lays out the two columns of each tab for its width.
    void layoutTabs();

    // The edit box showing a column (the one on the "Home" or "Work" tab for the summary
    // fields), and every box of that column.
    QWidget *field(const QString &column) const;
    QList<QWidget *> fields(const QString &column) const;
    QString fieldText(const QString &column) const;
    // Types into a column's box as the user would (its twin follows).
    void setFieldText(const QString &column, const QString &text);
    // The picture shown on the card (null when none).
    const QImage &photo() const { return m_photo; }
    // The area the two columns of a tab take, as last laid out, in the tab's scrolled content.
    QRect columnRect(int tab, bool right) const;
    // What the "General", "Home" and "Work" tabs scroll: the columns and the box under them.
    QScrollArea *tabScrollArea(int tab) const { return m_scrollAreas.value(tab); }
    // Every column the card's boxes show and edit, each once.
    QStringList boundColumns() const;
    // The card takes edits: its page is shown and its row is not held (see loadFromRow).
    bool isEditable() const { return m_available && !m_held; }

    QToolBar *TBXToolbar = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *GeneralTabSheet = nullptr, *PersonalTabSheet = nullptr, *BusinessTabSheet = nullptr,
            *CommentTabSheet = nullptr;
    TDropDownComboBox *DisplayAsComboBox = nullptr;
    QComboBox *SalutationComboBox = nullptr;
    QComboBox *PersonalTypeBoxes[4] = {};
    QComboBox *BusinessTypeBoxes[4] = {};
    QCheckBox *BirthdayDBCheckBox = nullptr;
    QDateEdit *BirthdayDateTimePicker = nullptr;
    QFrame *PhotoPanel = nullptr;
    QLabel *PhotoImage = nullptr;
    QMenu *PhotoPopupMenu = nullptr;
    TNoteEditor *GeneralDBRichViewEdit = nullptr;
    TNoteEditorPanel *NoteEditor = nullptr;
    TPhotoForm *PhotoForm = nullptr;
    QAction *AddPhotoAction = nullptr, *DeletePhotoAction = nullptr, *ViewPhotoAction = nullptr,
            *PreviewReportAction = nullptr, *PrintReportAction = nullptr;
    // The eight contact buttons' actions by column (PersonalPhone, ..., BusinessWeb).
    QAction *contactAction(const QString &column) const;
    // The quick commands (QuickPersonalPhoneAction, ...), in menu order, and one by column;
    // enabled while the card is shown.
    QList<QAction *> QuickActions;
    QAction *quickAction(const QString &column) const;

signals:
    void previewReportRequested();
    void printReportRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Line, Lines, LongText, Check };
    struct Bound {
        QString column;
        QWidget *box;
        Kind kind;
        bool twin; // the "General" tab's copy of a "Home" or "Work" box
        QString shown = {}; // the row's value when it was last loaded or stored
    };
    // A labelled box of a group: its column, its caption and its kind.
    struct Field {
        QString column;
        QString caption;
        Kind kind = Kind::Line;
    };
    // What the "Home" and "Work" tabs do not share; the rest is named after the side.
    struct SideTab {
        QString side; // the columns' prefix: "Personal" or "Business"
        QString caption;
        QString groupName, groupTitle; // the group under the address
        std::vector<Field> group;
        Field thirdPhone; // between "Mobile" and "E-mail"
    };
    struct TypeBox {
        QComboBox *box;
        QString column; // Personal01Type, ...
    };

    void buildToolbar();
    void buildQuickActions();
    void buildGeneralTab();
    void buildSideTab(const SideTab &tab, QWidget *&sheet, QComboBox *(&typeBoxes)[4]);
    void addFields(QGroupBox *box, QFormLayout *form, const std::vector<Field> &list);
    void buildNoteTab();
    void buildPhotoPanel();
    QWidget *addBound(QWidget *parent, const QString &column, Kind kind, bool twin = false);
    // The "Work" tab's caption and the items of the salutation box and the first two type boxes
    // of each tab, for a language; every box shows its stored position again.
    void applyLists(const QString &workCaption, const QStringList &salutations, const QStringList &types);
    // Runs a handler: an error is shown once, and the card does not store on losing the focus
    // to that message.
    template <typename F>
    void handle(F &&f);
    engine::Table *row() const; // the Contacts table on the card's row, or none
    // One write of the row at once: the pending edits go with it, and what more does runs in
    // the same transaction; a failure leaves the edits pending.
    void writeRow(const std::function<void(engine::Table &)> &set, const std::function<void()> &more = {});
    // Boxes whose stored value is longer than its column (a file changed elsewhere): the user
    // says whether to cut them; otherwise the row is held and nothing of it is stored.
    void checkOverLong(engine::Table &t);
    // Boxes, lists, buttons and the note editor take edits only while isEditable().
    void applyEditable();
    void showCodes();
    void showPhoto();
    std::optional<QImage> choosePhoto();
    void deletePhotoRow();
    QString boxText(const Bound &b) const;
    QString storedText(const Bound &b) const;
    // After the row was stored: the boxes it now agrees with start from its values.
    void rememberShown();

    IniFile *m_settings = nullptr;
    TDM *m_dm = nullptr;
    quint64 m_postHook = 0; // the Contacts table's after-post subscription
    QMetaObject::Connection m_focusConnection;
    TreeWorkspace *m_workspace = nullptr;
    std::vector<Bound> m_bound;
    std::vector<TypeBox> m_typeBoxes;
    QHash<QString, QAction *> m_contactActions;
    QHash<QString, QAction *> m_quickActions;
    QList<QWidget *> m_leftColumns, m_rightColumns, m_bottoms;
    QList<QScrollArea *> m_scrollAreas;
    QImage m_photo;
    qint64 m_rowId = -1;
    bool m_loading = false;
    bool m_busy = false;
    bool m_available = false; // the page is shown
    bool m_held = false;      // the row holds a value its column cannot take; nothing is stored
};

} // namespace kp
