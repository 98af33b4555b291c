/*
 * Draws one day as a scrolling grid with appointment boxes on top and turns mouse and key input
 * into signals for the owner. Painting, hit testing and the in-place editor all take their boxes
 * from itemRect, so what is drawn is also what can be clicked. A mouse press picks the kind of
 * drag, moves change the item provisionally, and the release puts the old times back and reports
 * the new ones. Selection, editing and dragging refer to items by index, so setItems ends all
 * three. A signal handler may call setItems at once, which is why several methods check the
 * selection again after selectItem.
 */
#include "organizer/ui/dayview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace kp {

using namespace organizer;

namespace {

// One factor is widened first so that the product is computed in 64 bits; a half-hour row gives
// 1,800,000.
constexpr qint64 RowMs = qint64(MinutesPerRow) * MsPerMinute;
constexpr int EdgeGrip = 3; // pixels at the top and bottom of a box that resize it
const QColor NonWorkingColor(192, 192, 192); // silver
const QColor GridLine(176, 176, 176);
const QColor HourLine(128, 128, 128);
const QColor BoxBorder(96, 96, 96);

QFont itemFont()
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(8);
    return f;
}

// Paints the reminder picture in a 14 by 14 coordinate space, whatever the screen's pixel ratio.
QPixmap drawBell()
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(14, 14) * dpr);
    // Set before the painter opens, so the coordinates below stay in logical units: at ratio 2 the
    // pixmap holds 28 by 28 pixels but is still drawn on as 14 by 14.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath bell;
    bell.moveTo(7, 1.5);
    bell.cubicTo(3.5, 1.5, 3.5, 5, 3.2, 8);
    bell.lineTo(1.5, 10.5);
    bell.lineTo(12.5, 10.5);
    bell.lineTo(10.8, 8);
    bell.cubicTo(10.5, 5, 10.5, 1.5, 7, 1.5);
    p.setPen(QPen(QColor(120, 80, 0), 1));
    p.setBrush(QColor(250, 200, 40));
    p.drawPath(bell);
    p.setBrush(QColor(120, 80, 0));
    p.drawEllipse(QPointF(7, 11.8), 1.5, 1.5);
    return pm;
}

} // namespace

DayView::DayView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("DBPlanner"));
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Moves must arrive with no button held, or the resize cursor over box edges would not show.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    // Follows the font but never goes below 20: a font height of 13 gives 20, one of 16 gives 22.
    m_rowHeight = std::max(20, QFontMetrics(itemFont()).height() + 6);
    m_date = QDate::currentDate();

    m_editor = new QPlainTextEdit(viewport());
    m_editor->setObjectName(QStringLiteral("DBPlannerInplaceEditor"));
    m_editor->setFont(itemFont());
    m_editor->setFrameShape(QFrame::Box);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_editor->hide();
    // eventFilter sees the editor's focus loss and Escape key, which end the editing.
    m_editor->installEventFilter(this);
    updateScrollRange();
}

QPixmap DayView::image(int index)
{
    // Drawn at the first call and then shared, because a QPixmap must not be made before the GUI
    // application exists. Any index other than 1 gives a null pixmap.
    static const QPixmap bell = drawBell();
    return index == 1 ? bell : QPixmap();
}

void DayView::setDate(const QDate &date)
{
    // A pending edit is reported while m_date is still the day it belongs to.
    finishEditing();
    m_date = date;
    viewport()->update();
}

void DayView::setItems(const QVector<DayItem> &items)
{
    finishEditing(); // reports against the items it was opened on
    m_items = items;
    // Old indexes mean nothing in the new list. Clearing the drag as well makes a button release
    // that follows do nothing.
    m_selected = -1;
    m_drag = Drag::None;
    m_dragging = false;
    viewport()->update();
}

void DayView::setPlanText(qint64 planId, const QString &text)
{
    // No early exit, since one plan can be shown several times. An open editor keeps its own text,
    // and finishEditing will compare that with the text set here.
    for (DayItem &item : m_items)
        if (item.planId == planId)
            item.text = text;
    viewport()->update();
}

// Finds an item again after the list was replaced. An exact occurrence wins; otherwise the first
// item of the same plan is returned. With occurrences 100 and 200 of a plan shown, asking for 200
// gives the second and asking for 300 gives the first. -1 means the plan is not shown.
int DayView::indexOf(qint64 planId, qint64 occurrence) const
{
    int samePlan = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].planId != planId)
            continue;
        if (m_items[i].occurrence == occurrence)
            return i;
        if (samePlan < 0)
            samePlan = i;
    }
    return samePlan;
}

// An index out of range counts as -1, which clears the selection. Selecting the current item again
// emits nothing.
void DayView::selectItem(int index)
{
    if (index < -1 || index >= m_items.size())
        index = -1;
    if (index == m_selected)
        return;
    if (m_selected >= 0) {
        // The edit is reported while its item is still selected. The selection is then cleared
        // before itemExit, so a handler that asks for it finds none.
        finishEditing();
        const int left = m_selected;
        m_selected = -1;
        viewport()->update();
        emit itemExit(left);
    }
    m_selected = index;
    viewport()->update();
    if (index >= 0)
        emit itemSelect(index);
}

// The two ends may come in either order; selectionFrom and selectionTo sort them when read.
void DayView::setRowSelection(int from, int to)
{
    m_rowFrom = std::clamp(from, 0, RowsPerDay - 1);
    m_rowTo = std::clamp(to, 0, RowsPerDay - 1);
    viewport()->update();
}

void DayView::setReadOnly(bool readOnly)
{
    // Cancelled rather than finished, so no itemTextEdited goes out and the typed text is dropped.
    if (readOnly)
        cancelEditing();
    m_readOnly = readOnly;
}

// Asking for the item already being edited does nothing, so text typed so far is not overwritten
// by the stored text.
void DayView::editItem(int index)
{
    if (m_readOnly || index < 0 || index >= m_items.size() || m_editing == index)
        return;
    finishEditing();
    if (m_selected != index)
        selectItem(index);
    if (m_selected != index) // a handler changed the items meanwhile
        return;
    // Must be set before placeEditor, which does nothing while no item is being edited.
    m_editing = index;
    m_editor->setPlainText(m_items[index].text);
    placeEditor();
    m_editor->show();
    m_editor->setFocus(Qt::MouseFocusReason);
    m_editor->moveCursor(QTextCursor::End);
}

void DayView::finishEditing()
{
    if (m_editing < 0)
        return;
    const int index = m_editing;
    // Cleared before the editor is hidden: hiding takes its focus, the event filter then calls
    // this method again, and that nested call has to find nothing to do.
    m_editing = -1;
    const QString text = m_editor->toPlainText();
    m_editor->hide();
    // The item takes the new text before the signal, so handlers reading items() see it. Unchanged
    // text emits nothing.
    if (index < m_items.size() && text != m_items[index].text) {
        m_items[index].text = text;
        viewport()->update();
        emit itemTextEdited(index, text);
    }
}

void DayView::cancelEditing()
{
    if (m_editing < 0)
        return;
    // Cleared before hiding, or the focus loss would run finishEditing and store the text being
    // cancelled.
    m_editing = -1;
    m_editor->hide();
    setFocus();
}

// A partly hidden row still counts as the top one: scrolled by 50 with rows of 20, this is row 2.
int DayView::topRow() const { return verticalScrollBar()->value() / m_rowHeight; }

void DayView::scrollToRow(int row)
{
    // The scroll bar limits the value to its range, so the last rows of the day may not reach the
    // top.
    verticalScrollBar()->setValue(std::clamp(row, 0, RowsPerDay - 1) * m_rowHeight);
}

QRect DayView::rowRect(int row) const
{
    return QRect(SidebarWidth, row * m_rowHeight - verticalScrollBar()->value(),
                 viewport()->width() - SidebarWidth, m_rowHeight);
}

qint64 DayView::dayStart() const { return msFromDate(m_date); }

// Turns an item's times into a vertical span and its column into a horizontal one. A bad index
// gives an empty rectangle, which contains no point and intersects nothing.
QRect DayView::itemRect(int index) const
{
    if (index < 0 || index >= m_items.size())
        return {};
    const DayItem &item = m_items[index];
    const qint64 day = dayStart();
    const double full = double(RowsPerDay) * m_rowHeight;
    // Times outside the day are cut to its edges, so an item begun the day before starts at 0.
    // With rows of 20, 08:30 lies at 340.
    auto yOf = [&](qint64 ms) {
        return double(std::clamp<qint64>(ms - day, 0, MsPerDay)) / double(RowMs) * m_rowHeight;
    };
    double top = yOf(item.start), bottom = yOf(item.end);
    const double minimum = m_rowHeight / 2.0; // short and zero-length appointments stay visible
    // Near midnight the box grows upwards instead of past the grid. With rows of 20, a zero-length
    // item at 24:00 has top 960, so bottom stays 960 and top becomes 950.
    if (bottom - top < minimum) {
        bottom = std::min(full, top + minimum);
        top = bottom - minimum;
    }
    const double area = viewport()->width() - SidebarWidth - 2;
    // The lower limit of 1 avoids a division by zero. In a viewport 342 wide, two columns get 150
    // each: the first box spans 41 to 189 and the second 191 to 339, leaving a pixel between them.
    const double columnWidth = area / std::max(1, item.columns);
    const int left = SidebarWidth + 1 + int(std::lround(item.column * columnWidth));
    const int right = SidebarWidth + 1 + int(std::lround((item.column + 1) * columnWidth)) - 2;
    const int scroll = verticalScrollBar()->value();
    // The corner points of a QRect are inclusive, hence the -1 on the bottom.
    return QRect(QPoint(left, int(std::lround(top)) - scroll),
                 QPoint(right, int(std::lround(bottom)) - 1 - scroll));
}

// Searches backwards because later items are painted over earlier ones, so the topmost box wins.
int DayView::itemAt(const QPoint &pos) const
{
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (itemRect(i).contains(pos))
            return i;
    return -1;
}

int DayView::rowAt(int y) const
{
    return std::clamp((y + verticalScrollBar()->value()) / m_rowHeight, 0, RowsPerDay - 1);
}

// Rounds to the nearest line where rowAt takes the row containing the point: 175 pixels down with
// rows of 20, this gives 9 and rowAt gives 8. RowsPerDay itself is allowed, being the end of the
// day.
int DayView::boundaryAt(int y) const
{
    const double row = double(y + verticalScrollBar()->value()) / m_rowHeight;
    return std::clamp(int(std::lround(row)), 0, RowsPerDay);
}

DayView::Drag DayView::edgeAt(int index, const QPoint &pos) const
{
    const QRect r = itemRect(index);
    // Boxes of 9 pixels or less have no resize edges, so that they can still be grabbed to move.
    if (r.height() > 3 * EdgeGrip) {
        if (pos.y() - r.top() < EdgeGrip)
            return Drag::ResizeTop;
        if (r.bottom() - pos.y() < EdgeGrip)
            return Drag::ResizeBottom;
    }
    return Drag::Move;
}

void DayView::updateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    // With 48 rows of 20 and a viewport 490 high, the range ends at 470; a viewport taller than
    // the grid gives 0.
    bar->setRange(0, std::max(0, RowsPerDay * m_rowHeight - viewport()->height()));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(m_rowHeight);
}

void DayView::placeEditor()
{
    if (m_editing < 0)
        return;
    QRect r = itemRect(m_editing);
    // A short appointment still gets an editor two rows high, which may cover the boxes below it.
    if (r.height() < 2 * m_rowHeight)
        r.setHeight(2 * m_rowHeight);
    m_editor->setGeometry(r);
}

void DayView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
    // Repeated at each resize until one arrives while the view is visible; from then on the user's
    // scroll position is kept.
    if (!m_scrolledOnce)
        scrollToRow(WorkStartRow); // the view opens with 08:00 as its top row
    if (isVisible())
        m_scrolledOnce = true;
    placeEditor();
}

void DayView::scrollContentsBy(int, int)
{
    // The editor is placed in viewport coordinates, so it has to be moved along with its box.
    placeEditor();
    viewport()->update();
}

void DayView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    const QRect clip = event->rect();
    const int width = viewport()->width();
    const int scroll = verticalScrollBar()->value();
    const QColor selection = palette().color(QPalette::Highlight).lighter(170);

    for (int row = 0; row < RowsPerDay; ++row) {
        const QRect r = rowRect(row);
        if (!r.intersects(clip))
            continue;
        QColor fill = isWorkingRow(m_date, row) ? QColor(Qt::white) : NonWorkingColor;
        // The row selection shows only while no appointment is selected.
        if (m_selected < 0 && row >= selectionFrom() && row <= selectionTo())
            fill = selection;
        p.fillRect(r, fill);
        // Odd rows end on a full hour and get the darker line: row 17 ends at 09:00.
        p.setPen(row % 2 ? HourLine : GridLine);
        p.drawLine(r.left(), r.bottom(), width, r.bottom());
    }

    // The time sidebar: one label per hour, 24-hour clock.
    p.fillRect(QRect(0, 0, SidebarWidth, viewport()->height()), palette().color(QPalette::Button));
    QFont hours = font();
    p.setFont(hours);
    p.setPen(palette().color(QPalette::ButtonText));
    for (int row = 0; row < RowsPerDay; row += 2) {
        const QRect r(0, row * m_rowHeight - scroll, SidebarWidth - 4, 2 * m_rowHeight);
        if (!r.intersects(clip))
            continue;
        p.drawText(r.adjusted(0, 2, 0, 0), Qt::AlignRight | Qt::AlignTop,
                   QStringLiteral("%1:00").arg(row / 2, 2, 10, QLatin1Char('0')));
        p.setPen(HourLine);
        p.drawLine(4, r.bottom(), SidebarWidth - 1, r.bottom());
        p.setPen(palette().color(QPalette::ButtonText));
    }
    p.setPen(HourLine);
    p.drawLine(SidebarWidth - 1, 0, SidebarWidth - 1, viewport()->height());

    // Appointments.
    p.setFont(itemFont());
    const QPixmap reminder = image(1);
    for (int i = 0; i < m_items.size(); ++i) {
        const QRect r = itemRect(i);
        if (!r.intersects(clip))
            continue;
        if (i == m_selected) {
            p.fillRect(r, palette().color(QPalette::ToolTipBase));
        } else {
            QLinearGradient g(r.topLeft(), r.bottomLeft());
            g.setColorAt(0, Qt::white);
            g.setColorAt(1, palette().color(QPalette::Button));
            p.fillRect(r, g);
        }
        p.setPen(BoxBorder);
        // A one-pixel pen draws the right and bottom sides just outside the given rectangle, so it
        // is shrunk by one.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QRect text = r.adjusted(4, 2, -3, -2);
        if (m_items[i].hasReminder()) {
            p.drawPixmap(text.topLeft(), reminder);
            // A pixmap's width is in device pixels: at ratio 2, 28 / 2 + 3 moves the text 17 to
            // the right.
            text.setLeft(text.left() + reminder.width() / int(reminder.devicePixelRatio()) + 3);
        }
        p.setPen(Qt::black);
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_items[i].text);
    }
}

void DayView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    // Done before the hit test, because a handler storing the text may replace the items.
    finishEditing();
    const int hit = itemAt(pos);
    if (hit >= 0) {
        // Remembered because the handlers run by selectItem may hand over a new list; the drag
        // goes on only if the selected item is still the same occurrence.
        const qint64 planId = m_items[hit].planId, occurrence = m_items[hit].occurrence;
        selectItem(hit);
        if (m_readOnly || m_selected < 0 || m_items[m_selected].planId != planId
            || m_items[m_selected].occurrence != occurrence)
            return;
        // This only prepares a drag. Whether it becomes one or stays a click is decided by the
        // distance moved.
        m_drag = edgeAt(m_selected, pos);
        m_dragging = false;
        m_pressPos = pos;
        m_origStart = m_items[m_selected].start;
        m_origEnd = m_items[m_selected].end;
        return;
    }
    if (pos.x() < SidebarWidth)
        return;
    selectItem(-1);
    const int row = rowAt(pos.y());
    // Shift keeps m_rowFrom as the anchor and moves only the other end.
    if (event->modifiers() & Qt::ShiftModifier)
        m_rowTo = row;
    else
        m_rowFrom = m_rowTo = row;
    m_drag = Drag::Rows;
    viewport()->update();
}

void DayView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None) {
        const int hit = m_readOnly ? -1 : itemAt(pos);
        const Drag edge = hit >= 0 ? edgeAt(hit, pos) : Drag::None;
        viewport()->setCursor(edge == Drag::ResizeTop || edge == Drag::ResizeBottom ? Qt::SizeVerCursor
                                                                                   : Qt::ArrowCursor);
        return;
    }
    if (m_drag == Drag::Rows) {
        m_rowTo = rowAt(pos.y());
        viewport()->update();
        return;
    }
    if (m_selected < 0)
        return;
    // Small movements still count as a click. Once the drag has begun, coming back near the press
    // point no longer stops it.
    if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    DayItem &item = m_items[m_selected];
    const qint64 boundary = dayStart() + boundaryAt(pos.y()) * RowMs;
    switch (m_drag) {
    case Drag::Move: {
        // Counted from the press point and the original times, so steps do not add up over many
        // moves and the length is kept. With rows of 20, 25 pixels down is one row: 08:10 becomes
        // 08:40, not snapped to the grid.
        const int rows = int(std::lround(double(pos.y() - m_pressPos.y()) / m_rowHeight));
        item.start = m_origStart + rows * RowMs;
        item.end = m_origEnd + rows * RowMs;
        break;
    }
    case Drag::ResizeBottom:
        // Keeps at least one row of length: pulling the end of an item that starts at 09:00 up to
        // 08:30 gives 09:30.
        item.end = boundary > item.start ? boundary : item.start + RowMs;
        break;
    case Drag::ResizeTop:
        item.start = boundary < item.end ? boundary : item.end - RowMs;
        break;
    default: break;
    }
    viewport()->update();
}

void DayView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::None || drag == Drag::Rows || m_selected < 0)
        return;
    if (m_dragging) {
        m_dragging = false;
        // The item goes back to its times until the owner has stored the new ones.
        const int index = m_selected;
        DayItem &item = m_items[index];
        const qint64 start = item.start, end = item.end;
        item.start = m_origStart;
        item.end = m_origEnd;
        viewport()->update();
        // Dragging back to the original times reports nothing.
        if (start != m_origStart || end != m_origEnd)
            emit itemMoved(index, start, end);
        return;
    }
    editItem(m_selected); // a click opens the text for editing
}

void DayView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_readOnly)
        return;
    const QPoint pos = event->position().toPoint();
    const int hit = itemAt(pos);
    if (hit >= 0) {
        editItem(hit);
        return;
    }
    if (pos.x() < SidebarWidth)
        return;
    const int row = rowAt(pos.y());
    // A plain first click has already reduced the range to this row; a longer range left by a
    // Shift click is kept if it contains the row.
    if (row < selectionFrom() || row > selectionTo())
        m_rowFrom = m_rowTo = row;
    emit itemInsert(selectionFrom(), selectionTo());
}

void DayView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Insert:
        if (!m_readOnly)
            emit itemInsert(selectionFrom(), selectionTo());
        return;
    case Qt::Key_Delete:
        if (!m_readOnly && m_selected >= 0)
            emit itemDelete(m_selected);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_F2:
        if (m_selected >= 0)
            editItem(m_selected);
        return;
    case Qt::Key_Escape:
        selectItem(-1);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int step = event->key() == Qt::Key_Up ? -1 : 1;
        // Clears the appointment selection so that the row highlight becomes visible again.
        selectItem(-1);
        const int row = std::clamp(m_rowTo + step, 0, RowsPerDay - 1);
        if (event->modifiers() & Qt::ShiftModifier)
            m_rowTo = row;
        else
            m_rowFrom = m_rowTo = row;
        // Scrolls just far enough to show the whole row: row 30 with rows of 20 in a viewport 490
        // high sets the bar to 130.
        const QRect r = rowRect(row);
        if (r.top() < 0)
            verticalScrollBar()->setValue(row * m_rowHeight);
        else if (r.bottom() > viewport()->height())
            verticalScrollBar()->setValue((row + 1) * m_rowHeight - viewport()->height());
        viewport()->update();
        return;
    }
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void DayView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_readOnly)
        return;
    const QPoint pos = viewport()->mapFrom(this, event->pos());
    const int hit = itemAt(pos);
    QMenu menu(this);
    if (hit >= 0) {
        selectItem(hit);
        // A handler may have replaced the items, and the menu must not act on another appointment.
        if (m_selected != hit)
            return;
        QAction *edit = menu.addAction(tr("Edit"));
        QAction *remove = menu.addAction(tr("Delete"));
        QAction *chosen = menu.exec(event->globalPos());
        // The menu runs its own event loop, so the selection is checked again. Closing it without
        // a choice gives null, which matches neither action.
        if (chosen == edit && m_selected >= 0)
            editItem(m_selected);
        else if (chosen == remove && m_selected >= 0)
            emit itemDelete(m_selected);
        return;
    }
    if (pos.x() < SidebarWidth)
        return;
    const int row = rowAt(pos.y());
    // A right click inside the selected range keeps it, so the new appointment can span several
    // rows.
    if (row < selectionFrom() || row > selectionTo())
        setRowSelection(row, row);
    QAction *insert = menu.addAction(tr("New Appointment"));
    if (menu.exec(event->globalPos()) == insert)
        emit itemInsert(selectionFrom(), selectionTo());
}

bool DayView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusOut) {
            // The editor's own context menu takes the focus for a moment; that is no leaving.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
                finishEditing();
        } else if (event->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            cancelEditing();
            // Consumes the key so that it goes no further; the focus event above is only watched
            // and still reaches the editor.
            return true;
        }
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace kp
