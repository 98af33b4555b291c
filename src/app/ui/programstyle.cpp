#include "app/ui/programstyle.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOption>
#include <QTextEdit>

namespace kp {
namespace {

const char outlineName[] = "qt_kp_focus_outline";

// A border in the highlight colour laid over a scroll area while it has the keyboard focus.
// Text views and drawing areas show nothing else of the focus (a read-only view has no caret),
// and their page covers the frame the base style draws, if it draws one at all.
class FocusOutline : public QWidget {
public:
    explicit FocusOutline(QWidget *area) : QWidget(area)
    {
        setObjectName(QLatin1String(outlineName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QPen pen(palette().color(QPalette::Active, QPalette::Highlight), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// Item views show the focus on their current item, and a text box being edited by its caret.
bool showsFocusItself(const QWidget *area)
{
    if (qobject_cast<const QAbstractItemView *>(area))
        return true;
    if (const auto *text = qobject_cast<const QTextEdit *>(area))
        return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(area))
        return !plain->isReadOnly();
    return false;
}

} // namespace

ProgramStyle::ProgramStyle(const QString &baseKey) : QProxyStyle(baseKey) {}

void ProgramStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                               const QWidget *widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    // A default button looks the same focused or not in some styles (Fusion outlines it in the
    // highlight colour either way): a focused button also gets a ring inside its edge.
    if (element == CE_PushButton && (option->state & State_HasFocus) && (option->state & State_Enabled)) {
        const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
        if (button && (button->features & QStyleOptionButton::Flat))
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setPen(QPen(option->palette.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(option->rect.adjusted(3, 3, -4, -4));
        painter->restore();
    }
}

QPixmap ProgramStyle::generatedIconPixmap(QIcon::Mode mode, const QPixmap &pixmap, const QStyleOption *option) const
{
    if (mode != QIcon::Disabled || pixmap.isNull())
        return QProxyStyle::generatedIconPixmap(mode, pixmap, option);
    // Grey and two-fifths opaque: the base styles keep black lines black, so a dark outlined
    // picture looked as usable disabled as enabled.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int gray = qGray(line[x]);
            line[x] = qRgba(gray, gray, gray, qAlpha(line[x]) * 2 / 5);
        }
    }
    QPixmap faded = QPixmap::fromImage(image);
    faded.setDevicePixelRatio(pixmap.devicePixelRatio());
    return faded;
}

void ProgramStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractScrollArea *>(widget) && !qobject_cast<QAbstractItemView *>(widget))
        widget->installEventFilter(this);
}

void ProgramStyle::unpolish(QWidget *widget)
{
    if (qobject_cast<QAbstractScrollArea *>(widget)) {
        widget->removeEventFilter(this);
        delete widget->findChild<QWidget *>(QLatin1String(outlineName), Qt::FindDirectChildrenOnly);
    }
    QProxyStyle::unpolish(widget);
}

bool ProgramStyle::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Resize)
        return QProxyStyle::eventFilter(watched, event);
    auto *area = static_cast<QWidget *>(watched);
    auto *outline = area->findChild<QWidget *>(QLatin1String(outlineName), Qt::FindDirectChildrenOnly);
    const bool wanted = area->hasFocus() && !showsFocusItself(area);
    if (wanted && !outline)
        outline = new FocusOutline(area);
    if (outline) {
        outline->setGeometry(area->rect());
        outline->raise();
        outline->setVisible(wanted);
    }
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace kp
