#include "ui/frame/elided_label.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/motion.h"
#include "ui/sheets/sheet_parts.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "printing/book_statements.h"
#include "ui/reports/report_preview.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// Up and Down walk the focusable lines and rows of the window in reading
// order.
bool moveLineFocus(QWidget *from, int step)
{
    QWidget *win = from->window();
    QList<QWidget *> lines;
    for (QWidget *w : win->findChildren<QWidget *>()) {
        if (w->property("sheetRow").toBool() && w->isVisible() && w->focusPolicy() != Qt::NoFocus)
            lines << w;
    }
    std::stable_sort(lines.begin(), lines.end(), [win](QWidget *a, QWidget *b) {
        return a->mapTo(win, QPoint(0, 0)).y() < b->mapTo(win, QPoint(0, 0)).y();
    });
    const qsizetype at = lines.indexOf(from);
    const qsizetype next = at + step;
    if (at < 0 || next < 0 || next >= lines.size())
        return false;
    lines.at(next)->setFocus(Qt::TabFocusReason);
    return true;
}

// A digit-led text painted in a right-to-left line keeps its suffix on the
// reading side behind a right-to-left mark.
QString shown(const QString &text, bool rtl)
{
    if (rtl && !text.isEmpty() && text.front().isDigit())
        return QChar(0x200F) + text;
    return text;
}

void drawFocus(QPainter &p, const QWidget *w)
{
    if (!w->hasFocus())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::alpha(PaletteOf::pal().accent, 0.10));
    p.drawRoundedRect(QRectF(w->rect()).adjusted(2, 1, -2, -1), theme::rr(10), theme::rr(10));
    p.setPen(QPen(PaletteOf::pal().accent, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(w->rect()).adjusted(2.5, 1.5, -2.5, -1.5), theme::rr(10), theme::rr(10));
    p.restore();
}

QPushButton *glyphButton(const QString &icon, const QColor &color, const QString &tip, QWidget *parent)
{
    auto *b = iconButton(icon, 20, parent);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setStyleSheet(QStringLiteral("padding: 0; font-weight: 400; color: %1;").arg(color.name()));
    return b;
}

} // namespace

QWidget *pageOf(QWidget *w)
{
    for (QWidget *at = w; at; at = at->parentWidget())
        if (at->property("sheetPage").toBool())
            return at;
    return w ? w->window() : nullptr;
}

void fitFormScroll(QWidget *content)
{
    QWidget *at = content;
    while (at && at->objectName() != QLatin1String("FormScroll"))
        at = at->parentWidget();
    auto *scroll = qobject_cast<QScrollArea *>(at);
    if (!scroll || !scroll->widget())
        return;
    const int wanted = scroll->widget()->sizeHint().height() + 4;
    scroll->setMinimumHeight(std::max(scroll->minimumHeight(), std::min(wanted, formScrollRoom(scroll))));
}

QLabel *plainLabel(const QString &text, qreal pixelSize, int weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::current().font(pixelSize, weight));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return l;
}

void paintCard(QWidget *w)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(pal.cardBorder, 1));
    p.setBrush(pal.card);
    const qreal r = theme::current().cardRadius;
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
}

void CardBox::paintEvent(QPaintEvent *)
{
    paintCard(this);
}

QWidget *lineDivider(int indent, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(indent, 0, indent, 0);
    auto *rule = new QWidget(box);
    rule->setFixedHeight(1);
    rule->setAutoFillBackground(true);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(PaletteOf::pal().line.name(QColor::HexArgb)));
    row->addWidget(rule);
    box->setFixedHeight(1);
    box->setObjectName(QStringLiteral("LineDivider"));
    return box;
}

// ---- DayTitle -------------------------------------------------------------------------------

DayTitle::DayTitle(const QString &title, const QString &dayKey, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DayTitle"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const Palette &pal = PaletteOf::pal();
    m_title = new ElidedLabel(title, this);
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_title->setFont(theme::current().font(13, QFont::DemiBold));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name()));
    m_day = new ElidedLabel(format::dayLabel(dayKey), this);
    m_day->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_day->setFont(theme::current().font(18, QFont::ExtraBold));
    m_day->setStyleSheet(QStringLiteral("color: %1;").arg(pal.ink.name()));
    col->addWidget(m_title);
    col->addWidget(m_day);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString DayTitle::title() const
{
    return m_title->text();
}

QString DayTitle::dayText() const
{
    return m_day->text();
}

// ---- lockText, confirmDelete ----------------------------------------------------------------

namespace sheets_page {

std::optional<QString> lockText(const models::Sheet &sheet)
{
    switch (sheet.status) {
    case models::SheetStatus::transferred:
        if (sheet.transferDate)
            return QStringLiteral("الكشف مُرحّل بتاريخ ") + format::dayShort(*sheet.transferDate) +
                   QStringLiteral(" ولا يمكن تعديله");
        return QStringLiteral("الكشف مُرحّل ولا يمكن تعديله");
    case models::SheetStatus::ready:
        return QStringLiteral("الكشف مجهّز للترحيل — ألغِ التجهيز لتعديله");
    case models::SheetStatus::open:
        break;
    }
    return std::nullopt;
}

QCoro::Task<> confirmDelete(QWidget *context, Action action, const QString &message, const QString &title)
{
    QPointer<QWidget> screen(context);
    const QString confirm = QStringLiteral("حذف");
    const bool yes = co_await confirmDialog(context, confirm, message, title, true);
    if (!yes || !screen)
        co_return;
    co_await attempt(screen, std::move(action));
}

} // namespace sheets_page

// ---- SheetActions ---------------------------------------------------------------------------

namespace {

// Builds the sheet's statement (a failing build shows its text) and
// previews it over the page.
QCoro::Task<> previewSheet(QPointer<QWidget> screen, models::Sheet sheet)
{
    std::optional<reports::Report> report;
    const Action build = action([&report, sheet] { report = reports::sheetReport(sheet); });
    const bool ok = co_await attempt(screen, build);
    if (!ok || !screen || !report)
        co_return;
    const reports::Report pages = std::move(*report);
    co_await reports::openPreview(screen, pages);
}

} // namespace

SheetActions::SheetActions(const models::Sheet &sheet, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    setObjectName(QStringLiteral("SheetActions"));
    // The buttons wrap on a narrow card rather than push it past the window.
    auto *row = new FlowLayout(this, 8, 8);
    row->setContentsMargins(0, 0, 0, 0);
    const Palette &pal = PaletteOf::pal();
    const QString id = sheet.id;
    QPointer<SheetActions> self(this);

    auto *preview = new QPushButton(QStringLiteral("معاينة وطباعة"), this);
    preview->setProperty("kind", QStringLiteral("text"));
    preview->setIcon(icons::icon(QStringLiteral("print_outlined"), pal.accent, 20));
    connect(preview, &QPushButton::clicked, this, [self] {
        if (self)
            previewSheet(QPointer<QWidget>(pageOf(self)), models::Sheet(self->m_sheet));
    });
    m_buttons << preview;

    if (sheet.status == models::SheetStatus::open) {
        auto *ready = new QPushButton(QStringLiteral("تجهيز للترحيل"), this);
        ready->setProperty("kind", QStringLiteral("tonal"));
        ready->setIcon(icons::icon(QStringLiteral("outbox_outlined"), pal.accent, 20));
        connect(ready, &QPushButton::clicked, this, [self, id] {
            if (!self)
                return;
            QPointer<QWidget> screen(pageOf(self));
            [](QPointer<QWidget> screen, QString id) -> QCoro::Task<> {
                // Named, not a temporary of the co_await expression: GCC 12
                // destroys such temporaries twice.
                const Action act = action([id] { Repo::instance().setSheetReady(id, true); });
                const bool ok = co_await attempt(screen, act);
                if (ok && screen)
                    showSnack(screen, QStringLiteral("جُهّز الكشف للترحيل"));
            }(screen, id);
        });
        m_buttons << ready;
    } else if (sheet.status == models::SheetStatus::ready) {
        auto *cancel = new QPushButton(QStringLiteral("إلغاء التجهيز"), this);
        cancel->setProperty("kind", QStringLiteral("text"));
        cancel->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; }").arg(pal.accent.name()));
        cancel->setIcon(icons::icon(QStringLiteral("undo"), pal.accent, 20));
        connect(cancel, &QPushButton::clicked, this, [self, id] {
            if (!self)
                return;
            QPointer<QWidget> screen(pageOf(self));
            [](QPointer<QWidget> screen, QString id) -> QCoro::Task<> {
                const Action act = action([id] { Repo::instance().setSheetReady(id, false); });
                co_await attempt(screen, act);
            }(screen, id);
        });
        m_buttons << cancel;
    }
    for (QPushButton *b : m_buttons) {
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
    }
}

QStringList SheetActions::labels() const
{
    QStringList out;
    for (QPushButton *b : m_buttons)
        out << b->text();
    return out;
}

QPushButton *SheetActions::button(const QString &label) const
{
    for (QPushButton *b : m_buttons)
        if (b->text() == label)
            return b;
    return nullptr;
}

// ---- TapLine --------------------------------------------------------------------------------

TapLine::TapLine(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_onTap(std::move(onTap))
{
    tapWith(this, [this] { tap(); }, [this] { return tappable(); });
}

void TapLine::tap()
{
    if (m_onTap) {
        const auto onTap = m_onTap; // the action may replace this line's content
        onTap();
    }
}

void TapLine::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        if (moveLineFocus(this, event->key() == Qt::Key_Up ? -1 : 1))
            return;
    }
    QWidget::keyPressEvent(event);
}

void TapLine::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void TapLine::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

// ---- SheetLine ------------------------------------------------------------------------------

SheetLine::SheetLine(const QStringList &cells, const QList<int> &flexes, bool header, bool muted, QWidget *trailing,
                     std::function<void()> onTap, QWidget *parent)
    : TapLine(std::move(onTap), parent)
    , m_cells(cells)
    , m_flexes(flexes)
    , m_header(header)
    , m_muted(muted)
{
    setObjectName(header ? QStringLiteral("SheetHeaderLine") : QStringLiteral("SheetLine"));
    setProperty("sheetRow", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setTrailing(trailing);
    updateFocusPolicy();
}

void SheetLine::setCells(const QStringList &cells)
{
    if (cells == m_cells)
        return;
    m_cells = cells;
    update();
}

void SheetLine::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    update();
}

void SheetLine::setTrailing(QWidget *trailing)
{
    if (trailing == m_trailing)
        return;
    const bool hadFocus = m_trailing && m_trailing->hasFocus();
    if (m_trailing) {
        m_trailing->hide();
        m_trailing->deleteLater();
    }
    m_trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        trailing->show();
    }
    if (hadFocus)
        setFocus();
    updateFocusPolicy();
    updateGeometry();
    resizeEvent(nullptr);
}

void SheetLine::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateFocusPolicy();
}

void SheetLine::updateFocusPolicy()
{
    const bool focusable = !m_header && (m_onTap || m_trailing);
    setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
    if (m_onTap)
        setCursor(Qt::PointingHandCursor);
}

QFont SheetLine::textFont() const
{
    return m_header ? theme::current().font(13, QFont::Bold) : theme::current().font(15, QFont::Medium);
}

QSize SheetLine::sizeHint() const
{
    const int text = QFontMetrics(textFont()).height();
    const int control = m_trailing ? m_trailing->sizeHint().height() : 0;
    return {16 * 2 + trailingWidth + 40 * int(m_cells.size()), std::max(text, control) + 20};
}

QSize SheetLine::minimumSizeHint() const
{
    return {16 * 2 + trailingWidth + 8 * int(m_cells.size()), sizeHint().height()};
}

QRect SheetLine::trailingRect() const
{
    const QRect inner = rect().adjusted(16, 10, -16, -10);
    // The slot stands at the line's end: the left in a right-to-left layout.
    return isRightToLeft() ? QRect(inner.left(), inner.top(), trailingWidth, inner.height())
                           : QRect(inner.right() - trailingWidth + 1, inner.top(), trailingWidth, inner.height());
}

QList<QRect> SheetLine::cellRects() const
{
    const QRect inner = rect().adjusted(16, 10, -16, -10);
    const int room = std::max(0, inner.width() - trailingWidth);
    int flexSum = 0;
    for (int i = 0; i < m_cells.size(); ++i)
        flexSum += i < m_flexes.size() ? m_flexes.at(i) : 1;
    QList<QRect> out;
    double at = 0;
    for (int i = 0; i < m_cells.size(); ++i) {
        const int flex = i < m_flexes.size() ? m_flexes.at(i) : 1;
        const double w = flexSum > 0 ? room * double(flex) / flexSum : 0;
        const int from = int(std::lround(at));
        const int to = int(std::lround(at + w));
        at += w;
        if (isRightToLeft())
            out << QRect(inner.right() + 1 - to, inner.top(), to - from, inner.height());
        else
            out << QRect(inner.left() + from, inner.top(), to - from, inner.height());
    }
    return out;
}

void SheetLine::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    drawFocus(p, this);
    p.setFont(textFont());
    p.setPen(m_header || m_muted ? pal.muted : pal.ink);
    const QList<QRect> rects = cellRects();
    const bool rtl = isRightToLeft();
    const Qt::Alignment side = Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const Span seen = shownAcross(this);
    for (int i = 0; i < m_cells.size(); ++i) {
        const QRect r = rects.at(i).adjusted(rtl ? 0 : 0, 0, rtl ? -4 : -4, 0);
        const QRect cell = rtl ? rects.at(i).adjusted(4, 0, 0, 0) : r;
        const FittedText fit = fitText(p.font(), m_cells.at(i), cell.width()); // money is never elided
        // A figure cut by a sideways scroll's edge waits until whole in view.
        const qreal w = std::min<qreal>(QFontMetricsF(fit.font).horizontalAdvance(fit.text), cell.width());
        if (!showsWhole(seen, fit.text, QRectF(rtl ? cell.right() + 1 - w : cell.left(), cell.top(), w, cell.height()))) {
            drawHeldFigure(p, seen, cell, pal.muted);
            continue;
        }
        p.setFont(fit.font);
        p.drawText(cell, side, shown(fit.text, rtl));
        p.setFont(textFont());
    }
}

void SheetLine::resizeEvent(QResizeEvent *)
{
    if (!m_trailing)
        return;
    const QRect slot = trailingRect();
    const QSize hint = m_trailing->sizeHint().boundedTo(slot.size().expandedTo(QSize(trailingWidth, height())));
    const int w = std::min(trailingWidth, std::max(hint.width(), 24));
    const int h = std::min(height(), std::max(hint.height(), 24));
    // The control hugs the end of its slot.
    const int x = isRightToLeft() ? slot.left() : slot.right() + 1 - w;
    m_trailing->setGeometry(x, (height() - h) / 2, w, h);
}

// ---- RowMenu --------------------------------------------------------------------------------

RowMenu::RowMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("RowMenu"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    const Palette &pal = PaletteOf::pal();
    m_edit = glyphButton(QStringLiteral("edit_outlined"), pal.accent, QStringLiteral("تعديل"), this);
    m_delete = glyphButton(QStringLiteral("delete_outline"), pal.danger, QStringLiteral("حذف"), this);
    connect(m_edit, &QPushButton::clicked, this, [onEdit] {
        if (onEdit)
            onEdit();
    });
    connect(m_delete, &QPushButton::clicked, this, [onDelete] {
        if (onDelete)
            onDelete();
    });
    row->addWidget(m_edit);
    row->addWidget(m_delete);
}

// ---- PhoneRow -------------------------------------------------------------------------------

PhoneRow::PhoneRow(int number, const QString &name, const QString &amount, const QString &details, bool muted,
                   QWidget *trailing, std::function<void()> onTap, QWidget *parent)
    : TapLine({}, parent)
{
    setObjectName(QStringLiteral("PhoneRow"));
    setProperty("sheetRow", true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    set(number, name, amount, details, muted);
    setTrailing(trailing);
    setOnTap(std::move(onTap));
}

void PhoneRow::set(int number, const QString &name, const QString &amount, const QString &details, bool muted)
{
    const bool grew = details.isEmpty() != m_details.isEmpty();
    m_number = number;
    m_name = name;
    m_amount = amount;
    m_details = details;
    m_muted = muted;
    if (grew)
        updateGeometry();
    update();
}

void PhoneRow::setTrailing(QWidget *trailing)
{
    if (trailing == m_trailing)
        return;
    const bool hadFocus = m_trailing && m_trailing->hasFocus();
    if (m_trailing) {
        m_trailing->hide();
        m_trailing->deleteLater();
    }
    m_trailing = trailing;
    if (trailing) {
        trailing->setParent(this);
        trailing->show();
    }
    if (hadFocus)
        setFocus();
    setFocusPolicy(m_onTap || m_trailing ? Qt::StrongFocus : Qt::NoFocus);
    resizeEvent(nullptr);
}

void PhoneRow::setOnTap(std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_onTap || m_trailing ? Qt::StrongFocus : Qt::NoFocus);
}

int PhoneRow::textWidth(int w) const
{
    const int trailing = m_trailing ? m_trailing->sizeHint().width() + 8 : 8;
    return std::max(40, w - 14 - 30 - 12 - trailing - 14);
}

int PhoneRow::heightForWidth(int w) const
{
    const QFontMetrics name(theme::current().font(15, QFont::Bold));
    int h = name.height();
    if (!m_details.isEmpty()) {
        const QFontMetrics fm(theme::current().font(12.5));
        h += 2 + fm.boundingRect(QRect(0, 0, textWidth(w), 1000), Qt::TextWordWrap, m_details).height();
    }
    const int control = m_trailing ? m_trailing->sizeHint().height() : 0;
    return std::max({h, 30, control}) + 20;
}

QSize PhoneRow::sizeHint() const
{
    return {360, heightForWidth(360)};
}

void PhoneRow::paintEvent(QPaintEvent *)
{
    const Palette &pal = PaletteOf::pal();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawFocus(p, this);
    const bool rtl = isRightToLeft();
    const int start = 14;
    // The numbered circle at the start side.
    const QRectF circle(rtl ? width() - start - 30 : start, (height() - 30) / 2.0, 30, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(m_muted ? theme::alpha(pal.muted, 0.05) : theme::alpha(pal.accent, 0.10));
    p.drawEllipse(circle);
    p.setFont(theme::current().font(13, QFont::Bold));
    p.setPen(m_muted ? pal.muted : pal.accent);
    p.drawText(circle, Qt::AlignCenter, QString::number(m_number));

    const int textW = textWidth(width());
    const QFont nameFont = theme::current().font(15, QFont::Bold);
    const QFont amountFont = theme::current().font(15, QFont::ExtraBold);
    const QFontMetrics nfm(nameFont), afm(amountFont);
    const int amountW = m_amount.isEmpty() ? 0 : afm.horizontalAdvance(m_amount) + 10;
    const int x0 = rtl ? int(circle.left()) - 12 : int(circle.right()) + 12; // the text's start edge
    const QFontMetrics dfm(theme::current().font(12.5));
    const int detailsH =
        m_details.isEmpty() ? 0 : 2 + dfm.boundingRect(QRect(0, 0, textW, 1000), Qt::TextWordWrap, m_details).height();
    int y = (height() - nfm.height() - detailsH) / 2;
    const auto span = [&](int from, int w) {
        return rtl ? QRect(x0 - from - w, y, w, nfm.height()) : QRect(x0 + from, y, w, nfm.height());
    };
    const Qt::Alignment side = Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
    const int nameW = std::max(10, textW - amountW);
    const QString name = nfm.elidedText(m_name, Qt::ElideRight, nameW);
    p.setFont(nameFont);
    p.setPen(m_muted ? pal.muted : pal.ink);
    p.drawText(span(0, nameW), side, name);
    if (!m_amount.isEmpty()) {
        p.setFont(amountFont);
        p.setPen(pal.accent);
        const int used = std::min(nameW, nfm.horizontalAdvance(name)) + 10;
        p.drawText(span(used, amountW), side, shown(m_amount, rtl));
    }
    if (!m_details.isEmpty()) {
        y += nfm.height() + 2;
        p.setFont(theme::current().font(12.5));
        p.setPen(pal.muted);
        const QRect box = rtl ? QRect(x0 - textW, y, textW, detailsH) : QRect(x0, y, textW, detailsH);
        p.drawText(box, Qt::AlignAbsolute | Qt::TextWordWrap | (rtl ? Qt::AlignRight : Qt::AlignLeft), m_details);
    }
}

void PhoneRow::resizeEvent(QResizeEvent *)
{
    if (!m_trailing)
        return;
    const QSize hint = m_trailing->sizeHint();
    const int x = isRightToLeft() ? 8 : width() - 8 - hint.width();
    m_trailing->setGeometry(x, (height() - hint.height()) / 2, hint.width(), hint.height());
}

// ---- PhoneMenu ------------------------------------------------------------------------------

PhoneMenu::PhoneMenu(std::function<void()> onEdit, std::function<void()> onDelete, QWidget *parent)
    : QToolButton(parent)
{
    setObjectName(QStringLiteral("PhoneMenu"));
    const Palette &pal = PaletteOf::pal();
    setText(icons::glyph(QStringLiteral("more_vert")));
    setFont(icons::font(QStringLiteral("more_vert"), 22));
    setToolTip(QStringLiteral("خيارات"));
    setAccessibleName(QStringLiteral("خيارات"));
    setAutoRaise(true);
    setFixedSize(40, 40);
    setCursor(Qt::PointingHandCursor);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; } QToolButton:focus { border: 2px solid %2; }"
                                 " QToolButton::menu-indicator { image: none; }")
                      .arg(pal.muted.name(), pal.accent.name()));
    auto *menu = new QMenu(this);
    m_edit = menu->addAction(icons::icon(QStringLiteral("edit_outlined"), pal.accent, 20), QStringLiteral("تعديل"));
    m_delete = menu->addAction(icons::icon(QStringLiteral("delete_outline"), pal.danger, 20), QStringLiteral("حذف"));
    connect(m_edit, &QAction::triggered, this, [onEdit] {
        if (onEdit)
            onEdit();
    });
    connect(m_delete, &QAction::triggered, this, [onDelete] {
        if (onDelete)
            onDelete();
    });
    setMenu(menu);
}

// ---- SectionTitle ---------------------------------------------------------------------------

SectionTitle::SectionTitle(const QString &icon, const QString &title, const QString &trailing, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("SectionTitle"));
    const Palette &pal = PaletteOf::pal();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, 4, 4);
    row->setSpacing(8);
    auto *glyph = new QLabel(icons::glyph(icon), this);
    glyph->setFont(icons::font(icon, 20));
    glyph->setStyleSheet(QStringLiteral("color: %1;").arg(pal.warn.name()));
    row->addWidget(glyph);
    auto *t = plainLabel(title, 16, 800, pal.ink, this);
    t->setObjectName(QStringLiteral("SectionTitleText"));
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(t, 1);
    if (!trailing.isEmpty()) {
        auto *tr = plainLabel(trailing, 13.5, QFont::DemiBold, pal.muted, this);
        tr->setObjectName(QStringLiteral("SectionTitleTrailing"));
        row->addWidget(tr);
    }
}

} // namespace ui
