/*
 * Builds the contact card and carries values between its boxes and one row of ContactsTable.
 * loadFromRow shows the row the table stands on and keeps its ID; row() brings the table back to
 * that ID before a write. Text boxes are stored late: flushToRow compares them with what was
 * shown, and a post follows when the focus leaves the card or another write takes them along.
 * Combo boxes, the birthday date, the title and the photo go through writeRow at once, as one
 * transaction. m_loading keeps values set by the program from being stored, and m_busy keeps focus
 * changes inside a handler from storing.
 */
#include "contacts/ui/contactsform.h"

#include "contacts/contactcard.h"
#include "contacts/desktop.h"
#include "contacts/photo.h"
#include "contacts/ui/photoform.h"
#include "contacts/ui/photopanel.h"
#include "core/builtinlists.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/inifile.h"
#include "core/interfacetexts.h"
#include "core/oledate.h"
#include "core/prompts.h"
#include "core/userfile.h"
#include "core/ui/guard.h"
#include "notes/ui/noteeditorpanel.h"
#include "storage/datamodule.h"
#include "storage/engine.h"
#include "tree/ui/columnlimit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kp {

namespace {

// A box stays wide enough to read about fifteen characters; a tab too narrow for its boxes
// stacks its columns or scrolls.
void keepReadable(QWidget *box)
{
    // With an average character width of 7 pixels this gives 7 * 15 + 12 = 117. The columns'
    // minimum widths, which layoutTabs asks for, grow with it.
    box->setMinimumWidth(QFontMetrics(box->font()).averageCharWidth() * 15 + 12);
}

// A tab's boxes lie on a content widget that scrolls when the tab is smaller than they need.
QWidget *scrolledContent(QWidget *sheet, QList<QScrollArea *> &areas)
{
    // The names below are built from the sheet's own, so the caller has to name the sheet before
    // it comes here.
    auto *area = new QScrollArea(sheet);
    area->setObjectName(sheet->objectName() + QStringLiteral("ScrollArea"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false); // the card lays the content out itself
    area->setFocusPolicy(Qt::NoFocus); // Tab goes to the boxes, and brings them into view
    auto *content = new QWidget(area);
    content->setObjectName(sheet->objectName() + QStringLiteral("Content"));
    // setWidget hands the content to the scroll area, which deletes it; callers only put their
    // columns on it.
    area->setWidget(content);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    // The position in this list is the key to the tab's columns: layoutTabs pairs entry i with
    // entry i of m_leftColumns, m_rightColumns and m_bottoms. A tab that calls this must therefore
    // add one entry to each of those lists too.
    areas << area;
    return content;
}

// Read from the box itself, not from the designed list, because applyLists may have put another
// language's entries there. The change handlers look the box's text up in this list to get the
// code to store.
QStringList itemsOf(const QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// A small mark for the contact buttons: a receiver, an envelope or a globe.
QIcon buttonIcon(char kind)
{
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content; without the fill the mark would be drawn over whatever
    // the memory held.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x33, 0x55, 0x88), 1.4));
    if (kind == 'p') {
        p.setBrush(QColor(0x33, 0x55, 0x88));
        p.drawRoundedRect(QRectF(2, 3, 12, 4), 2, 2);
        p.drawRect(QRectF(5, 7, 6, 6));
    } else if (kind == 'm') {
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    } else {
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
    }
    return QIcon(pixmap);
}

// The layout comes back through the reference. It overwrites the caller's pointer, so one variable
// can serve several groups in turn as long as a group's rows are added before the next call.
QGroupBox *group(QWidget *parent, const QString &name, const QString &title, QFormLayout *&form)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(name);
    form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setContentsMargins(8, 6, 8, 6);
    form->setVerticalSpacing(3);
    return box;
}

// A box as wide as the list it holds now: a language's list may be longer or shorter than the
// designed one, and QComboBox would keep the smallest width it first worked out.
class ListSizedComboBox : public QComboBox {
public:
    explicit ListSizedComboBox(QWidget *parent) : QComboBox(parent) { setSizeAdjustPolicy(AdjustToContents); }
    // The column cannot squeeze the box below its longest entry. layoutTabs reads the columns'
    // minimum widths, so a longer list also makes the column ask for more room.
    QSize minimumSizeHint() const override { return sizeHint(); }
};

// An editable box whose position in its list is what is stored; typed text is no entry of it.
QComboBox *codedBox(QComboBox *box, const QString &name, const QStringList &items)
{
    box->setObjectName(name);
    box->setEditable(true);
    // Without this, pressing Enter on typed text would add it to the list as a new entry with a
    // position of its own, and that position could end up stored as a code.
    box->setInsertPolicy(QComboBox::NoInsert);
    // The default completer would finish a typed beginning into a full entry, and the text handler
    // would then see an entry the user had not chosen.
    box->setCompleter(nullptr);
    box->addItems(items);
    return box;
}

// The built-in Russian lists, item for item as the designed ones (fewer salutations).
QStringList russianSalutations() { return {QString(), QString::fromUtf8("Г-н"), QString::fromUtf8("Г-жа")}; }

// The position is the stored code, so the order has to stay that of contacts::fieldTypes(): the
// empty entry is 0, "Факс 2" is 3 and "Пейджер" is 6. Moving a line would give stored contacts
// another type when the language changes.
QStringList russianFieldTypes()
{
    return {QString(),
            QString::fromUtf8("Телефон 2"),
            QString::fromUtf8("Мобильный 2"),
            QString::fromUtf8("Факс 2"),
            QString::fromUtf8("E-mail 2"),
            QString::fromUtf8("Веб 2"),
            QString::fromUtf8("Пейджер"),
            QString::fromUtf8("Радиотелефон"),
            QString::fromUtf8("Автомобильный телефон"),
            QString::fromUtf8("ISDN-телефон"),
            QString::fromUtf8("Телекс"),
            QString::fromUtf8("IP-телефон"),
            QStringLiteral("ICQ"),
            QString::fromUtf8("AOL Messenger"),
            QString::fromUtf8("MSN Messenger")};
}

QLabel *label(QWidget *parent, const QString &name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// The hook runs before the popup opens, so a list it fills is the one the user sees. The card uses
// it to work out the name choices only when they are asked for.
void TDropDownComboBox::showPopup()
{
    if (onDropDown)
        guarded(this, onDropDown);
    QComboBox::showPopup();
}

// Runs a handler with m_busy raised. A handler may open a dialog or message that takes the focus;
// the focus watcher in the constructor sees the flag and does not start a second store in the
// middle of the first.
template <typename F>
void TContactsForm::handle(F &&f)
{
    // The former value is put back, not false: a handler that runs inside another must leave the
    // flag raised for the outer one.
    const bool was = m_busy;
    m_busy = true;
    guarded(this, std::forward<F>(f));
    m_busy = was;
}

// The settings may be null: the card then starts from an empty tab setting and FormDestroy writes
// nothing. No row is shown until attach and loadFromRow have been called.
TContactsForm::TContactsForm(IniFile *settings, QWidget *parent) : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("ContactsForm"));
    setWindowTitle(QStringLiteral("Contacts"));
    setAutoFillBackground(true);

    // The toolbar comes first because it creates the photo actions, which buildPhotoPanel puts
    // into its menu while the "General" tab is built.
    buildToolbar();
    buildQuickActions();
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    layout->addWidget(TBXToolbar);
    layout->addWidget(PageControl, 1);

    // The order of the four builds sets the tab indices, and these are used as contacts::CardTab
    // values when a tab is restored, saved or renamed. The note tab also needs the small editor
    // made here, because it hands its document to it.
    buildGeneralTab();
    // The first word is the prefix of the table's columns, the second the caption the user sees:
    // "Personal" gives columns such as PersonalCity on a tab called "Home". The prefix must match
    // the column names; the caption may change.
    const SideTab home{QStringLiteral("Personal"),
                       QStringLiteral("Home"),
                       QStringLiteral("FamilyGroupBox"),
                       QStringLiteral("Family"),
                       {{QStringLiteral("Family"), QStringLiteral("Family"), Kind::Lines},
                        {QStringLiteral("Spouse"), QStringLiteral("Spouse")},
                        {QStringLiteral("Children"), QStringLiteral("Children")}},
                       {QStringLiteral("PersonalICQ"), QStringLiteral("ICQ")}};
    buildSideTab(home, PersonalTabSheet, PersonalTypeBoxes);
    const SideTab work{QStringLiteral("Business"),
                       QStringLiteral("Work"),
                       QStringLiteral("CompanyGroupBox"),
                       QStringLiteral("Company"),
                       {{QStringLiteral("Company"), QStringLiteral("Company"), Kind::Lines},
                        {QStringLiteral("Department"), QStringLiteral("Department")},
                        {QStringLiteral("Position"), QStringLiteral("Job Title")}},
                       {QStringLiteral("BusinessFax"), QStringLiteral("Fax")}};
    buildSideTab(work, BusinessTabSheet, BusinessTypeBoxes);
    buildNoteTab();
    // Installed only now that the tabs are complete. scrolledContent lists an area before its
    // columns exist, and a resize handled in between would make layoutTabs use null columns.
    for (QScrollArea *area : m_scrollAreas)
        area->installEventFilter(this);

    PhotoForm = new TPhotoForm(this);
    // The photo window changes the row through these two callbacks, so its changes take the same
    // path through writeRow as those made on the card.
    PhotoForm->openPhoto = [this] { return choosePhoto(); };
    PhotoForm->deletePhoto = [this] { deletePhotoRow(); };

    const QString active = m_settings ? m_settings->readString(QStringLiteral("ContactsForm"),
                                                               QStringLiteral("ActivePage"),
                                                               QStringLiteral("General"))
                                      : QString();
    // Set before currentChanged is connected, so restoring the tab does not run the handler below.
    PageControl->setCurrentIndex(int(contacts::tabFromSetting(active)));
    // The two editors of Memo share one document; the one that is shown lays it out anew.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == int(contacts::CardTab::General))
            GeneralDBRichViewEdit->setLineWrapMode(QTextEdit::WidgetWidth);
        else if (index == int(contacts::CardTab::Note))
            NoteEditor->DBRichViewEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    });
    // Losing the focus to another part of the window or another window stores what is pending.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        // Only a focus that leaves a box of the visible card counts. A null old widget means the
        // focus came in from outside, and during a load or a handler the program itself may be
        // moving it.
        if (m_busy || m_loading || !isVisible() || !old || !isAncestorOf(old))
            return;
        // Moving between the card's boxes is not leaving, and neither is opening a popup such as a
        // combo box list or a menu. A null new widget passes this test: the focus went to another
        // program, and what is pending is stored.
        if (now && (isAncestorOf(now) || now->window()->windowType() == Qt::Popup))
            return;
        FormDeactivate();
    });
    // The registration is not taken back when the card is destroyed, so the callback holds a
    // QPointer and does nothing once the card is gone.
    builtinlists::add(QStringLiteral("Russian"), [form = QPointer<TContactsForm>(this)] {
        if (form)
            form->applyLists(QString::fromUtf8("Работа"), russianSalutations(), russianFieldTypes());
    });
    // Back to English: the designed lists again, each box on its stored position.
    builtinlists::add(QStringLiteral("English"), [form = QPointer<TContactsForm>(this)] {
        if (form)
            form->applyLists(QStringLiteral("Work"), contacts::salutations(), contacts::fieldTypes());
    });
    // The card starts hidden and not available; showPage brings it up and enables its actions.
    hide();
}

TContactsForm::~TContactsForm()
{
    // Closing the window while QWidget's part is destroyed moves the focus; the card that handled
    // that is gone by then.
    disconnect(m_focusConnection);
    // The small editor only shows the "Note" tab's document; it must not outlive it there.
    GeneralDBRichViewEdit->setDocument(new QTextDocument(GeneralDBRichViewEdit));
}

// Null lets the data module go. The old subscription has to be removed while m_dm still points to
// the module it was made on, hence before the new one is taken.
void TContactsForm::setDataModule(TDM *dm)
{
    // The subscription goes with the data module it was made on (detach hands none).
    if (m_dm && m_postHook)
        m_dm->ContactsTable.afterPost.remove(m_postHook);
    // Zero stands for no subscription, so a later call does not try to remove the same hook twice.
    m_postHook = 0;
    m_dm = dm;
    NoteEditor->setTable(dm ? &dm->ContactsTable : nullptr);
    if (!dm)
        return;
    // What a post stored counts as shown once it is committed; a failed commit keeps the boxes
    // pending. The data module may go before the card (detach is then never called).
    m_postHook = dm->ContactsTable.afterPost.add([form = QPointer<TContactsForm>(this)](engine::Table &t) {
        // The table is shared, so a post of another contact's row must not mark this card's boxes
        // as stored. The work is put off to the commit because a post inside a transaction can
        // still be rolled back.
        if (form && form->m_rowId >= 0 && t.integer(QStringLiteral("ID")) == form->m_rowId)
            t.connection().whenCommitted([form] {
                if (form)
                    form->rememberShown();
            });
    });
}

void TContactsForm::attach(TDM &dm, TreeWorkspace &workspace)
{
    setDataModule(&dm);
    setWorkspace(&workspace);
}

void TContactsForm::detach()
{
    // The active tab is saved first, then the workspace and the table are let go. The boxes are
    // not flushed here, so text the user wants kept has to be stored before this call.
    FormDestroy();
    setWorkspace(nullptr);
    setDataModule(nullptr);
}

void TContactsForm::setTableInUse(bool inUse) { NoteEditor->setAttached(inUse); }

// Tells whether something typed is not stored yet, without moving the table or starting an edit.
// With "Ann" shown and "Anna" typed the answer is true; it turns false once the row under the
// table holds "Anna", even if the shown text has not been brought up to date.
bool TContactsForm::hasPendingEdits() const
{
    // Without a module or a row there is nowhere to store text, so nothing counts as pending.
    if (!m_dm || m_rowId < 0)
        return false;
    const engine::Table &t = m_dm->ContactsTable;
    // Compared with the row only while the table stands on the card's row.
    const bool onRow = t.isOpen() && !t.eof() && t.integer(QStringLiteral("ID")) == m_rowId;
    for (const Bound &b : m_bound) {
        if (b.twin)
            continue;
        const QString now = boxText(b);
        if (now != b.shown && (!onRow || now != storedText(b)))
            return true;
    }
    return NoteEditor->hasPendingEdits();
}

// Called after a commit. For example, a box shown with "A" and still holding "A" keeps "A" as its
// shown text when another part of the program stores "B"; flushToRow then sees an untouched box
// and leaves the "B" in the row.
void TContactsForm::rememberShown()
{
    // A box whose text the row now holds has been stored; one that differs keeps what it was
    // shown with, so a value the row was given elsewhere is not taken back.
    for (Bound &b : m_bound)
        if (const QString stored = storedText(b); boxText(b) == stored)
            b.shown = stored;
}

// ---------------------------------------------------------------- building

void TContactsForm::buildToolbar()
{
    TBXToolbar = new QToolBar(this);
    TBXToolbar->setObjectName(QStringLiteral("TBXToolbar"));
    TBXToolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Creates the action, owned by the card, and stores it in the member passed by reference. The
    // caption serves as the tooltip as well.
    auto make = [this](QAction *&a, const char *name, const QString &caption) {
        a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        a->setToolTip(caption);
        addAction(a);
    };
    make(AddPhotoAction, "AddPhotoAction", QStringLiteral("Add Photo"));
    make(DeletePhotoAction, "DeletePhotoAction", QStringLiteral("Delete Photo"));
    make(ViewPhotoAction, "ViewPhotoAction", QStringLiteral("View Photo"));
    make(PreviewReportAction, "PreviewReportAction", QStringLiteral("Preview Report"));
    make(PrintReportAction, "PrintReportAction", QStringLiteral("Print Report"));
    // Adding and deleting a photo get no toolbar button; those two actions are reached through the
    // photo's context menu.
    TBXToolbar->addAction(ViewPhotoAction);
    TBXToolbar->addSeparator();
    TBXToolbar->addAction(PreviewReportAction);
    TBXToolbar->addAction(PrintReportAction);
    connect(AddPhotoAction, &QAction::triggered, this, [this] { handle([this] { AddPhotoActionExecute(); }); });
    connect(DeletePhotoAction, &QAction::triggered, this, [this] { handle([this] { DeletePhotoActionExecute(); }); });
    connect(ViewPhotoAction, &QAction::triggered, this, [this] { handle([this] { ViewPhotoActionExecute(); }); });
    connect(PreviewReportAction, &QAction::triggered, this, [this] {
        handle([this] {
            if (!m_available)
                return;
            // This puts the pending values on the row without posting them. An edit it opens stays
            // open until a later write or FormDeactivate posts it.
            flushToRow(); // the report shows what the card shows
            emit previewReportRequested();
        });
    });
    connect(PrintReportAction, &QAction::triggered, this, [this] {
        handle([this] {
            if (!m_available)
                return;
            flushToRow();
            emit printReportRequested();
        });
    });
}

// Makes the box for one column and enters it in m_bound, the list that loading, comparing and
// storing walk through. A twin is a second box for the same column on the "General" tab:
// PersonalPhone gets PersonalPhoneDBEdit on "Home" and GeneralPersonalPhoneDBEdit as its twin.
QWidget *TContactsForm::addBound(QWidget *parent, const QString &column, Kind kind, bool twin)
{
    const QString prefix = twin ? QStringLiteral("General") : QString();
    QWidget *box = nullptr;
    switch (kind) {
    case Kind::Line: {
        auto *edit = new QLineEdit(parent);
        edit->setObjectName(prefix + column + QStringLiteral("DBEdit"));
        keepReadable(edit);
        box = edit;
        break;
    }
    case Kind::Lines:
    case Kind::LongText: {
        auto *edit = new QPlainTextEdit(parent);
        edit->setObjectName(prefix + column + QStringLiteral("DBMemo"));
        // Otherwise Tab would put a tab character into the text and the keyboard could not leave
        // the box.
        edit->setTabChangesFocus(true);
        edit->setVerticalScrollBarPolicy(kind == Kind::LongText ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        // Three lines high: a line spacing of 16 pixels gives 16 * 3 + 10 = 58. Long texts get no
        // fixed height, as layoutTabs sizes them from the room that is left.
        if (kind == Kind::Lines)
            edit->setFixedHeight(QFontMetrics(edit->font()).lineSpacing() * 3 + 10);
        keepReadable(edit);
        box = edit;
        break;
    }
    case Kind::Check: {
        auto *check = new QCheckBox(parent);
        check->setObjectName(column + QStringLiteral("DBCheckBox"));
        box = check;
        break;
    }
    }
    bindToColumn(box, column); // its width comes from the file when a row is shown
    // The pointer does not own the box; its parent widget does. The shown text is filled in by
    // loadFromRow.
    m_bound.push_back({column, box, kind, twin});
    // A box and its twin show the one value.
    if (auto *edit = qobject_cast<QLineEdit *>(box)) {
        // textEdited comes only from the user's typing, not from setText, so the copy into the
        // twin does not echo back. The boxes are looked up at that moment because the "General"
        // tab's twins are built before their main boxes exist.
        connect(edit, &QLineEdit::textEdited, this, [this, column, edit](const QString &text) {
            for (QWidget *other : fields(column))
                if (other != edit)
                    static_cast<QLineEdit *>(other)->setText(text);
        });
    }
    return box;
}

void TContactsForm::buildGeneralTab()
{
    GeneralTabSheet = new QWidget(PageControl);
    GeneralTabSheet->setObjectName(QStringLiteral("GeneralTabSheet"));
    PageControl->addTab(GeneralTabSheet, QStringLiteral("General"));
    QWidget *content = scrolledContent(GeneralTabSheet, m_scrollAreas);

    auto *left = new QWidget(content);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QFormLayout *form = nullptr;
    QGroupBox *name = group(left, QStringLiteral("NameGroupBox"), QStringLiteral("Name"), form);
    // This box is not entered in m_bound: its text is the title of the contact's tree node, stored
    // through the workspace's rename and not in a column of the contact's row.
    DisplayAsComboBox = new TDropDownComboBox(name);
    DisplayAsComboBox->setObjectName(QStringLiteral("DisplayAsComboBox"));
    DisplayAsComboBox->setEditable(true);
    DisplayAsComboBox->setInsertPolicy(QComboBox::NoInsert);
    DisplayAsComboBox->setCompleter(nullptr); // each keystroke is what the user typed
    keepReadable(DisplayAsComboBox);
    DisplayAsComboBox->onDropDown = [this] { DisplayAsComboBoxDropDown(); };
    // Both signals come from the user alone, by typing or by picking. Text put in by loadFromRow
    // or titleChanged emits neither and so renames nothing.
    connect(DisplayAsComboBox->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString &text) { DisplayAsComboBoxChange(text); });
    connect(DisplayAsComboBox, &QComboBox::textActivated, this,
            [this](const QString &text) { DisplayAsComboBoxChange(text); });
    form->addRow(label(name, QStringLiteral("DisplayAsLabel"), QStringLiteral("Display as")), DisplayAsComboBox);
    const std::pair<const char *, const char *> names[] = {
        {"FirstName", "First Name"}, {"LastName", "Last Name"}, {"MiddleName", "Middle Name"}, {"Nickname", "Nickname"}};
    for (const auto &[column, text] : names) {
        const QString c = QLatin1String(column);
        QWidget *box = addBound(name, c, Kind::Line);
        form->addRow(label(name, c + QStringLiteral("Label"), QLatin1String(text)), box);
    }
    SalutationComboBox = codedBox(new QComboBox(name), QStringLiteral("SalutationComboBox"), contacts::salutations());
    keepReadable(SalutationComboBox);
    // A pick from the list and typed text arrive by different signals; both lead to the same
    // handler, which works from the text the box then holds.
    connect(SalutationComboBox, &QComboBox::activated, this, [this] { SalutationComboBoxChange(); });
    connect(SalutationComboBox->lineEdit(), &QLineEdit::textEdited, this, [this] { SalutationComboBoxChange(); });
    form->addRow(label(name, QStringLiteral("SalutationLabel"), QStringLiteral("Title")), SalutationComboBox);
    auto *birthday = new QWidget(name);
    auto *birthdayRow = new QHBoxLayout(birthday);
    birthdayRow->setContentsMargins(0, 0, 0, 0);
    BirthdayDBCheckBox = static_cast<QCheckBox *>(addBound(birthday, QStringLiteral("BirthdayFlag"), Kind::Check));
    // addBound named the box after its column, BirthdayFlagDBCheckBox; this name replaces it. The
    // column it is bound to stays BirthdayFlag.
    BirthdayDBCheckBox->setObjectName(QStringLiteral("BirthdayDBCheckBox"));
    BirthdayDateTimePicker = new QDateEdit(birthday);
    BirthdayDateTimePicker->setObjectName(QStringLiteral("BirthdayDateTimePicker"));
    BirthdayDateTimePicker->setCalendarPopup(true);
    BirthdayDateTimePicker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    birthdayRow->addWidget(BirthdayDBCheckBox);
    birthdayRow->addWidget(BirthdayDateTimePicker, 1);
    connect(BirthdayDBCheckBox, &QCheckBox::clicked, this, [this] { BirthdayDBCheckBoxClick(); });
    // dateChanged also comes when the program sets the date. Without the test, showing a contact
    // would write its birthday, or today's date when it has none.
    connect(BirthdayDateTimePicker, &QDateEdit::dateChanged, this, [this] {
        if (!m_loading)
            BirthdayDateTimePickerChange();
    });
    form->addRow(label(name, QStringLiteral("BirthdayLabel"), QStringLiteral("Birthday")), birthday);
    leftLayout->addWidget(name);

    // The summary of the "Home" and "Work" tabs' phones and addresses, each with its button.
    const auto summary = [this](QWidget *parent, const QString &groupName, const QString &title, const QString &side,
                                const QString &labelSide, const QString &hintSide, const QString &mailHint) {
        QFormLayout *f = nullptr;
        QGroupBox *box = group(parent, groupName, title, f);
        const std::tuple<const char *, const char *, char> rows[] = {
            {"Phone", "Phone", 'p'}, {"Mobile", "Mobile", 'p'}, {"Email", "E-mail", 'm'}, {"Web", "Web", 'w'}};
        for (const auto &[what, text, kind] : rows) {
            // The column name is put together from the side and the row, "Personal" and "Phone"
            // giving PersonalPhone. The same string then names the action and is its key in
            // m_contactActions.
            const QString column = side + QLatin1String(what);
            auto *row = new QWidget(box);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            h->setSpacing(2);
            // These are twins. Loading fills them like the others, but flushing and comparing skip
            // them, because the main box on the side tab holds the same text.
            QWidget *edit = addBound(row, column, Kind::Line, true);
            auto *action = new QAction(this);
            action->setObjectName(column + QStringLiteral("Action"));
            action->setIcon(buttonIcon(kind));
            action->setToolTip(QLatin1String(what) == QLatin1String("Email") ? mailHint
                                                                             : hintSide + QLatin1Char(' ') + QLatin1String(text));
            // The column is captured by value, as the connection outlives this loop. The inner
            // function may take it by reference because handle runs it before it returns.
            connect(action, &QAction::triggered, this, [this, column] { handle([&] { ContactActionExecute(column); }); });
            m_contactActions.insert(column, action);
            auto *button = new QToolButton(row);
            button->setObjectName(column + QStringLiteral("Button"));
            button->setDefaultAction(action);
            button->setAutoRaise(true);
            h->addWidget(edit, 1);
            h->addWidget(button);
            f->addRow(label(box, QStringLiteral("General") + column + QStringLiteral("Label"),
                            labelSide + QLatin1Char(' ') + QLatin1String(text)),
                      row);
        }
        return box;
    };
    leftLayout->addWidget(summary(left, QStringLiteral("HomeSummaryGroupBox"), QStringLiteral("Home"), QStringLiteral("Personal"),
                                  QStringLiteral("Home"), QStringLiteral("Personal"), QStringLiteral("Personal E-mail")));
    leftLayout->addStretch(1);

    auto *right = new QWidget(content);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    buildPhotoPanel();
    // The panel is made with the card as its parent and moves into the right column here.
    PhotoPanel->setParent(right);
    auto *photoRow = new QHBoxLayout;
    photoRow->addStretch(1);
    photoRow->addWidget(PhotoPanel);
    rightLayout->addLayout(photoRow);
    rightLayout->addWidget(summary(right, QStringLiteral("WorkSummaryGroupBox"), QStringLiteral("Work"), QStringLiteral("Business"),
                                   QStringLiteral("Work"), QStringLiteral("Business"), QStringLiteral("Business Email")));
    rightLayout->addStretch(1);

    GeneralDBRichViewEdit = new TNoteEditor(content);
    GeneralDBRichViewEdit->setObjectName(QStringLiteral("GeneralDBRichViewEdit"));
    GeneralDBRichViewEdit->setContextMenuPolicy(Qt::NoContextMenu);
    GeneralDBRichViewEdit->setTabChangesFocus(true);
    // One entry in each list, in the order the tabs are built: this tab has index 0, "Home" 1 and
    // "Work" 2. The "Note" tab adds none, as its editor fills the whole sheet.
    m_leftColumns << left;
    m_rightColumns << right;
    m_bottoms << GeneralDBRichViewEdit;
}

void TContactsForm::buildPhotoPanel()
{
    PhotoPanel = contacts::makePhotoPanel(this, PhotoImage);
    PhotoPanel->setFixedSize(contacts::photoPanelSize);
    PhotoImage->hide();
    PhotoPopupMenu = new QMenu(this);
    PhotoPopupMenu->setObjectName(QStringLiteral("PhotoPopupMenu"));
    PhotoPopupMenu->addAction(AddPhotoAction);
    PhotoPopupMenu->addAction(DeletePhotoAction);
    PhotoPopupMenu->addAction(ViewPhotoAction);
    // The image lies on top of the panel and takes the mouse when it is shown; when it is hidden
    // the panel does. Both therefore get the menu and the event filter.
    for (QWidget *w : {static_cast<QWidget *>(PhotoPanel), static_cast<QWidget *>(PhotoImage)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &p) { PhotoPopupMenu->popup(w->mapToGlobal(p)); });
        w->installEventFilter(this);
    }
}

void TContactsForm::addFields(QGroupBox *box, QFormLayout *form, const std::vector<Field> &list)
{
    for (const Field &f : list)
        form->addRow(label(box, f.column + QStringLiteral("Label"), f.caption), addBound(box, f.column, f.kind));
}

// Builds the "Home" or the "Work" tab from one description, so both have the same shape. The sheet
// and the four type boxes are handed back through references; the array's size in the signature
// matches the loop below.
void TContactsForm::buildSideTab(const SideTab &tab, QWidget *&sheet, QComboBox *(&typeBoxes)[4])
{
    const QString &side = tab.side;
    sheet = new QWidget(PageControl);
    sheet->setObjectName(side + QStringLiteral("TabSheet"));
    PageControl->addTab(sheet, tab.caption);
    QWidget *content = scrolledContent(sheet, m_scrollAreas);

    auto *left = new QWidget(content);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    QFormLayout *form = nullptr;
    QGroupBox *address = group(left, side + QStringLiteral("AddressGroupBox"), QStringLiteral("Address"), form);
    addFields(address, form, {{side + QStringLiteral("Address"), QStringLiteral("Address"), Kind::Lines},
                              {side + QStringLiteral("City"), QStringLiteral("City")},
                              {side + QStringLiteral("State"), QStringLiteral("State")},
                              {side + QStringLiteral("ZIP"), QStringLiteral("ZIP")},
                              {side + QStringLiteral("Country"), QStringLiteral("Country")}});
    leftLayout->addWidget(address);
    QGroupBox *second = group(left, tab.groupName, tab.groupTitle, form);
    addFields(second, form, tab.group);
    leftLayout->addWidget(second);
    leftLayout->addStretch(1);

    auto *right = new QWidget(content);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    QGroupBox *phones = group(right, side + QStringLiteral("PhonesGroupBox"), QStringLiteral("Phones"), form);
    addFields(phones, form, {{side + QStringLiteral("Phone"), QStringLiteral("Phone")},
                             {side + QStringLiteral("Mobile"), QStringLiteral("Mobile")},
                             tab.thirdPhone,
                             {side + QStringLiteral("Email"), QStringLiteral("E-mail")},
                             {side + QStringLiteral("Web"), QStringLiteral("Web")}});
    rightLayout->addWidget(phones);
    QGroupBox *typed = group(right, side + QStringLiteral("FieldsGroupBox"), QStringLiteral("Other"), form);
    for (int i = 0; i < 4; ++i) {
        // Counts from 1 with a leading zero: for "Personal" and i = 0 the text column is
        // Personal01 and the column of its type is Personal01Type.
        const QString n = side + QStringLiteral("0%1").arg(i + 1);
        QComboBox *box = codedBox(new ListSizedComboBox(typed), n + QStringLiteral("ComboBox"), contacts::fieldTypes());
        typeBoxes[i] = box;
        // This list lets showCodes and TypeComboBoxChange find the column that belongs to a box.
        // It is separate from m_bound because a code is written at once, while the text beside it
        // waits for a flush.
        m_typeBoxes.push_back({box, n + QStringLiteral("Type")});
        connect(box, &QComboBox::activated, this, [this, box] { TypeComboBoxChange(box); });
        connect(box->lineEdit(), &QLineEdit::textEdited, this, [this, box] { TypeComboBoxChange(box); });
        // The type box stands where other rows have their label, so the user picks what the line
        // beside it means.
        form->addRow(box, addBound(typed, n, Kind::Line));
    }
    rightLayout->addWidget(typed);
    rightLayout->addStretch(1);
    m_leftColumns << left;
    m_rightColumns << right;
    m_bottoms << addBound(content, side + QStringLiteral("Memo"), Kind::LongText);
}

void TContactsForm::buildNoteTab()
{
    CommentTabSheet = new QWidget(PageControl);
    CommentTabSheet->setObjectName(QStringLiteral("CommentTabSheet"));
    PageControl->addTab(CommentTabSheet, QStringLiteral("Note"));
    NoteEditor = new TNoteEditorPanel(CommentTabSheet);
    NoteEditor->setObjectName(QStringLiteral("NoteEditorPanel"));
    auto *layout = new QVBoxLayout(CommentTabSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(NoteEditor);
    // The card's editor prints at once, saves no files, has no background and no table
    // commands in its context menu.
    NoteEditor->printAtOnce = true;
    NoteEditor->hidePopupTableCommands();
    NoteEditor->action(QStringLiteral("rvActionPrint"))->setText(QStringLiteral("&Print"));
    NoteEditor->action(QStringLiteral("rvActionPrint"))->setToolTip(QStringLiteral("Print"));
    NoteEditor->MainToolbar->removeAction(NoteEditor->action(QStringLiteral("SaveAction")));
    const QList<QAction *> second = NoteEditor->SecondToolbar->actions();
    // The last two entries are removed only when the last is indeed the select-all action and
    // something stands before it; a toolbar arranged in another way is left as it is.
    if (second.size() >= 2 && second.last() == NoteEditor->action(QStringLiteral("rvActionSelectAll"))) {
        NoteEditor->SecondToolbar->removeAction(second.at(second.size() - 2)); // its separator
        NoteEditor->SecondToolbar->removeAction(second.last());
    }
    // The small editor of the "General" tab shows and edits the same document.
    GeneralDBRichViewEdit->setDocument(NoteEditor->DBRichViewEdit->document());
}

void TContactsForm::applyLists(const QString &workCaption, const QStringList &salutations, const QStringList &types)
{
    PageControl->setTabText(int(contacts::CardTab::Work), workCaption);
    const bool was = m_loading;
    // While the flag is up the change handlers return at once, so emptying and filling the boxes
    // cannot store a code.
    m_loading = true;
    SalutationComboBox->clear();
    SalutationComboBox->addItems(salutations);
    for (QComboBox *box : {PersonalTypeBoxes[0], PersonalTypeBoxes[1], BusinessTypeBoxes[0], BusinessTypeBoxes[1]}) {
        box->clear();
        box->addItems(types);
    }
    m_loading = was;
    // Clearing the boxes dropped their positions, so they are read from the row again. The stored
    // codes stay as they are; only the words for them change.
    guarded(this, [this] { showCodes(); });
}

// ---------------------------------------------------------------- layout

bool TContactsForm::eventFilter(QObject *watched, QEvent *event)
{
    // The event is not consumed: the scroll area still has to handle its own resize.
    if (event->type() == QEvent::Resize && m_scrollAreas.contains(watched))
        layoutTabs();
    if (event->type() == QEvent::MouseButtonDblClick && (watched == PhotoPanel || watched == PhotoImage)
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        handle([this] { PhotoImageDblClick(); });
        // Consumed, so a double-click on the image does not travel on to the panel beneath it,
        // whose filter would run the handler a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Places the columns and the bottom box of each scrolled tab, since the areas do not resize their
// content. It relies on the lists holding entries for the same tab at the same index.
void TContactsForm::layoutTabs()
{
    for (int i = 0; i < m_scrollAreas.size(); ++i) {
        QScrollArea *area = m_scrollAreas.at(i);
        QWidget *left = m_leftColumns.value(i);
        QWidget *right = m_rightColumns.value(i);
        QWidget *bottom = m_bottoms.value(i);
        // One width for both columns, the larger of their two minimums, so neither gets less than
        // its widest box needs.
        const int need = qMax(left->minimumSizeHint().width(), right->minimumSizeHint().width());
        // The bottom box keeps at least about four lines: with a line spacing of 16 pixels, 16 * 4
        // + 10 = 74.
        const int bottomMin = QFontMetrics(font()).lineSpacing() * 4 + 10;
        const auto plan = [&](QSize size) {
            return contacts::cardLayout(size, need, left->sizeHint().height(), right->sizeHint().height(), bottomMin);
        };
        QSize size = area->size();
        contacts::CardLayout l = plan(size);
        // Planned twice when needed. In an area of 600 by 400 whose content comes out 520 high, a
        // vertical bar will appear; with a bar 15 wide the second plan works with 585, so the
        // columns do not reach under it.
        if (l.content.height() > size.height()) {
            // The vertical scroll bar takes its width from the columns.
            size.setWidth(size.width() - area->verticalScrollBar()->sizeHint().width());
            l = plan(size);
        }
        left->setGeometry(l.left);
        right->setGeometry(l.right);
        bottom->setGeometry(l.bottom);
        area->widget()->resize(l.content);
    }
}

// An index with no columns, such as that of the "Note" tab, gives an empty rectangle.
QRect TContactsForm::columnRect(int tab, bool right) const
{
    const QWidget *w = right ? m_rightColumns.value(tab) : m_leftColumns.value(tab);
    return w ? w->geometry() : QRect();
}

// ---------------------------------------------------------------- fields

QList<QWidget *> TContactsForm::fields(const QString &column) const
{
    // Gives the main box and its twin, in the order they were built; an unknown column gives an
    // empty list.
    QList<QWidget *> found;
    for (const Bound &b : m_bound)
        if (b.column == column)
            found << b.box;
    return found;
}

QWidget *TContactsForm::field(const QString &column) const
{
    for (const Bound &b : m_bound)
        if (b.column == column && !b.twin)
            return b.box;
    return nullptr;
}

// What the box holds now, as one string for every kind, so that it can be compared with storedText
// and the shown text. A check box gives "1" or "0".
QString TContactsForm::boxText(const Bound &b) const
{
    switch (b.kind) {
    case Kind::Line: return static_cast<QLineEdit *>(b.box)->text();
    case Kind::Lines:
    case Kind::LongText: return static_cast<QPlainTextEdit *>(b.box)->toPlainText();
    case Kind::Check: return static_cast<QCheckBox *>(b.box)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    return {};
}

// What the row holds, as the box would show it (line breaks as the box gives them).
QString TContactsForm::storedText(const Bound &b) const
{
    // Reads whatever row the table stands on. The caller must have made sure there is a data
    // module and that the row is the card's.
    const engine::Table &t = m_dm->ContactsTable;
    switch (b.kind) {
    case Kind::Line: return t.text(b.column);
    // A plain text box gives back "\n" for a line break. Without this, "a\r\nb" in the row would
    // differ from "a\nb" in the box, and a contact nobody touched would look edited.
    case Kind::Lines: return QString(t.text(b.column)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    case Kind::LongText:
        return t.isNull(b.column) ? QString()
                                  : decodeText(t.blob(b.column)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    case Kind::Check: return t.boolean(b.column) ? QStringLiteral("1") : QStringLiteral("0");
    }
    return {};
}

// Opens the tab that holds the column's main box and selects the match there. It answers false for
// an unknown column, a check box or a card without a data module, and then changes nothing.
bool TContactsForm::showMatch(const QString &column, int position, int length, const QString &)
{
    const auto it = std::find_if(m_bound.begin(), m_bound.end(),
                                 [&](const Bound &b) { return b.column == column && !b.twin; });
    if (it == m_bound.end() || it->kind == Kind::Check || !m_dm)
        return false;
    for (int i = 0; i < PageControl->count(); ++i)
        if (PageControl->widget(i)->isAncestorOf(it->box))
            PageControl->setCurrentIndex(i);
    // The match is counted in the stored value; a box of several lines shows its line breaks
    // as single characters.
    const engine::Table &t = m_dm->ContactsTable;
    // Stays empty for a single-line box, so the corrections below take nothing off and the
    // position is used as it came.
    const QString stored = it->kind == Kind::Line ? QString()
                           : it->kind == Kind::Lines ? t.text(column)
                           : t.isNull(column) ? QString()
                                              : decodeText(t.blob(column));
    const QLatin1String crlf("\r\n");
    // In "ab\r\ncd" the match "cd" has position 4 and length 2. One line break lies before it, so
    // the start becomes 3, which is where "cd" begins in the box's "ab\ncd".
    const int start = std::max(0, position - int(stored.left(position).count(crlf)));
    const int size = std::max(0, length - int(stored.mid(position, length).count(crlf)));
    it->box->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(it->box)) {
        edit->setSelection(start, size);
    } else if (auto *lines = qobject_cast<QPlainTextEdit *>(it->box)) {
        QTextCursor c(lines->document());
        // The document counts a closing paragraph mark as a character, so the last place a cursor
        // can stand is one less. Both ends are held to it, as the text in the box may be shorter
        // by now than the stored value.
        const int end = lines->document()->characterCount() - 1;
        c.setPosition(std::min(start, end));
        c.setPosition(std::min(start + size, end), QTextCursor::KeepAnchor);
        lines->setTextCursor(c);
    }
    return true;
}

// The text on the screen, stored or not. Handlers that use it, such as the name choices and the
// phone buttons, thus follow what the user has just typed.
QString TContactsForm::fieldText(const QString &column) const
{
    for (const Bound &b : m_bound)
        if (b.column == column && !b.twin)
            return boxText(b);
    return {};
}

// Sets the main box and its twin alike, since setText does not run the mirroring in addBound. The
// shown text is left alone, so the new value is pending until the next flush; a check box is
// passed over.
void TContactsForm::setFieldText(const QString &column, const QString &text)
{
    for (const Bound &b : m_bound) {
        if (b.column != column)
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(b.box))
            edit->setText(text);
        else if (auto *lines = qobject_cast<QPlainTextEdit *>(b.box))
            lines->setPlainText(text);
    }
}

// A column with a twin stands twice in m_bound but is named once here.
QStringList TContactsForm::boundColumns() const
{
    QStringList columns;
    for (const Bound &b : m_bound)
        if (!columns.contains(b.column))
            columns << b.column;
    return columns;
}

QAction *TContactsForm::contactAction(const QString &column) const { return m_contactActions.value(column); }
QAction *TContactsForm::quickAction(const QString &column) const { return m_quickActions.value(column); }

// Gives the table, standing on the card's row, or null when there is no such row to work on. If
// the table is elsewhere in the middle of an edit it is not moved, because that edit belongs to
// another row; the caller then does nothing.
engine::Table *TContactsForm::row() const
{
    if (!m_dm || m_rowId < 0)
        return nullptr;
    engine::Table &t = m_dm->ContactsTable;
    if (!t.isOpen() || t.eof())
        return nullptr;
    // Another part of the program may have moved the table meanwhile: back to the card's row.
    if (t.integer(QStringLiteral("ID")) != m_rowId && (t.isEditing() || !t.locate(m_rowId)))
        return nullptr;
    return &t;
}

// ---------------------------------------------------------------- the row

void TContactsForm::loadFromRow(const TItemRecord &record)
{
    // Raised for the whole load and lowered by the destructor below, so it also falls when a read
    // throws. Left raised, it would make the change handlers ignore the user from then on.
    m_loading = true;
    struct Lower {
        bool &flag;
        ~Lower() { flag = false; }
    } lower{m_loading};
    // With no open table or no row the card is emptied: the ID becomes -1, the boxes turn blank
    // and row() gives null, so nothing can be written.
    engine::Table *t = m_dm && m_dm->ContactsTable.isOpen() && !m_dm->ContactsTable.eof() ? &m_dm->ContactsTable
                                                                                            : nullptr;
    m_rowId = t ? t->integer(QStringLiteral("ID")) : -1;
    m_held = false;

    if (m_dm)
        limitToColumn(DisplayAsComboBox->lineEdit(), m_dm->ItemsTable, QStringLiteral("Title"));
    // Only the present title is put in; the other choices are worked out when the list is opened.
    DisplayAsComboBox->clear();
    DisplayAsComboBox->addItem(record.Title);
    DisplayAsComboBox->setCurrentIndex(0);
    if (t) {
        // The limits have to be in place before the texts are set further down, because a box cuts
        // a value only as it takes it. checkOverLong comes between the two so that it can still
        // lift them.
        for (Bound &b : m_bound)
            limitToColumn(b.box, *t);
        checkOverLong(*t);
    }
    for (Bound &b : m_bound) {
        const QString text = t ? storedText(b) : QString();
        // The whole stored text is remembered, not what the box kept of it. When a limit cuts 30
        // characters to 20, the box differs from both the shown text and the row, so the cut text
        // goes out with the next flush.
        b.shown = text;
        switch (b.kind) {
        case Kind::Line: static_cast<QLineEdit *>(b.box)->setText(text); break;
        case Kind::Lines:
        case Kind::LongText: static_cast<QPlainTextEdit *>(b.box)->setPlainText(text); break;
        case Kind::Check: static_cast<QCheckBox *>(b.box)->setChecked(text == QLatin1String("1")); break;
        }
    }
    showCodes();
    const bool flag = t && t->boolean(QStringLiteral("BirthdayFlag"));
    BirthdayDateTimePicker->setEnabled(flag);
    // With the flag off the picker shows today, disabled; m_loading keeps this date from being
    // written to the row.
    BirthdayDateTimePicker->setDate(flag ? oledate::toDateTime(t->dateTime(QStringLiteral("Birthday"))).date()
                                         : Clock::current().now().date());
    NoteEditor->loadFromTable();
    // The small editor shows the same document: it wraps as the note's editor chose for it.
    GeneralDBRichViewEdit->setWordWrapMode(NoteEditor->DBRichViewEdit->wordWrapMode());
    NoteEditor->DBRichViewEdit->moveCursor(QTextCursor::Start);
    GeneralDBRichViewEdit->moveCursor(QTextCursor::Start);
    showPhoto();
    // Comes last because it depends on what was settled above: whether the row is held and whether
    // the birthday box is checked.
    applyEditable();
}

// Asks once about all fields longer than their columns, before any of them is shown. A City of 42
// characters in a column that takes 30 is listed with both numbers; a width of zero or less means
// there is no limit to check.
void TContactsForm::checkOverLong(engine::Table &t)
{
    QStringList named;
    for (const Bound &b : m_bound) {
        const int width = t.textWidth(b.column);
        if (b.twin || width <= 0 || b.kind == Kind::Check)
            continue;
        if (const qsizetype length = t.text(b.column).size(); length > width)
            named << QStringLiteral("\"%1\": %2 characters, its column takes %3").arg(b.column).arg(length).arg(width);
    }
    if (named.isEmpty())
        return;
    const MessageButton answer = Prompts::current().message(
        InterfaceTexts::current().warning(),
        QStringLiteral("This contact holds more than its columns take (the file was changed outside the "
                       "program):\n%1\n\nCut these fields to fit? The cut text is stored with the next "
                       "change of the card.\nNo keeps the contact as it is stored and shows it read-only: "
                       "nothing of it is stored until you open it again and cut the fields.")
            .arg(named.join(QLatin1Char('\n'))),
        MessageIcon::Warning, Yes | No);
    // Any answer but Yes, a closed message included, is treated as No.
    if (answer == Yes)
        return; // the boxes' limits cut the values as they are shown
    // The next loadFromRow clears this again, so opening the contact once more asks the question
    // anew.
    m_held = true;
    // The boxes show the whole stored value; they are read-only meanwhile.
    for (const Bound &b : m_bound)
        removeColumnLimit(b.box);
}

// Brings the boxes and actions in line with the current state. It has to run after anything that
// changes m_available or m_held; loadFromRow, showPage and hidePage end with it or call it.
void TContactsForm::applyEditable()
{
    const bool editable = isEditable();
    for (const Bound &b : m_bound) {
        // Text boxes become read-only instead of disabled, so their text can still be selected and
        // copied. A check box has no such state and is disabled.
        if (auto *edit = qobject_cast<QLineEdit *>(b.box))
            edit->setReadOnly(!editable);
        else if (auto *lines = qobject_cast<QPlainTextEdit *>(b.box))
            lines->setReadOnly(!editable);
        else
            b.box->setEnabled(editable);
    }
    DisplayAsComboBox->setEnabled(editable);
    SalutationComboBox->setEnabled(editable);
    for (const TypeBox &b : m_typeBoxes)
        b.box->setEnabled(editable);
    BirthdayDateTimePicker->setEnabled(editable && BirthdayDBCheckBox->isChecked());
    GeneralDBRichViewEdit->setReadOnly(!editable);
    NoteEditor->setAvailable(editable);
    for (QAction *a : {AddPhotoAction, DeletePhotoAction, ViewPhotoAction})
        a->setEnabled(editable);
    // Reading commands work on a held row too.
    for (QAction *a : {PreviewReportAction, PrintReportAction})
        a->setEnabled(m_available);
    for (QAction *a : std::as_const(m_contactActions))
        a->setEnabled(m_available);
    for (QAction *a : std::as_const(QuickActions))
        a->setEnabled(m_available);
}

// Sets the combo boxes from the codes in the row. It runs after a load, after a change of language
// and after a failed write, to take back a choice that was not stored.
void TContactsForm::showCodes()
{
    engine::Table *t = row();
    const bool was = m_loading;
    m_loading = true;
    const auto show = [t](QComboBox *box, const QString &column) {
        // The number of entries is passed along because lists differ in length between languages,
        // and a code may have no entry in the present one.
        const int index = t ? contacts::shownIndex(t->integer(column), box->count()) : -1;
        box->setCurrentIndex(index);
        // With no entry chosen the text is emptied as well, so nothing typed earlier stays on
        // display as if it were stored.
        if (index < 0)
            box->setEditText(QString());
    };
    show(SalutationComboBox, QStringLiteral("Saluation"));
    for (const TypeBox &b : m_typeBoxes)
        show(b.box, b.column);
    m_loading = was;
}

void TContactsForm::showPage()
{
    show();
    raise();
    // Set before applyEditable, which reads it to enable the report, contact and quick actions.
    m_available = true;
    applyEditable();
}

void TContactsForm::hidePage()
{
    m_available = false;
    applyEditable();
    hide();
}

void TContactsForm::setShortcutsActive(bool active) { NoteEditor->setShortcutsActive(active); }

// setEditText does not emit textEdited, so following a rename does not start another one.
void TContactsForm::titleChanged(const QString &text)
{
    // The box follows a rename made elsewhere; while the user types in it, it already shows it.
    if (DisplayAsComboBox->currentText() != text)
        DisplayAsComboBox->setEditText(text);
}

// Moves the pending texts and the note into one open edit of the row. It does not post: writeRow
// and FormDeactivate do that. The shown texts also stay as they are until rememberShown runs after
// the commit.
void TContactsForm::flushToRow()
{
    engine::Table *t = isEditable() ? row() : nullptr;
    if (!t)
        return;
    // A box is pending while its text differs from what it was shown with and from the row;
    // comparing (rather than remembering keystrokes) keeps an edit pending after a failed write
    // put the row back, and leaves alone a value the row was given elsewhere.
    for (const Bound &b : m_bound) {
        if (b.twin)
            continue;
        const QString now = boxText(b);
        // Shown "Ann" and typed "Anna" is written; a box put back to "Ann" is not, nor is one
        // whose text the row already holds.
        if (now == b.shown || now == storedText(b))
            continue;
        // The edit begins at the first real difference, so a card with nothing typed opens none
        // and the callers have nothing to post.
        if (!t->isEditing())
            t->edit();
        switch (b.kind) {
        case Kind::Line:
        case Kind::Lines: t->setText(b.column, now); break;
        case Kind::LongText:
            // An empty text is stored as null, which storedText reads back as empty, so the box
            // and the row agree afterwards.
            if (now.isEmpty())
                t->setNull(b.column);
            else
                t->setBlob(b.column, now.toUtf8());
            break;
        case Kind::Check: t->setBoolean(b.column, now == QLatin1String("1")); break;
        }
    }
    NoteEditor->flushToRow();
}

// The one path for changes stored at once. Inside a transaction it flushes what is pending, lets
// set change the row, posts, runs more for work beyond the row, and commits. Either function may
// be empty. A failure is thrown on after the card's state is put back; with no editable row
// nothing happens.
void TContactsForm::writeRow(const std::function<void(engine::Table &)> &set, const std::function<void()> &more)
{
    engine::Table *t = isEditable() ? row() : nullptr;
    if (!t)
        return;
    QTextDocument *memo = NoteEditor->DBRichViewEdit->document();
    // An edit begun before may hold the note already; it goes with this write or is redone.
    const bool memoPending = memo->isModified() || t->isEditing();
    // Copies of the shown texts, to be put back if the write fails. Without them a box could count
    // as stored although the transaction was undone.
    std::vector<QString> shown;
    for (const Bound &b : m_bound)
        shown.push_back(b.shown);
    try {
        // Declared inside the try, so an uncommitted transaction has already been destroyed when
        // the catch block starts to restore the row and the boxes.
        engine::Transaction transaction(m_dm->Connection);
        flushToRow(); // what is pending goes with it, as one write
        if (set) {
            if (!t->isEditing())
                t->edit();
            set(*t);
        }
        // With nothing pending and no set function no edit is open, and only the extra work below
        // is done.
        if (t->isEditing())
            t->post();
        // Runs after the post and before the commit, so if it throws, the row's changes are given
        // up with it.
        if (more)
            more();
        transaction.commit();
    } catch (...) {
        // Nothing was stored: the boxes and the note are still to be stored with the next write,
        // and no half of this write stays in the row to be posted later.
        if (t->isEditing())
            t->cancel();
        memo->setModified(memoPending);
        for (std::size_t i = 0; i < m_bound.size(); ++i)
            m_bound[i].shown = shown[i];
        throw;
    }
}

void TContactsForm::FormDestroy()
{
    if (!m_settings)
        return;
    const QString section = QStringLiteral("ContactsForm"), key = QStringLiteral("ActivePage");
    const QString value = contacts::settingForTab(contacts::CardTab(PageControl->currentIndex()));
    // The settings are written only when the tab differs from the saved one or none was saved yet.
    if (m_settings->contains(section, key) && m_settings->readString(section, key) == value)
        return; // nothing to write
    try {
        m_settings->writeString(section, key, value);
    } catch (const std::exception &e) {
        // Logged and not thrown, so detach still goes on to let go of the workspace and the table.
        qWarning("Cannot write the settings: %s", e.what());
    }
}

// Stores pending text when the focus leaves the card. It also posts an edit that was left open
// earlier, for example by a report action, even if the boxes have nothing new.
void TContactsForm::FormDeactivate()
{
    handle([this] {
        engine::Table *t = row();
        if (!t)
            return;
        flushToRow();
        if (t->isEditing())
            t->post();
    });
}

// ---------------------------------------------------------------- handlers

void TContactsForm::DisplayAsComboBoxDropDown()
{
    // The choices are made from the names as they stand in the boxes, so a first name typed a
    // moment ago is offered before it is stored.
    const QStringList choices = contacts::displayAsChoices(DisplayAsComboBox->currentText(), fieldText(QStringLiteral("FirstName")),
                                                           fieldText(QStringLiteral("MiddleName")),
                                                           fieldText(QStringLiteral("LastName")));
    // Refilling the list changes the current text several times; blocked signals keep those steps
    // from reaching anything connected to the box.
    const QSignalBlocker blocker(DisplayAsComboBox);
    DisplayAsComboBox->clear();
    DisplayAsComboBox->addItems(choices);
    DisplayAsComboBox->setCurrentIndex(0);
}

void TContactsForm::DisplayAsComboBoxChange(const QString &text)
{
    if (m_loading || !m_workspace || !isEditable())
        return;
    handle([&] {
        // The rename goes to the tree's current node, so that node must be a contact page linked
        // to this very row. Otherwise typing here could rename another page while the selection is
        // moving.
        TreeNode *node = m_workspace->state().tree().current();
        if (!node || node->record->LinkID != m_rowId || mode::pageKind(node->record->Mode) != PageKind::Contacts)
            return;
        // The title comes from the name boxes: it is stored with what they hold, or not at all.
        writeRow({}, [&] { m_workspace->rename(node, text); });
    });
}

void TContactsForm::SalutationComboBoxChange()
{
    if (m_loading)
        return;
    handle([this] {
        // The text is looked up in the entries the box has now, so the same position is stored
        // whichever language's word the user picked.
        const int code = contacts::codeFor(itemsOf(SalutationComboBox), SalutationComboBox->currentText());
        try {
            writeRow([code](engine::Table &t) { t.setValue(QStringLiteral("Saluation"), code); });
        } catch (...) {
            showCodes(); // the box shows what is stored
            // Thrown on after the box is put right, so that handle still gets the failure.
            throw;
        }
    });
}

// One handler serves all the type boxes. It finds the column through m_typeBoxes, where a box
// stands once, so a call writes a single code.
void TContactsForm::TypeComboBoxChange(QComboBox *box)
{
    if (m_loading)
        return;
    handle([&] {
        for (const TypeBox &b : m_typeBoxes) {
            if (b.box != box)
                continue;
            const int code = contacts::codeFor(itemsOf(box), box->currentText());
            try {
                writeRow([&](engine::Table &t) { t.setValue(b.column, code); });
            } catch (...) {
                showCodes();
                throw;
            }
        }
    });
}

void TContactsForm::BirthdayDBCheckBoxClick()
{
    // Only the picker follows at once. The check mark itself is a bound box, pending like typed
    // text until the next flush.
    BirthdayDateTimePicker->setEnabled(BirthdayDBCheckBox->isChecked());
}

void TContactsForm::BirthdayDateTimePickerChange()
{
    handle([this] {
        // The start of the day is taken so that the value names the date alone, with no time of
        // the user's input in it.
        const double day = oledate::fromDateTime(BirthdayDateTimePicker->date().startOfDay());
        try {
            writeRow([day](engine::Table &t) { t.setValue(QStringLiteral("Birthday"), day); });
        } catch (...) {
            // The picker shows the stored date again.
            if (engine::Table *t = row()) {
                // Here m_loading is not raised, so without the blocker setting the old date back
                // would emit dateChanged and start another write right after the failed one.
                const QSignalBlocker blocker(BirthdayDateTimePicker);
                BirthdayDateTimePicker->setDate(oledate::toDateTime(t->dateTime(QStringLiteral("Birthday"))).date());
            }
            throw;
        }
    });
}

void TContactsForm::ContactActionExecute(const QString &column)
{
    // Tests m_available and not isEditable, so the buttons also work for a contact that is held
    // read-only.
    if (!m_available)
        return;
    const QString text = fieldText(column);
    if (text.isEmpty())
        return;
    contacts::Desktop::current().openUrl(contacts::contactUrl(column, text)); // a failure is not reported
}

void TContactsForm::QuickActionExecute(const QString &column)
{
    // What the box shows, stored or not; unlike the button, an empty box is asked for too.
    if (m_available)
        contacts::Desktop::current().openUrl(contacts::contactUrl(column, fieldText(column)));
}

void TContactsForm::buildQuickActions()
{
    // The order counts: makeMenus walks the list and puts its separator before the fifth entry,
    // between the four personal and the four business actions.
    const std::pair<const char *, const char *> named[] = {
        {"PersonalPhone", "Personal Phone"}, {"PersonalMobile", "Personal Mobile"},
        {"PersonalEmail", "Personal E-mail"}, {"PersonalWeb", "Personal Web"},
        {"BusinessPhone", "Business Phone"}, {"BusinessMobile", "Business Mobile"},
        {"BusinessEmail", "Business Email"}, {"BusinessWeb", "Business Web"}};
    for (const auto &[column, caption] : named) {
        const QString c = QLatin1String(column);
        auto *a = new QAction(QLatin1String(caption), this);
        a->setObjectName(QStringLiteral("Quick") + c + QStringLiteral("Action"));
        // Disabled until applyEditable finds the card available, since these actions sit in a menu
        // that can be opened while no contact is shown.
        a->setEnabled(false);
        connect(a, &QAction::triggered, this, [this, c] { handle([&] { QuickActionExecute(c); }); });
        m_quickActions.insert(c, a);
        QuickActions.append(a);
    }
}

// The menu belongs to the window it is made for, while the actions stay the card's and are only
// listed in it.
QList<QMenu *> TContactsForm::makeMenus(QWidget *window)
{
    auto *menu = new QMenu(QStringLiteral("&Contact"), window);
    menu->setObjectName(QStringLiteral("ContactMenu"));
    menu->menuAction()->setObjectName(QStringLiteral("ContactMenuItem"));
    for (int i = 0; i < QuickActions.size(); ++i) {
        if (i == 4)
            menu->addSeparator(); // the "Home" tab's, then the "Work" tab's
        // Goes back from the action to its column and from there to the "General" tab's button, so
        // both carry the same mark. The button's actions must therefore exist, which they do once
        // the constructor is done.
        if (const QAction *button = contactAction(m_quickActions.key(QuickActions[i])))
            QuickActions[i]->setIcon(button->icon());
        menu->addAction(QuickActions[i]);
    }
    return {menu};
}

// ---------------------------------------------------------------- photo

void TContactsForm::showPhoto()
{
    engine::Table *t = row();
    const int type = t ? int(t->integer(QStringLiteral("PhotoType"))) : 0;
    // Type 0 means the contact has no photo; its bytes are then not even read, and the decoder
    // gets an empty array.
    const contacts::DecodedPhoto decoded =
        contacts::decodePhoto(type != 0 && t ? t->blob(QStringLiteral("Photo")) : QByteArray(), type);
    // Kept for the photo window, which is handed this image when it opens. It is null when there
    // is no photo or its bytes could not be decoded.
    m_photo = decoded.image;
    if (m_photo.isNull()) {
        PhotoImage->clear();
        PhotoImage->hide();
    } else {
        PhotoImage->setPixmap(QPixmap::fromImage(m_photo));
        // The label takes the size the picture has once fitted into the photo box, and that
        // rectangle is centred in the panel.
        PhotoImage->setGeometry(contacts::centredIn(contacts::photoPanelSize,
                                                    contacts::fitPhoto(m_photo.size(), contacts::photoBoxSize)));
        PhotoImage->show();
    }
    // Damaged bytes are said once; the card opens all the same.
    if (!decoded.error.isEmpty())
        showHandlerError(this, decoded.error);
}

// Serves the card's Add Photo and the photo window alike. It gives the image only after it was
// stored; a cancelled dialog, a row that cannot be edited or a file that is no usable picture
// gives nothing, and a failed read or write throws.
std::optional<QImage> TContactsForm::choosePhoto()
{
    if (!isEditable() || !row())
        return std::nullopt;
    const QString path = Prompts::current().openFileName(
        QStringLiteral("Open"), QString(),
        QStringLiteral("Graphic files (*.jpg *.jpeg *.bmp *.JPG *.JPEG *.BMP);;All files (*)"));
    if (path.isEmpty())
        return std::nullopt;
    // Only a regular file within the size limit is read; anything else throws with its reason.
    const QByteArray bytes = userfile::read(path);
    const contacts::PhotoFormat format = contacts::photoFormatForFile(path).value_or(contacts::PhotoFormat::None);
    // Only a picture that shows again is stored, under the type that decodes it.
    if (const QString problem = contacts::photoFileProblem(bytes, format); !problem.isEmpty()) {
        showHandlerError(this, QDir::toNativeSeparators(path) + QStringLiteral("\n") + problem);
        return std::nullopt;
    }
    // The type and the bytes go out in one write, because the type decides how the bytes are
    // decoded; one without the other could not be shown.
    writeRow([&](engine::Table &t) {
        t.setValue(QStringLiteral("PhotoType"), int(format));
        t.setValue(QStringLiteral("Photo"), bytes);
    });
    return contacts::decodePhoto(bytes, int(format)).image;
}

// Clears the type along with the bytes, as showPhoto goes by the type. It does not refresh the
// card; that is left to the callers.
void TContactsForm::deletePhotoRow()
{
    writeRow([](engine::Table &t) {
        t.setValue(QStringLiteral("PhotoType"), 0);
        t.setValue(QStringLiteral("Photo"), QVariant());
    });
}

void TContactsForm::AddPhotoActionExecute()
{
    // The card is redrawn only when a photo was really stored; after a cancel or a refused file
    // the present picture stays.
    if (choosePhoto())
        showPhoto();
}

void TContactsForm::DeletePhotoActionExecute()
{
    deletePhotoRow();
    showPhoto();
}

void TContactsForm::ViewPhotoActionExecute()
{
    if (!isEditable() || !row())
        return;
    PhotoForm->FormShow(m_photo);
    // The dialog runs through Prompts like the other questions. Its result is not used, because
    // photo changes made in it are stored by the callbacks right away and closing it confirms
    // nothing more.
    Prompts::current().runDialog(PhotoForm->objectName(), [this] { return PhotoForm->exec() == QDialog::Accepted; });
    // However it closed, the card shows what is stored now.
    showPhoto();
}

void TContactsForm::PhotoImageDblClick()
{
    engine::Table *t = isEditable() ? row() : nullptr;
    if (!t)
        return;
    // Goes by the type in the row, not by whether a picture is visible. A photo whose bytes are
    // damaged still opens the photo window, where it can be replaced or deleted, and is not taken
    // for a missing one.
    if (t->integer(QStringLiteral("PhotoType")) != 0)
        ViewPhotoActionExecute();
    else
        AddPhotoActionExecute();
}

} // namespace kp
