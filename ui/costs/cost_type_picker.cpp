/*
 * Lets the user search the cost types and choose one, in an overlay over the current window.
 * pickCostType() reads the hidden codes, opens the overlay around a CostTypePicker and waits until
 * it is finished. Inside the picker each change of the search text rebuilds the rows from the
 * matching types that are not hidden. A row or Enter in the field emits picked, which stores the
 * type and closes the overlay; closing it without a pick yields no value.
 */
#include "ui/costs/cost_type_picker.h"

#include "core/await_signal.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/costs/cost_summary.h"
#include <QPushButton> // ui/frame/dialogs.h holds QPointer<QPushButton> inline
#include "ui/frame/dialogs.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"

#include <QCoro/QCoroSignal>
#include <QFont>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace costs_page {

// Filters after the search and keeps its order.
QList<models::CostType> pickableTypes(const QString &query, const QSet<int> &hidden)
{
    QList<models::CostType> out;
    for (const models::CostType &t : models::searchCostTypes(query))
        if (!hidden.contains(t.type))
            out.append(t);
    return out;
}

// Walks the catalogue and not the set, so a hidden code the catalogue lacks is not counted: one
// catalogue code and one foreign code give 1.
int hiddenCatalogueCount(const QSet<int> &hidden)
{
    const QList<int> &codes = models::costTypeCodes();
    return int(std::count_if(codes.cbegin(), codes.cend(), [&](int c) { return hidden.contains(c); }));
}

QString noMatchText(const QSet<int> &hidden)
{
    if (hiddenCatalogueCount(hidden) == 0)
        return QStringLiteral("لا توجد كلفة بهذا الاسم");
    return QStringLiteral("لا توجد كلفة بهذا الاسم بين الكلف المفعّلة — تُفعَّل من «إعدادات الكلف»");
}

QString priceText(const models::CostType &type)
{
    // Type 10 has its amount written by hand, so a catalogue total would mislead here.
    if (type.type == 10)
        return QStringLiteral("يُكتب يدوياً");
    return format::money(type.total()) + QStringLiteral(" د.ع");
}

} // namespace costs_page

namespace {

// The colour goes into the label's palette, with no style sheet to parse for each row.
QLabel *plain(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

// One dense row of a type: its label and its price. Tab reaches it; Enter,
// Space or a click pick it.
class TypeRow : public QWidget
{
public:
    // The row knows nothing of the picker; it only calls the function it was given.
    TypeRow(const models::CostType &type, std::function<void()> pick, QWidget *parent)
        : QWidget(parent)
        , m_pick(std::move(pick))
    {
        setObjectName(QStringLiteral("type-%1").arg(type.type));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(type.label);
        setMinimumHeight(40);
        tapWith(this, [this] { m_pick(); }, {}, TapOption::KeepReleases | TapOption::AnyButton);
        const theme::Theme &t = theme::current();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        QLabel *name = plain(type.label, t.font(15), t.pal.ink, this);
        name->setWordWrap(true);
        row->addWidget(name, 1);
        row->addWidget(plain(costs_page::priceText(type), t.font(13), t.pal.muted, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A row at rest paints nothing and shows the background behind it. Hover adds the fill,
        // and focus adds the accent border too.
        if (!hasFocus() && !underMouse())
            return;
        const Palette &p = PaletteOf::pal();
        QPainter g(this);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(hasFocus() ? QPen(p.accent, 2) : Qt::NoPen);
        g.setBrush(theme::alpha(p.soft, 0.7));
        g.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme::rr(10), theme::rr(10));
    }
    // Painting depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }
    void keyPressEvent(QKeyEvent *e) override
    {
        switch (e->key()) {
        // The arrows move along the focus chain, the same way as Tab and Shift+Tab.
        case Qt::Key_Down:
            focusNextChild();
            return;
        case Qt::Key_Up:
            focusPreviousChild();
            return;
        default:
            QWidget::keyPressEvent(e);
        }
    }

private:
    std::function<void()> m_pick;
};

// Takes the nearest widget marked with the property, starting with `context` itself, and otherwise
// its window. The result is null only for a null context.
QWidget *overlayHost(QWidget *context)
{
    for (QWidget *w = context; w; w = w->parentWidget())
        if (w->property("overlayHost").toBool())
            return w;
    return context ? context->window() : nullptr;
}

} // namespace

// m_list starts without a parent because setWidget() below hands it to the scroll area, which then
// owns it.
CostTypePicker::CostTypePicker(const QSet<int> &hidden, QWidget *parent)
    : QWidget(parent)
    , m_hidden(hidden)
    , m_field(new QLineEdit(this))
    , m_scroll(new QScrollArea(this))
    , m_list(new QWidget)
    , m_listCol(new QVBoxLayout(m_list))
    , m_empty(nullptr)
{
    setObjectName(QStringLiteral("CostTypePicker"));
    const theme::Theme &t = theme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    m_field->setObjectName(QStringLiteral("CostSearch"));
    m_field->setPlaceholderText(QStringLiteral("ابحث باسم الكلفة… مثل: تجاري ثلاثي"));
    m_field->addAction(icons::icon(QStringLiteral("search"), t.pal.muted, 20), QLineEdit::LeadingPosition);
    m_field->setMinimumHeight(46);
    m_field->setFont(t.font(15));
    // Down in the field is caught in eventFilter(), as the line edit would otherwise get the key.
    m_field->installEventFilter(this);
    col->addWidget(m_field);

    m_scroll->setObjectName(QStringLiteral("CostTypeList"));
    m_scroll->setFocusPolicy(Qt::NoFocus); // Tab goes from the field to the first row
    setUpScrollArea(m_scroll);
    m_scroll->setWidget(m_list);
    m_list->setAutoFillBackground(false);
    m_listCol->setContentsMargins(0, 0, 0, 0);
    m_listCol->setSpacing(2);
    col->addWidget(m_scroll, 1);

    connect(m_field, &QLineEdit::textChanged, this, &CostTypePicker::refill);
    // Enter takes the first match without leaving the field, and does nothing while there is none.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (!m_matches.isEmpty())
            Q_EMIT picked(m_matches.first());
    });
    // Fills the list for the empty query, since textChanged has not fired yet.
    refill();
}

// The entries are QPointers, so a row destroyed meanwhile reads as null and is left out.
QList<QWidget *> CostTypePicker::rows() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : m_rows)
        if (w)
            out.append(w);
    return out;
}

QString CostTypePicker::noMatch() const { return m_empty ? m_empty->text() : QString(); }

// Computes the matches first, empties the layout, then builds either the no-match text or the
// grouped rows. The field is not part of the list, so typing goes on undisturbed.
void CostTypePicker::refill()
{
    m_matches = costs_page::pickableTypes(m_field->text(), m_hidden);
    // Rebuilt under the field, which keeps its focus.
    while (QLayoutItem *item = m_listCol->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, which remains a child of m_list.
        // Both must be released, and hiding the widget keeps the old row from showing until its
        // deferred deletion.
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_empty = nullptr;
    // The old rows still exist until the event loop deletes them, so their QPointers are not null
    // yet. Without the clear, rows() would return them along with the new ones.
    m_rows.clear();
    const theme::Theme &t = theme::current();
    if (m_matches.isEmpty()) {
        m_empty = plain(costs_page::noMatchText(m_hidden), t.font(14), t.pal.muted, m_list);
        m_empty->setObjectName(QStringLiteral("NoMatch"));
        m_empty->setWordWrap(true);
        m_empty->setAlignment(Qt::AlignCenter);
        m_listCol->addSpacing(24);
        m_listCol->addWidget(m_empty);
    }
    // The outer loop sets the order of the groups, the inner one keeps the order of the matches
    // within each. A heading is made at the first match of its group, so a group without matches
    // has none. A new group must be added to this list for its types to get rows.
    for (models::CostGroup g : {models::CostGroup::meter, models::CostGroup::smart, models::CostGroup::service}) {
        bool headed = false;
        for (const models::CostType &type : m_matches) {
            if (type.group != g)
                continue;
            if (!headed) {
                headed = true;
                auto *head = new QWidget(m_list);
                head->setObjectName(QStringLiteral("GroupHeading"));
                auto *hr = new QHBoxLayout(head);
                hr->setContentsMargins(8, 10, 8, 4);
                hr->setSpacing(8);
                QLabel *icon = plain(icons::glyph(cost_summary::groupIcon(g)), icons::font(cost_summary::groupIcon(g), 20),
                                     t.pal.accent, head);
                hr->addWidget(icon);
                hr->addWidget(plain(models::label(g), t.font(14, QFont::Bold), t.pal.accent, head), 1);
                m_listCol->addWidget(head);
            }
            // Copied because `type` refers into m_matches, which the next refill replaces. The
            // local name hides the signal, hence this->picked in the lambda.
            const models::CostType picked = type;
            auto *row = new TypeRow(type, [this, picked] { Q_EMIT this->picked(picked); }, m_list);
            m_rows.append(row);
            m_listCol->addWidget(row);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    m_listCol->addStretch(1);
}

bool CostTypePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Moves the focus from the field to the first row. The key is used up even when there are
        // no rows.
        if (key->key() == Qt::Key_Down) {
            const QList<QWidget *> list = rows();
            if (!list.isEmpty())
                list.first()->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace costs_page {

// `typed` is a reference and is read before the first co_await, while the caller's argument still
// exists. Using it after the wait could reach a temporary that is gone.
QCoro::Task<std::optional<models::CostType>> pickCostType(QWidget *context, const QString &typed)
{
    QWidget *window = overlayHost(context);
    if (!window)
        co_return std::nullopt;
    const bool asDialog = formOpensAsDialog(window->width());
    // Stays empty if the settings cannot be read, which leaves every type on offer.
    QSet<int> hidden;
    try {
        hidden = Repo::instance().hiddenCostTypes();
    } catch (...) {
        // Settings are in memory; nothing to hide if they cannot be read.
    }
    auto *dlg = new OverlayDialog(window, asDialog ? OverlayDialog::Kind::Dialog : OverlayDialog::Kind::Sheet,
                                  QStringLiteral("اختر نوع الكلفة"));
    dlg->setObjectName(QStringLiteral("CostTypePickerOverlay"));
    auto *picker = new CostTypePicker(hidden, dlg->panel());
    // The outer 48 is kept free of the window, the later 48 and 110 are taken off for the dialog's
    // frame. A 1000 × 800 window gives a picker of 472 × 530, a 500 × 600 one 404 × 442.
    if (asDialog) {
        // At most 520 × 640 with the dialog's own margins and title.
        picker->setFixedSize(qMin(520, window->width() - 48) - 48, qMin(640, window->height() - 48) - 110);
        dlg->body()->addWidget(picker);
    } else {
        auto *box = new QWidget(dlg->panel());
        auto *bl = new QVBoxLayout(box);
        bl->setContentsMargins(22, 0, 22, 0);
        bl->addWidget(picker);
        // The sheet follows the window's height: 800 gives 647 after the two factors and 557 after
        // the 90 taken off.
        box->setFixedHeight(int(window->height() * 0.92 * 0.88) - 90);
        dlg->body()->addWidget(box);
    }
    // Shared between the handler and this coroutine, so the value outlives the dialog and its
    // connection. It stays empty unless a type is picked.
    auto result = std::make_shared<std::optional<models::CostType>>();
    QObject::connect(picker, &CostTypePicker::picked, dlg, [dlg, result](const models::CostType &t) {
        *result = t;
        dlg->finish(true);
    });
    dlg->present();
    picker->field()->setFocus(Qt::OtherFocusReason);
    // Set after the picker is connected, so textChanged filters the list at once. setText() leaves
    // the cursor at the end, where the user goes on typing.
    if (!typed.isEmpty())
        picker->field()->setText(typed);
    co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    co_return *result;
}

} // namespace costs_page

} // namespace ui
