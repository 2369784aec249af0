#include "ui/sysadmin/where.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "core/names.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/frame/widgets.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

using namespace models;

namespace ui {

namespace {

QLabel *caption(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setFont(sized(12.5, QFont::DemiBold));
    tone(l, "muted");
    return l;
}

void byName(QList<BranchInfo> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const BranchInfo &a, const BranchInfo &b) { return a.name < b.name; });
}

} // namespace

// ---- Choice ------------------------------------------------------------------------------------

Choice::Choice(bool value, QList<Option> options, std::function<void(bool)> onChanged, QWidget *parent)
    : QWidget(parent)
    , m_value(value)
    , m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("Choice"));
    QList<Segments::Item> items;
    for (const Option &o : options)
        items.append({o.value ? QStringLiteral("1") : QStringLiteral("0"), o.label, o.icon, {}});
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_segments = new Segments(items, this);
    col->addWidget(m_segments);
    m_segments->setSelected(value ? QStringLiteral("1") : QStringLiteral("0"));
    connect(m_segments, &Segments::chosen, this, [this](const QString &v) {
        m_value = v == QLatin1String("1");
        if (m_onChanged)
            m_onChanged(m_value);
    });
}

void Choice::setValue(bool value)
{
    m_value = value;
    m_segments->setSelected(value ? QStringLiteral("1") : QStringLiteral("0"));
}

void Choice::choose(bool value) { m_segments->choose(value ? QStringLiteral("1") : QStringLiteral("0")); }

// ---- BranchSearch ------------------------------------------------------------------------------

BranchSearch::BranchSearch(QWidget *window, QList<BranchInfo> branches, bool allowAll)
    : OverlayDialog(window, Kind::Dialog, u"اختر الفرع"_s)
    , m_branches(std::move(branches))
    , m_allowAll(allowAll)
{
    setObjectName(QStringLiteral("BranchSearch"));
    panel()->setMinimumWidth(420 + 48);
    m_field = new QLineEdit(panel());
    m_field->setObjectName(QStringLiteral("BranchQuery"));
    m_field->setPlaceholderText(u"ابحث باسم الفرع"_s);
    m_field->addAction(icons::icon(QStringLiteral("search"), PaletteOf::pal().muted, 20), QLineEdit::LeadingPosition);
    body()->addWidget(m_field);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &t) { setQuery(t); });

    auto *scroll = scrollingArea(panel(), QStringLiteral("BranchList"));
    scroll->setMinimumHeight(260);
    scroll->setMaximumHeight(420);
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_list = new QWidget;
    m_column = new QVBoxLayout(m_list);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(0);
    scroll->setWidget(m_list);
    body()->addWidget(scroll, 1);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(u"إلغاء"_s, panel());
    cancel->setObjectName(QStringLiteral("CancelButton"));
    cancel->setProperty("kind", QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    row->addWidget(cancel);
    body()->addLayout(row);
    redraw();
}

QList<BranchInfo> BranchSearch::matching(const QList<BranchInfo> &branches, const QString &query)
{
    const QString q = models::foldArabic(query.trimmed());
    if (q.isEmpty())
        return branches;
    QList<BranchInfo> out;
    for (const BranchInfo &b : branches)
        if (models::foldArabic(b.name).contains(q))
            out.append(b);
    return out;
}

void BranchSearch::setQuery(const QString &query)
{
    m_query = query;
    if (m_field->text() != query)
        m_field->setText(query);
    redraw();
}

void BranchSearch::pick(Pick p)
{
    m_result = std::move(p);
    finish(true);
}

void BranchSearch::redraw()
{
    while (QLayoutItem *item = m_column->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    if (m_allowAll) {
        auto *all = new TileRow(QStringLiteral("select_all"), u"كل الأفرع"_s, {}, m_list);
        all->setObjectName(QStringLiteral("AllBranches"));
        all->setOnTap([this] { pick({true, {}}); });
        m_column->addWidget(all);
    }
    const QList<BranchInfo> list = shown();
    for (const BranchInfo &b : list) {
        auto *tile = new TileRow(QStringLiteral("storefront_outlined"), b.name,
                                 b.governorate.isEmpty() ? names::governorate(b.governorate) : b.governorate, m_list);
        tile->setObjectName(QStringLiteral("BranchEntry"));
        tile->setProperty("branchId", b.id);
        tile->titleLabel()->setTextFormat(Qt::PlainText);
        tile->subtitleLabel()->setTextFormat(Qt::PlainText);
        tile->setOnTap([this, b] { pick({false, b}); });
        m_column->addWidget(tile);
    }
    if (list.isEmpty()) {
        auto *none = new QLabel(u"لا يوجد فرع بهذا الاسم"_s, m_list);
        none->setObjectName(QStringLiteral("NoBranch"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 24, 0, 24);
        tone(none, "muted");
        m_column->addWidget(none);
    }
    m_column->addStretch(1);
    restyle(m_list);
}

QCoro::Task<std::optional<BranchSearch::Pick>> BranchSearch::open(QWidget *context, QList<BranchInfo> branches,
                                                                  bool allowAll)
{
    QWidget *window = overlayWindow(context);
    if (!window)
        co_return std::nullopt;
    auto *dlg = new BranchSearch(window, std::move(branches), allowAll);
    QPointer<BranchSearch> guard(dlg);
    dlg->present();
    dlg->field()->setFocus();
    const bool ok = co_await async::awaitSignal(dlg, &OverlayDialog::finished);
    if (!ok || !guard)
        co_return std::nullopt;
    co_return guard->result();
}

// ---- BranchField -------------------------------------------------------------------------------

BranchField::BranchField(std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("BranchField"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(u"الفرع"_s);
    setMinimumHeight(64);
    setAttribute(Qt::WA_Hover);
    tapWith(this, std::move(onTap), {}, TapOption::KeepReleases);
}

void BranchField::setText(const QString &text, bool muted)
{
    m_text = text;
    m_muted = muted;
    setAccessibleDescription(text);
    update();
}

void BranchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BranchField::paintEvent(QPaintEvent *)
{
    const theme::Theme &t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.55);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = theme::rr(12);
    p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.line, hasFocus() ? 2 : 1));
    p.setBrush(isEnabled() && underMouse() ? t.pal.surface.darker(t.dark() ? 90 : 102) : t.pal.surface);
    p.drawRoundedRect(box, r, r);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The storefront at the start, the search glass at the end.
    const QRectF startIcon = rtl ? QRectF(box.right() - 40, box.top(), 28, box.height())
                                 : QRectF(box.left() + 12, box.top(), 28, box.height());
    const QRectF endIcon = rtl ? QRectF(box.left() + 10, box.top(), 28, box.height())
                               : QRectF(box.right() - 38, box.top(), 28, box.height());
    icons::draw(p, startIcon, QStringLiteral("storefront_outlined"), t.pal.accent, 22);
    icons::draw(p, endIcon, QStringLiteral("search"), t.pal.muted, 22);
    const QRectF textRect = box.adjusted(rtl ? 44 : 48, 8, rtl ? -48 : -44, -8);
    const Qt::Alignment side = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    p.setPen(t.pal.muted);
    p.setFont(t.font(12.5, QFont::DemiBold));
    p.drawText(textRect, Qt::AlignTop | side, u"الفرع"_s);
    const QFont f = t.font(15.5, QFont::DemiBold);
    p.setFont(f);
    p.setPen(m_muted ? t.pal.muted : t.pal.ink);
    const QString shown = QFontMetrics(f).elidedText(m_text, Qt::ElideRight, int(textRect.width()));
    p.drawText(textRect, Qt::AlignBottom | side, shown);
}

// ---- Where -------------------------------------------------------------------------------------

Where::Where(QList<BranchInfo> branches, std::optional<QString> governorate, std::optional<BranchInfo> branch,
             bool allowAll, std::function<void(std::optional<QString>)> onGovernorate,
             std::function<void(std::optional<BranchInfo>)> onBranch, QWidget *parent)
    : QWidget(parent)
    , m_branches(std::move(branches))
    , m_governorate(std::move(governorate))
    , m_branch(std::move(branch))
    , m_allowAll(allowAll)
    , m_onGovernorate(std::move(onGovernorate))
    , m_onBranch(std::move(onBranch))
{
    setObjectName(QStringLiteral("Where"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *pin = new QLabel(icons::glyph(QStringLiteral("map_outlined")), this);
    pin->setFont(icons::font(QStringLiteral("map_outlined"), 18));
    tone(pin, "accent");
    head->addWidget(pin);
    head->addWidget(caption(u"المحافظة"_s, this), 1);
    col->addLayout(head);
    m_box = new QComboBox(this);
    m_box->setObjectName(QStringLiteral("GovernorateBox"));
    m_box->setAccessibleName(u"المحافظة"_s);
    col->addWidget(m_box);
    connect(m_box, &QComboBox::activated, this, [this](int i) {
        if (m_filling)
            return;
        const QVariant v = m_box->itemData(i);
        const std::optional<QString> chosen = v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        if (m_onGovernorate)
            m_onGovernorate(chosen);
    });
    col->addSpacing(4);
    m_field = new BranchField([this] { pickBranch(); }, this);
    col->addWidget(m_field);
    fillBox();
    showBranch();
}

QStringList Where::governoratesOf(const QList<BranchInfo> &branches)
{
    QStringList out;
    bool none = false;
    for (const BranchInfo &b : branches) {
        if (b.governorate.isEmpty())
            none = true;
        else if (!out.contains(b.governorate))
            out.append(b.governorate);
    }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a < b; });
    // Branches without one (the first administrator's) are reached under
    // a name that says so, after the named ones.
    if (none)
        out.append(QString());
    return out;
}

QList<BranchInfo> Where::branchesOf(const QList<BranchInfo> &branches, const std::optional<QString> &governorate)
{
    QList<BranchInfo> out;
    for (const BranchInfo &b : branches)
        if (!governorate || b.governorate == *governorate)
            out.append(b);
    byName(out);
    return out;
}

void Where::set(std::optional<QString> governorate, std::optional<BranchInfo> branch)
{
    const bool newGovernorate = governorate != m_governorate;
    m_governorate = std::move(governorate);
    m_branch = std::move(branch);
    // A pick in the drop-down already shows what it picked: the box is
    // refilled only for a value handed in from elsewhere.
    const int wanted = m_governorate ? m_box->findData(*m_governorate) : (m_allowAll ? 0 : -1);
    if (newGovernorate && m_box->currentIndex() != wanted)
        fillBox();
    showBranch();
}

void Where::fillBox()
{
    m_filling = true;
    m_box->clear();
    if (m_allowAll)
        m_box->addItem(u"كل المحافظات"_s);
    for (const QString &g : governoratesOf(m_branches))
        m_box->addItem(g.isEmpty() ? names::governorate(g) : g, g);
    int index = m_governorate ? m_box->findData(*m_governorate) : (m_allowAll ? 0 : -1);
    m_box->setCurrentIndex(index);
    if (index < 0)
        m_box->setPlaceholderText(u"اختر المحافظة"_s);
    m_filling = false;
}

void Where::showBranch()
{
    const bool enabled = m_governorate.has_value() || m_allowAll;
    m_field->setEnabled(enabled);
    if (m_branch)
        m_field->setText(m_branch->name, false);
    else if (m_allowAll)
        m_field->setText(u"كل الأفرع"_s, false);
    else if (!m_governorate)
        m_field->setText(u"اختر المحافظة أولاً"_s, true);
    else
        m_field->setText(u"اضغط للبحث عن الفرع"_s, true);
}

QCoro::Task<> Where::pickBranch()
{
    if (!m_governorate && !m_allowAll)
        co_return;
    QPointer<Where> self(this);
    auto task = BranchSearch::open(this, branchesOf(m_branches, m_governorate), m_allowAll);
    const std::optional<BranchSearch::Pick> picked = co_await std::move(task);
    if (!self || !picked)
        co_return;
    if (self->m_onBranch)
        self->m_onBranch(picked->all ? std::nullopt : std::optional<BranchInfo>(picked->branch));
}

} // namespace ui
