/*
 * Shows one tree item's data on three tabs and passes what the user does to an ItemProperties
 * object. FormShow creates that object, loads it and fills the controls; showFor adds the modal
 * run and the cleanup around it. m_item is the shared state: it is set only between a successful
 * FormShow and the next forget, and each button or edit handler does nothing while it is null.
 * Closing the window in whatever way emits finished, which runs forget, so the item and both
 * password boxes are emptied before showFor returns.
 */
#include "tree/ui/propertiesform.h"

#include "core/prompts.h"
#include "core/ui/firstfield.h"
#include "core/ui/toolicons.h"
#include "tree/itemtree.h"
#include "tree/properties.h"
#include "storage/datamodule.h"
#include "tree/ui/columnlimit.h"
#include "tree/ui/images.h"
#include "tree/workspace.h"

#include <QAction>
#include <QFormLayout>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kp {

namespace {
// A field's label, named so the language files reach it.
QLabel *namedLabel(const char *name, const QString &text, QWidget *buddy)
{
    // The label gets the buddy's parent, so the buddy must already sit on its tab page when this
    // is called.
    auto *label = new QLabel(text, buddy->parentWidget());
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

QLineEdit *passwordBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setEchoMode(QLineEdit::Password);
    return box;
}
} // namespace

// Builds the window once for many openings; the fields stay empty until FormShow. The texts are
// kept by reference and must outlive the form.
TPropertiesForm::TPropertiesForm(const InterfaceTexts &texts, QWidget *parent)
    : QDialog(parent), m_texts(texts)
{
    setObjectName(QStringLiteral("PropertiesForm"));
    setWindowTitle(QStringLiteral("Properties"));
    setModal(true);

    m_pageControl = new QTabWidget(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));

    // General
    auto *general = new QWidget;
    general->setObjectName(QStringLiteral("GeneralTabSheet"));
    m_iconImage = new QLabel(general);
    m_iconImage->setObjectName(QStringLiteral("IconImage"));
    m_iconImage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Leaves 4 pixels on each side of the 16 x 16 icon, frame included: (24 - 16) / 2 = 4.
    m_iconImage->setFixedSize(24, 24);
    m_iconImage->setAlignment(Qt::AlignCenter);
    m_titleEdit = new QLineEdit(general);
    m_titleEdit->setObjectName(QStringLiteral("TitleEdit"));
    m_commentDBMemo = new QPlainTextEdit(general);
    m_commentDBMemo->setObjectName(QStringLiteral("CommentDBMemo"));
    m_commentDBMemo->setTabChangesFocus(true); // Tab leaves the box for OK, as in every dialog box
    m_creationDateLabel = new QLabel(general);
    m_creationDateLabel->setObjectName(QStringLiteral("CreationDateLabel"));
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(m_iconImage);
    titleRow->addWidget(m_titleEdit);
    auto *generalLayout = new QVBoxLayout(general);
    generalLayout->addLayout(titleRow);
    generalLayout->addWidget(m_commentDBMemo);
    generalLayout->addWidget(m_creationDateLabel);
    // The page was made without a parent; addTab hands it to the tab widget, which then owns it.
    m_pageControl->addTab(general, QStringLiteral("General"));

    // Password
    m_securityTabSheet = new QWidget;
    m_securityTabSheet->setObjectName(QStringLiteral("SecurityTabSheet"));
    m_passwordEdit = passwordBox("PasswordEdit", m_securityTabSheet);
    m_confirmEdit = passwordBox("ConfirmEdit", m_securityTabSheet);
    auto *securityLayout = new QFormLayout(m_securityTabSheet);
    securityLayout->addRow(namedLabel("PasswordLabel", QStringLiteral("Password"), m_passwordEdit), m_passwordEdit);
    securityLayout->addRow(namedLabel("ConfirmLabel", QStringLiteral("Confirm"), m_confirmEdit), m_confirmEdit);
    m_pageControl->addTab(m_securityTabSheet, QStringLiteral("Password"));

    // Attachment
    auto *attachment = new QWidget;
    attachment->setObjectName(QStringLiteral("AttachmentTabSheet"));
    auto *toolBar = new QToolBar(attachment);
    toolBar->setObjectName(QStringLiteral("AttachmentToolBar"));
    m_addAttachmentAction = toolBar->addAction(QStringLiteral("Add Attachment"));
    m_addAttachmentAction->setObjectName(QStringLiteral("AddAttachmentAction"));
    m_deleteAttachmentAction = toolBar->addAction(QStringLiteral("Delete Attachment"));
    m_deleteAttachmentAction->setObjectName(QStringLiteral("DeleteAttachmentAction"));
    toolBar->addSeparator();
    m_saveAttachmentAction = toolBar->addAction(QStringLiteral("Save Attachment"));
    m_saveAttachmentAction->setObjectName(QStringLiteral("SaveAttachmentAction"));
    toolicons::decorate(toolBar, Qt::ToolButtonTextBesideIcon);
    m_fileNameDBEdit = new QLineEdit(attachment);
    m_fileNameDBEdit->setObjectName(QStringLiteral("FileNameDBEdit"));
    // The name changes only through the attachment commands, which set it from the item.
    m_fileNameDBEdit->setReadOnly(true);
    auto *fileRow = new QFormLayout;
    fileRow->addRow(namedLabel("FileLabel", QStringLiteral("File"), m_fileNameDBEdit), m_fileNameDBEdit);
    auto *attachmentLayout = new QVBoxLayout(attachment);
    attachmentLayout->addWidget(toolBar);
    attachmentLayout->addLayout(fileRow);
    attachmentLayout->addStretch();
    m_pageControl->addTab(attachment, QStringLiteral("Attachment"));

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("OKButton"));
    ok->setDefault(true);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto *all = new QVBoxLayout(this);
    all->addWidget(m_pageControl);
    all->addLayout(buttons);
    // The window keeps to the layout's size hint and the user cannot resize it.
    all->setSizeConstraint(QLayout::SetFixedSize);
    // At least this size, and as wide as the attachment toolbar needs in the language shown,
    // so none of its commands goes into the toolbar's overflow menu.
    m_pageControl->setMinimumSize(360, 260);

    connect(ok, &QPushButton::clicked, this, &TPropertiesForm::OKButtonClick);
    // textEdited fires for the user's edits only, not for setText or clear. So neither filling the
    // boxes in FormShow, nor emptying them in forget, nor the correction inside PasswordEditChange
    // calls the handler again.
    connect(m_passwordEdit, &QLineEdit::textEdited, this,
            [this] { PasswordEditChange(m_passwordEdit); });
    connect(m_confirmEdit, &QLineEdit::textEdited, this,
            [this] { PasswordEditChange(m_confirmEdit); });
    connect(m_addAttachmentAction, &QAction::triggered, this,
            &TPropertiesForm::AddAttachmentActionExecute);
    connect(m_deleteAttachmentAction, &QAction::triggered, this,
            &TPropertiesForm::DeleteAttachmentActionExecute);
    connect(m_saveAttachmentAction, &QAction::triggered, this,
            &TPropertiesForm::SaveAttachmentActionExecute);
    // The close box and Esc close without saving.
    connect(this, &QDialog::finished, this, &TPropertiesForm::forget);
}

// Defined here because the header only declares ItemProperties, and the unique_ptr needs the
// complete type to delete it.
TPropertiesForm::~TPropertiesForm() = default;

// Drops the previous item before anything can fail, so a false result leaves no old item behind
// that the handlers could still write to.
bool TPropertiesForm::FormShow(TreeWorkspace &workspace, TreeNode *node, bool passwordTab)
{
    forget();
    if (!node || !node->record)
        return false;
    // Held in a local until load() has delivered a view; only then does it become m_item and bring
    // the handlers to life.
    auto item = std::make_unique<ItemProperties>(workspace, *node->record, m_texts);
    const std::optional<PropertiesView> view = item->load();
    if (!view)
        return false;
    m_item = std::move(item);
    // With passwordTab false the tab is left alone: after an opening on the password tab, the next
    // plain one starts there too, unless the user switched in between.
    if (passwordTab)
        m_pageControl->setCurrentWidget(m_securityTabSheet);
    m_iconImage->setPixmap(images::icon(node->imageIndex).pixmap(16, 16));
    limitToColumn(m_titleEdit, workspace.dm().ItemsTable, QStringLiteral("Title"));
    m_titleEdit->setText(view->title);
    m_commentDBMemo->setPlainText(view->comment);
    m_creationDateLabel->setText(view->creationDate);
    // setText does not count as an edit: the password-changed flag stays clear.
    m_passwordEdit->setText(view->password);
    // Both boxes start with the same text, so they differ only once the user edits one of them.
    m_confirmEdit->setText(view->password);
    m_fileNameDBEdit->setText(view->fileName);
    return true;
}

// The item is loaded before the prompt runs, so a node that cannot be shown opens no window at
// all. The size is settled inside the callback, after the fields are filled, and the centring
// relies on it.
bool TPropertiesForm::showFor(TreeWorkspace &workspace, TreeNode *node, bool passwordTab)
{
    if (!FormShow(workspace, node, passwordTab))
        return false;
    const bool accepted = Prompts::current().runDialog(objectName(), [this] {
        adjustSize();
        if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
        return exec() == QDialog::Accepted;
    });
    // Repeats what finished has already done after a real run. It is needed when the prompts
    // answer without calling exec, as no finished signal comes then; a second call does no harm.
    forget();
    return accepted;
}

// Sets the focus each time the program shows the window. Spontaneous events come from the window
// system, for example on restoring a minimised window, and must not move the user's focus.
void TPropertiesForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The first field of the tab it opens on.
    QWidget *tab = m_pageControl->currentWidget();
    // The attachment page has no member of its own, so it is recognised by its object name;
    // renaming it in the constructor would send the focus to the title instead.
    focusFirstField(tab == m_securityTabSheet ? m_passwordEdit
                    : tab->objectName() == QLatin1String("AttachmentTabSheet") ? static_cast<QWidget *>(m_fileNameDBEdit)
                                                                               : m_titleEdit);
}

// The window closes only when the item accepts the values; otherwise it stays open with everything
// typed. Closing emits finished and so destroys m_item, which must not be used after accept().
void TPropertiesForm::OKButtonClick()
{
    if (!m_item)
        return;
    if (m_item->accept(m_titleEdit->text(), m_commentDBMemo->toPlainText(),
                       m_passwordEdit->text(), m_confirmEdit->text()))
        accept();
}

// Serves both boxes, so an edit in either marks the password as changed, even if the text ends up
// as it was.
void TPropertiesForm::PasswordEditChange(QLineEdit *box)
{
    if (m_item)
        m_item->passwordEdited();
    // Typing into a box that showed the placeholder starts a new password from what was typed.
    const QString typed = ItemProperties::typedText(box->text());
    // Written back only when it differs, because setText moves the cursor to the end and clears
    // the box's undo history.
    if (typed != box->text())
        box->setText(typed);
}

// The box is refreshed from the item only on success; otherwise it keeps the name it shows.
void TPropertiesForm::AddAttachmentActionExecute()
{
    if (m_item && m_item->addAttachment())
        m_fileNameDBEdit->setText(m_item->fileName());
}

void TPropertiesForm::DeleteAttachmentActionExecute()
{
    if (m_item && m_item->deleteAttachment())
        m_fileNameDBEdit->setText(m_item->fileName());
}

// Changes nothing in the window, so no field is refreshed.
void TPropertiesForm::SaveAttachmentActionExecute()
{
    if (m_item)
        m_item->saveAttachment();
}

// May run at any time and repeatedly: before loading, on closing and after the modal run.
void TPropertiesForm::forget()
{
    m_item.reset();
    m_passwordEdit->clear();
    m_confirmEdit->clear();
}

} // namespace kp
