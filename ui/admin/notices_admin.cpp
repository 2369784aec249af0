/*
 * Lists the notices sent to the branches, with their recipient and read state, and lets accounts
 * with write rights send and withdraw them. LoadedView runs the load coroutine and passes the
 * resulting Data to build(), which sets up a paged list whose items are made on demand by card().
 * compose() and withdraw() start from buttons in that list, share the m_busy flag so that only one
 * of them runs at a time, and end in reload(), which fetches everything again instead of editing
 * the list in place. Coroutines and item factories hold the page through QPointer, since it can be
 * closed while they wait.
 */
#include "ui/admin/notices_admin.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/empty_state.h"
#include "ui/frame/entrance.h"
#include "ui/frame/flow_layout.h"
#include "ui/frame/loaded_view.h"
#include "ui/frame/page_body.h"
#include "ui/frame/paged_list_view.h"
#include "ui/frame/screen_loader.h"
#include "ui/frame/wide_add_button.h"
#include "ui/frame/widgets.h"
#include "ui/home/notices.h"
#include "ui/management/admin_notices.h"
#include "ui/management/gov_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using namespace models;

namespace ui {

namespace {

// The kind's icon on a tinted disc.
class KindBadge : public QWidget
{
public:
    KindBadge(NoticeKind kind, QWidget *parent)
        : QWidget(parent)
        , m_kind(kind)
    {
        setFixedSize(40, 40);
        // update() is overloaded, so the version without arguments has to be picked by name. A
        // repaint is enough to follow the look, because paintEvent() asks for the colour each
        // time.
        connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = admin_notices::noticeColor(m_kind);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::alpha(c, 0.14));
        p.drawEllipse(rect());
        const QString icon = admin_notices::noticeIcon(m_kind);
        // The icon is a character of an icon font, so the font must be set before the glyph is
        // drawn.
        p.setFont(icons::font(icon, 22));
        p.setPen(c);
        p.drawText(rect(), Qt::AlignCenter, icons::glyph(icon));
    }

private:
    NoticeKind m_kind;
};

} // namespace

// Only the mode "overruns" has its own title; an empty or unknown mode falls to the general one.
QString NoticesAdminPage::titleFor(const QString &adminMode)
{
    return adminMode == QLatin1String("overruns") ? u"تبليغات المتجاوزين"_s : u"التبليغات"_s;
}

// A notice without a branch id is addressed to the whole governorate. For an id not among the
// names, such as a branch no longer listed, a plain word for branch stands in.
QString NoticesAdminPage::recipientOf(const Notice &n, const QHash<QString, QString> &names)
{
    if (!n.branchId)
        return u"إلى جميع أفرع "_s + n.governorate;
    return u"إلى "_s + names.value(*n.branchId, u"فرع"_s);
}

NoticesAdminPage::ReadState NoticesAdminPage::readStateOf(const Notice &n, const QHash<QString, QString> &names)
{
    ReadState s;
    if (!n.branchId) {
        // Counts only readers that are in the current branch list, so the count cannot be raised
        // by ids missing from it. With branches a, b, c and reads a, b, x the text says 2 of 3.
        for (const QString &id : n.noticeReads)
            if (names.contains(id))
                ++s.read;
        s.total = int(names.size());
        s.text = u"قرأه "_s + QString::number(s.read) + u" من "_s + QString::number(s.total);
        return s;
    }
    // A notice to one branch has a total of 1, and only that branch's own reading counts; ids of
    // others in the list are ignored.
    s.total = 1;
    s.read = n.noticeReads.contains(*n.branchId) ? 1 : 0;
    s.text = s.read ? u"قُرئ"_s : u"لم يُقرأ بعد"_s;
    return s;
}

NoticesAdminPage::NoticesAdminPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticesAdminPage"));
    setProperty("ownAppBar", true);
    const QString title = titleFor(Repo::instance().setting(QStringLiteral("admin_mode")));
    setWindowTitle(title);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = new PageAppBar(title, this);
    col->addWidget(m_bar);
    // The two requests run one after the other and the view gets them as one Data, because the
    // cards need branch names to show the notices. An exception from either ends the load. Nothing
    // is captured, so a running load does not depend on the page.
    std::function<QCoro::Task<Data>()> load = []() -> QCoro::Task<Data> {
        Data d;
        auto notices = Cloud::instance().management().sentNotices();
        d.notices = co_await std::move(notices);
        auto branches = Cloud::instance().management().branches();
        d.branches = co_await std::move(branches);
        co_return d;
    };
    std::function<QWidget *(QWidget *, const Data &, LoadedView::Reload)> builder =
        [this](QWidget *parent, const Data &d, LoadedView::Reload) { return build(parent, d); };
    m_view = new LoadedView(load, builder, {}, this);
    m_view->setFailureTitle(u"تعذّر جلب التبليغات"_s);
    col->addWidget(m_view, 1);
    addRefreshAction(m_bar, m_view);
}

void NoticesAdminPage::reload()
{
    // The title follows the mode at every load, as the list does.
    const QString title = titleFor(Repo::instance().setting(QStringLiteral("admin_mode")));
    m_bar->setTitle(title);
    setWindowTitle(title);
    m_view->reload();
}

// The list's indices are shifted by lead, which is 1 when the account may write and 0 otherwise.
// With five notices and write rights count is 6: index 0 is the button and index 1 is
// notices.at(0). Without notices one extra place remains for the empty state.
QWidget *NoticesAdminPage::build(QWidget *parent, const Data &data)
{
    QHash<QString, QString> names;
    for (const BranchInfo &b : data.branches)
        names.insert(b.id, b.name);
    const bool writes = !GovScope::director();
    QPointer<NoticesAdminPage> self(this);
    const int lead = writes ? 1 : 0;
    // Copied, as the item factory below keeps it and may be called after build() has returned and
    // the reference is gone.
    const QList<Notice> notices = data.notices;
    const int count = lead + (notices.isEmpty() ? 1 : int(notices.size()));
    auto item = [self, names, notices, writes, lead](QWidget *p, int i) -> QWidget * {
        if (i < lead) {
            auto *add = new WideAddButton(u"تبليغ جديد"_s, QStringLiteral("campaign"),
                                          [self] {
                                              if (self)
                                                  self->compose();
                                          },
                                          p);
            add->setObjectName(QStringLiteral("newNotice"));
            return add;
        }
        // Must stand before notices.at() below, which would be out of range on an empty list.
        if (notices.isEmpty()) {
            auto *empty = new EmptyState(QStringLiteral("campaign_outlined"), u"لم يُرسل أي تبليغ بعد"_s,
                                         u"التبليغ يظهر داخل برنامج الفرع، على صفحته الرئيسية"_s, p);
            empty->setObjectName(QStringLiteral("noNotices"));
            return empty;
        }
        // The factory has to return a widget even if the page is gone, so a blank one fills the
        // place.
        if (!self)
            return new QWidget(p);
        // The entrance step stops growing at 10, so the notice at position 25 gets the same value
        // as the one at position 10. The card is made without a parent and handed to Entrance.
        return new Entrance(qMin(i - lead, 10), self->card(nullptr, notices.at(i - lead), names, writes), p);
    };
    auto gap = [lead](QWidget *p, int i) -> QWidget * {
        auto *g = new QWidget(p);
        // The gap after the button is wider than those between notices.
        g->setFixedHeight(i < lead ? 14 : 10);
        return g;
    };
    auto *list = new PagedListView(count, lead, item, gap, QMargins(16, 16, 16, barRoom(this) + 40));
    list->setObjectName(QStringLiteral("NoticesList"));
    return new PageBody(list, 900, parent);
}

// Makes one notice's card from the values passed in and leaves the page's members alone. The
// withdraw button exists only when writes is true.
QWidget *NoticesAdminPage::card(QWidget *parent, const Notice &n, const QHash<QString, QString> &names, bool writes)
{
    const Palette &p = PaletteOf::pal();
    auto *card = new Card(8, parent);
    card->setObjectName(QStringLiteral("SentNoticeCard"));
    card->setProperty("noticeId", n.id);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new KindBadge(n.kind, card), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new QLabel(n.title, card);
    title->setObjectName(QStringLiteral("title"));
    // QLabel guesses the format by default and would render markup found in a typed title. Plain
    // text shows it letter for letter; the body and the recipient do the same.
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setFont(sized(15.5, 800));
    tone(title, "ink");
    texts->addWidget(title);
    // An empty body gets no label, which would otherwise leave a blank line and an extra gap.
    if (!n.body.isEmpty()) {
        auto *body = new QLabel(n.body, card);
        body->setObjectName(QStringLiteral("body"));
        body->setTextFormat(Qt::PlainText);
        body->setWordWrap(true);
        body->setFont(sized(14));
        tone(body, "ink");
        texts->addWidget(body);
    }
    auto *meta = new QWidget(card);
    auto *flow = new FlowLayout(meta, 14, 4);
    // A branch's name may be longer than a narrow card: cut with "…".
    auto *to = new ElidedLabel(recipientOf(n, names), meta);
    to->setObjectName(QStringLiteral("recipient"));
    to->setTextFormat(Qt::PlainText);
    to->setFont(sized(13, QFont::DemiBold));
    tone(to, "muted");
    flow->addWidget(to);
    auto *when = new QLabel(format::momentLabel(n.createdAt), meta);
    when->setObjectName(QStringLiteral("time"));
    when->setFont(sized(13));
    tone(when, "muted");
    flow->addWidget(when);
    const ReadState state = readStateOf(n, names);
    auto *read = new QWidget(meta);
    read->setObjectName(QStringLiteral("readState"));
    // Exposes the state as a property beside the visible tick: a double tick in the success colour
    // when complete, a single muted one otherwise.
    read->setProperty("complete", state.complete());
    auto *readRow = new QHBoxLayout(read);
    readRow->setContentsMargins(0, 0, 0, 0);
    readRow->setSpacing(4);
    const QString tick = state.complete() ? QStringLiteral("done_all") : QStringLiteral("done");
    const QColor readColor = state.complete() ? p.success : p.muted;
    auto *tickLabel = new QLabel(icons::glyph(tick), read);
    tickLabel->setObjectName(QStringLiteral("tick"));
    tickLabel->setProperty("icon", tick);
    tickLabel->setFont(icons::font(tick, 16));
    tickLabel->setStyleSheet(QStringLiteral("color: %1;").arg(readColor.name()));
    auto *readText = new QLabel(state.text, read);
    readText->setObjectName(QStringLiteral("readText"));
    readText->setFont(sized(13, QFont::DemiBold));
    readText->setStyleSheet(QStringLiteral("color: %1;").arg(readColor.name()));
    readRow->addWidget(tickLabel);
    readRow->addWidget(readText);
    flow->addWidget(read);
    texts->addWidget(meta);
    row->addLayout(texts, 1);
    if (writes) {
        auto *del = iconButton(QStringLiteral("delete_outline"), 22, card);
        del->setObjectName(QStringLiteral("withdraw"));
        del->setToolTip(u"سحب التبليغ"_s);
        del->setAccessibleName(u"سحب التبليغ"_s);
        del->setFocusPolicy(Qt::StrongFocus);
        // Appended to the sheet iconButton() made, because setStyleSheet() replaces the whole
        // sheet and would lose its rules.
        del->setStyleSheet(del->styleSheet() + QStringLiteral(" color: %1;").arg(p.danger.name()));
        QPointer<NoticesAdminPage> self(this);
        // The notice is captured by value, so the click does not rely on the list data. The card
        // is the context object, which ends the connection with it.
        QObject::connect(del, &QPushButton::clicked, card, [self, n] {
            if (self)
                self->withdraw(n);
        });
        row->addWidget(del, 0, Qt::AlignTop);
    }
    card->column()->addLayout(row);
    // Called last, so that the labels and their tones are already in place.
    restyle(card);
    return card;
}

void NoticesAdminPage::compose()
{
    if (m_busy)
        return;
    m_busy = true;
    // The page is passed as a parameter instead of being captured. Parameters are copied into the
    // coroutine's frame, while captures live in the lambda object, which is gone after this
    // statement although the coroutine may still be waiting.
    [](NoticesAdminPage *page) -> QCoro::Task<> {
        QPointer<NoticesAdminPage> self(page);
        QList<BranchInfo> branches;
        // Null while nothing has been loaded; the dialog then opens with an empty branch list.
        if (const auto *d = self->m_view->value<Data>())
            branches = d->branches;
        bool sent = false;
        try {
            auto task = admin_notices::composeNotice(self, branches);
            sent = co_await std::move(task);
        } catch (...) {
            if (self)
                showSnack(self, failureText(std::current_exception()), true);
        }
        if (!self)
            co_return;
        // Released before reload() and after both outcomes of the dialog, so a cancelled or failed
        // sending does not block the next one.
        self->m_busy = false;
        if (sent)
            self->reload();
    }(this);
}

void NoticesAdminPage::withdraw(const Notice &notice)
{
    if (m_busy)
        return;
    m_busy = true;
    // The notice is taken by value for the same reason as the page pointer: it has to outlast the
    // caller's reference across the waits.
    [](NoticesAdminPage *page, Notice notice) -> QCoro::Task<> {
        QPointer<NoticesAdminPage> self(page);
        const Notice n = notice;
        const QString message = u"يختفي «"_s + n.title + u"» من برنامج الأفرع."_s;
        const QString title = u"سحب التبليغ"_s;
        const QString confirm = u"سحب"_s;
        bool yes = false;
        try {
            auto ask = confirmDialog(self, confirm, message, title, true);
            // An exception from the dialog leaves yes false and so counts as a refusal.
            yes = co_await std::move(ask);
        } catch (...) {
        }
        if (!self)
            co_return;
        if (yes) {
            const QString id = n.id;
            // This lambda does capture, and its coroutine reads id through the lambda object. That
            // is sound because act is a local of the outer coroutine and stays alive until the
            // task has been awaited.
            Action act = [id]() -> QCoro::Task<> {
                auto withdrawing = Cloud::instance().management().withdrawNotice(id);
                co_await std::move(withdrawing);
            };
            auto task = attempt(self, act);
            co_await std::move(task);
            if (!self)
                co_return;
        }
        self->m_busy = false;
        // After a confirmed attempt the list is fetched again without looking at how the attempt
        // went, so it shows what the server now holds.
        if (yes)
            self->reload();
    }(this, notice);
}

} // namespace ui
