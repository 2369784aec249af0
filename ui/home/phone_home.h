#pragma once

#include "data/store/repo.h"
#include "ui/home/home_data.h"
#include "ui/home/home_sections.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;

// The branch home on a window narrower than 600, and the pieces the wide
// home shares with it (the mode cards, the grid).
namespace ui {

class CountUp;
class FigureRun;
class FitText;
class NoticeBanner;
class NoticeBell;
class PendingFigure;
class Ring;
class Typewriter;

// One round shortcut of the phone home.
struct HomeShortcut
{
    int code = 0;
    QString icon;
    QString label;

    static QList<HomeShortcut> of(models::HomeMode mode);
};

// Cells of equal width in rows, `gap` apart both ways; a cell is as high as
// its width over `aspect`, or its own height hint when `aspect` is 0.
class SectionGrid : public QWidget
{
    Q_OBJECT

public:
    using Columns = std::function<int(int width)>;
    SectionGrid(const QList<QWidget *> &cells, Columns columns, qreal aspect, QWidget *parent = nullptr);
    int columns() const { return m_columns(width()); }
    static int wideColumns(int bandWidth); // 3 from 900, 2 from 560, else 1
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, 0}; }
    QList<QWidget *> cells() const { return m_cells; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int cellHeight(int cellWidth) const;
    void place();
    QList<QWidget *> m_cells;
    Columns m_columns;
    qreal m_aspect;
};

// The swiper's first page: today's amount of the mode's book, the two other
// books in chips, the untransferred figure and the seven-day bars.
class TodayCard : public QWidget
{
    Q_OBJECT

public:
    TodayCard(const models::HomeStats &stats, const Repo::Untransferred &pending, models::HomeMode mode,
              const WeekDays &week, std::function<void()> onTap, QWidget *parent = nullptr);
    void setData(const models::HomeStats &stats, const Repo::Untransferred &pending, const WeekDays &week);

    // Target bar heights: 4 + 42 × amount / largest amount (4 each when all are 0).
    static QList<qreal> barHeights(const WeekDays &week);
    QList<qreal> barHeights() const { return barHeights(m_week); }
    QString title() const;
    CountUp *amount() const { return m_amount; }
    PendingFigure *pendingFigure() const { return m_pending; }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class Bars;
    models::HomeMode m_mode;
    WeekDays m_week;
    std::function<void()> m_tap;
    QLabel *m_title;
    CountUp *m_amount;
    QList<CountUp *> m_chips;
    QVBoxLayout *m_pendingBox;
    PendingFigure *m_pending = nullptr;
    Bars *m_bars;
};

// The ordinary mode's second page: this month's transfers against the cycle.
class MonthSlide : public QWidget
{
    Q_OBJECT

public:
    explicit MonthSlide(const QMap<QString, qint64> &monthByDay, QWidget *parent = nullptr);
    void setData(const QMap<QString, qint64> &monthByDay);
    // cycle × day of month / days of the month, halves away from zero; none
    // for a cycle of 0.
    static std::optional<qint64> required(qint64 cycle, const QDate &today);
    FigureRun *lines() const { return m_lines; }
    Ring *ring() const { return m_ring; }
    CountUp *done() const { return m_done; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CountUp *m_done;
    FigureRun *m_lines;
    Ring *m_ring;
};

// The year's total of the cash and electronic books; a tap opens the
// annual inventory.
class YearSoFarCard : public QWidget
{
    Q_OBJECT

public:
    YearSoFarCard(qint64 total, std::function<void()> onTap, QWidget *parent = nullptr);
    void setTotal(qint64 total);
    CountUp *total() const { return m_total; }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CountUp *m_total;
    std::function<void()> m_tap;
};

// Two pages side by side, turned by a horizontal drag or the indicators.
class WelcomeSwiper : public QWidget
{
    Q_OBJECT

public:
    WelcomeSwiper(QWidget *first, QWidget *second, QWidget *parent = nullptr);
    int page() const { return m_page; }
    qreal drag() const { return m_drag; }
    bool dragging() const { return m_dragging; }
    qreal stride() const { return width() + 16; }
    void go(int index);
    // The gesture: a start, moves by dx, an end with the horizontal
    // velocity in pixels per second.
    void dragStart();
    void dragUpdate(qreal dx);
    void dragEnd(qreal velocity);
    // Horizontal offset page i is drawn at now.
    qreal offsetOf(int i) const;
    QWidget *first() const { return m_pages[0]; }
    QWidget *second() const { return m_pages[1]; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int pageHeight(int w) const;
    QRectF indicator(int i) const;
    void animateTo(qreal shift);
    void place();
    QWidget *m_pages[2];
    int m_page = 0;
    qreal m_drag = 0;
    bool m_dragging = false;
    qreal m_shift = 0; // page × stride + drag, as drawn
    QVariantAnimation *m_anim;
    qreal m_indicator = 0; // 0 first page .. 1 second
    QVariantAnimation *m_indicatorAnim;
    // pointer tracking
    bool m_down = false;
    QPointF m_pressAt;
    qreal m_lastX = 0;
    QList<QPair<qint64, qreal>> m_samples;
};

// The home's mode cards: in the ordinary mode the violations and the
// electronic card (side by side from 760); else only the way back.
class ModeCards : public QWidget
{
    Q_OBJECT

public:
    explicit ModeCards(models::HomeMode mode, QWidget *parent = nullptr);
    bool sideBySide() const;
    QList<QWidget *> cards() const { return m_cards; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_box;
    QList<QWidget *> m_cards;
};

// A section of the phone grid.
class PhoneSectionCell : public QWidget
{
    Q_OBJECT

public:
    explicit PhoneSectionCell(const HomeSection &section, QWidget *parent = nullptr);
    void setSection(const HomeSection &section);
    int code() const { return m_section.code; }
    QString captionText() const;
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    HomeSection m_section;
    QLabel *m_title;
    CountUp *m_count;
    QLabel *m_badge;
    QWidget *m_dot = nullptr;
};

class PhoneHome : public QWidget
{
    Q_OBJECT

public:
    PhoneHome(const HomeData &data, const QList<HomeSection> &sections, QWidget *parent = nullptr);
    // Feeds new figures of the same mode to the widgets shown.
    void setData(const HomeData &data, const QList<HomeSection> &sections);
    WelcomeSwiper *swiper() const { return m_swiper; }
    TodayCard *todayCard() const { return m_today; }
    YearSoFarCard *yearCard() const { return m_year; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QList<PhoneSectionCell *> cells() const { return m_cells; }
    QList<QWidget *> shortcuts() const { return m_shortcuts; }

private:
    QScrollArea *m_scroll;
    QLabel *m_name;
    TodayCard *m_today;
    MonthSlide *m_month = nullptr;
    WelcomeSwiper *m_swiper;
    YearSoFarCard *m_year;
    QList<PhoneSectionCell *> m_cells;
    QList<QWidget *> m_shortcuts;
};

namespace phone_home {
// Pushes the annual inventory of the cash and electronic books, or of the
// violations books.
void openInventory(const QWidget *context, bool overruns);
// The phone header's logo: a tap takes the home back to the ordinary mode.
QWidget *logoButton(QWidget *parent);
// A section's tap, as its card and shortcut do.
void open(const QWidget *context, int code);
} // namespace phone_home

} // namespace ui
