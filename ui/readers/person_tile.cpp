/*
 * Shows one person, a meter reader or a cashier, as a row and carries out what its switch and menu
 * ask for. Data enters through setPerson(), which stores the record in m_person; the avatar,
 * texts, switch position and menu entries are derived from it. Actions leave through choose() and
 * flip(), which hand the work to dialogs or to Repo, partly in coroutines that can outlive the
 * tile. Neither of them changes m_person: a newer record has to come in through setPerson() again.
 */
#include "ui/frame/card_face.h"
#include "ui/readers/person_tile.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/credentials.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/elided_label.h"
#include "ui/frame/toggle.h"
#include "ui/readers/account_dialogs.h"
#include "ui/readers/readers_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

using models::PersonRole;
using models::Reader;

namespace ui {
namespace {

// Climbs from the widget itself through its parents to the nearest ReadersPage; null when there is
// none.
ReadersPage *pageOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget())
        if (auto *page = qobject_cast<ReadersPage *>(p))
            return page;
    return nullptr;
}

// Gives dialogs and error reports a context that outlasts the tile, which may be deleted while
// they are open. Without a ReadersPage above, the top-level window is used, so the argument must
// not be null.
QWidget *screenOf(QWidget *w)
{
    if (ReadersPage *p = pageOf(w))
        return p;
    return w->window();
}

// The round avatar: a reader's initial on the soft fill, a cashier's till.
class Avatar : public QWidget
{
public:
    explicit Avatar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("PersonAvatar"));
        setFixedSize(42, 42);
    }
    void setPerson(const Reader &r)
    {
        m_person = r;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const Palette &pal = PaletteOf::pal();
        const bool cashier = m_person.role == PersonRole::cashier;
        QColor fill = pal.soft;
        QColor fg = pal.accent;
        if (cashier) {
            fill = pal.warn;
            fill.setAlphaF(0.18);
            fg = pal.warn;
        }
        // Tested after the cashier branch so that an inactive person of either role gets the same
        // fill; the foreground colour is left as chosen above.
        if (!m_person.active)
            fill = pal.line;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(rect());
        p.setPen(fg);
        if (cashier) {
            icons::draw(p, QRectF(rect()), QStringLiteral("point_of_sale"), fg, 22);
        } else {
            p.setFont(theme::current().font(18, QFont::Bold));
            p.drawText(rect(), Qt::AlignCenter, PersonTile::avatarText(m_person));
        }
    }

private:
    Reader m_person;
};

} // namespace

QString PersonTile::subtitleFor(const Reader &p)
{
    // Up to two parts are joined. A suspended cashier with number 12 gets the number and the
    // suspended mark; an active cashier without a number gets the role's label instead, so the
    // line is not blank. An active reader without a seal number does get an empty subtitle.
    QStringList parts;
    const bool cashier = p.role == PersonRole::cashier;
    if (!p.sealNo.isEmpty())
        parts << (cashier ? u"الرقم: "_s : u"رقم الختم: "_s) + p.sealNo;
    if (!p.active)
        parts << u"موقوف"_s;
    if (p.active && cashier && p.sealNo.isEmpty())
        parts << models::label(p.role);
    return parts.join(QStringLiteral("  •  "));
}

QString PersonTile::avatarText(const Reader &p)
{
    if (p.role == PersonRole::cashier || p.name.isEmpty())
        return QString();
    // The first character as the reader sees it, a surrogate pair kept whole.
    const int n = p.name.at(0).isHighSurrogate() && p.name.size() > 1 ? 2 : 1;
    return p.name.left(n);
}

PersonTile::PersonTile(const Reader &person, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PersonTile"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 8, 10);
    row->setSpacing(12);
    m_avatar = new Avatar(this);
    row->addWidget(m_avatar);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    m_name = new ElidedLabel(this);
    m_name->setObjectName(QStringLiteral("PersonName"));
    // Plain text keeps a name that happens to contain markup from being rendered as rich text.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setFont(theme::current().font(15.5, QFont::Bold));
    col->addWidget(m_name);
    m_subtitle = new ElidedLabel(this);
    m_subtitle->setObjectName(QStringLiteral("PersonSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setFont(theme::current().font(13));
    col->addWidget(m_subtitle);
    row->addLayout(col, 1);
    m_toggle = new Toggle(this);
    m_toggle->setObjectName(QStringLiteral("ActiveSwitch"));
    m_toggle->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(m_toggle);
    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("PersonMenu"));
    m_menu->setText(icons::glyph(QStringLiteral("more_vert")));
    m_menu->setFont(icons::font(QStringLiteral("more_vert"), 22));
    m_menu->setAutoRaise(true);
    m_menu->setFocusPolicy(Qt::StrongFocus);
    m_menu->setCursor(Qt::PointingHandCursor);
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_menu->setToolTip(u"خيارات"_s);
    m_menu->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto *menu = new QMenu(m_menu);
    m_menu->setMenu(menu);
    // The entries are rebuilt at each opening, because setPerson() may have changed the role that
    // menuTexts() depends on since the last one.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        for (const QString &t : menuTexts())
            menu->addAction(t, this, [this, t] { choose(t); });
    });
    row->addWidget(m_menu);
    // Connected before the first setPerson() call, which is harmless only because that method
    // blocks the switch's signals while it sets the state.
    connect(m_toggle, &QAbstractButton::toggled, this, &PersonTile::flip);
    setPerson(person);
}

void PersonTile::setPerson(const Reader &person)
{
    m_person = person;
    // The cast holds because the constructor is the only place that assigns m_avatar, and it
    // assigns an Avatar.
    static_cast<Avatar *>(m_avatar)->setPerson(person);
    m_name->setText(person.name);
    m_subtitle->setText(subtitleFor(person));
    {
        // Without the blocker, showing a stored state would emit toggled, run flip() and write
        // that state back to the store.
        const QSignalBlocker quiet(m_toggle);
        m_toggle->setChecked(person.active);
    }
    m_toggle->setToolTip(person.active ? u"فعّال"_s : u"موقوف"_s);
    restyleTexts();
}

void PersonTile::restyleTexts()
{
    const Palette &pal = PaletteOf::pal();
    m_name->setStyleSheet(QStringLiteral("color: %1;").arg((m_person.active ? pal.ink : pal.muted).name(QColor::HexArgb)));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(pal.muted.name(QColor::HexArgb)));
}

QStringList PersonTile::menuTexts() const
{
    QStringList out{u"تعديل"_s};
    if (m_person.role == PersonRole::reader)
        out << u"حساب قارئ المقياس"_s;
    out << u"حذف"_s;
    return out;
}

// Entries are recognised by their text, so the strings here must stay identical to those in
// menuTexts(). A text that matches none of them does nothing.
void PersonTile::choose(const QString &text)
{
    QWidget *screen = screenOf(this);
    // A copy, because the flows started below can still be running after the tile has a new record
    // or is gone.
    const Reader p = m_person;
    if (text == u"تعديل"_s) {
        readers_page::editReader(screen, p, p.role);
    } else if (text == u"حساب قارئ المقياس"_s) {
        readers_page::showReaderAccount(screen, p);
    } else if (text == u"حذف"_s) {
        // The lambda captures nothing and takes its values as parameters: those are kept in the
        // coroutine's frame, whereas captures would vanish with the temporary lambda at the first
        // suspension.
        [](QPointer<QWidget> screen, Reader p) -> QCoro::Task<> {
            const QString label = models::label(p.role);
            const QString message = u"يُحذف "_s + format::isolate(p.name) + u" من القائمة. ما سُجّل باسمه في الكشوفات يبقى كما هو."_s;
            const QString title = u"حذف "_s + label;
            const bool yes = co_await confirmDialog(screen, u"حذف"_s, message, title, true);
            // The screen can be destroyed while the question is open; the QPointer is then null
            // and nothing is deleted.
            if (!yes || !screen)
                co_return;
            const QString id = p.id;
            const Action act = action([id] { Repo::instance().deleteReader(id); });
            co_await attempt(screen, act);
        }(screen, p);
    }
}

void PersonTile::flip(bool on)
{
    QPointer<PersonTile> self(this);
    // The id is taken now, so that a setPerson() call during the write cannot redirect it to
    // another record.
    const QString id = m_person.id;
    [](QPointer<PersonTile> self, QString id, bool on) -> QCoro::Task<> {
        // Runs before the first suspension, since a QCoro task starts at once when called; the
        // tile therefore still exists here.
        QWidget *screen = screenOf(self);
        const Action act = action([id, on] { Repo::instance().setReaderActive(id, on); });
        const bool ok = co_await attempt(screen, act);
        // A refusal notifies nobody: the switch shows the stored value again.
        if (!ok && self) {
            // Blocked so that the reset does not count as another press and call flip() again. If
            // a stored active person is switched off and the write fails, the switch returns to
            // on.
            const QSignalBlocker quiet(self->m_toggle);
            self->m_toggle->setChecked(self->m_person.active);
        }
    }(self, id, on);
}

void PersonTile::paintEvent(QPaintEvent *) { paintCardFace(this); }

} // namespace ui
