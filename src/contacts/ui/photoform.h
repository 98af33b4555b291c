#pragma once
// TPhotoForm, the photo viewer: the contact's photo at natural size (or as large as the screen
// allows), with "Open photo" to replace it and "Clear photo" to remove it when closed with OK.
#include <QDialog>
#include <QImage>

#include <functional>
#include <optional>

class QAction;
class QFrame;
class QLabel;
class QPushButton;
class QToolBar;

namespace kp {

class TPhotoForm : public QDialog {
    Q_OBJECT
public:
    explicit TPhotoForm(QWidget *parent = nullptr);

    // What the viewer asks of the card: choose and store a new photo (its picture, or none when
    // cancelled or refused), and delete the stored one.
    std::function<std::optional<QImage>()> openPhoto;
    std::function<void()> deletePhoto;

    // Shows picture, sized for a screen of this size (the screen the viewer is on when none).
    void FormShow(const QImage &picture, QSize screen = {});
    void OpenPhotoActionExecute();
    void ClearPhotoActionExecute();
    void OKButtonClick();

    const QImage &picture() const { return m_picture; }
    // The panel's size and the window's client size set by the last FormShow or Open photo.
    QSize panelSize() const;

    QToolBar *PhotoToolbar = nullptr;
    QAction *OpenPhotoAction = nullptr;
    QAction *ClearPhotoAction = nullptr;
    QFrame *PhotoPanel = nullptr;
    QLabel *PhotoImage = nullptr;
    QPushButton *OKButton = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showPicture(const QImage &picture);
    void placeControls();
    void centreOnScreen(QSize screen);
    QSize screenSize() const;
    // Outer size less the client size, once the window manager has framed the window.
    QSize frameExtra() const;

    QImage m_picture;
    QSize m_panel;
};

} // namespace kp
