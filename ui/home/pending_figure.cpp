#include "ui/home/pending_figure.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/count_up.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/labels.h"
#include "ui/frame/motion.h"
#include "ui/frame/widgets.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>
#include <QVBoxLayout>

namespace ui {

namespace {

const QColor warnAmount(0xFF, 0x6B, 0x6F);
const QColor warnCaption(0xFF, 0x9A, 0x9C);

QString sheetsText(int count)
{
    return QString::number(count) + (count == 1 ? QStringLiteral(" كشف") : QStringLiteral(" كشوف"));
}

// Setting a style sheet repolishes and repaints even when it is the same text.
void restyle(QWidget *w, const QString &sheet)
{
    if (w->styleSheet() != sheet)
        w->setStyleSheet(sheet);
}

// A line of the large figure, drawn from a layout made once for its text
// and font: on the home it lies over the turning logo, whose steps repaint
// it ten times a second. Its least width stays its text's, so it is never
// cut.
class FigureLine : public ElidedLabel
{
public:
    using ElidedLabel::ElidedLabel;
    QSize minimumSizeHint() const override { return QLabel::minimumSizeHint(); }
};

} // namespace

int PendingFigure::workAge(const QString &dayKey)
{
    // Sheets also arrive from other devices: a key that does not read as a
    // day has no age rather than an endless walk.
    const QDate start = QDate::fromString(dayKey, QStringLiteral("yyyy-MM-dd"));
    if (!start.isValid())
        return 0;
    const QDate today = format::localNow().date();
    const qint64 days = start.daysTo(today);
    if (days <= 0)
        return 0;
    // Whole weeks hold five working days each; walk only the rest.
    const qint64 weeks = days / 7;
    qint64 age = weeks * 5;
    QDate day = start.addDays(weeks * 7);
    while (day < today) {
        day = day.addDays(1);
        if (day.dayOfWeek() != Qt::Friday && day.dayOfWeek() != Qt::Saturday)
            ++age;
    }
    return int(qMin<qint64>(age, std::numeric_limits<int>::max()));
}

PendingFigure::PendingFigure(const Repo::Untransferred &summary, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_summary(summary)
    , m_compact(compact)
{
    setObjectName(QStringLiteral("PendingFigure"));
    tapWith(this, [this] { m_tap(); }, [this] { return bool(m_tap); });
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus); // a Tab stop once it has a tap
    setAccessibleName(QStringLiteral("غير مرحّلة"));
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (compact) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    } else {
        m_head = new FigureLine(this);
        m_head->setFont(t.font(13.5));
        col->addWidget(m_head);
        col->addSpacing(2);
        QFont big = t.font(32, QFont::ExtraBold);
        big.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
        m_amount = new CountUp(summary.total, big, Qt::white, QStringLiteral(" د.ع"), this);
        col->addWidget(m_amount, 0, Qt::AlignLeading);
        m_ageLine = new FigureLine(this);
        m_ageLine->setFont(t.font(13));
        col->addWidget(m_ageLine);
    }
    fill();
}

void PendingFigure::setSummary(const Repo::Untransferred &summary)
{
    m_summary = summary;
    fill();
}

void PendingFigure::fill()
{
    m_age = m_summary.earliest ? workAge(*m_summary.earliest) : 0;
    m_warn = m_summary.earliest && m_age >= Repo::instance().warnDays();
    const QColor amount = amountColour();
    const QColor caption = m_warn ? warnCaption : theme::alpha(Qt::white, 0.72);
    if (m_compact) {
        m_caption = caption;
        setToolTip(compactText());
        updateGeometry();
        update();
        return;
    }
    m_head->setText(headText());
    restyle(m_head, colorSheet(caption));
    m_amount->setColor(amount);
    m_amount->setValue(m_summary.total);
    m_ageLine->setText(ageText());
    restyle(m_ageLine, colorSheet(caption));
}

QStringList PendingFigure::compactRuns() const
{
    return {QStringLiteral("غير مرحّلة  "), format::moneyIqd(m_summary.total),
            QStringLiteral("  •  ") + sheetsText(m_summary.sheets) + QStringLiteral(" • ")
                + (m_age < 1 ? QStringLiteral("من اليوم") : QStringLiteral("منذ %1 يوم").arg(m_age))};
}

QString PendingFigure::compactText() const { return compactRuns().join(QString()); }

QList<QFont> PendingFigure::compactFonts()
{
    const theme::Theme &t = theme::current();
    return {t.font(13), t.font(15, QFont::ExtraBold), t.font(12)};
}

QSize PendingFigure::sizeHint() const
{
    if (!m_compact)
        return QWidget::sizeHint();
    const QStringList runs = compactRuns();
    const QList<QFont> fonts = compactFonts();
    int w = 0;
    for (int i = 0; i < runs.size(); ++i)
        w += QFontMetrics(fonts[i]).horizontalAdvance(runs[i]);
    return {w, QFontMetrics(fonts[1]).height() + 2};
}

QSize PendingFigure::minimumSizeHint() const
{
    return m_compact ? QSize(40, sizeHint().height()) : QWidget::minimumSizeHint();
}

void PendingFigure::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The card beneath is always dark: the ring is white.
    if (hasFocus())
        drawFocusRing(p, QRectF(rect()), theme::rr(10), theme::alpha(Qt::white, 0.8));
    if (!m_compact)
        return;
    // One line from the start edge, cut with an ellipsis where it runs out.
    p.setRenderHint(QPainter::TextAntialiasing);
    const QStringList runs = compactRuns();
    const QList<QFont> fonts = compactFonts();
    const QColor colours[] = {m_caption, amountColour(), m_caption};
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int baseline = (height() + QFontMetrics(fonts[1]).ascent() - QFontMetrics(fonts[1]).descent()) / 2;
    int room = width();
    int at = rtl ? width() : 0;
    for (int i = 0; i < runs.size() && room > 0; ++i) {
        // An amount is never elided: it takes a smaller font instead.
        const FittedText fit = fitText(fonts[i], runs[i], room);
        const QFontMetrics fm(fit.font);
        const QString text = fit.text;
        const int w = fm.horizontalAdvance(text);
        p.setFont(fit.font);
        p.setPen(colours[i]);
        const QRect box(rtl ? at - w : at, 0, w, height());
        QTextOption option(Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
        option.setTextDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        option.setWrapMode(QTextOption::NoWrap);
        p.drawText(QRectF(box.left(), baseline - fm.ascent(), w + 1, fm.height()), text, option);
        at += rtl ? -w : w;
        room -= w;
    }
}

void PendingFigure::setOnTap(std::function<void()> tap)
{
    m_tap = std::move(tap);
    setFocusPolicy(m_tap ? Qt::TabFocus : Qt::NoFocus);
}

QString PendingFigure::headText() const { return QStringLiteral("غير مرحّلة — ") + sheetsText(m_summary.sheets); }

QString PendingFigure::ageText() const
{
    return m_age < 1 ? QStringLiteral("من اليوم") : QStringLiteral("أقدمها منذ %1 يوم عمل").arg(m_age);
}

QColor PendingFigure::amountColour() const { return m_warn ? warnAmount : QColor(Qt::white); }

} // namespace ui
