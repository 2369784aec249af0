#pragma once

// The dashboard's own pieces. Each is built once and takes new figures in
// place, so a reload or a change of scope or mode keeps scroll, focus, the
// follow-up list's length and the ranking's pick, and replays no entrance.

#include "ui/frame/components.h"
#include "ui/frame/shell.h"
#include "ui/management/admin_overview.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVariantAnimation;
class QVBoxLayout;

namespace ui {

class CountUp;
class ElidedLabel;
class GovChip;
class GovSelect;
class HolidayBanner;
class HolidayToggle;
class LoadedView;
class MoreButton;

namespace dashboard {

// A figure card: a 4-wide top edge, the icon in a tinted square, the title,
// a large value (an amount counting up, or a text) and the subtitle.
class Tile : public QWidget
{
    Q_OBJECT

public:
    struct Spec
    {
        QString icon;
        QColor color;
        QString title;
        std::optional<qint64> amount; // else `text`
        QString text;
        QString subtitle;
        Dest opens = Dest::home; // the destination a tap opens
        bool operator==(const Spec &other) const;
    };
    explicit Tile(QWidget *parent = nullptr);
    void set(const Spec &spec);
    const Spec &spec() const { return m_spec; }
    // The value as shown at rest.
    QString valueText() const;
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Spec m_spec;
    QLabel *m_icon;
    ElidedLabel *m_title;
    QStackedWidget *m_value;
    CountUp *m_amount;
    QLabel *m_text;
    ElidedLabel *m_subtitle;
};

// A mode strip: a wide gradient card of caption-over-value pairs.
class Strip : public QWidget
{
    Q_OBJECT

public:
    enum class Kind { overruns, electronic, back };
    Strip(Kind kind, std::function<void()> onTap, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    // (caption, value) pairs; the back strip takes one (title, line).
    void setPairs(const QList<std::pair<QString, QString>> &pairs);
    QList<std::pair<QString, QString>> pairs() const { return m_pairs; }
    void tap();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    std::function<void()> m_onTap;
    QList<std::pair<QString, QString>> m_pairs;
    QLayout *m_row; // a wrapping row of the pairs; the back strip one line
    QList<std::pair<QLabel *, QLabel *>> m_labels;
};

// One line of the ranking: rank disc, name, amount, percent, a bar.
class RankLine : public QWidget
{
    Q_OBJECT

public:
    explicit RankLine(QWidget *parent = nullptr);
    void set(int rank, const RankRow &row, const QColor &color);
    QString name() const;
    QString percentText() const;
    qreal barTarget() const { return m_target; }
    int rank() const { return m_rank; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_rank = 0;
    qint64 m_amount = 0;
    QColor m_color;
    QLayout *m_row; // a wrapping row of the pairs; the back strip one line
    ElidedLabel *m_name;
    QLabel *m_money;
    QLabel *m_percent;
    qreal m_bar = 0;
    qreal m_target = 0;
    bool m_placed = false;
    QVariantAnimation *m_anim;
};

// A quiet line: a green check mark and a muted text.
class Quiet : public QWidget
{
    Q_OBJECT

public:
    explicit Quiet(QWidget *parent = nullptr);
    void setText(const QString &text);
    QString text() const;

private:
    QLabel *m_text;
};

// A titled card with an action at its end and an optional menu.
class Panel : public QWidget
{
    Q_OBJECT

public:
    Panel(const QString &title, const QString &actionLabel, std::function<void()> action, QWidget *parent = nullptr);
    void setTitle(const QString &title);
    QString title() const;
    QVBoxLayout *content() const { return m_content; }
    QBoxLayout *header() const { return m_header; }
    QPushButton *actionButton() const { return m_action; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ElidedLabel *m_title;
    QPushButton *m_action;
    QBoxLayout *m_header;
    QVBoxLayout *m_content;
};

// The follow-up list: rows keyed by branch id, ten shown and ten more a time.
class FollowList : public QWidget
{
    Q_OBJECT

public:
    using Send = std::function<void(const FollowUp &)>;
    FollowList(Send send, QWidget *parent = nullptr);
    void setEntries(const QList<FollowUp> &entries, bool director);
    int shown() const { return m_list.shown(); }
    int count() const { return int(m_entries.size()); }
    QWidget *row(const QString &branchId) const { return m_list.row(int(m_list.keys().indexOf(branchId))); }
    QList<QWidget *> visibleRows() const;
    MoreButton *moreButton() const { return m_list.moreButton(); }

private:
    QWidget *makeRow(const FollowUp &entry);
    void fillRow(QWidget *row, const FollowUp &entry, bool director);
    Send m_send;
    QList<FollowUp> m_entries;
    // Rows keyed by branch: a branch still listed keeps its row, filled anew.
    KeyedRows m_list;
};

// The month's ranking, by governorate or by branch, with its own pick.
class TopPanel : public Panel
{
    Q_OBJECT

public:
    explicit TopPanel(std::function<void()> openRanking, QWidget *parent = nullptr);
    void apply(const AdminOverview &view);
    std::optional<QString> pick() const { return m_pick; }
    void setPick(const std::optional<QString> &governorate);
    bool governoratesCase() const;
    GovSelect *menu() const { return m_menu; }
    QList<RankLine *> lines() const;
    Quiet *quiet() const { return m_quiet; }

private:
    void refill();
    std::optional<QString> m_pick;
    std::optional<AdminOverview> m_view;
    GovSelect *m_menu;
    Quiet *m_quiet;
    QList<RankLine *> m_lines;
};

// The narrow screens' row of round shortcuts.
class Shortcuts : public QWidget
{
    Q_OBJECT

public:
    struct Item
    {
        Dest key;
        QString icon;
        QString label;
    };
    static QList<Item> itemsFor(bool sysadmin, bool director);
    Shortcuts(const QList<Item> &items, std::function<void(Dest)> open, QWidget *parent = nullptr);
    QList<QWidget *> buttons() const { return m_buttons; }
    const QList<Item> &items() const { return m_items; }

private:
    QList<Item> m_items;
    QList<QWidget *> m_buttons;
};

// The dark header: the title that types itself in, the branches counted,
// today's date and the scope chip, the mode's line, the month and the year.
class Hero : public QWidget
{
    Q_OBJECT

public:
    Hero(LoadedView *view, std::function<void()> compose, std::function<void()> reload, QWidget *parent = nullptr);
    void apply(const AdminOverview &view);
    void setNarrow(bool narrow);
    QString title() const { return m_fullTitle; }
    QString shownTitle() const;
    QString line() const;
    QString countText() const;
    CountUp *month() const { return m_month; }
    CountUp *year() const { return m_year; }
    HolidayToggle *toggle() const { return m_toggle; }
    QPushButton *compose() const { return m_compose; }
    QPushButton *refresh() const { return m_refresh; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_fullTitle;
    int m_typed = 0;
    QVariantAnimation *m_typing;
    bool m_electronic = false;
    bool m_overruns = false;
    QBoxLayout *m_outer;
    QLabel *m_title;
    QLabel *m_count;
    QLabel *m_date;
    GovChip *m_chip;
    QLabel *m_line;
    CountUp *m_month;
    QLabel *m_yearCaption;
    CountUp *m_year;
    QPushButton *m_compose = nullptr;
    HolidayToggle *m_toggle = nullptr;
    QPushButton *m_refresh;
    QWidget *m_logo;
};

// The page's scrolling column: every piece above, built once.
class Body : public QWidget
{
    Q_OBJECT

public:
    struct Hooks
    {
        std::function<void()> reload;
        std::function<void(const std::optional<FollowUp> &)> compose; // none: to all branches
        std::function<void(admin_dashboard::AdminMode)> switchMode;
        std::function<void(Dest)> open;
    };
    Body(LoadedView *view, Hooks hooks, QWidget *parent = nullptr);
    // The overview cut to the scope; the mode is read from the settings.
    void apply(const AdminOverview &scoped);
    void relayout();

    QScrollArea *scrollArea() const { return m_scroll; }
    Hero *hero() const { return m_hero; }
    QList<Tile *> tiles() const { return m_tiles; }
    Strip *overrunsStrip() const { return m_overrunsStrip; }
    Strip *electronicStrip() const { return m_electronicStrip; }
    Strip *backStrip() const { return m_backStrip; }
    FollowList *followList() const { return m_follow; }
    Panel *followPanel() const { return m_followPanel; }
    Quiet *followQuiet() const { return m_followQuiet; }
    TopPanel *topPanel() const { return m_top; }
    Shortcuts *shortcuts() const { return m_shortcuts; }
    HolidayBanner *banner() const { return m_banner; }
    QWidget *bannerBox() const { return m_bannerBox; }
    QList<QWidget *> entrances() const { return m_entrances; }
    int tileColumns() const { return m_columns; }
    bool stripsSideBySide() const;
    bool panelsSideBySide() const;
    bool narrow() const { return m_narrow; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *enter(QWidget *part);
    Hooks m_hooks;
    QScrollArea *m_scroll;
    QWidget *m_column;
    HolidayBanner *m_banner;
    QWidget *m_bannerBox;
    Hero *m_hero;
    Shortcuts *m_shortcuts;
    QWidget *m_shortcutsBox;
    QGridLayout *m_tileGrid;
    QList<Tile *> m_tiles;
    int m_columns = 0;
    QBoxLayout *m_strips;
    QWidget *m_stripsBox;
    Strip *m_overrunsStrip;
    Strip *m_electronicStrip;
    Strip *m_backStrip;
    QWidget *m_backBox;
    QBoxLayout *m_panels;
    Panel *m_followPanel;
    FollowList *m_follow;
    Quiet *m_followQuiet;
    TopPanel *m_top;
    QList<QWidget *> m_entrances;
    bool m_narrow = false;
    bool m_hasData = false;
};

} // namespace dashboard

} // namespace ui
