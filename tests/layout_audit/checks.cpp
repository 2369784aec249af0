#include "audit.h"

#include "core/format.h"
#include "core/theme.h"
#include "ui/frame/amounts.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/keyboard.h"
#include "ui/readers/chip.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

namespace layout_audit {
namespace {

QString describe(const QWidget *w, QWidget *window)
{
    QStringList path;
    for (const QWidget *p = w; p && p != window; p = p->parentWidget()) {
        if (!p->objectName().isEmpty()) {
            path.prepend(p->objectName());
            if (path.size() >= 3)
                break;
        }
    }
    const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
    QString text;
    if (const auto *l = qobject_cast<const QLabel *>(w))
        text = l->text();
    else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        text = b->text();
    if (text.size() > 40)
        text = text.left(40) + QChar(0x2026);
    return QStringLiteral("%1 %2 at %3..%4 × %5..%6%7")
        .arg(QString::fromLatin1(w->metaObject()->className()), path.join(QLatin1Char('/')))
        .arg(r.left())
        .arg(r.right() + 1)
        .arg(r.top())
        .arg(r.bottom() + 1)
        .arg(text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
}

// The scroll area whose viewport holds `w` (not the viewport itself).
QAbstractScrollArea *scrollAreaOf(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *area = qobject_cast<QAbstractScrollArea *>(p->parentWidget()); area && area->viewport() == p)
            return p == w ? nullptr : area;
    return nullptr;
}

// Room for a label's text: its contents less margin and indent.
QRect textRoom(const QLabel *l)
{
    QRect r = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    if (l->indent() > 0)
        r.adjust(l->indent(), 0, 0, 0);
    return r;
}

bool richText(const QLabel *l)
{
    return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

// Why the label's text does not fit (empty when it does).
// A figure (digits, grouped or not) a line edit shows wider than the room
// its text has: digits hidden at an edge read as another number or account
// ("060000405" for 594060000405). Empty when whole.
QString figureCut(const QLineEdit *e)
{
    static const QRegularExpression figure(QStringLiteral("^[0-9][0-9,. ]*$"));
    const QString text = e->text();
    if (text.isEmpty() || !figure.match(text).hasMatch() || e->echoMode() != QLineEdit::Normal)
        return {};
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect r = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    // QLineEdit keeps 2 px at each side of its text.
    const int room = r.width() - 4;
    const int need = e->fontMetrics().horizontalAdvance(text);
    if (need <= room)
        return {};
    return QStringLiteral("«%1» needs %2 px, has %3").arg(text).arg(need).arg(room);
}

// The choice a drop-down shows wider than its field, cut with no "…" (a
// drop-down that elides says what it drew in `shownText`). Empty when whole.
QString choiceCut(const QComboBox *c)
{
    if (c->isEditable() || c->property("shownText").isValid() || c->currentText().isEmpty())
        return {};
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = c->hasFrame();
    opt.currentText = c->currentText();
    opt.currentIcon = c->itemIcon(c->currentIndex());
    opt.iconSize = c->iconSize();
    const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int icon = opt.currentIcon.isNull() ? 0 : opt.iconSize.width() + 4;
    const int need = c->fontMetrics().horizontalAdvance(opt.currentText) + icon;
    if (need <= room.width())
        return {};
    return QStringLiteral("«%1» needs %2 px, has %3").arg(opt.currentText).arg(need).arg(room.width());
}

QString labelCut(const QLabel *l)
{
    if (l->text().isEmpty() || qobject_cast<const ui::ElidedLabel *>(l))
        return {};
    QString plain = l->text();
    if (richText(l)) {
        QTextDocument doc;
        doc.setHtml(plain);
        plain = doc.toPlainText();
    }
    if (plain.contains(QChar(0x2026)))
        return {}; // cut by its owner, with the ellipsis
    const QRect room = textRoom(l);
    const QFontMetrics fm(l->font());
    if (l->wordWrap()) {
        const int need = l->heightForWidth(l->width());
        if (need > l->height() + 1)
            return QStringLiteral("wrapped text needs %1 px of height, has %2").arg(need).arg(l->height());
        return {};
    }
    int widest = 0;
    const QStringList lines = plain.split(QLatin1Char('\n'));
    for (const QString &line : lines)
        widest = qMax(widest, fm.horizontalAdvance(line));
    if (widest > room.width() + 1)
        return QStringLiteral("text needs %1 px of width, has %2").arg(widest).arg(room.width());
    const int high = int(lines.size()) * fm.height();
    if (high > room.height() + 2)
        return QStringLiteral("text needs %1 px of height, has %2").arg(high).arg(room.height());
    return {};
}

// Why the label shows a money figure cut (empty when it does not): an
// elided label's figure with its ellipsis, or a figure its owner cut.
QString moneyCut(const QLabel *l)
{
    if (auto *e = qobject_cast<const ui::ElidedLabel *>(l)) {
        if (format::holdsMoney(e->text()) && e->shownText() != e->text())
            return QStringLiteral("shows \"%1\"").arg(e->shownText());
        return {};
    }
    QString plain = l->text();
    if (richText(l)) {
        QTextDocument doc;
        doc.setHtml(plain);
        plain = doc.toPlainText();
    }
    static const QRegularExpression cutFigure(QStringLiteral("[0-9],?\u2026"));
    if (format::holdsMoney(plain) && cutFigure.match(plain).hasMatch())
        return QStringLiteral("cut by its owner");
    return {};
}

// Why the label shows money too small to read (empty when it does not).
QString moneySmall(const QLabel *l)
{
    if (!format::holdsMoney(l->text()))
        return {};
    const qreal px = ui::pixelsOf(l->font());
    return px < ui::legibleMoneyPx ? QStringLiteral("%1 px").arg(px, 0, 'f', 1) : QString();
}

// Where a label that wraps can part a figure from its "د.ع" (empty when it
// cannot): an ordinary space between the two, which a narrower window or a
// longer name turns into a line break. format::moneyInText joins them with a
// no-break space.
QString suffixParted(const QLabel *l)
{
    static const QRegularExpression breakable(
        QStringLiteral("\\d[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]* [\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]*د\\.ع"));
    if (!l->wordWrap() || richText(l))
        return {};
    const QRegularExpressionMatch m = breakable.match(l->text());
    if (!m.hasMatch())
        return {};
    return QStringLiteral("\"%1\" can wrap between them").arg(l->text().mid(qMax(0, int(m.capturedStart()) - 8), 20));
}

QString buttonCut(const QPushButton *b)
{
    QString text = b->text();
    if (text.isEmpty())
        return {};
    text.remove(QLatin1Char('&'));
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = text;
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
    int need = b->fontMetrics().horizontalAdvance(text);
    if (!b->icon().isNull())
        need += b->iconSize().width() + 4;
    if (need > room.width() + 1)
        return QStringLiteral("button text needs %1 px of width, has %2").arg(need).arg(room.width());
    return {};
}

// Where a too wide content gets its width: from the content down, the child
// asking for the most width at each step, with the width it asks for.
QString widest(QWidget *content)
{
    QStringList chain;
    for (QWidget *w = content; w && chain.size() < 8;) {
        chain << QStringLiteral("%1%2(%3)")
                     .arg(QString::fromLatin1(w->metaObject()->className()),
                          w->objectName().isEmpty() ? QString() : QLatin1Char(' ') + w->objectName())
                     .arg(qMax(w->minimumSizeHint().width(), w->minimumWidth()));
        QWidget *next = nullptr;
        int most = -1;
        for (QWidget *c : w->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            const int need = qMax(c->minimumSizeHint().width(), c->minimumWidth());
            if (!c->isHidden() && need > most) {
                most = need;
                next = c;
            }
        }
        w = next;
    }
    return chain.join(QStringLiteral(" > "));
}

// The first Arabic paragraph a label lays out left to right (empty when
// none). A label whose text runs through a text document (rich or
// selectable text) takes each paragraph's direction from its first strong
// letter unless told, so one that begins with a Latin file name runs left to
// right and scatters its brackets; plain painted text follows the label.
QString paragraphLeftToRight(const QLabel *l)
{
    if (l->layoutDirection() != Qt::RightToLeft)
        return {};
    static const QRegularExpression arabic(QStringLiteral("[\\x{0600}-\\x{06FF}]"));
    for (const QTextDocument *doc : l->findChildren<QTextDocument *>())
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
            if (b.textDirection() != Qt::RightToLeft && b.text().contains(arabic))
                return b.text().left(48);
    return {};
}

bool themeStylesKind(const QString &kind)
{
    return theme::current().styleSheet.contains(QStringLiteral("[kind=\"%1\"]").arg(kind));
}

bool inside(const QWidget *w, const QWidget *root)
{
    return w && root && (w == root || root->isAncestorOf(w));
}

bool tabStop(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled() && !w->focusProxy();
}

// The keys belong to the top-most overlay: the focus is inside it, Tab keeps
// it there, and a widget beneath taking the focus (a dialog under it that
// reloads) gives it back.
QStringList overlayKeyFaults(QWidget *window)
{
    QStringList out;
    ui::OverlayDialog *top = ui::OverlayDialog::topMost(window);
    if (!top || QApplication::activeWindow() != window)
        return out;
    QWidget *had = QApplication::focusWidget();
    if (!inside(had, top)) {
        out << QStringLiteral("the keys go outside the top-most overlay, to ")
                   + (had ? describe(had, window) : QStringLiteral("nothing"));
        return out;
    }
    QTest::keyClick(had, Qt::Key_Tab);
    if (!inside(QApplication::focusWidget(), top))
        out << QStringLiteral("Tab leaves the top-most overlay for ") + describe(QApplication::focusWidget(), window);
    QWidget *beneath = nullptr;
    for (QWidget *w : window->findChildren<QWidget *>())
        if (tabStop(w) && !inside(w, top)) {
            beneath = w;
            break;
        }
    if (beneath) {
        beneath->setFocus(Qt::OtherFocusReason);
        Screen::settle();
        if (!inside(QApplication::focusWidget(), top))
            out << QStringLiteral("the top-most overlay lets the focus go to ")
                       + describe(QApplication::focusWidget(), window);
    }
    if (had)
        had->setFocus(Qt::OtherFocusReason);
    Screen::settle();
    return out;
}

// Tab walks the rows of a list in the order they are shown.
QStringList rowOrderFaults(QWidget *window)
{
    QStringList out;
    QWidget *w = window;
    QHash<QWidget *, QWidget *> lastRow; // list -> the row of its last tab stop
    do {
        if (tabStop(w)) {
            if (QWidget *row = ui::listRowOf(w); row && row->isVisible()) {
                QWidget *list = row->parentWidget();
                QWidget *last = lastRow.value(list);
                if (last && last != row && last->isVisible() && last->y() > row->y()) {
                    out << QStringLiteral("Tab goes from a row at y %1 back to one at y %2: ")
                               .arg(last->y())
                               .arg(row->y())
                           + describe(w, window);
                    break;
                }
                lastRow.insert(list, row);
            }
        }
        w = w->nextInFocusChain();
    } while (w && w != window);
    return out;
}

// Widgets that act on keys by their kind: buttons (Space, and Enter for push
// and tool buttons), fields (what is typed), sliders, lists and tab rows (the
// arrows); drawn widgets say so with ui::markPressable.
bool acts(const QWidget *w)
{
    return ui::pressable(w) || qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QAbstractItemView *>(w)
        || qobject_cast<const QTabBar *>(w);
}

// The part of `w` that shows: its rectangle cut by every parent's, in the
// window's coordinates.
QRect shownPart(const QWidget *w, QWidget *window)
{
    QRect shown(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
        if (p == window)
            break;
    }
    return shown;
}

// The window as drawn over `w`'s rectangle.
QImage drawnOver(QWidget *w, QWidget *window)
{
    return window->grab(QRect(w->mapTo(window, QPoint(0, 0)), w->size())).toImage();
}

// Tab walks round from the focus as it stands (the page's controls, or the
// top-most overlay's): every stop it lands on shows on screen, is drawn
// otherwise once Tab has left it (it shows its focus), and acts on Enter or
// Space.
QStringList focusStopFaults(QWidget *window)
{
    QStringList out;
    if (QApplication::activeWindow() != window)
        return out;
    QPointer<QWidget> start = QApplication::focusWidget();
    QSet<QWidget *> seen;
    QSet<QString> told;
    const auto tell = [&](QWidget *w, const QString &what) {
        const QString line = what + describe(w, window);
        if (!told.contains(line))
            out << line;
        told.insert(line);
    };
    // The round scrolls what it reaches into view; the other checks see the
    // window as it was.
    QList<QPair<QPointer<QScrollBar>, int>> places;
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>())
        for (QScrollBar *bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            places.append({bar, bar->value()});
    QPointer<QWidget> last;
    QImage lastDrawn;
    for (int step = 0; step < 300; ++step) {
        QWidget *from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
        Screen::settle();
        QWidget *w = QApplication::focusWidget();
        if (last && last != w && last->isVisible() && !lastDrawn.isNull()) {
            const QImage now = drawnOver(last, window);
            if (now.size() == lastDrawn.size() && now == lastDrawn)
                tell(last, QStringLiteral("a Tab stop that does not show its focus: "));
        }
        if (!w || !inside(w, window) || seen.contains(w))
            break;
        seen.insert(w);
        if (shownPart(w, window).isEmpty() || w->visibleRegion().isEmpty())
            tell(w, QStringLiteral("a Tab stop not on screen: "));
        if (!acts(w))
            tell(w, QStringLiteral("a Tab stop that does nothing on Enter or Space: "));
        last = w;
        lastDrawn = drawnOver(w, window);
    }
    if (start)
        start->setFocus(Qt::OtherFocusReason);
    Screen::settle();
    for (const auto &[bar, value] : places)
        if (bar)
            bar->setValue(value);
    Screen::settle();
    return out;
}

// A form (the top-most overlay holding a form's scroll area) opens with the
// keys on its first field to fill, shown, not on the overlay itself: a Tab
// from there selects that field for typing over, and nothing shows where
// the keys are.
QStringList formFocusFaults(QWidget *window)
{
    ui::OverlayDialog *top = ui::OverlayDialog::topMost(window);
    if (!top || !top->findChild<QScrollArea *>(QStringLiteral("FormScroll")))
        return {};
    QWidget *first = nullptr;
    for (QWidget *w = top->nextInFocusChain(); w && w != top && !first; w = w->nextInFocusChain()) {
        if (!top->isAncestorOf(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (auto *line = qobject_cast<QLineEdit *>(w); line && !line->isReadOnly())
            first = w;
        else if (auto *text = qobject_cast<QPlainTextEdit *>(w); text && !text->isReadOnly())
            first = w;
        else if (auto *rich = qobject_cast<QTextEdit *>(w); rich && !rich->isReadOnly())
            first = w;
    }
    if (!first)
        return {};
    QWidget *focus = QApplication::focusWidget();
    if (focus != first)
        return {QStringLiteral("a form opens with the keys on %1 instead of its first field: ")
                    .arg(focus ? QString::fromLatin1(focus->metaObject()->className()) + u' ' + focus->objectName()
                               : QStringLiteral("nothing")) +
                describe(first, window)};
    if (shownPart(first, window).isEmpty() || first->visibleRegion().isEmpty())
        return {QStringLiteral("a form's first field, focused, is out of view: ") + describe(first, window)};
    return {};
}

} // namespace

QStringList faults(QWidget *window, int expectedWidth)
{
    QStringList out;
    if (QApplication::activeWindow() == window)
        out << formFocusFaults(window);
    out << rowOrderFaults(window);
    out << focusStopFaults(window);
    out << overlayKeyFaults(window);
    if (window->width() != expectedWidth)
        out << QStringLiteral("the window is %1 wide instead of %2: a page's minimum width pushes it")
                   .arg(window->width())
                   .arg(expectedWidth);
    // Painted figures: every widget paints once, and a money text drawn cut
    // (ui::fitText, ElidedLabel) is told.
    ui::takeMoneyCuts();
    ui::takeMoneySmall();
    (void)window->grab();
    for (const QString &cut : ui::takeMoneyCuts())
        out << QStringLiteral("money drawn cut: \"%1\"").arg(cut);
    for (const QString &small : ui::takeMoneySmall())
        out << QStringLiteral("money drawn below the legible %1 px: %2").arg(ui::legibleMoneyPx).arg(small);
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0)
            continue;
        QAbstractScrollArea *area = scrollAreaOf(w);
        // What of the widget shows: its rectangle cut by its parents up to
        // the edge that must hold it (the window, an overlay, a scroll
        // area's content). Parents that cut their children on purpose (a
        // swiper's slides, a card's watermark) leave nothing outside.
        QWidget *edge = window;
        QString edgeName = QStringLiteral("the window");
        if (area) {
            auto *sa = qobject_cast<QScrollArea *>(area);
            if (!sa || !sa->widget() || sa->widget() == w)
                edge = nullptr; // an item view's own editors, or the content itself
            else
                edge = sa->widget(), edgeName = QStringLiteral("its scroll area");
        } else {
            for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
                if (qobject_cast<ui::OverlayDialog *>(p)) {
                    edge = p;
                    break;
                }
        }
        if (edge) {
            QRect shown(w->mapTo(edge, QPoint(0, 0)), w->size());
            for (QWidget *p = w->parentWidget(); p && p != edge; p = p->parentWidget())
                shown &= QRect(p->mapTo(edge, QPoint(0, 0)), p->size());
            if (!shown.isEmpty() && !edge->rect().adjusted(-1, -1, 1, 1).contains(shown))
                out << QStringLiteral("reaches outside %1: ").arg(edgeName) + describe(w, window);
        }
        if (auto *a = qobject_cast<QAbstractScrollArea *>(w)) {
            // Wider content than room shows that it scrolls: a scroll bar or
            // the frame's fade at the cut edge.
            const QScrollBar *h = a->horizontalScrollBar();
            if (h->maximum() > 1 && !h->isVisible() && !a->property("sidewaysHint").toBool())
                out << QStringLiteral("scrolls sideways (%1 px) without a sign: ").arg(h->maximum()) + describe(w, window)
                           + (qobject_cast<QScrollArea *>(a) && static_cast<QScrollArea *>(a)->widget()
                                  ? QStringLiteral("; widest: ") + widest(static_cast<QScrollArea *>(a)->widget())
                                  : QString());
            // Taller content likewise: a bar, or the fade at the cut edge.
            const QScrollBar *v = a->verticalScrollBar();
            if (v->maximum() > 1 && !v->isVisible() && !a->property("upDownHint").toBool())
                out << QStringLiteral("scrolls up and down (%1 px) without a sign: ").arg(v->maximum()) +
                           describe(w, window);
        }
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            if (const QString why = figureCut(e); !why.isEmpty())
                out << QStringLiteral("a figure cut in its field (%1): ").arg(why) + describe(w, window);
        }
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            if (const QString why = choiceCut(c); !why.isEmpty())
                out << QStringLiteral("a drop-down cuts its choice without an ellipsis (%1): ").arg(why) +
                           describe(w, window);
        }
        if (auto *l = qobject_cast<QLabel *>(w)) {
            if (const QString why = moneyCut(l); !why.isEmpty())
                out << QStringLiteral("money elided (%1): ").arg(why) + describe(w, window);
            if (const QString why = moneySmall(l); !why.isEmpty())
                out << QStringLiteral("money below the legible %1 px (%2): ").arg(ui::legibleMoneyPx).arg(why)
                           + describe(w, window);
            if (const QString why = labelCut(l); !why.isEmpty())
                out << QStringLiteral("text cut without an ellipsis (%1): ").arg(why) + describe(w, window);
            if (l->objectName() == QLatin1String("AmountSuffix") && !qobject_cast<QLineEdit *>(l->parentWidget()))
                out << QStringLiteral("a dinar suffix outside its amount field: ") + describe(w, window);
            if (const QString line = paragraphLeftToRight(l); !line.isEmpty())
                out << QStringLiteral("an Arabic paragraph laid left to right (\"%1\"): ").arg(line) +
                           describe(w, window);
            if (const QString why = suffixParted(l); !why.isEmpty())
                out << QStringLiteral("a figure a wrap can part from its suffix (%1): ").arg(why) + describe(w, window);
            if (l->objectName() == QLatin1String("FormError") && area
                && !QRect(QPoint(0, 0), area->viewport()->size())
                        .contains(QRect(l->mapTo(area->viewport(), QPoint(0, 0)), l->size())))
                out << QStringLiteral("a form's refusal out of view: ") + describe(w, window);
        }
        if (auto *c = qobject_cast<ui::Chip *>(w)) {
            // A chip's words read on its tint: ordinary text's 4.5 to 1.
            if (const qreal ratio = theme::contrast(c->textColor(), c->ground()); ratio < 4.5)
                out << QStringLiteral("a chip's text at %1 : 1 contrast on its tint (\"%2\"): ")
                               .arg(ratio, 0, 'f', 2)
                               .arg(c->text()) +
                           describe(w, window);
        }
        if (auto *b = qobject_cast<QPushButton *>(w)) {
            if (const QString why = buttonCut(b); !why.isEmpty())
                out << QStringLiteral("text cut without an ellipsis (%1): ").arg(why) + describe(w, window);
            if (const QString kind = b->property("kind").toString(); !kind.isEmpty() && !themeStylesKind(kind))
                out << QStringLiteral("button kind \"%1\" has no look in the theme: ").arg(kind) + describe(w, window);
        }
        if (auto *d = qobject_cast<ui::OverlayDialog *>(w); d && d->kind() == ui::OverlayDialog::Kind::Dialog) {
            const QRect p = d->panel()->geometry();
            const int start = p.left(), end = d->width() - p.right() - 1;
            const int top = p.top(), bottom = d->height() - p.bottom() - 1;
            if (qAbs(start - end) > 2 || qAbs(top - bottom) > 2)
                out << QStringLiteral("dialog not centred (%1 | %2 across, %3 | %4 down): ")
                           .arg(start)
                           .arg(end)
                           .arg(top)
                           .arg(bottom)
                    + describe(d->panel(), window);
        }
    }
    return out;
}

void Screen::settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool Screen::waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

void Screen::resize(int newWidth)
{
    width = newWidth;
    window->resize(newWidth, window->height());
    settle();
}

bool Screen::click(const QString &name)
{
    auto *b = find<QAbstractButton>(name);
    if (!b)
        return false;
    b->click();
    settle();
    return true;
}

} // namespace layout_audit
