/*
 * Shows one month's overrun sums under a month stepper and prints them through a report preview. A
 * month change goes through go(), which updates the month, the stepper and the loaded view's key;
 * the loader then reads the month from the page. When figures arrive, the view's builder stores
 * the sums and the layout width before it builds the widgets. follow() ties the print button and
 * the stored sums to the view's state, while the resize and show events rebuild the figures if the
 * window has crossed the width limit.
 */
#include "ui/home/overruns_monthly_page.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/report_tables.h"
#include "printing/reports/period.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/labels.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/month_stepper.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/home/costs_card.h"
#include "ui/home/load_card.h"
#include "ui/home/load_table.h"
#include "ui/home/whole.h"
#include "ui/reports/report_preview.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

// ---- MonthlyHeading -------------------------------------------------------------------------

// A section heading in the violations colour with a rule after it.
class MonthlyHeading : public QWidget
{
    Q_OBJECT

public:
    explicit MonthlyHeading(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
};

MonthlyHeading::MonthlyHeading(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setObjectName(QStringLiteral("MonthlyHeading"));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize MonthlyHeading::sizeHint() const
{
    const QFontMetrics fm(theme::current().font(16, QFont::ExtraBold));
    // The extra 10 is blank space under the text; paintEvent takes the same 10 off the height.
    return {300, fm.height() + 10};
}

QSize MonthlyHeading::minimumSizeHint() const
{
    // Much narrower than the hint, so the heading can shrink with the page; the painted text is
    // then elided.
    return {60, sizeHint().height()};
}

void MonthlyHeading::paintEvent(QPaintEvent *)
{
    const QColor red = PaletteOf::overrun();
    const QFont f = theme::current().font(16, QFont::ExtraBold);
    const QFontMetrics fm(f);
    QPainter p(this);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF line(4, 0, width() - 8, height() - 10);
    // Six shares of text, 10 of space, one share of rule.
    const qreal share = qMax<qreal>(0, line.width() - 10) / 7;
    // A width of 368 gives a line of 360: less 10 that is 350, so a share is 50, the text gets 300
    // and the rule 50.
    const qreal textW = share * 6;
    const QRectF text = rtl ? QRectF(line.right() - textW, line.top(), textW, line.height())
                            : QRectF(line.left(), line.top(), textW, line.height());
    p.setFont(f);
    p.setPen(red);
    // AlignAbsolute stops Qt from mirroring left and right again in a right-to-left layout, as the
    // side is already chosen here.
    p.drawText(text, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute,
               elided(fm, m_text, int(textW)));
    const qreal y = line.center().y();
    const QRectF r = rtl ? QRectF(line.left(), y, share, 1) : QRectF(line.right() - share, y, share, 1);
    p.fillRect(r, theme::alpha(red, 0.25));
}

// ---- OverrunsMonthlyPage --------------------------------------------------------------------

QString OverrunsMonthlyPage::titleFor(const std::optional<QString> &branch)
{
    return branch ? u"التقرير الشهري — "_s + *branch : u"التقرير الشهري للتجاوزات"_s;
}

// The parameters are moved from, so the title is made from m_branch, which is declared, and
// therefore initialised, before m_bar. Without a start month the page opens on the current local
// month.
OverrunsMonthlyPage::OverrunsMonthlyPage(Loader loader, std::optional<QString> branch,
                                         std::optional<QString> governorate, std::optional<QString> startMonth,
                                         QWidget *parent)
    : QWidget(parent)
    , m_loader(std::move(loader))
    , m_branch(std::move(branch))
    , m_governorate(std::move(governorate))
    , m_month(startMonth.value_or(format::monthKey(format::localNow())))
    , m_bar(new PageAppBar(titleFor(m_branch), this))
{
    setObjectName(QStringLiteral("OverrunsMonthlyPage"));
    setProperty("ownAppBar", true);
    setWindowTitle(titleFor(m_branch));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(m_bar);

    const ScrollBody scrolled = scrollBody(this, {}, {20, 8, 20, barRoom(this) + 40}, 0, ScrollGround::filled, 1000);
    auto *scroll = scrolled.area;
    auto *body = scrolled.body;
    m_column = scrolled.column;

    auto *top = new QWidget(body);
    top->setObjectName(QStringLiteral("MonthlyTop"));
    auto *flow = new FlowLayout(top, 10, 8);
    // The stepper's callback holds a guarded pointer, so a call that comes after the page is
    // destroyed does nothing.
    QPointer<OverrunsMonthlyPage> self(this);
    m_stepper = new MonthStepper(
        m_month,
        [self](const QString &month) {
            if (self)
                self->go(month);
        },
        top);
    flow->addWidget(m_stepper);
    m_print = new QPushButton(u"معاينة وطباعة"_s, top);
    m_print->setObjectName(QStringLiteral("MonthlyPrint"));
    m_print->setProperty("kind", QStringLiteral("tonal"));
    m_print->setCursor(Qt::PointingHandCursor);
    connect(m_print, &QPushButton::clicked, this, &OverrunsMonthlyPage::print);
    flow->addWidget(m_print);
    m_column->addWidget(top);
    m_column->addSpacing(12);
    // The month is the key: a month stepped to shows the spinner, not the month left.
    m_view = new LoadedView(std::function<QCoro::Task<models::OverrunsMonthSums>()>([this] { return m_loader(m_month); }),
                            std::function<QWidget *(QWidget *, const models::OverrunsMonthSums &, ScreenLoader::Reload)>(
                                [this](QWidget *parent, const models::OverrunsMonthSums &sums, ScreenLoader::Reload) {
                                    // Stored before figures() runs, because that method picks its
                                    // layout from m_wide. The resize and show events later compare
                                    // the window with this value to see whether the shown layout
                                    // still fits.
                                    m_data = sums;
                                    m_wide = wideWindow();
                                    QWidget *shown = figures(parent, sums);
                                    shown->setObjectName(QStringLiteral("MonthlyFigures"));
                                    return shown;
                                }),
                            m_month, body);
    m_view->setObjectName(QStringLiteral("Monthly"));
    m_view->setClearOnKey(true);
    m_view->setFailureTitle(u"تعذّر جلب التقرير"_s);
    // Connected before start() below, so that the first load's outcome is not missed.
    connect(m_view, &ScreenLoader::settled, this, &OverrunsMonthlyPage::follow);
    m_column->addWidget(m_view);
    m_column->addStretch(1);

    outer->addWidget(scroll, 1);

    restyle();
    // The figures take their fonts and colours from the theme while being built, so a theme change
    // needs a rebuild as well as new styles for the bar and button.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        restyle();
        m_view->rebuild();
    });
    m_view->start();
    // Sets the print button for the state right after the start, without waiting for the load to
    // settle.
    follow();
}

void OverrunsMonthlyPage::restyle()
{
    const QColor red = PaletteOf::overrun();
    m_bar->setTitleColor(red, true);
    m_print->setIcon(icons::icon(QStringLiteral("print"), red, 20));
    // HexArgb keeps the alpha in the colour text; the plain RGB form would turn the faint 0.12 and
    // 0.06 backgrounds into solid red.
    m_print->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }"
                                          "QPushButton:hover { background: %3; }"
                                          "QPushButton:disabled { background: %4; color: %5; }")
                               .arg(theme::alpha(red, 0.12).name(QColor::HexArgb), red.name(QColor::HexArgb),
                                    theme::alpha(red, 0.2).name(QColor::HexArgb),
                                    theme::alpha(red, 0.06).name(QColor::HexArgb),
                                    theme::alpha(red, 0.45).name(QColor::HexArgb)));
}

void OverrunsMonthlyPage::go(const QString &month)
{
    // The month is set before the key changes, because the view's loader and the figures read
    // m_month rather than receive it. The closing follow() then brings the print button in line
    // with the view's new state.
    m_month = month;
    m_stepper->setMonth(month);
    m_view->setKey(month);
    follow();
}

OverrunsMonthlyPage::State OverrunsMonthlyPage::state() const
{
    switch (m_view->state()) {
    case ScreenLoader::State::Data:
        return State::Data;
    case ScreenLoader::State::Failed:
        return State::Failed;
    case ScreenLoader::State::Waiting:
        break;
    }
    return State::Loading;
}

QString OverrunsMonthlyPage::failure() const { return m_view->failure(); }

QWidget *OverrunsMonthlyPage::content() const
{
    QWidget *shown = m_view->content();
    // On failure the view's content is searched for its EmptyState, and that is returned; if there
    // is none, the content itself is.
    if (shown && m_view->state() == ScreenLoader::State::Failed)
        if (auto *empty = shown->findChild<EmptyState *>())
            return empty;
    return shown;
}

// Print follows what is shown: only figures can be printed.
void OverrunsMonthlyPage::follow()
{
    // Dropping the sums here keeps data() from giving the figures of a month that is no longer
    // shown.
    if (m_view->state() != ScreenLoader::State::Data)
        m_data.reset();
    m_print->setEnabled(m_view->state() == ScreenLoader::State::Data);
    fitMargins();
}

bool OverrunsMonthlyPage::wideWindow() const
{
    // Measures the top-level window, not the page: 600 counts as wide, 599 as narrow.
    return window()->width() >= wideFrom;
}

// The same margins as the constructor gives scrollBody; a change to one must be made to the other,
// or the column shifts on the first follow().
void OverrunsMonthlyPage::fitMargins() { m_column->setContentsMargins(20, 8, 20, barRoom(this) + 40); }

QWidget *OverrunsMonthlyPage::figures(QWidget *parent, const models::OverrunsMonthSums &s) const
{
    const theme::Theme &t = theme::current();
    auto *box = new QWidget(parent);
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Made without a parent; adding it to the layout gives it to box, which then owns it.
    col->addWidget(new Entrance(0, new Whole(m_month, s)));
    col->addSpacing(16);
    col->addWidget(new MonthlyHeading(u"مبالغ القوائم — النقدية والإلكترونية"_s, box));
    const QString cashLabel = u"التجاوزات النقدية"_s;
    const QString eLabel = u"التجاوزات الإلكترونية"_s;
    // The wide table takes the combined lists as its total, while the narrow form shows them as a
    // third card.
    if (m_wide) {
        col->addWidget(
            new Entrance(1, new LoadTable({{cashLabel, s.cash}, {eLabel, s.electronic}}, s.lists(), u"البيان"_s)));
    } else {
        const QList<QPair<QString, models::LoadSums>> cards = {
            {cashLabel, s.cash}, {eLabel, s.electronic}, {u"المجموع"_s, s.lists()}};
        // The three cards get entrance indexes 1, 2 and 3. The costs card below has a fixed 2, so
        // in the narrow form it shares the second card's index.
        int index = 1;
        for (const auto &[title, sums] : cards) {
            col->addWidget(new Entrance(index++, new LoadCard(title, sums)));
            col->addSpacing(10);
        }
    }
    col->addSpacing(16);
    col->addWidget(new MonthlyHeading(u"تفاصيل الكلف"_s, box));
    col->addWidget(new Entrance(2, new CostsCard(s)));
    col->addSpacing(8);
    auto *note = new QLabel(u"المبالغ من الترحيلات المؤرّخة في "_s + format::monthLabel(m_month) +
                                u"، النقدية والإلكترونية مجموعة في كشف واحد."_s,
                            box);
    note->setObjectName(QStringLiteral("MonthlyNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    note->setFont(t.font(12.5));
    note->setStyleSheet(colorSheet(t.pal.muted));
    col->addWidget(note);
    return box;
}

void OverrunsMonthlyPage::print()
{
    // m_data is dereferenced below, so both the state and the value are tested; a direct call
    // while loading or after a failure does nothing.
    if (state() != State::Data || !m_data)
        return;
    QPointer<OverrunsMonthlyPage> page(this);
    // Values are copied out of the page, so the report keeps the month and sums that were shown at
    // the call, even if the page steps to another month or closes.
    const QString month = m_month;
    const models::OverrunsMonthSums sums = *m_data;
    const std::optional<QString> branch = m_branch;
    const std::optional<QString> governorate = m_governorate;
    attempt(this, [page, month, sums, branch, governorate]() -> QCoro::Task<> {
        if (!page)
            co_return;
        QWidget *context = page;
        auto report = ::reports::overrunsMonthReport(month, sums, branch, governorate);
        co_await ::reports::openPreview(context, std::move(report));
    });
}

void OverrunsMonthlyPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds when the window crosses the limit, not on each resize: 700 to 650 changes nothing,
    // 650 to 590 swaps the table for cards.
    if (state() == State::Data && wideWindow() != m_wide)
        m_view->rebuild();
}

void OverrunsMonthlyPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The phone bar's room changes with the shell's layout.
    if (Shell *shell = ShellScope::of(this); shell && !m_followsShell) {
        // A page can be shown many times; the flag keeps it to one connection, so the margins are
        // not refitted several times per layout change.
        m_followsShell = true;
        connect(shell, &Shell::layoutChanged, this, [this] { fitMargins(); });
    }
    // The window's width may have changed while the page was hidden, or the page may have joined
    // another window since the figures were built.
    if (state() == State::Data && wideWindow() != m_wide)
        m_view->rebuild();
    fitMargins();
}

OverrunsMonthlyPage::Loader overruns_page::storeLoader()
{
    // The repo read is synchronous and is wrapped in a coroutine to fit the Loader type. The month
    // is taken by value, so the coroutine frame holds its own copy.
    return [](QString month) -> QCoro::Task<models::OverrunsMonthSums> {
        co_return Repo::instance().overrunsMonth(month);
    };
}

} // namespace ui

#include "overruns_monthly_page.moc"
