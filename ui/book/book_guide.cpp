/*
 * Shows a dialog that explains the colours of the reservation book with painted samples.
 * guideBook() makes a tiny book and guideRows() names a serial in it for each state; GuideCell
 * paints that serial through the book_rows functions, so its look is computed from the book and
 * not fixed here. showBookGuide() sets cell, text and status side by side and waits until the
 * dialog closes. The serials in the rows and the contents of the sample book must be changed
 * together.
 */
#include "ui/book/book_guide.h"
#include "ui/book/book_rows.h"
#include "ui/book/weighted_font.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/platform/platform.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTextOption>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ui {

// ---- guide --------------------------------------------------------------------------

namespace reservation_book_page {

// The serials run from 0 to 59 in slots of 20 with a step of 4, so the rows of guideRows() fall in
// three slots: 0, 1, 4 and 8 in the first, 20 and 24 in an empty second, 40 in the third.
RegisterBook guideBook()
{
    return RegisterBook(QStringLiteral("594060"), 0, 59, reservation_book::SlotRule{20, 4}, {0, 4, 40}, {40});
}

// The argument changes just the wording of the last row; its sample stays serial 1, which is off
// the step of 4 in guideBook().
QList<GuideRow> guideRows(int step)
{
    return {
        {0, true, false, u"الحساب الأصلي للقطعة"_s, u"أول حساب انحجز للبيت أو المحل. عليه علامة البيت والنجمة الحمرا."_s,
         u"محجوز"_s},
        {4, false, false, u"عداد إضافي للقطعة"_s,
         u"حساب ثاني انحجز لنفس القطعة (طابق، محل…). عليه النجمة الحمرا بدون البيت."_s, u"محجوز"_s},
        {40, true, false, u"حجز غير مكتمل"_s,
         u"حجزته شعبة الحجز وبعده ما انسوت كلفته بالصندوق. ممسوك لصاحبه، ويكتمل ويدخل 01 بالكلفة."_s, u"محجوز"_s},
        {8, false, false, u"شاغر محفوظ لحسابه"_s,
         u"غير محجوز، بس محفوظ لعدادات نفس القطعة الجاية. ينطى لغيرها فقط إذا احتاجه جار."_s, u"غير محجوز"_s},
        {20, false, false, u"شاغر"_s, u"غير محجوز، بحصة فارغة. ينطى لعقار جديد."_s, u"غير محجوز"_s},
        {24, false, true, u"مختار"_s, u"اخترته هسه للحجز. ينحجز لما تضغط «احجز»."_s, u"قيد الحجز"_s},
        {1, false, false, u"بين الخطوات"_s,
         u"غير محجوز. البرنامج يعطي حساب كل "_s + QString::number(step) +
             u" أرقام («الخطوة» بإعدادات الحصص)، فالأرقام اللي بينها تبقى فراغ وما تنطى. إذا صارت الخطوة 1 تنطى كل "
              "الأرقام."_s,
         u"غير محجوز"_s},
    };
}

namespace {

// One sample cell of the guide's book.
class GuideCell : public QWidget
{
public:
    // The book is shared among the cells, so it lives until the last of them is deleted, whatever
    // happens to the coroutine that made it. The body reads the members, since both arguments have
    // been moved from.
    GuideCell(std::shared_ptr<RegisterBook> book, GuideRow row, QWidget *parent)
        : QWidget(parent)
        , m_book(std::move(book))
        , m_row(std::move(row))
    {
        setFixedSize(96, 38);
        setToolTip(book_rows::cellTip(*m_book, m_row.serial));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const CellLook l =
            book_rows::cellLook(*m_book, m_row.serial, m_row.firstAccount, m_row.picked, false, PaletteOf::pal());
        // Inset by one pixel so the border, drawn centred on the edge, is not cut off by the
        // widget.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(l.borderWidth > 0 ? QPen(l.border, l.borderWidth) : Qt::NoPen);
        p.setBrush(l.fill.alpha() ? QBrush(l.fill) : Qt::NoBrush);
        p.drawRoundedRect(box, theme::rr(8), theme::rr(8));
        const QString number = book_rows::shortAccount(*m_book, m_row.serial);
        const QFont f = weighted(13, l.weight);
        const qreal tw = QFontMetricsF(f).horizontalAdvance(number);
        const qreal iw = l.icon.isEmpty() ? 0 : 16;
        const qreal sw = l.strike ? 9 : 0;
        // Icon, number and star are centred as one group. With an icon, no star and a number 40
        // wide, the group is 56 wide, so it starts at 48 - 28 = 20 and the number at 36.
        qreal x = box.center().x() - (iw + tw + sw) / 2;
        if (!l.icon.isEmpty()) {
            icons::draw(p, QRectF(x, box.top(), 15, box.height()), l.icon, l.iconColor, 14);
            x += iw;
        }
        p.setFont(f);
        p.setPen(l.text);
        p.drawText(QRectF(x, box.top(), tw + 1, box.height()), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter,
                   number);
        // One flag draws two things: a line through the number and, in the 9 pixels reserved
        // above, a star after it.
        if (l.strike) {
            p.setPen(QPen(theme::alpha(PaletteOf::pal().muted, 0.7), 1.2));
            p.drawLine(QPointF(x, box.center().y() + 1), QPointF(x + tw, box.center().y() + 1));
            p.setPen(PaletteOf::pal().danger);
            p.setFont(weighted(13, 800));
            p.drawText(QRectF(x + tw + 1, box.top(), sw + 2, box.height()),
                       Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("*"));
        }
    }

private:
    std::shared_ptr<RegisterBook> m_book;
    GuideRow m_row;
};

} // namespace

QCoro::Task<> showBookGuide(QWidget *context, int step)
{
    if (!context)
        co_return;
    auto *dlg = new OverlayDialog(context->window(), OverlayDialog::Kind::Dialog, u"دليل الألوان"_s);
    dlg->setObjectName(QStringLiteral("BookGuide"));
    dlg->panel()->setMaximumWidth(560);
    auto book = std::make_shared<RegisterBook>(guideBook());
    auto *scroll = scrollingArea(dlg->panel(), QStringLiteral("BookGuideScroll"));
    // No parent is needed here: setWidget() below makes the scroll area its owner.
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    const Palette &pal = PaletteOf::pal();
    for (const GuideRow &r : guideRows(step)) {
        auto *line = new QWidget(content);
        line->setObjectName(QStringLiteral("guideRow"));
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new GuideCell(book, r, line), 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(r.title, line);
        title->setFont(theme::current().font(14, QFont::Bold));
        tone(title, "ink");
        auto *text = new QLabel(r.text, line);
        text->setObjectName(QStringLiteral("text"));
        text->setWordWrap(true);
        text->setFont(theme::current().font(12.5));
        tone(text, "muted");
        texts->addWidget(title);
        texts->addWidget(text);
        row->addLayout(texts, 1);
        auto *status = new QLabel(r.status, line);
        status->setFont(theme::current().font(13, QFont::Bold));
        // The colour is chosen by the status wording, so these strings must match guideRows()
        // letter for letter; other text gets the success colour.
        const QColor c = r.status == u"محجوز"_s ? pal.danger : r.status == u"قيد الحجز"_s ? pal.accent : pal.success;
        status->setStyleSheet(QStringLiteral("color: %1;").arg(c.name(QColor::HexArgb)));
        row->addWidget(status, 0, Qt::AlignTop);
        col->addWidget(line);
    }
    scroll->setWidget(content);
    // Follows the window's height within 200 to 520: a window of 600 gives 380, one of 1000 gives
    // 520 and one of 300 gives 200.
    scroll->setMinimumHeight(std::min(520, std::max(200, context->window()->height() - 220)));
    dlg->body()->addWidget(scroll, 1);
    auto *close = new QPushButton(u"إغلاق"_s, dlg->panel());
    close->setObjectName(QStringLiteral("close"));
    close->setProperty("kind", "text");
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    actions->addWidget(close);
    dlg->body()->addLayout(actions);
    QObject::connect(close, &QPushButton::clicked, dlg, [dlg] { dlg->finish(false); });
    dlg->present();
    close->setFocus();
    // Keeps the task open until the dialog is dismissed, so a caller that awaits it resumes after
    // that.
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
}

} // namespace reservation_book_page

} // namespace ui
