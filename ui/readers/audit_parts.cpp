#include "ui/readers/audit_parts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/widgets.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ui::audit_parts {
namespace {

QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString typeLabel(models::AccountType t)
{
    return t == models::AccountType::commercialHigh ? S("تجاري أحمال عالية") : models::label(t);
}

QLabel *plain(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

class Tinted : public QWidget
{
public:
    Tinted(const QColor &tint, QWidget *parent)
        : QWidget(parent)
        , m_tint(tint)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = m_tint;
        fill.setAlphaF(0.12);
        p.setPen(QPen(m_tint.alpha() ? pal.cardBorder : pal.cardBorder, 1));
        p.setBrush(pal.card);
        const qreal r = theme::current().cardRadius;
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.drawRoundedRect(box, r, r);
        p.setBrush(fill);
        p.drawRoundedRect(box, r, r);
    }

private:
    QColor m_tint;
};

} // namespace

QWidget *titleBlock(const QString &title, const QString &branch, bool overrun, QWidget *parent)
{
    const Palette &pal = PaletteOf::pal();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("TitleBlock"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *t = plain(title, 19, QFont::ExtraBold, overrun ? QColor(Qt::white) : pal.ink, box);
    t->setObjectName(QStringLiteral("PageTitle"));
    col->addWidget(t);
    if (!branch.isEmpty()) {
        auto *b = new ElidedLabel(branch, box);
        b->setObjectName(QStringLiteral("BranchName"));
        b->setFont(theme::current().font(12.5));
        const QColor c = overrun ? QColor(255, 255, 255, 210) : pal.muted;
        b->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
        col->addWidget(b);
    }
    return box;
}

namespace {

// The violations look over a bar that restyles itself on showing and on a
// change of look: the red is painted under its children, and the white of
// its icons and tabs is put back after each restyle.
class ViolationsTone : public QObject
{
public:
    explicit ViolationsTone(PageAppBar *bar)
        : QObject(bar)
        , m_bar(bar)
    {
        bar->installEventFilter(this);
        connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { later(); });
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_bar && event->type() == QEvent::Paint) {
            QPainter p(m_bar);
            p.fillRect(m_bar->rect(), PaletteOf::overrun());
        } else if (watched == m_bar && event->type() == QEvent::Show) {
            later();
        }
        return false;
    }

private:
    void later()
    {
        QTimer::singleShot(0, this, [this] { apply(); });
    }
    void apply()
    {
        static const QString white = QStringLiteral(
            "\nQPushButton#AppBarBack, QPushButton#AppBarAction { color: white; }\n"
            "QTabBar::tab { color: rgba(255,255,255,190); }\n"
            "QTabBar::tab:selected { color: white; border-bottom-color: white; }\n");
        m_bar->setTitleColor(Qt::white, true);
        if (!m_bar->styleSheet().endsWith(white))
            m_bar->setStyleSheet(m_bar->styleSheet() + white);
    }
    PageAppBar *m_bar;
};

} // namespace

void violationsBar(PageAppBar *bar)
{
    new ViolationsTone(bar);
}

QWidget *doneCard(const QString &statusLabel, QWidget *parent)
{
    const Palette &pal = PaletteOf::pal();
    auto *card = new Tinted(pal.success, parent);
    card->setObjectName(QStringLiteral("DoneCard"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);
    auto *icon = new QLabel(icons::glyph(QStringLiteral("check_circle")), card);
    icon->setFont(icons::font(QStringLiteral("check_circle"), 24));
    icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(pal.success.name()));
    row->addWidget(icon);
    auto *l = plain(statusLabel, 15.5, QFont::Bold, pal.ink, card);
    l->setObjectName(QStringLiteral("DoneLabel"));
    row->addWidget(l, 1);
    return card;
}

QWidget *billTile(const models::Bill &bill, QWidget *parent)
{
    const Palette &pal = PaletteOf::pal();
    auto *card = new Tinted(QColor(0, 0, 0, 0), parent);
    card->setObjectName(QStringLiteral("BillTile"));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 10, 14, 10);
    auto *col = new QVBoxLayout;
    auto *acc = plain(bill.accountNo, 15, QFont::Bold, pal.ink, card);
    acc->setLayoutDirection(Qt::LeftToRight);
    col->addWidget(acc);
    col->addWidget(plain(typeLabel(bill.accountType), 12.5, QFont::Normal, pal.muted, card));
    row->addLayout(col, 1);
    row->addWidget(plain(format::moneyIqd(bill.amount), 15, QFont::Bold, pal.ink, card));
    return card;
}

QWidget *editTile(const models::BillEdit &edit, QWidget *parent)
{
    const Palette &pal = PaletteOf::pal();
    auto *card = new Tinted(QColor(0, 0, 0, 0), parent);
    card->setObjectName(QStringLiteral("EditTile"));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(14, 10, 14, 10);
    col->addWidget(plain(edit.fieldLabel() + S(": ") + edit.oldValue + S(" ← ") + edit.newValue, 14, QFont::Bold,
                         pal.ink, card));
    col->addWidget(plain(edit.accountNo + S("  •  ") + edit.editedByName, 12.5, QFont::Normal, pal.muted, card));
    return card;
}

void previewDay(QWidget *context, const models::ReaderDay &day, const QString &name, const QString &seal)
{
    Q_UNUSED(day);
    Q_UNUSED(name);
    Q_UNUSED(seal);
    showSnack(context, S("معاينة الكشف"));
}

QString CorrectionForm::accountNo() const
{
    return account ? account->text() : QString();
}

QString CorrectionForm::amountText() const
{
    return amount ? amount->text() : QString();
}

models::AccountType CorrectionForm::type() const
{
    if (!typeBox)
        return initial;
    return models::accountTypes().value(typeBox->currentIndex(), initial);
}

QWidget *correctionForm(const models::Bill &bill, CorrectionForm &form, QWidget *parent)
{
    const Palette &pal = PaletteOf::pal();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("CorrectionForm"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *caption = plain(S("رقم الحساب"), 13.5, QFont::DemiBold, pal.muted, box);
    col->addWidget(caption);
    auto *account = new QLineEdit(bill.accountNo, box);
    account->setObjectName(QStringLiteral("AccountField"));
    account->setLayoutDirection(Qt::LeftToRight);
    account->setInputMethodHints(Qt::ImhDigitsOnly);
    account->setAccessibleName(S("رقم الحساب"));
    latinDigits(account);
    col->addWidget(account);
    auto *amount = new AmountField(S("المبلغ المستلم"), false, {}, box);
    amount->setObjectName(QStringLiteral("AmountField"));
    amount->setText(QString::number(bill.amount));
    amount->edit()->setLayoutDirection(Qt::LeftToRight);
    col->addWidget(amount);
    auto *types = new QComboBox(box);
    types->setObjectName(QStringLiteral("TypePicker"));
    for (models::AccountType t : models::accountTypes())
        types->addItem(typeLabel(t));
    types->setCurrentIndex(int(models::accountTypes().indexOf(bill.accountType)));
    col->addWidget(types);
    auto *note = plain(S("التصحيح يُسجَّل باسمك ويظهر لقارئ المقياس في «القوائم المعدّلة»."), 13, QFont::Normal,
                       pal.muted, box);
    note->setObjectName(QStringLiteral("CorrectionNote"));
    note->setWordWrap(true);
    col->addWidget(note);
    form.account = account;
    form.amount = amount;
    form.typeBox = types;
    form.initial = bill.accountType;
    return box;
}

} // namespace ui::audit_parts
