/*
 * Shows the department's holidays as a list of cards and lets the user add or delete one. A
 * LoadedView runs the loading coroutine and hands each list to build(), which makes the banner,
 * the note and the cards from it. add() and remove() wait for a dialog and a cloud call, then go
 * through bump(), which gives the view a new key so that the list is read again. The static
 * helpers turn a holiday and a given day into a state and its texts, and the functions in the
 * holidays namespace serve the add form.
 */
#include "ui/management/holidays.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "ui/account/settings_page.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/labels.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/page_body.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/show_more.h"
#include "ui/frame/wide_add_button.h"
#include "ui/frame/widgets.h"
#include "ui/management/holiday_banner.h"
#include "ui/management/holiday_glyph.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace models;

namespace ui {

namespace {

QColor stateColor(HolidaysPage::State s)
{
    const Palette &p = PaletteOf::pal();
    // There is no default case, so a compiler that checks enum switches can point out a State
    // added later. upcoming breaks out to the last return, which also gives a colour for a value
    // outside the enum.
    switch (s) {
    case HolidaysPage::State::current:
        return p.success;
    case HolidaysPage::State::past:
        return p.muted;
    case HolidaysPage::State::upcoming:
        break;
    }
    return p.accent2;
}

} // namespace

// ---- the page ----------------------------------------------------------------------------------

HolidaysPage::State HolidaysPage::stateOf(const Holiday &h, const QDate &today)
{
    // A day inside the holiday is settled first, so the last day alone can then tell past from
    // upcoming. A holiday whose to() is 5 May is past on 6 May.
    if (h.covers(today))
        return State::current;
    if (h.to() < today)
        return State::past;
    return State::upcoming;
}

// The note wins when there is one. Otherwise the title is made from the day count, with the
// singular word for 1 alone: days = 1 gives "عطلة 1 يوم" and days = 3 gives "عطلة 3 أيام".
QString HolidaysPage::titleOf(const Holiday &h)
{
    if (!h.note.isEmpty())
        return h.note;
    return QStringLiteral("عطلة ") + QString::number(h.days) + QLatin1Char(' ')
         + (h.days == 1 ? QStringLiteral("يوم") : QStringLiteral("أيام"));
}

// Puts the state's words after the date range. The state comes from stateOf(), as the card's icon
// colour does, so the two agree as long as both are given the same today.
QString HolidaysPage::subtitleOf(const Holiday &h, const QDate &today)
{
    QString s = format::rangeLabel(format::dayKey(h.dateFrom), format::dayKey(h.to()));
    switch (stateOf(h, today)) {
    case State::current:
        return s + QStringLiteral("  •  مفعّلة الآن");
    case State::past:
        return s + QStringLiteral("  •  انتهت");
    case State::upcoming:
        break;
    }
    return s + QStringLiteral("  •  قادمة");
}

HolidaysPage::HolidaysPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HolidaysPage"));
    setWindowTitle(QStringLiteral("وضع العطلة"));
    setProperty("ownAppBar", true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(QStringLiteral("وضع العطلة"), this);
    col->addWidget(m_bar);
    // The coroutine captures nothing, so a load still waiting when the page is deleted touches no
    // member of it.
    std::function<QCoro::Task<QList<Holiday>>()> load = []() -> QCoro::Task<QList<Holiday>> {
        auto task = Cloud::instance().management().listHolidays();
        co_return co_await std::move(task);
    };
    // The builder may hold a plain this because m_view is a child of the page and is deleted with
    // it.
    std::function<QWidget *(QWidget *, const QList<Holiday> &, LoadedView::Reload)> builder =
        [this](QWidget *parent, const QList<Holiday> &list, LoadedView::Reload) { return build(parent, list); };
    m_view = new LoadedView(load, builder, m_version, this);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view, [this] { bump(); });
}

// Makes the view load again by handing it a key it has not had: m_version only grows, so the first
// call turns 0 into 1. Refreshing, adding and deleting share this one counter.
void HolidaysPage::bump()
{
    ++m_version;
    m_view->setKey(m_version);
}

// Builds the whole scrolled body from one list. The date is read once, so the banner, the icon
// colours and the subtitles agree on what today is, even for cards that are made later.
QWidget *HolidaysPage::build(QWidget *parent, const QList<Holiday> &list)
{
    const QDate today = format::localNow().date();
    auto *scroll = scrollingArea(parent, QStringLiteral("HolidaysScroll"));
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(16, 16, 16, 16 + barRoom(this));
    col->setSpacing(12);
    col->addWidget(new WideAddButton(QStringLiteral("تفعيل وضع العطلة"), QStringLiteral("beach_access"),
                                     [this] { add(); }, inner));
    // The calendar is made from the same list as the cards, so the banner can only name a holiday
    // that the list holds. On a day without one, holidayOn() gives nothing and no banner is added.
    WorkCalendar calendar{list};
    if (const auto now = calendar.holidayOn(today))
        col->addWidget(new HolidayBanner(*now, inner));
    auto *note = new QLabel(QStringLiteral("الجمعة والسبت عطلة دائماً. العطل الرسمية والأعياد تُضاف هنا، ولا تُحسب أيامها "
                                           "تأخيراً في الترحيل ولا في مهلة التحذير."),
                            inner);
    note->setObjectName(QStringLiteral("HolidaysNote"));
    note->setWordWrap(true);
    note->setFont(sized(13.5));
    setSpacedText(note, note->text());
    tone(note, "muted");
    col->addWidget(note);
    // An empty list replaces only the cards; the add button and the note above stay, so the first
    // holiday can be added from here.
    if (list.isEmpty()) {
        col->addWidget(new EmptyState(QStringLiteral("event_available"), QStringLiteral("لا توجد عطل مضافة"), {}, inner));
    } else {
        // The delete buttons reach the page through this guarded pointer, since a card's handlers
        // run long after build() has returned.
        QPointer<HolidaysPage> self(this);
        // The list is captured by value: the parameter is a reference to the caller's list, while
        // ShowMore is given this function to keep and may ask for a card after build() has ended.
        auto item = [list, today, self](QWidget *parent, int i) -> QWidget * {
            const Holiday h = list.at(i);
            auto *card = new Card(14, parent);
            card->setObjectName(QStringLiteral("HolidayCard"));
            card->setProperty("holidayId", h.id);
            auto *row = new QHBoxLayout;
            row->setSpacing(12);
            const State s = stateOf(h, today);
            auto *icon = holidays::glyphLabel(QStringLiteral("beach_access"), 26, stateColor(s), card);
            icon->setObjectName(QStringLiteral("HolidayIcon"));
            // Stored as a plain int in the order of the enum: current is 0, past 1 and upcoming 2.
            // Reordering State changes what a reader of this property gets.
            icon->setProperty("state", int(s));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *title = new ElidedLabel(titleOf(h), card);
            title->setObjectName(QStringLiteral("HolidayTitle"));
            // The title may be the note just as a user typed it, so tags in it must show as
            // characters and not act as formatting.
            title->setTextFormat(Qt::PlainText);
            title->setFont(sized(15.5, 800));
            tone(title, "ink");
            auto *sub = new ElidedLabel(subtitleOf(h, today), card);
            sub->setObjectName(QStringLiteral("HolidaySubtitle"));
            sub->setFont(sized(13));
            tone(sub, "muted");
            texts->addWidget(title);
            texts->addWidget(sub);
            auto *del = iconButton(QStringLiteral("delete_outline"), 22, card);
            del->setObjectName(QStringLiteral("deleteHoliday"));
            del->setToolTip(QStringLiteral("حذف العطلة"));
            del->setAccessibleName(QStringLiteral("حذف العطلة"));
            del->setFocusPolicy(Qt::StrongFocus);
            // Appended to the present style sheet, not set in its place, so that the rules
            // iconButton() gave the button are kept.
            del->setStyleSheet(del->styleSheet() + QStringLiteral(" color: %1;").arg(PaletteOf::pal().danger.name()));
            // The holiday is copied into the handler, which then needs no index into the list. The
            // card is the context object, so the connection ends with it.
            QObject::connect(del, &QPushButton::clicked, card, [self, h] {
                if (self)
                    self->remove(h);
            });
            row->addWidget(icon);
            row->addLayout(texts, 1);
            row->addWidget(del);
            card->column()->addLayout(row);
            restyle(card);
            // The index handed to Entrance stops at 10: card 3 passes 3, while card 25 passes 10
            // like every card after it.
            return new Entrance(qMin(i, 10), card, parent);
        };
        col->addWidget(new ShowMore(int(list.size()), item, 8, inner));
    }
    col->addStretch(1);
    restyle(inner);
    auto *capped = new PageBody(inner, 800);
    scroll->setWidget(capped);
    return scroll;
}

// The holiday is taken by value because the coroutine goes on after its caller has returned; a
// reference could be dangling by the time the dialog is answered.
QCoro::Task<> HolidaysPage::remove(Holiday holiday)
{
    QPointer<HolidaysPage> self(this);
    auto ask = confirmDialog(this, QStringLiteral("حذف"), QStringLiteral("تُحسب أيامها أيام دوام من جديد."),
                             QStringLiteral("حذف العطلة"), true);
    const bool yes = co_await std::move(ask);
    // Nothing is deleted when the user cancels, when the page was destroyed while the dialog was
    // open, or when it is no longer shown. self must be tested before isVisible() is called
    // through it.
    if (!yes || !self || !self->isVisible())
        co_return;
    const QString id = holiday.id;
    // Captures only the id, so the deletion itself does not depend on the page staying alive.
    auto run = attempt(this, [id]() -> QCoro::Task<> {
        auto t = Cloud::instance().management().removeHoliday(id);
        co_await std::move(t);
    });
    co_await std::move(run);
    // Visibility is not asked for here, unlike before the deletion: a page hidden in the meantime
    // must still drop the old list.
    if (self)
        self->bump();
}

namespace holidays {

// The first day counts as day one, so the last day is first + days - 1: from 5 May, "3" ends on 7
// May and "1" on 5 May itself. Empty text, 0 and text that toInt() cannot read all come out as 0
// and give the prompt for a number.
QString summaryFor(const QDate &first, const QString &daysText)
{
    const int days = daysText.trimmed().isEmpty() ? 0 : daysText.trimmed().toInt();
    if (days < 1)
        return QStringLiteral("اكتب عدد الأيام");
    return QStringLiteral("العطلة لغاية ") + format::dayLabel(format::dayKey(first.addDays(days - 1)));
}

std::pair<QDate, QDate> pickRange(const QDate &today)
{
    return {QDate(today.year() - 1, 1, 1), QDate(today.year() + 1, 12, 31)};
}

} // namespace holidays

QCoro::Task<> HolidaysPage::add()
{
    QPointer<HolidaysPage> self(this);
    // State shared by three pieces that run at different times: the builder fills it, the day
    // picker changes first, and the save action reads it all. The shared pointer keeps it alive
    // until the last of them is gone.
    struct Form
    {
        QDate first;
        // Guarded pointers, so that the picker and the save action find null and not a dead widget
        // once the form is gone.
        QPointer<QLineEdit> days;
        QPointer<QLineEdit> note;
    };
    auto form = std::make_shared<Form>();
    form->first = format::localNow().date();
    FormBuilder build = [form](QWidget *parent, std::function<void()>) -> QWidget * {
        auto *box = new QWidget(parent);
        box->setObjectName(QStringLiteral("HolidayForm"));
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        auto *day = settings_page::outlinedButton(QStringLiteral("event"),
                                                  QStringLiteral("من ") + format::dayLabel(format::dayKey(form->first)),
                                                  box);
        day->setObjectName(QStringLiteral("firstDay"));
        day->setFixedHeight(50);
        col->addWidget(day);
        auto *daysRow = new QHBoxLayout;
        auto *daysLabel = new QLabel(QStringLiteral("عدد أيام العطلة"), box);
        daysLabel->setFont(sized(14.5, QFont::DemiBold));
        tone(daysLabel, "ink");
        auto *days = new QLineEdit(QStringLiteral("1"), box);
        days->setObjectName(QStringLiteral("days"));
        days->setAccessibleName(QStringLiteral("عدد أيام العطلة"));
        days->setLayoutDirection(Qt::LeftToRight);
        days->setAlignment(Qt::AlignCenter);
        days->setFixedWidth(80);
        // Accepts up to two ASCII digits, so a typed count runs from 0 to 99. The empty text has
        // to be allowed too, or the field could not be cleared before typing another number.
        days->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), days));
        latinDigits(days);
        auto *suffix = new QLabel(QStringLiteral("يوم"), box);
        suffix->setFont(sized(14));
        tone(suffix, "muted");
        daysRow->addWidget(daysLabel, 1);
        daysRow->addWidget(days);
        daysRow->addWidget(suffix);
        col->addLayout(daysRow);
        auto *note = new QLineEdit(box);
        note->setObjectName(QStringLiteral("note"));
        note->setAccessibleName(QStringLiteral("المناسبة (اختياري)"));
        note->setPlaceholderText(QStringLiteral("عيد الأضحى، عطلة رسمية…"));
        auto *noteLabel = new QLabel(QStringLiteral("المناسبة (اختياري)"), box);
        noteLabel->setFont(sized(13.5, QFont::DemiBold));
        tone(noteLabel, "muted");
        col->addWidget(noteLabel);
        col->addWidget(note);
        auto *summary = new QLabel(holidays::summaryFor(form->first, days->text()), box);
        summary->setObjectName(QStringLiteral("summary"));
        summary->setFont(sized(13.5));
        tone(summary, "muted");
        col->addWidget(summary);
        restyle(box);
        form->days = days;
        form->note = note;
        // The summary and the day button follow in place: the typed field
        // keeps its focus and text.
        QObject::connect(days, &QLineEdit::textChanged, summary,
                         [form, summary](const QString &t) { summary->setText(holidays::summaryFor(form->first, t)); });
        QObject::connect(day, &QPushButton::clicked, box, [form, day, summary, box] {
            // Worked out at the click, so the range follows the date of that moment and not the
            // one on which the form was built.
            const auto range = holidays::pickRange(format::localNow().date());
            // Everything the coroutine needs comes in as parameters and not as captures.
            // Parameters are copied into the coroutine's frame and last until it ends, while the
            // captures of this temporary lambda would be gone after the first suspension. The
            // widgets are guarded because the form can close while the picker is open.
            [](std::shared_ptr<Form> f, QPointer<QPushButton> b, QPointer<QLabel> s, QPointer<QWidget> ctx,
               DayRange r) -> QCoro::Task<> {
                auto pick = pickDay(ctx, f->first, r, QStringLiteral("أول يوم في العطلة"));
                const auto chosen = co_await std::move(pick);
                // When no day was chosen or the button is gone, first keeps its earlier value.
                if (!chosen || !b)
                    co_return;
                f->first = *chosen;
                b->setText(QStringLiteral("من ") + format::dayLabel(format::dayKey(f->first)));
                if (s && f->days)
                    s->setText(holidays::summaryFor(f->first, f->days->text()));
            }(form, day, summary, box, DayRange{range.first, range.second});
        });
        return box;
    };
    Action save = [form]() -> QCoro::Task<> {
        // The count is read as summaryFor() reads it, trimmed and with empty text as 0, so what is
        // sent matches the summary line. A field that is gone counts as empty.
        const QString t = form->days ? form->days->text().trimmed() : QString();
        const int days = t.isEmpty() ? 0 : t.toInt();
        auto task =
            Cloud::instance().management().addHoliday(form->first, days, form->note ? form->note->text() : QString());
        co_await std::move(task);
    };
    auto dialog = formDialog(this, build, save, QStringLiteral("تفعيل وضع العطلة"), QStringLiteral("تفعيل"));
    const bool saved = co_await std::move(dialog);
    if (saved && self && self->isVisible())
        self->bump();
}

} // namespace ui
