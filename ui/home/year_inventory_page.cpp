/*
 * Shows the inventory of one year as a scrolling page with a totals strip, a print button and the
 * months, laid out as a table in a wide window and as cards in a narrow one. A RepoBuilder runs
 * the loader; build() turns a result into widgets, and for later results the update callback
 * decides whether the page can stay or must be built again. build() records the loads and the
 * layout it used, and that record serves the update callback, the resize check and printing. Print
 * and month taps both end in present(), which lets one preview run at a time.
 */
#include "ui/home/year_inventory_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "printing/reports/period.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/widgets.h"
#include "ui/home/inventory_builder.h"
#include "ui/home/load_card.h"
#include "ui/home/load_table.h"
#include "ui/reports/report_preview.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

using models::LoadSums;

namespace ui {

namespace {

// Makes a display widget answer a click, Enter or Space with `tap`.
class TapFilter : public QObject
{
public:
    // The filter is a child of `target`, so it is deleted with the widget it watches and callers
    // need not keep the pointer.
    TapFilter(QWidget *target, std::function<void()> tap)
        : QObject(target)
        , m_tap(std::move(tap))
    {
        target->setCursor(Qt::PointingHandCursor);
        // A plain QWidget takes no focus from a click or Tab. StrongFocus allows both, and without
        // focus the key presses handled below would not arrive.
        target->setFocusPolicy(Qt::StrongFocus);
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The cast holds because the filter is installed on `target` alone, which is a QWidget.
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            // A widget that was pressed still receives the release when the mouse has moved off
            // it, so the position is checked: dragging away from the card before letting go
            // cancels the tap.
            if (e->button() == Qt::LeftButton && w->rect().contains(e->position().toPoint())) {
                m_tap();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                m_tap();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            // The repaint lets MonthCard draw or drop its focus ring. The branch ends in `return
            // false`, so the widget still handles the focus event itself.
            w->update();
        }
        return false;
    }

private:
    std::function<void()> m_tap;
};

// A narrow month card that opens its report: a focus ring over the card.
class MonthCard : public LoadCard
{
public:
    using LoadCard::LoadCard;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        LoadCard::paintEvent(event);
        if (!hasFocus())
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(theme::current().pal.accent, 2));
        p.setBrush(Qt::NoBrush);
        const qreal r = theme::rr(theme::current().cardRadius);
        // The 2 px pen is centred on its path, so an inset of 1 px puts the ring from 0 to 2 px
        // inside the edge and nothing of it is cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
    }
};

} // namespace

YearInventoryPage::YearInventoryPage(InventorySource source, int year, QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_year(year)
{
    setObjectName(QStringLiteral("YearInventoryPage"));
    setWindowTitle(title());
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new PageAppBar(title(), this));
    QPointer<YearInventoryPage> self(this);
    // The loader captures copies of the function and the year instead of the page, so a load that
    // is still running when the page goes away does not touch it.
    const auto loads = m_source.loads;
    std::function<QCoro::Task<MonthLoads>()> loader = [loads, year] { return loads(year); };
    m_builder = new RepoBuilder(inventory_page::sourceOf(m_source), loader,
                                std::function<QWidget *(QWidget *, const MonthLoads &)>(
                                    [self](QWidget *parent, const MonthLoads &m) -> QWidget * {
                                        return self ? self->build(parent, m) : new QWidget(parent);
                                    }),
                                this);
    // Nothing moved: keep the page as it is (focus, scroll).
    // Nothing moved: the page stays as it is. Otherwise it is built anew (the
    // builder keeps the scroll) and the focus goes back to the same month.
    m_builder->setUpdate<MonthLoads>([self](QWidget *content, const MonthLoads &m) {
        if (!self)
            return false;
        // Both tests are needed. With equal loads but a page built at 800 px and a window now 650
        // px wide, m_wide is true and wideWindow() false, so the page must be rebuilt as cards.
        if (m == self->m_shown && self->wideWindow() == self->m_wide)
            return true;
        // The walk goes upwards because the focus may sit in a child of the widget that carries
        // the key. Focus outside `content` is ignored, which leaves m_refocus empty, and build()
        // then moves no focus.
        self->m_refocus.clear();
        for (QWidget *w = QApplication::focusWidget(); w && w != content; w = w->parentWidget())
            if (w->property("focusKey").isValid() && content->isAncestorOf(w)) {
                self->m_refocus = w->property("focusKey").toString();
                break;
            }
        return false;
    });
    col->addWidget(m_builder, 1);
}

QString YearInventoryPage::title() const
{
    // A subject takes the place of the source's own title in the page title; the title is used
    // when the subject is empty.
    const QString whose = m_source.subject.isEmpty() ? m_source.title : m_source.subject;
    return u"جرد "_s + whose + u" — سنة "_s + QString::number(m_year);
}

bool YearInventoryPage::wideWindow() const
{
    // Measures the top-level window and not this widget. The limit itself counts as wide: 700
    // gives the table, 699 the cards.
    return window()->width() >= tableFrom;
}

void YearInventoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The filter goes on at the first show because in the constructor the page may not yet sit in
    // its final window. The flag skips this on later shows.
    if (!m_watching) {
        m_watching = true;
        window()->installEventFilter(this);
    }
}

// Acts on the window's resizes while data is on screen, so a load that is running or has failed is
// left alone. The comparison is with the layout last built, so resizing within one side of the
// limit does not reload. The reload leads to the update callback, which sees the changed layout
// and asks for a rebuild.
bool YearInventoryPage::eventFilter(QObject *watched, QEvent *event)
{
    // The months switch between table and cards at once when the window
    // crosses the width.
    if (event->type() == QEvent::Resize && watched == window() && m_builder->state() == RepoBuilder::State::Data &&
        wideWindow() != m_wide)
        m_builder->reload();
    return QWidget::eventFilter(watched, event);
}

QWidget *YearInventoryPage::build(QWidget *parent, const MonthLoads &loads)
{
    m_shown = loads;
    // The choice of table or cards below reads this stored value instead of measuring again, so
    // the record cannot differ from what was built.
    m_wide = wideWindow();
    const Palette &pal = PaletteOf::pal();
    const LoadSums year = inventory_page::yearSums(loads);
    // Without a month report the months are plain display: no hint, no chevrons and no tap
    // handlers. The print button stays, as it needs only the loads.
    const bool tappable = bool(m_source.monthReport);

    const auto [scroll, column, col] =
        scrollBody(parent, {}, {20, 12, 20, barRoom(this) + 40}, 12, ScrollGround::filled, 1100);

    // Industrial and high commercial loads are added into one figure, so 30 and 12 appear as 42;
    // the strip thus has five categories and the year's total.
    col->addWidget(new TotalsStrip({{u"المنزلي"_s, year.home},
                                    {u"التجاري"_s, year.commercial},
                                    {u"الزراعي"_s, year.agricultural},
                                    {u"الحكومي"_s, year.government},
                                    {u"الأحمال العالية"_s, year.industrial + year.highCommercial},
                                    {u"الإجمالي السنوي"_s, year.total()}},
                                   {}, column));

    auto *print = new QPushButton(u"معاينة وطباعة"_s, column);
    print->setObjectName(QStringLiteral("PrintInventory"));
    print->setProperty("kind", QStringLiteral("tonal"));
    print->setIcon(icons::icon(QStringLiteral("print"), pal.accent, 20));
    print->setCursor(Qt::PointingHandCursor);
    // Shares the property used for the month keys, so a rebuild can give the focus back to this
    // button as it does to a month.
    print->setProperty("focusKey", QStringLiteral("print"));
    // `this->` is needed because the local variable `print` hides the method of the same name.
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    col->addWidget(print, 0, Qt::AlignLeading);

    if (tappable) {
        auto *hint = ui::label(u"اضغط على الشهر لفتح تقريره الشهري، للمعاينة والطباعة."_s, theme::current().font(13, QFont::Normal), nullptr, column);
        hint->setObjectName(QStringLiteral("MonthHint"));
        hint->setWordWrap(true);
        tone(hint, "muted");
        col->addWidget(hint);
    }

    const QStringList keys = inventory_page::monthKeys(m_year);
    QPointer<YearInventoryPage> self(this);
    const auto open = [self](const QString &key) {
        if (self)
            self->openMonth(key);
    };
    if (m_wide) {
        // The rows follow the month keys of the year and not the loads, so their number and order
        // do not depend on what was loaded.
        QList<LoadTable::Row> rows;
        for (const QString &key : keys)
            rows << LoadTable::Row{format::monthLabel(key), loads.value(key)};
        // Stays empty without a month report. Otherwise the table's row index is turned into a
        // month key; value() gives an empty string for an index out of range instead of failing.
        std::function<void(int)> onTap;
        if (tappable)
            onTap = [open, keys](int i) { open(keys.value(i)); };
        auto *table = new LoadTable(rows, year, u"الشهر"_s, onTap, column);
        const QList<LoadLine *> lines = table->lines(0);
        // The first line of the table is passed over: keys[0] goes to lines[1], keys[1] to
        // lines[2]. The second bound keeps a shorter list of lines from being read past its end.
        for (int i = 0; i < keys.size() && i + 1 < lines.size(); ++i)
            lines[i + 1]->setProperty("focusKey", keys[i]);
        col->addWidget(table);
    } else {
        auto *cards = new QVBoxLayout;
        cards->setSpacing(10);
        for (const QString &key : keys) {
            QWidget *chevron = nullptr;
            if (tappable) {
                auto *icon = new IconLabel(u"chevron_left"_s, 22);
                icon->setTone("muted");
                chevron = icon;
            }
            // MonthCard differs from LoadCard just by its focus ring, so it is used where the card
            // can be tapped and focused.
            LoadCard *card = tappable ? new MonthCard(format::monthLabel(key), loads.value(key), chevron, column)
                                      : new LoadCard(format::monthLabel(key), loads.value(key), nullptr, column);
            card->setProperty("focusKey", key);
            if (tappable)
                new TapFilter(card, [open, key] { open(key); });
            cards->addWidget(card);
        }
        col->addLayout(cards);
    }
    col->addStretch(1);
    if (!m_refocus.isEmpty()) {
        // After the builder has put the new content in place.
        const QString key = std::exchange(m_refocus, QString());
        QPointer<QScrollArea> area(scroll);
        QTimer::singleShot(0, this, [area, key] {
            if (!area)
                return;
            // A widget may carry the key and yet take no focus, so the policy is checked too. If
            // nothing matches, the focus stays where it is.
            for (QWidget *w : area->findChildren<QWidget *>())
                if (w->property("focusKey").toString() == key && w->focusPolicy() != Qt::NoFocus) {
                    w->setFocus(Qt::OtherFocusReason);
                    return;
                }
        });
    }
    return scroll;
}

void YearInventoryPage::print()
{
    // The report of what is on screen, not of a later read.
    const MonthLoads loads = m_shown;
    // An empty subject is passed to the report as no value instead of as an empty name.
    const std::optional<QString> whose =
        m_source.subject.isEmpty() ? std::nullopt : std::optional<QString>(m_source.subject);
    const QString title = m_source.title;
    const int year = m_year;
    present([whose, loads, title, year]() -> QCoro::Task<reports::Report> {
        co_return reports::inventoryReport(whose, loads, title, year);
    });
}

void YearInventoryPage::openMonth(const QString &month)
{
    // The page adds no month taps without a report, but this method is public, so it checks for
    // itself.
    if (!m_source.monthReport)
        return;
    const auto make = m_source.monthReport;
    present([make, month] { return make(month); });
}

void YearInventoryPage::present(std::function<QCoro::Task<reports::Report>()> make)
{
    if (m_presenting)
        return; // a second press while the first preview is on its way
    // A QCoro task runs at once up to its first suspension, so the flag has to be up before the
    // coroutine below is called.
    m_presenting = true;
    // The lambda captures nothing and takes its state as parameters. Parameters are moved into the
    // coroutine frame, while captures would vanish with the temporary lambda at the end of this
    // statement, although the coroutine runs on.
    [](QPointer<YearInventoryPage> page, std::function<QCoro::Task<reports::Report>()> make) -> QCoro::Task<> {
        // This lambda does have captures. They last because `act` is a local of the outer
        // coroutine, which waits for `running` before it ends.
        const Action act = [page, make]() -> QCoro::Task<> {
            QCoro::Task<reports::Report> making = make();
            reports::Report report = co_await making;
            // The page may have been closed while the report was being made; then no preview
            // opens.
            if (!page)
                co_return;
            QWidget *context = page;
            QCoro::Task<> shown = reports::openPreview(context, std::move(report));
            co_await shown;
        };
        QCoro::Task<bool> running = attempt(page, act);
        co_await running;
        // `act` waits for the preview's task as well as for the report, so further presses are
        // ignored until both have ended.
        if (page)
            page->m_presenting = false;
    }(QPointer<YearInventoryPage>(this), std::move(make));
}

} // namespace ui
