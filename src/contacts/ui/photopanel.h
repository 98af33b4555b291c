#pragma once
// The white, framed panel a contact's photo stands in, as the card, the photo viewer and the
// birthday window show it.
class QFrame;
class QLabel;
class QWidget;

namespace kp::contacts {

// The panel ("PhotoPanel", a box frame on white) and inside it the label that shows the picture
// ("PhotoImage"), stretched to the label's size; the caller places both.
QFrame *makePhotoPanel(QWidget *parent, QLabel *&image);

} // namespace kp::contacts
