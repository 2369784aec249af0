#pragma once

#include "ui/frame/kept_paint.h"
#include "ui/home/phone_home.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QScrollArea;

// The branch office's first page: the wide home from a 600 wide window, the
// phone home below. Figures load once and after every store notification;
// a reload feeds the widgets already shown, so nothing replays.
namespace ui {

class CountUp;
class ModeCards;
class MonthCycleCard;
class PendingFigure;
class RepoBuilder;
class SectionGrid;

// The wide home's top card: the greeting, the main button, the bell and
// the untransferred figure.
class HomeHero : public QWidget
{
    Q_OBJECT

public:
    HomeHero(models::HomeMode mode, const Repo::Untransferred &pending, QWidget *parent = nullptr);
    void setPending(const Repo::Untransferred &pending);
    PendingFigure *pendingFigure() const { return m_pending; }
    QWidget *mainButton() const { return m_button; }
    static QString mainLabel(models::HomeMode mode);
    static QList<QColor> gradient(models::HomeMode mode);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    models::HomeMode m_mode;
    QWidget *m_logo;
    QWidget *m_run;
    QWidget *m_button;
    PendingFigure *m_pending = nullptr;
    KeptPaint m_kept;
};

// Today's amounts of all three books.
class Today : public QWidget
{
    Q_OBJECT

public:
    explicit Today(const models::HomeStats &stats, QWidget *parent = nullptr);
    void setStats(const models::HomeStats &stats);
    CountUp *total() const { return m_total; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CountUp *m_total;
    QList<CountUp *> m_lines;
    KeptPaint m_kept;
};

// One section of the wide home.
class SectionCard : public QWidget
{
    Q_OBJECT

public:
    SectionCard(const HomeSection &section, int number, QWidget *parent = nullptr);
    void setSection(const HomeSection &section);
    int code() const { return m_section.code; }
    std::optional<QColor> tint() const;
    QString captionText() const;
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintFace(QPainter &p, const QTransform &lift);
    HomeSection m_section;
    int m_number;
    QLabel *m_title;
    QLabel *m_subtitle;
    QLabel *m_badge;
    CountUp *m_count;
    QWidget *m_dot = nullptr;
    KeptPaint m_kept;
    // The glyph and the number, laid out once (drawn on the card as it
    // stands, not kept in its picture).
    KeptText m_glyph;
    KeptText m_numberText;
};

// The monthly cycle card beside today's amounts: a row of 3 : 2 from 760,
// else one above the other.
class CycleBand : public QWidget
{
    Q_OBJECT

public:
    CycleBand(QWidget *cycle, QWidget *today, QWidget *parent = nullptr);
    bool sideBySide() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QBoxLayout *m_box;
    QWidget *m_cycle, *m_today;
};

// The wide home (a window of 600 and more).
class WideHome : public QWidget
{
    Q_OBJECT

public:
    WideHome(const HomeData &data, const QList<HomeSection> &sections, QWidget *parent = nullptr);
    void setData(const HomeData &data, const QList<HomeSection> &sections);
    HomeHero *hero() const { return m_hero; }
    MonthCycleCard *cycleCard() const { return m_cycle; }
    Today *today() const { return m_today; }
    CycleBand *cycleBand() const { return m_band; }
    SectionGrid *sectionGrid() const { return m_grid; }
    QList<SectionCard *> cards() const { return m_cards; }
    ModeCards *modeCards() const { return m_modes; }
    QScrollArea *scrollArea() const { return m_scroll; }

private:
    QScrollArea *m_scroll;
    HomeHero *m_hero;
    MonthCycleCard *m_cycle;
    Today *m_today;
    CycleBand *m_band;
    SectionGrid *m_grid;
    QList<SectionCard *> m_cards;
    ModeCards *m_modes;
};

// What the home's builder shows: the wide or the phone home by the window's
// width, switched across 600 from the data at hand.
class HomeView : public QWidget
{
    Q_OBJECT

public:
    explicit HomeView(const HomeData &data, QWidget *parent = nullptr);
    // False when the mode changed: the view is built anew.
    bool setData(const HomeData &data);
    WideHome *wide() const;
    PhoneHome *phone() const;
    static bool phoneWidth(int windowWidth) { return windowWidth < 600; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void build();
    int windowWidth() const;
    HomeData m_data;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_watched;
    bool m_phone = false;
};

class HomePage : public QWidget
{
    Q_OBJECT

public:
    explicit HomePage(QWidget *parent = nullptr);
    RepoBuilder *builder() const { return m_builder; }
    HomeView *view() const;

private:
    RepoBuilder *m_builder;
};

} // namespace ui
