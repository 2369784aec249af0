#include "ui/home/inventory_page.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/reports/period.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/count_up.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/entrance.h"
#include "ui/frame/icon_label.h"
#include "ui/frame/keyed_rows.h"
#include "ui/frame/motion.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/repo_builder.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/shell.h"
#include "ui/frame/totals_strip.h"
#include "ui/frame/widgets.h"
#include "ui/home/load_table.h"
#include "ui/reports/report_preview.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

using models::LoadSums;
using models::TransferScope;

namespace ui {

namespace {

int currentYear()
{
    return format::localNow().date().year();
}

// Free coroutines with their arguments by value: the frame owns what it reads.
QCoro::Task<QList<int>> storeYears(QList<TransferScope> books)
{
    co_return Repo::instance().transferYears(books);
}

QCoro::Task<MonthLoads> storeLoads(QList<TransferScope> books, int year)
{
    co_return Repo::instance().yearLoads(books, year);
}

QCoro::Task<reports::Report> overrunsMonth(QString month)
{
    co_return reports::overrunsMonthReport(month, Repo::instance().overrunsMonth(month));
}

QLabel *plain(const QString &text, qreal px, int weight, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(theme::current().font(px, weight));
    return l;
}

// The state square of a year card: the state colour at 14 % behind its icon.
class StateSquare : public QWidget
{
public:
    StateSquare(const QString &icon, const QColor &colour, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_colour(colour)
    {
        setFixedSize(52, 52);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(m_colour, 0.14));
        const qreal r = theme::rr(16);
        p.drawRoundedRect(QRectF(rect()), r, r);
        icons::draw(p, QRectF(rect()), m_icon, m_colour, 28);
    }

private:
    QString m_icon;
    QColor m_colour;
};

// Makes a display widget answer a click, Enter or Space with `tap`.
class TapFilter : public QObject
{
public:
    TapFilter(QWidget *target, std::function<void()> tap)
        : QObject(target)
        , m_tap(std::move(tap))
    {
        target->setCursor(Qt::PointingHandCursor);
        target->setFocusPolicy(Qt::StrongFocus);
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *w = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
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
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
    }
};

} // namespace

// ---- sources ------------------------------------------------------------------------------

namespace inventory_page {

InventorySource branchInventory(bool overruns)
{
    const QList<TransferScope> books = overruns
                                           ? QList<TransferScope>{TransferScope::overruns, TransferScope::eOverruns}
                                           : QList<TransferScope>{TransferScope::cash, TransferScope::electronic};
    InventorySource source;
    source.title = overruns ? u"التجاوزات"_s : u"الجباية"_s;
    source.years = [books] { return storeYears(books); };
    source.loads = [books](int year) { return storeLoads(books, year); };
    if (overruns)
        source.monthReport = [](QString month) { return overrunsMonth(std::move(month)); };
    return source;
}

QStringList monthKeys(int year)
{
    QStringList keys;
    for (int m = 1; m <= 12; ++m)
        keys << QString::number(year) + u'-' + format::two(m);
    return keys;
}

LoadSums yearSums(const MonthLoads &loads)
{
    return LoadSums::sum(loads.values());
}

} // namespace inventory_page

// ---- YearCard -----------------------------------------------------------------------------

YearCard::YearCard(int year, const LoadSums &sums, bool current, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_year(year)
    , m_current(current)
    , m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("YearCard"));
    tapWith(this, [this] { tap(); });
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    new HoverLift(this);
    new Pressable(this);
    const Palette &pal = PaletteOf::pal();
    const QColor state = current ? pal.success : pal.accent2;

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(14);
    row->addWidget(new StateSquare(current ? u"event_repeat"_s : u"inventory_2"_s, state, this));

    auto *names = new QVBoxLayout;
    names->setSpacing(4);
    auto *title = plain(u"سنة "_s + QString::number(year), 18, QFont::Bold, this);
    title->setObjectName(QStringLiteral("YearTitle"));
    tone(title, "ink");
    auto *line = plain(stateText(), 13, QFont::DemiBold, this);
    line->setObjectName(QStringLiteral("YearState"));
    line->setStyleSheet(QStringLiteral("color: %1;").arg((current ? pal.success : pal.muted).name()));
    // On a phone the state line wraps rather than pushing the card wider.
    line->setWordWrap(true);
    line->setMinimumWidth(60);
    names->addStretch(1);
    names->addWidget(title);
    names->addWidget(line);
    names->addStretch(1);
    row->addLayout(names, 1);

    auto *totals = new QVBoxLayout;
    totals->setSpacing(2);
    auto *label = plain(u"الإجمالي السنوي"_s, 12.5, QFont::Normal, this);
    tone(label, "muted");
    label->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    m_total = new CountUp(sums.total(), theme::current().font(20, QFont::Bold), pal.accent, u" د.ع"_s, this);
    m_total->setObjectName(QStringLiteral("YearTotal"));
    // Shrinks into what is left beside the year's name rather than pushing it.
    m_total->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    totals->addStretch(1);
    totals->addWidget(label, 0, Qt::AlignTrailing);
    totals->addWidget(m_total, 0, Qt::AlignTrailing);
    totals->addStretch(1);
    row->addLayout(totals, 0);

    auto *chevron = new IconLabel(u"chevron_left"_s, 24, this);
    chevron->setTone("muted");
    row->addWidget(chevron, 0, Qt::AlignVCenter);
}

QString YearCard::stateText() const
{
    return m_current ? u"السنة الحالية — لغاية اليوم"_s : u"مغلقة — من 1/1 إلى 31/12"_s;
}

qint64 YearCard::total() const
{
    return m_total->value();
}

void YearCard::setSums(const LoadSums &sums)
{
    m_total->setValue(sums.total());
}

void YearCard::tap()
{
    if (m_onTap)
        m_onTap();
}

void YearCard::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setTransform(cardTransform(this));
    const qreal r = t.cardRadius;
    p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.cardBorder, hasFocus() ? 2 : 1));
    p.setBrush(t.pal.card);
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), r, r);
}

// ---- InventoryPage ------------------------------------------------------------------------

namespace {

RepoBuilder::Source sourceOf(const InventorySource &source)
{
    return source.fromServer ? RepoBuilder::Source::Request : RepoBuilder::Source::Store;
}

} // namespace

InventoryPage::InventoryPage(InventorySource source, bool embedded, QWidget *parent)
    : QWidget(parent)
    , m_source(std::move(source))
    , m_embedded(embedded)
{
    setObjectName(QStringLiteral("InventoryPage"));
    // The window title is the destination's name; the bar says what is counted.
    setWindowTitle(u"الجرد السنوي"_s);
    const QString title = u"الجرد السنوي — "_s + m_source.title;
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!embedded) {
        setProperty("ownAppBar", true);
        col->addWidget(new PageAppBar(title, this));
    }
    QPointer<InventoryPage> self(this);
    const InventorySource src = m_source;
    std::function<QCoro::Task<QList<Year>>()> loader = [src] { return load(src); };
    m_builder = new RepoBuilder(sourceOf(src), loader,
                                std::function<QWidget *(QWidget *, const QList<Year> &)>(
                                    [self](QWidget *parent, const QList<Year> &years) -> QWidget * {
                                        return self ? self->build(parent, years) : new QWidget(parent);
                                    }),
                                this);
    // The same years again: the cards take their new totals in place.
    m_builder->setUpdate<QList<Year>>([self](QWidget *, const QList<Year> &years) {
        if (!self)
            return false;
        const QList<YearCard *> shown = self->cards();
        if (!self->m_years)
            return false;
        const QList<Year> &before = *self->m_years;
        if (before.size() != years.size())
            return false;
        for (qsizetype i = 0; i < years.size(); ++i)
            if (before[i].year != years[i].year)
                return false;
        *self->m_years = years;
        for (YearCard *card : shown)
            for (const Year &y : years)
                if (y.year == card->year())
                    card->setSums(y.sums);
        return true;
    });
    col->addWidget(m_builder, 1);
}

QCoro::Task<QList<InventoryPage::Year>> InventoryPage::load(InventorySource source)
{
    QCoro::Task<QList<int>> asking = source.years();
    const QList<int> years = co_await asking;
    QList<Year> out;
    // One year after the other, in the order the source lists them.
    for (int year : years) {
        QCoro::Task<MonthLoads> reading = source.loads(year);
        const MonthLoads loads = co_await reading;
        out << Year{year, inventory_page::yearSums(loads)};
    }
    co_return out;
}

QList<YearCard *> InventoryPage::cards() const
{
    return m_builder->findChildren<YearCard *>();
}

void InventoryPage::openYear(int year)
{
    ShellScope::push(this, new YearInventoryPage(m_source, year));
}

QWidget *InventoryPage::build(QWidget *parent, const QList<Year> &years)
{
    // The cards are made ten at a time from the list the page holds, which an
    // update in place replaces.
    auto held = std::make_shared<QList<Year>>(years);
    m_years = held;
    const int thisYear = currentYear();
    QPointer<InventoryPage> self(this);
    ItemBuilder item = [held, thisYear, self](QWidget *parent, int i) -> QWidget * {
        const Year y = held->value(i);
        auto *card = new YearCard(y.year, y.sums, y.year == thisYear, [self, year = y.year] {
            if (self)
                self->openYear(year);
        });
        return new Entrance(qMin(i, 10), card, parent);
    };
    ItemBuilder gap = [](QWidget *parent, int) -> QWidget * {
        auto *w = new QWidget(parent);
        w->setFixedHeight(12);
        return w;
    };
    auto *list = new PagedListView(int(years.size()), 0, item, gap, QMargins(20, 12, 20, barRoom(this) + 40));
    return new PageBody(list, 900, parent);
}

// ---- YearInventoryPage --------------------------------------------------------------------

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
    const auto loads = m_source.loads;
    std::function<QCoro::Task<MonthLoads>()> loader = [loads, year] { return loads(year); };
    m_builder = new RepoBuilder(sourceOf(m_source), loader,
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
        if (m == self->m_shown && self->wideWindow() == self->m_wide)
            return true;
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
    const QString whose = m_source.subject.isEmpty() ? m_source.title : m_source.subject;
    return u"جرد "_s + whose + u" — سنة "_s + QString::number(m_year);
}

bool YearInventoryPage::wideWindow() const
{
    return window()->width() >= tableFrom;
}

void YearInventoryPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_watching) {
        m_watching = true;
        window()->installEventFilter(this);
    }
}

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
    m_wide = wideWindow();
    const Palette &pal = PaletteOf::pal();
    const LoadSums year = inventory_page::yearSums(loads);
    const bool tappable = bool(m_source.monthReport);

    const auto [scroll, column, col] =
        scrollBody(parent, {}, {20, 12, 20, barRoom(this) + 40}, 12, ScrollGround::filled, 1100);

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
    print->setProperty("focusKey", QStringLiteral("print"));
    connect(print, &QPushButton::clicked, this, [this] { this->print(); });
    col->addWidget(print, 0, Qt::AlignLeading);

    if (tappable) {
        auto *hint = plain(u"اضغط على الشهر لفتح تقريره الشهري، للمعاينة والطباعة."_s, 13, QFont::Normal, column);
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
        QList<LoadTable::Row> rows;
        for (const QString &key : keys)
            rows << LoadTable::Row{format::monthLabel(key), loads.value(key)};
        std::function<void(int)> onTap;
        if (tappable)
            onTap = [open, keys](int i) { open(keys.value(i)); };
        auto *table = new LoadTable(rows, year, u"الشهر"_s, onTap, column);
        const QList<LoadLine *> lines = table->lines(0);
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
    if (!m_source.monthReport)
        return;
    const auto make = m_source.monthReport;
    present([make, month] { return make(month); });
}

void YearInventoryPage::present(std::function<QCoro::Task<reports::Report>()> make)
{
    if (m_presenting)
        return; // a second press while the first preview is on its way
    m_presenting = true;
    [](QPointer<YearInventoryPage> page, std::function<QCoro::Task<reports::Report>()> make) -> QCoro::Task<> {
        const Action act = [page, make]() -> QCoro::Task<> {
            QCoro::Task<reports::Report> making = make();
            reports::Report report = co_await making;
            if (!page)
                co_return;
            QWidget *context = page;
            QCoro::Task<> shown = reports::openPreview(context, std::move(report));
            co_await shown;
        };
        QCoro::Task<bool> running = attempt(page, act);
        co_await running;
        if (page)
            page->m_presenting = false;
    }(QPointer<YearInventoryPage>(this), std::move(make));
}

} // namespace ui
