#pragma once
// The organizer's day planner: one day of 48 half-hour rows with a 24-hour time sidebar,
// working hours and days off coloured, appointments drawn side by side where they overlap,
// edited in place and moved or resized by dragging. It only shows and reports: the window
// that owns it (TAlarmsForm) writes plan rows and hands it the day's items again.
//
// Gestures: a click on an appointment selects it and opens its text for editing (Escape
// cancels, leaving the editor stores); dragging it moves it by half-hour steps, dragging its
// top or bottom edge resizes it; a double click on the grid or the Insert key makes a new
// appointment over the selected rows (also over existing ones); Delete removes the selected
// appointment; Enter or F2 edits it; the arrow keys move the row selection.
#include "organizer/dayplan.h"

#include <QAbstractScrollArea>
#include <QDate>
#include <QPixmap>

class QPlainTextEdit;

namespace kp {

class DayView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int SidebarWidth = 40; // pixels

    explicit DayView(QWidget *parent = nullptr);

    void setDate(const QDate &date);
    QDate date() const { return m_date; }

    // Replaces the items (in start order, laid out). Stores a pending in-place edit first;
    // the selection is dropped without any signal.
    void setItems(const QVector<organizer::DayItem> &items);
    const QVector<organizer::DayItem> &items() const { return m_items; }
    // Another text for every shown occurrence of a plan (after its text was stored).
    void setPlanText(qint64 planId, const QString &text);

    // The selected appointment (-1 none). Selecting another reports itemExit for the one left
    // and itemSelect for the new one.
    int selectedIndex() const { return m_selected; }
    void selectItem(int index);
    int indexOf(qint64 planId, qint64 occurrence) const;

    // The selected rows of the grid (inclusive), used by the insert command.
    int selectionFrom() const { return std::min(m_rowFrom, m_rowTo); }
    int selectionTo() const { return std::max(m_rowFrom, m_rowTo); }
    void setRowSelection(int from, int to);

    // When read-only (no database open) nothing can be inserted, edited, moved or deleted.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }

    // In-place editing of an appointment's text.
    void editItem(int index);
    bool isEditing() const { return m_editing >= 0; }
    // Ends editing and reports the new text when it changed.
    void finishEditing();
    void cancelEditing();
    QPlainTextEdit *editor() const { return m_editor; }

    // Geometry, in viewport coordinates.
    int rowHeight() const { return m_rowHeight; }
    int topRow() const;
    void scrollToRow(int row);
    QRect rowRect(int row) const;
    QRect itemRect(int index) const;
    int itemAt(const QPoint &pos) const;
    int rowAt(int y) const;

    // The view's picture list; picture 1 is the reminder image.
    static QPixmap image(int index);

    QSize sizeHint() const override { return {332, 490}; }

signals:
    void itemInsert(int fromRow, int toRow);
    void itemDelete(int index);
    void itemSelect(int index);
    void itemExit(int index);
    // An appointment dragged to new times (linear milliseconds, recurrence.h).
    void itemMoved(int index, qint64 start, qint64 end);
    void itemTextEdited(int index, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    enum class Drag { None, Rows, Move, ResizeTop, ResizeBottom };

    void updateScrollRange();
    void placeEditor();
    // The row boundary (0..48) nearest to a viewport y.
    int boundaryAt(int y) const;
    qint64 dayStart() const;
    Drag edgeAt(int index, const QPoint &pos) const;

    QDate m_date;
    QVector<organizer::DayItem> m_items;
    int m_selected = -1;
    int m_editing = -1;
    int m_rowFrom = organizer::WorkStartRow;
    int m_rowTo = organizer::WorkStartRow;
    int m_rowHeight = 20;
    bool m_readOnly = false;
    bool m_scrolledOnce = false;
    QPlainTextEdit *m_editor = nullptr;

    Drag m_drag = Drag::None;
    bool m_dragging = false;
    QPoint m_pressPos;
    qint64 m_origStart = 0, m_origEnd = 0;
};

} // namespace kp
