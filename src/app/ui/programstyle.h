#pragma once
// The program's look over the platform's style (whichever -style or the desktop chose): the
// keyboard focus shows wherever Tab stops, and a disabled command's picture is plainly faded.
// The style the program is given keeps drawing everything else.
#include <QProxyStyle>

namespace kp {

class ProgramStyle : public QProxyStyle {
    Q_OBJECT
public:
    // baseKey names the style drawn under ours (as QStyleFactory knows it).
    explicit ProgramStyle(const QString &baseKey);

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap &pixmap, const QStyleOption *option) const override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace kp
