/*
 * Makes small widgets that auditor pages are put together from: a two-line title, a tinted card,
 * bill and edit tiles, spacers and the correction form. The functions that return a widget keep no
 * state and leave ownership to the given parent. The form is the exception in shape:
 * correctionForm() builds the inputs and stores weak pointers to them in a CorrectionForm, whose
 * getters read the current values later, even after the widgets are gone.
 */
#include "ui/readers/audit_parts.h"

#include "data/records/bills.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/readers/bill_tile.h"
#include "ui/readers/edit_tile.h"
#include "ui/readers/reader_app.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui::audit_parts {
namespace {

// Plain text format keeps markup characters in a name or label literal instead of letting QLabel
// interpret them.
QLabel *plain(const QString &text, qreal size, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(size, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return l;
}

// A rounded card in the palette's card colour with a 12% wash of the tint over it. The opaque card
// goes first, so the tint blends with it and not with whatever lies behind the widget.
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
        // Half a pixel in on every side puts the 1-pixel border on pixel centres and inside the
        // widget: a 100 by 40 widget gets a box of 99 by 39.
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
    // Without a branch name the block is the title line alone, with no blank second line.
    if (!branch.isEmpty()) {
        auto *b = new ElidedLabel(branch, box);
        b->setObjectName(QStringLiteral("BranchName"));
        b->setFont(theme::current().font(12.5));
        const QColor c = overrun ? QColor(255, 255, 255, 210) : pal.muted;
        // HexArgb keeps the alpha that a plain #RRGGBB name would lose: white at alpha 210 becomes
        // #d2ffffff.
        b->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(c.name(QColor::HexArgb)));
        col->addWidget(b);
    }
    return box;
}

void violationsBar(PageAppBar *bar)
{
    bar->setViolations(true);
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
    return new BillTile(bill, false, nullptr, {}, parent);
}

QWidget *editTile(const models::BillEdit &edit, QWidget *parent)
{
    return new EditTile(edit, parent);
}

void previewDay(QWidget *context, const models::ReaderDay &day, const QString &name, const QString &seal)
{
    (void)reader_app::previewReaderDay(context, day, name, seal);
}

// Empty once the field has been destroyed, since the pointer clears itself; the caller can't tell
// that from an empty field.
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
    // Without the picker the bill's own type stands, so closing the form never changes the type by
    // itself.
    if (!typeBox)
        return initial;
    // The index is read against accountTypes(), so the picker's items have to be added in that
    // same order. An index of -1 is out of range and gives `initial`.
    return models::accountTypes().value(typeBox->currentIndex(), initial);
}

// `form` is only written here, at the end; the caller keeps it for as long as it wants to read the
// inputs.
QWidget *correctionForm(const models::Bill &bill, CorrectionForm &form, QWidget *parent)
{
    const Palette &pal = PaletteOf::pal();
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("CorrectionForm"));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    auto *caption = plain(u"رقم الحساب"_s, 13.5, QFont::DemiBold, pal.muted, box);
    col->addWidget(caption);
    auto *account = new QLineEdit(bill.accountNo, box);
    account->setObjectName(QStringLiteral("AccountField"));
    // Digits run left to right even where the surrounding page is laid out right to left.
    account->setLayoutDirection(Qt::LeftToRight);
    account->setInputMethodHints(Qt::ImhDigitsOnly);
    account->setAccessibleName(u"رقم الحساب"_s);
    latinDigits(account);
    col->addWidget(account);
    auto *amount = new AmountField(u"المبلغ المستلم"_s, false, {}, box);
    amount->setObjectName(QStringLiteral("AmountField"));
    amount->setText(QString::number(bill.amount));
    amount->edit()->setLayoutDirection(Qt::LeftToRight);
    col->addWidget(amount);
    auto *types = new QComboBox(box);
    types->setObjectName(QStringLiteral("TypePicker"));
    for (models::AccountType t : models::accountTypes())
        types->addItem(models::billTypeLabel(t));
    // A type missing from accountTypes() gives -1, which leaves nothing selected; type() then
    // returns the bill's type unchanged.
    types->setCurrentIndex(int(models::accountTypes().indexOf(bill.accountType)));
    col->addWidget(types);
    auto *note = plain(u"التصحيح يُسجَّل باسمك ويظهر لقارئ المقياس في «القوائم المعدّلة»."_s, 13, QFont::Normal,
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

QWidget *gap(QWidget *parent, int h)
{
    auto *g = new QWidget(parent);
    g->setFixedHeight(h);
    return g;
}

} // namespace ui::audit_parts
