/*
 * Lets an administrator narrow the choice of place to a governorate and then to a branch. A pick
 * in the drop-down or in the search dialog is not stored here: it goes out through a callback, and
 * the owner hands the accepted values back through set(), which stores them and brings both
 * controls in line. An absent governorate means no choice or all of them, depending on
 * `m_allowAll`, while an empty one is a real choice that stands for branches without a
 * governorate. The branch field is painted by hand and mirrors itself for right-to-left layouts.
 */
#include "ui/sysadmin/where.h"

#include "core/await_signal.h"
#include "core/icons.h"
#include "core/names.h"
#include "core/theme.h"
#include "data/records/cost_types.h"
#include "ui/frame/motion.h"
#include "ui/frame/widgets.h"
#include "ui/sysadmin/branch_search.h"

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

// Sorts by code units, and stably, so branches that share a name keep the order they came in.
void byName(QList<BranchInfo> &list)
{
    std::stable_sort(list.begin(), list.end(), [](const BranchInfo &a, const BranchInfo &b) { return a.name < b.name; });
}

} // namespace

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

// paintEvent() reads both members, so update() is needed for a change to show. The description
// carries the value to screen readers, since painted text is invisible to them.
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
    // The pointing hand set in the constructor would otherwise stay on a field that showBranch()
    // has disabled.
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
    // The half-pixel inset centres a one-pixel outline on whole pixels and keeps it from being cut
    // off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal r = theme::rr(12);
    p.setPen(QPen(hasFocus() ? t.pal.accent : t.pal.line, hasFocus() ? 2 : 1));
    // A factor under 100 makes darker() lighten: hovering gives a lighter surface in a dark theme
    // (90) and a slightly darker one in a light theme (102).
    p.setBrush(isEnabled() && underMouse() ? t.pal.surface.darker(t.dark() ? 90 : 102) : t.pal.surface);
    p.drawRoundedRect(box, r, r);
    // Painter coordinates are not mirrored by Qt, so each rectangle is worked out for both
    // directions. The start icon covers 12 to 40 pixels from its edge and the end icon 10 to 38
    // from the other; the text keeps 48 and 44 clear of them.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The storefront at the start, the search glass at the end.
    const QRectF startIcon = rtl ? QRectF(box.right() - 40, box.top(), 28, box.height())
                                 : QRectF(box.left() + 12, box.top(), 28, box.height());
    const QRectF endIcon = rtl ? QRectF(box.left() + 10, box.top(), 28, box.height())
                               : QRectF(box.right() - 38, box.top(), 28, box.height());
    icons::draw(p, startIcon, QStringLiteral("storefront_outlined"), t.pal.accent, 22);
    icons::draw(p, endIcon, QStringLiteral("search"), t.pal.muted, 22);
    const QRectF textRect = box.adjusted(rtl ? 44 : 48, 8, rtl ? -48 : -44, -8);
    // The side is already chosen for the direction; without AlignAbsolute Qt would swap left and
    // right once more in a right-to-left layout.
    const Qt::Alignment side = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    p.setPen(t.pal.muted);
    p.setFont(t.font(12.5, QFont::DemiBold));
    p.drawText(textRect, Qt::AlignTop | side, u"الفرع"_s);
    const QFont f = t.font(15.5, QFont::DemiBold);
    p.setFont(f);
    p.setPen(m_muted ? t.pal.muted : t.pal.ink);
    // Measured with the same font it is drawn in, so a long name ends in an ellipsis within the
    // text area instead of running under the icon.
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
    // `activated` comes from the user's choice and not from setCurrentIndex(), so set() can be
    // called from inside the callback without starting a loop. It also fires when the current
    // entry is picked again.
    connect(m_box, &QComboBox::activated, this, [this](int i) {
        if (m_filling)
            return;
        // The entry for all governorates is added without data, so its QVariant is invalid and
        // becomes nullopt. The entry for branches without a governorate holds an empty string,
        // which is valid and is passed on as such.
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

// Repeats are dropped, and the empty name is added after sorting because it would otherwise sort
// first: branches in B, none, A, B give A, B and then the empty one.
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

// nullopt lets every branch through, whereas an empty string matches just the branches whose
// governorate is empty.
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
    // Compared before the move below overwrites the old value.
    const bool newGovernorate = governorate != m_governorate;
    m_governorate = std::move(governorate);
    m_branch = std::move(branch);
    // A pick in the drop-down already shows what it picked: the box is
    // refilled only for a value handed in from elsewhere.
    const int wanted = m_governorate ? m_box->findData(*m_governorate) : (m_allowAll ? 0 : -1);
    // If the user picked entry 2 and the owner returns that same governorate, the current index is
    // already 2 and the box is left alone.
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
    // The visible label may differ from the stored data: an empty governorate gets a readable
    // name, but lookups with findData() still work on the raw value.
    for (const QString &g : governoratesOf(m_branches))
        m_box->addItem(g.isEmpty() ? names::governorate(g) : g, g);
    // Index 0 is the entry for all when that is allowed. Otherwise no choice gives -1, as does a
    // governorate that none of the branches has, and the box shows its placeholder.
    int index = m_governorate ? m_box->findData(*m_governorate) : (m_allowAll ? 0 : -1);
    m_box->setCurrentIndex(index);
    if (index < 0)
        m_box->setPlaceholderText(u"اختر المحافظة"_s);
    m_filling = false;
}

// A chosen branch takes precedence over the other texts. Without `m_allowAll` the field stays
// disabled until there is a governorate, and its muted text tells the user which step comes next.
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
    // Repeats the condition of showBranch(), because this method is public and can be called
    // without going through the field.
    if (!m_governorate && !m_allowAll)
        co_return;
    // The widget may be destroyed while the dialog is open, so the members are reached after the
    // wait only if this pointer still holds.
    QPointer<Where> self(this);
    auto task = BranchSearch::open(this, branchesOf(m_branches, m_governorate), m_allowAll);
    const std::optional<BranchSearch::Pick> picked = co_await std::move(task);
    if (!self || !picked)
        co_return;
    // Choosing all branches is reported as nullopt, while a dialog closed without a pick has
    // already returned above and reports nothing. `m_branch` stays as it is until the owner calls
    // set().
    if (self->m_onBranch)
        self->m_onBranch(picked->all ? std::nullopt : std::optional<BranchInfo>(picked->branch));
}

} // namespace ui
