/*
 * Gives the management pages their grade colours, percent text, first and last day of a year and a
 * way to open a page, and runs the two dialogs that edit limits. Both dialogs share limitsDialog:
 * it takes the old limits, builds two number fields, each tied to one member of AdminLimits, and
 * on saving sends a full copy with those two members replaced. The caller learns whether it was
 * saved.
 */
#include "ui/management/shared.h"

#include "core/format.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/shell.h"
#include "ui/frame/widgets.h"
#include "ui/transfers/month_percent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <array>

using namespace models;

namespace ui {

namespace admin_home {

// The colour is that of the theme in force at the call, so it has to be asked for again after a
// theme change. The widget is not used.
QColor gradeColor(const QWidget *, CycleGrade grade)
{
    if (grade == CycleGrade::none)
        return PaletteOf::pal().muted;
    return MonthPercent::gradeColor(grade, theme::current().dark());
}

QColor orange(const QWidget *) { return PaletteOf::orange(); }

// One decimal below 100, none from 100 on: 84.5 gives "84.5%" and 112.6 gives "113%". The
// unrounded value decides, so 99.97 gives "100.0%". No value gives a dash.
QString pct(std::optional<double> percent)
{
    if (!percent)
        return QStringLiteral("—");
    if (*percent < 100)
        return QString::number(*percent, 'f', 1) + QLatin1Char('%');
    return QString::number(qRound64(*percent)) + QLatin1Char('%');
}

QString yearFrom(int year) { return QString::number(year) + QStringLiteral("-01-01"); }
QString yearTo(int year) { return QString::number(year) + QStringLiteral("-12-31"); }

QCoro::Task<> open(QWidget *context, QWidget *page)
{
    auto task = ShellScope::push(context, page);
    co_await std::move(task);
}

namespace {

// A field of at most `digits` digits, Latin or Arabic-Indic as typed.
QWidget *numberField(const QString &label, const QColor &dot, qint64 value, QLineEdit **edit, QWidget *parent,
                     int digits, const QString &unit)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    auto *mark = new QLabel(row);
    mark->setFixedSize(12, 12);
    mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(dot.name()));
    auto *caption = new QLabel(label, row);
    caption->setFont(sized(14.5, QFont::DemiBold));
    tone(caption, "ink");
    auto *field = new QLineEdit(QString::number(value), row);
    field->setObjectName(label);
    field->setAccessibleName(label);
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(72);
    // Two digits allow 0 to 99, three allow up to 999. The pattern also matches an empty field, so
    // it can be cleared; numberOr then supplies the old value.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(digits)), field));
    latinDigits(field);
    auto *suffix = new QLabel(unit, row);
    suffix->setFont(sized(14));
    tone(suffix, "muted");
    h->addWidget(mark);
    h->addWidget(caption, 1);
    h->addWidget(field);
    h->addWidget(suffix);
    *edit = field;
    return row;
}

// Falls back when the field is empty or already deleted. A typed 0 counts as a number and is kept.
qint64 numberOr(const QPointer<QLineEdit> &e, qint64 fallback)
{
    const QString t = e ? e->text().trimmed() : QString();
    return t.isEmpty() ? fallback : t.toLongLong();
}

// One number of a limits dialog: its caption, the dot of its colour, the
// limit it edits, how many digits and its unit.
struct LimitField
{
    QString label;
    QColor dot;
    // A pointer to member, so the same code can read the limit from the old record and write it to
    // the new one, whichever limit the field stands for.
    qint64 AdminLimits::*limit;
    int digits;
    QString unit;
};

// The two limits dialogs' one shape: a muted note (above the fields or
// under them), two number fields; saving stores `old` with the fields'
// numbers, an emptied field keeping its old value. True when saved.
QCoro::Task<bool> limitsDialog(QWidget *context, const AdminLimits &old, const QString &title, const QString &formName,
                               const QString &note, bool noteFirst, const std::array<LimitField, 2> &fields)
{
    // build fills this array and save reads it later. Each lambda has its own copy of what it
    // captures, so the array is shared through a pointer; otherwise save would see null fields and
    // store the old numbers.
    auto edits = std::make_shared<std::array<QPointer<QLineEdit>, 2>>();
    FormBuilder build = [old, formName, note, noteFirst, fields, edits](QWidget *form, std::function<void()>) -> QWidget * {
        auto *box = new QWidget(form);
        box->setObjectName(formName);
        auto *col = new QVBoxLayout(box);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        const auto addNote = [&] {
            auto *line = new QLabel(note, box);
            line->setWordWrap(true);
            line->setFont(sized(13.5));
            tone(line, "muted");
            col->addWidget(line);
        };
        if (noteFirst)
            addNote();
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const LimitField &f = fields[i];
            QLineEdit *edit = nullptr;
            col->addWidget(numberField(f.label, f.dot, old.*f.limit, &edit, box, f.digits, f.unit));
            (*edits)[i] = edit;
        }
        if (!noteFirst)
            addNote();
        return box;
    };
    Action save = [old, fields, edits]() -> QCoro::Task<> {
        // Starts from the old record, so limits without a field here are sent unchanged. With old
        // values 5 and 10, the first field cleared and 12 typed in the second, 5 and 12 are sent.
        AdminLimits next = old;
        for (std::size_t i = 0; i < fields.size(); ++i)
            next.*fields[i].limit = numberOr((*edits)[i], old.*fields[i].limit);
        auto t = Cloud::instance().management().setLimits(next);
        co_await std::move(t);
    };
    auto dialog = formDialog(context, build, save, title);
    const bool saved = co_await std::move(dialog);
    co_return saved;
}

} // namespace

QCoro::Task<bool> editLateDays(QWidget *context)
{
    QPointer<QWidget> ctx(context);
    auto read = Cloud::instance().management().limits();
    const AdminLimits old = co_await std::move(read);
    // The widget may have been deleted or hidden during the read. No dialog opens then, and the
    // answer is the same as for one not saved.
    if (!ctx || !ctx->isVisible())
        co_return false;
    const QString days = QStringLiteral("يوم");
    auto dialog = limitsDialog(context, old, QStringLiteral("مدة تنبيه التأخير"), QStringLiteral("LateDaysForm"),
                               QStringLiteral("تُحسب الأيام من تاريخ استلام المبلغ لغاية اليوم."), true,
                               {LimitField{QStringLiteral("برتقالي ابتداءً من"), PaletteOf::orange(), &AdminLimits::warnDays, 2, days},
                                LimitField{QStringLiteral("أحمر إذا تعدّى"), PaletteOf::pal().danger, &AdminLimits::lateDays, 2, days}});
    const bool saved = co_await std::move(dialog);
    co_return saved;
}

QCoro::Task<bool> editPercentLimits(QWidget *context, std::optional<AdminLimits> given)
{
    QPointer<QWidget> ctx(context);
    AdminLimits old;
    // Limits passed in are used without a read, so there is no wait after which the widget needs
    // checking. They must be complete, because the members not edited here are saved as given.
    if (given) {
        old = *given;
    } else {
        auto read = Cloud::instance().management().limits();
        old = co_await std::move(read);
        if (!ctx || !ctx->isVisible())
            co_return false;
    }
    const QString percent = QStringLiteral("%");
    auto dialog = limitsDialog(context, old, QStringLiteral("حدود النسبة الشهرية"), QStringLiteral("PercentLimitsForm"),
                               QStringLiteral("وما دون الحد الأدنى منخفض (أحمر)."), false,
                               {LimitField{QStringLiteral("جيد (أخضر) من"), PaletteOf::pal().success, &AdminLimits::pctGood, 3, percent},
                                LimitField{QStringLiteral("الحد الأدنى (برتقالي) من"), PaletteOf::orange(), &AdminLimits::pctMin, 3, percent}});
    const bool saved = co_await std::move(dialog);
    co_return saved;
}

} // namespace admin_home

} // namespace ui
