/*
 * Shows one completed transfer as a painted card with its whole amount, the figures behind it and
 * a button that opens its statement. The card keeps its own copy of the transfer, and the
 * statement is made from that copy. Its layout is a single row that turns into a column when the
 * card becomes narrow.
 */
#include "ui/transfers/completed_transfer_card.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/frame/figure.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/transferred_tag.h"
#include "ui/frame/widgets.h"
#include "ui/transfers/transfer_statements.h"
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace ui {

// Readers, lists and costs together: 500, 200 and 50 give 750. The figures below split the same
// sum in two, 700 under the scope's heading and 50 for costs.
qint64 CompletedTransferCard::wholeAmount(const models::Transfer &t) { return t.readersTotal + t.listsTotal + t.costsTotal; }

CompletedTransferCard::CompletedTransferCard(const models::Transfer &transfer, QWidget *parent)
    : QWidget(parent)
    , m_transfer(transfer)
{
    setObjectName(QStringLiteral("CompletedTransferCard"));
    const theme::Theme &t = theme::current();
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_row = row;
    row->setContentsMargins(18, 14, 18, 14);
    row->setSpacing(12);
    auto *col = new QVBoxLayout;
    col->setSpacing(10);

    auto *first = new FlowLayout(nullptr, 12, 6);
    auto *amount = new QLabel(format::moneyIqd(wholeAmount(transfer)), this);
    amount->setObjectName(QStringLiteral("WholeAmount"));
    amount->setFont(t.font(16, QFont::ExtraBold));
    tone(amount, "accent");
    first->addWidget(amount);
    first->addWidget(new TransferredTag(transfer.date, false, this));
    col->addLayout(first);

    auto *figures = new FlowLayout(nullptr, 28, 8);
    figures->addWidget(new Figure(models::heading(transfer.scope),
                                  format::money(transfer.readersTotal + transfer.listsTotal), false, this));
    figures->addWidget(new Figure(u"الكلف"_s, format::money(transfer.costsTotal), false, this));
    figures->addWidget(new Figure(u"الأيام"_s, QString::number(transfer.sheetCount), false, this));
    figures->addWidget(new Figure(u"رقم الترحيل"_s, transfer.number(), false, this));
    col->addLayout(figures);
    // The texts must be added before the button, since resizeEvent() finds the button as item 1 of
    // this row.
    row->addLayout(col, 1);

    auto *print = new QPushButton(u"معاينة وطباعة"_s, this);
    print->setObjectName(QStringLiteral("PrintTransfer"));
    print->setProperty("kind", QStringLiteral("text"));
    print->setIcon(icons::icon(QStringLiteral("print"), t.pal.accent, 20));
    print->setCursor(Qt::PointingHandCursor);
    connect(print, &QPushButton::clicked, this, [this] { preview(); });
    row->addWidget(print, 0, Qt::AlignVCenter);
}

// The limit itself still counts as wide: at 599 pixels the button goes below, at 600 it stays
// beside the figures. Its alignment changes too, so that when stacked it sits at the leading edge
// instead of being centred vertically.
void CompletedTransferCard::resizeEvent(QResizeEvent *event)
{
    // A narrow card puts the button under the figures instead of pushing
    // the card past the window's edge.
    const bool stacked = width() < stackedBelow;
    m_row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    if (QLayoutItem *button = m_row->itemAt(1))
        button->setAlignment(stacked ? Qt::AlignLeading | Qt::AlignTop : Qt::AlignVCenter);
    QWidget::resizeEvent(event);
}

QCoro::Task<> CompletedTransferCard::preview()
{
    // The copy lives in the coroutine's frame and again in the builder, so the report does not
    // depend on the card still existing while the statement is open.
    const models::Transfer t = m_transfer;
    const statements::Builder build = [t] { return reports::transferReport(t); };
    co_await statements::open(this, build);
}

void CompletedTransferCard::paintEvent(QPaintEvent *)
{
    const Palette &pal = theme::current().pal;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal r = theme::rr(theme::current().cardRadius);
    // Inset by half a pixel so that the border is drawn sharp and whole inside the widget.
    path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    p.fillPath(path, pal.card);
    p.setPen(QPen(pal.cardBorder, 1));
    p.drawPath(path);
}

} // namespace ui
