#pragma once
// Where the keyboard focus goes when a dialog opens: its first field, so typing goes where the
// eye is. A text already in the field is selected, so typing replaces it.
class QWidget;

namespace kp {

void focusFirstField(QWidget *field);

} // namespace kp
