#pragma once
#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

namespace kp {

class InterfaceTexts;
class ItemProperties;
class TreeWorkspace;
struct TreeNode;

// "Properties": an item's title, comment and creation date, its password and its attachment,
// on three tabs. The tab last shown stays active for the next opening. All that is written
// goes through ItemProperties; this window only forwards its events there.
class TPropertiesForm : public QDialog {
    Q_OBJECT
public:
    explicit TPropertiesForm(const InterfaceTexts &texts, QWidget *parent = nullptr);
    ~TPropertiesForm() override;

    // PropertiesAction (passwordTab false) and SetPasswordAction (true): shows the dialog
    // modally for the node's item, with the Items table anywhere. True when closed with OK.
    // The title may have been written even when false (OK with mismatched passwords, then
    // the close box), so the caller refreshes the node's text either way.
    bool showFor(TreeWorkspace &workspace, TreeNode *node, bool passwordTab);

    // Fills the controls for the node's item without showing the window; false (and nothing
    // to show) for the root, the bin or an item whose row is gone.
    bool FormShow(TreeWorkspace &workspace, TreeNode *node, bool passwordTab);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OKButtonClick();
    void PasswordEditChange(QLineEdit *box);
    void AddAttachmentActionExecute();
    void DeleteAttachmentActionExecute();
    void SaveAttachmentActionExecute();
    void forget(); // drops the item and the boxes' contents once the window is closed

    const InterfaceTexts &m_texts;
    std::unique_ptr<ItemProperties> m_item;

    QTabWidget *m_pageControl;
    QWidget *m_securityTabSheet;
    QLabel *m_iconImage;
    QLineEdit *m_titleEdit;
    QPlainTextEdit *m_commentDBMemo;
    QLabel *m_creationDateLabel;
    QLineEdit *m_passwordEdit;
    QLineEdit *m_confirmEdit;
    QLineEdit *m_fileNameDBEdit;
    QAction *m_addAttachmentAction;
    QAction *m_deleteAttachmentAction;
    QAction *m_saveAttachmentAction;
};

} // namespace kp
