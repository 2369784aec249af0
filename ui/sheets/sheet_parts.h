#pragma once

#include "core/format.h"
#include "data/records/models.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/repo_builder.h"

#include <QPushButton>

#include "ui/frame/dialogs.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The pieces the two sheet screens, the high-load table and the sheet cards
// share.
namespace ui {

// The two-line app-bar title of a sheet screen: the channel's label over the
// day.
class DayTitle : public QWidget
{
    Q_OBJECT

public:
    DayTitle(const QString &title, const QString &dayKey, QWidget *parent = nullptr);
    QString title() const;
    QString dayText() const;

private:
    QLabel *m_title;
    QLabel *m_day;
};

// A day's sheet page below its bar: the bar takes the channel and day at the first build (they
// never change) and the content updates itself in place from the tables a sheet shows. Every
// listed reader has a line; the settings hold the pinned pay kind.
template <class Data, class Content>
RepoBuilder *sheetBuilder(QWidget *page, PageAppBar *bar, const QString &sheetId)
{
    QPointer<QWidget> self(page);
    QPointer<PageAppBar> appBar(bar);
    RepoBuilder *builder = RepoBuilder::ofSync<Data>(
        [sheetId] { return Data::load(sheetId); },
        [self, appBar](QWidget *parent, const Data &data) -> QWidget * {
            if (appBar && !appBar->titleWidget()) {
                appBar->setTitleWidget(new DayTitle(models::label(data.sheet.channel), data.sheet.date));
                self->setWindowTitle(format::dayLabel(data.sheet.date));
            }
            return new Content(self, data, parent);
        },
        [](QWidget *content, const Data &data) {
            auto *c = qobject_cast<Content *>(content);
            return c && c->update(data);
        },
        page);
    builder->setTables({QStringLiteral("sheets"), QStringLiteral("reader_rows"), QStringLiteral("payments"),
                        QStringLiteral("costs"), QStringLiteral("transfers"), QStringLiteral("readers"),
                        QStringLiteral("settings")});
    // Another sheet's rows written cost it nothing.
    builder->setSheet(sheetId);
    return builder;
}

// Preview and print, prepare for transfer or cancel the preparation.
class SheetActions : public QWidget
{
    Q_OBJECT

public:
    explicit SheetActions(const models::Sheet &sheet, QWidget *parent = nullptr);
    // The labels of the buttons shown, in order.
    QStringList labels() const;
    QPushButton *button(const QString &label) const;
    // A reloaded record of the same sheet in the same status: the preview
    // prints it from now on.
    void setSheet(const models::Sheet &sheet) { m_sheet = sheet; }

private:
    models::Sheet m_sheet;
    QList<QPushButton *> m_buttons;
};

// The tap and keyboard behaviour every line of a sheet shares: a click or
// Enter/Space runs its tap action, Up and Down move the focus to the line
// above or below, and the line repaints its focus ring.
class TapLine : public QWidget
{
public:
    bool tappable() const { return bool(m_onTap); }
    void tap();

protected:
    explicit TapLine(std::function<void()> onTap, QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    std::function<void()> m_onTap;
};

// One painted line of a sheet table: cells by flex share and a trailing slot
// that is always exactly trailingWidth wide, so header, data and totals lines
// line up. A line with a tap action or a trailing control takes the focus:
// Up and Down move between lines, Enter and Space tap.
class SheetLine : public TapLine
{
    Q_OBJECT

public:
    static constexpr int trailingWidth = 96;

    SheetLine(const QStringList &cells, const QList<int> &flexes, bool header, bool muted = false,
              QWidget *trailing = nullptr, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    // Changes in place (a reload keeps the line, its focus and its place).
    void setCells(const QStringList &cells);
    void setMuted(bool muted);
    void setTrailing(QWidget *trailing);
    void setOnTap(std::function<void()> onTap);

    QStringList cells() const { return m_cells; }
    bool header() const { return m_header; }
    bool muted() const { return m_muted; }
    QWidget *trailing() const { return m_trailing; }
    // The cells' rectangles and the trailing slot in this widget.
    QList<QRect> cellRects() const;
    QRect trailingRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateFocusPolicy();
    QFont textFont() const;
    QStringList m_cells;
    QList<int> m_flexes;
    bool m_header;
    bool m_muted;
    QPointer<QWidget> m_trailing;
};

// Edit and delete buttons at the end of a line.
class RowMenu : public QWidget
{
    Q_OBJECT

public:
    RowMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent = nullptr);
    QPushButton *editButton() const { return m_edit; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    QPushButton *m_edit;
    QPushButton *m_delete;
};

// One row of the narrow layout: a numbered circle, the name with its amount
// and details, and a trailing control. Keys as SheetLine.
class PhoneRow : public TapLine
{
    Q_OBJECT

public:
    PhoneRow(int number, const QString &name, const QString &amount, const QString &details, bool muted,
             QWidget *trailing = nullptr, std::function<void()> onTap = {}, QWidget *parent = nullptr);
    void set(int number, const QString &name, const QString &amount, const QString &details, bool muted);
    void setTrailing(QWidget *trailing);
    void setOnTap(std::function<void()> onTap);

    QString name() const { return m_name; }
    QString amount() const { return m_amount; }
    QString details() const { return m_details; }
    bool muted() const { return m_muted; }
    QWidget *trailing() const { return m_trailing; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int textWidth(int w) const;
    int m_number = 0;
    QString m_name, m_amount, m_details;
    bool m_muted = false;
    QPointer<QWidget> m_trailing;
};

// The three-dot menu of a narrow row: "تعديل" and "حذف".
class PhoneMenu : public QToolButton
{
    Q_OBJECT

public:
    PhoneMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent = nullptr);
    QAction *editAction() const { return m_edit; }
    QAction *deleteAction() const { return m_delete; }

private:
    QAction *m_edit;
    QAction *m_delete;
};

// A heading inside a sheet screen.
class SectionTitle : public QWidget
{
    Q_OBJECT

public:
    SectionTitle(const QString &icon, const QString &title, const QString &trailing = {}, QWidget *parent = nullptr);
};

// Paints the card ground (fill, border, the theme's card radius) of a widget
// that holds a sheet table.
void paintCard(QWidget *w);

// A widget on the card ground.
class CardBox : public QWidget
{
    Q_OBJECT

public:
    explicit CardBox(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A thin rule between lines, indented on both sides.
QWidget *lineDivider(int indent, QWidget *parent = nullptr);

// The screen a piece belongs to (a widget marked with the property
// "sheetPage"), which outlives the content a reload replaces; else the window.
QWidget *pageOf(QWidget *w);

// Lets the scrolling area of the form holding `content` take the height the
// content asks for once it is laid out (up to the room the window leaves it).
void fitFormScroll(QWidget *content);

// A label of outside text (names, numbers): never read as rich text.
QLabel *plainLabel(const QString &text, qreal pixelSize, int weight, const QColor &color, QWidget *parent = nullptr);

namespace sheets_page {

// Why the sheet can no longer be edited; none for an open sheet.
std::optional<QString> lockText(const models::Sheet &sheet);

// Asks before a deletion; runs `action` through attempt() when confirmed and
// the screen is still there.
QCoro::Task<> confirmDelete(QWidget *context, Action action, const QString &message, const QString &title);

} // namespace sheets_page

} // namespace ui
