/*
 * Shows one bill correction as a card: a tinted round icon beside a title and a two-line subtitle.
 * The static text functions turn the edit into strings and can be used without a tile; the
 * constructor puts their results into labels once, and paintEvent() draws just the card behind
 * them.
 */
#include "ui/readers/edit_tile.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

namespace {

class Avatar : public QWidget
{
public:
    Avatar(const QString &icon, const QColor &color, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_color(color)
    {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(m_color, 0.15));
        p.drawEllipse(QRectF(rect()));
        icons::draw(p, QRectF(rect()), m_icon, m_color, 22);
    }

private:
    QString m_icon;
    QColor m_color;
};

// Formats a logged value by the kind of field it belongs to, since old and new values both arrive
// as plain strings. For an amount, " 25000 " is trimmed and shown as money, and text that is not a
// whole number is shown as 0. Fields other than the account number and the amount pass through
// unchanged.
QString valueText(const models::BillEdit &e, const QString &value)
{
    if (e.field == QLatin1String("account_no"))
        return format::isolate(value);
    if (e.field != QLatin1String("amount"))
        return value;
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok);
    return format::moneyInText(ok ? n : 0);
}

} // namespace

QString EditTile::titleText(const models::BillEdit &e)
{
    return QStringLiteral("القائمة ") + format::isolate(e.accountNo) + QStringLiteral(" — ") + e.fieldLabel();
}

QString EditTile::subtitleText(const models::BillEdit &e)
{
    // Converted once, so the day and the time below come from the same local moment. An edit at
    // 22:30 UTC belongs, three hours ahead, to half past one on the next day.
    const QDateTime local = e.createdAt.toLocalTime();
    QString who = e.byReader ? QStringLiteral("قارئ المقياس") : QStringLiteral("مدقق الحاسبة");
    // The name is optional; without it the role stands alone, with no empty brackets.
    if (!e.editedByName.isEmpty())
        who += QStringLiteral(" (") + format::isolate(e.editedByName) + QStringLiteral(")");
    return QStringLiteral("من ") + valueText(e, e.oldValue) + QStringLiteral(" إلى ") + valueText(e, e.newValue) +
           QLatin1Char('\n') + who + QStringLiteral(" — ") + format::dayLabel(format::dayKey(local.date())) +
           QLatin1Char(' ') + format::two(local.time().hour()) + QLatin1Char(':') + format::two(local.time().minute());
}

EditTile::EditTile(const models::BillEdit &edit, QWidget *parent)
    : QWidget(parent)
    , m_edit(edit)
{
    setObjectName(QStringLiteral("EditTile"));
    const Palette &pal = PaletteOf::pal();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    // The icon and its colour tell a reader's edit from an auditor's. It is aligned to the top so
    // that it stays level with the title when the text wraps.
    row->addWidget(edit.byReader ? new Avatar(QStringLiteral("person_outline"), pal.accent2, this)
                                 : new Avatar(QStringLiteral("fact_check_outlined"), pal.warn, this),
                   0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    m_title = new QLabel(titleText(edit), this);
    m_title->setObjectName(QStringLiteral("EditTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setFont(theme::current().font(15, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(pal.ink.name(QColor::HexArgb)));
    m_subtitle = new QLabel(subtitleText(edit), this);
    m_subtitle->setObjectName(QStringLiteral("EditSubtitle"));
    // Plain text keeps the newline from subtitleText() as a line break and shows any markup in a
    // name or value literally.
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(theme::current().font(13, QFont::Normal));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name(QColor::HexArgb)));
    col->addWidget(m_title);
    col->addWidget(m_subtitle);
    // The text column takes all the width the icon leaves, which the wrapped labels need to break
    // their lines sensibly.
    row->addLayout(col, 1);
}

void EditTile::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal r = theme::rr(16);
    p.setPen(QPen(pal.cardBorder, 1));
    p.setBrush(pal.card);
    // A pen 1 wide is centred on the path, so the half-unit inset keeps the border inside the
    // widget: at a width of 300 the path runs from 0.5 to 299.5 and the stroke fills 0 to 300.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

} // namespace ui
