/*
 * Asks the backend whether a director account exists and offers to create one when the answer is
 * no. The first show starts ask(), whose result lands in m_has as yes, no or no answer and decides
 * the row's text and visibility. Without an answer a timer and Cloud's signals lead back to ask()
 * through askAgain(), and a tap does the same; with a "no" the tap runs create() instead.
 */
#include "ui/admin/director_account_tile.h"

#include "data/cloud/cloud.h"
#include "ui/frame/credentials.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/tile_row.h"
#include "ui/frame/widgets.h"

#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

namespace {
const QString kAbout = u"الحساب الأعلى: يشاهد كل المحافظات وينشئ حسابات أقسامها. يُنشأ مرة واحدة."_s;
// Asked again this often while no answer came and the tile is shown.
constexpr int kRetryMs = 30000;
} // namespace

const QString DirectorAccountTile::unaskedText =
    u"تعذّر السؤال عن وجود هذا الحساب — يُسأل من جديد عند عودة الاتصال، أو اضغط هنا"_s;

DirectorAccountTile::DirectorAccountTile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("directorTile"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Visibility is switched on this inner widget, not on the tile. A hidden tile would get no
    // show event, and the first question hangs on that event.
    m_inner = new QWidget(this);
    auto *inner = new QVBoxLayout(m_inner);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    inner->addWidget(divider(m_inner));
    m_row = new TileRow(QStringLiteral("admin_panel_settings_outlined"), u"إنشاء حساب مدير مبيعات الطاقة"_s, kAbout,
                        m_inner);
    m_row->setObjectName(QStringLiteral("director"));
    // Tests whether an answer is held, not what it says. A "yes" hides the row, so a tap with an
    // answer normally means "no".
    m_row->setOnTap([this] {
        if (m_has)
            create();
        else
            ask();
    });
    inner->addWidget(m_row);
    col->addWidget(m_inner);
    // No room until the backend says clearly that there is no director.
    m_inner->setVisible(false);
    // A question left unanswered (no session yet, no connection) is asked
    // again when the session or the connection comes back.
    m_retry = new QTimer(this);
    m_retry->setInterval(kRetryMs);
    connect(m_retry, &QTimer::timeout, this, &DirectorAccountTile::askAgain);
    connect(&Cloud::instance(), &Cloud::changed, this, &DirectorAccountTile::askAgain);
    connect(&Cloud::instance(), &Cloud::restored, this, &DirectorAccountTile::askAgain);
}

// The timer and both Cloud signals end here. It stays quiet before the first show, once an answer
// is held, while a question is pending and while the tile is not visible.
void DirectorAccountTile::askAgain()
{
    if (m_asked && !m_has && !m_asking && isVisible())
        ask();
}

void DirectorAccountTile::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show asks; later ones leave repetition to askAgain().
    if (!m_asked) {
        m_asked = true;
        ask();
    }
}

// No answer shows the row with unaskedText and starts the timer; false shows it with kAbout; true
// hides it.
QCoro::Task<> DirectorAccountTile::ask()
{
    if (m_asking)
        co_return;
    m_asking = true;
    // The tile may be destroyed during the wait, so members are touched only after this pointer is
    // tested.
    QPointer<DirectorAccountTile> self(this);
    const std::optional<bool> has = co_await Cloud::instance().management().hasDirector();
    if (!self)
        co_return;
    m_asking = false;
    m_has = has;
    m_row->setSubtitle(has ? kAbout : unaskedText);
    m_inner->setVisible(!has.value_or(false));
    if (has)
        m_retry->stop();
    else
        m_retry->start();
    // Emitted after every completed question, also when no answer came; has() tells the cases
    // apart.
    Q_EMIT answered();
}

QCoro::Task<> DirectorAccountTile::create()
{
    QPointer<DirectorAccountTile> self(this);
    const bool yes = co_await confirmDialog(this, u"إنشاء"_s, u"يُنشأ حساب واحد فقط، ويظهر اسم المستخدم والرمز مرة واحدة."_s,
                                            u"حساب مدير مبيعات الطاقة"_s);
    if (!yes || !self)
        co_return;
    try {
        const Credentials c = co_await Cloud::instance().management().makeDirector();
        if (!self)
            co_return;
        // Recorded before the credentials are shown, so askAgain() has nothing left to ask. The
        // row disappears only after that dialog closes.
        m_has = true;
        co_await admin_page::showCredentials(this, c, u"حساب مدير مبيعات الطاقة"_s,
                                             u"احفظ اسم المستخدم والرمز في مكان آمن — الرمز لا يظهر مرة ثانية."_s);
        if (self)
            m_inner->setVisible(false);
    } catch (...) {
        // A refusal shows its own text; anything else the fixed failure text.
        if (self)
            showSnack(this, failureText(std::current_exception()), true);
    }
}

} // namespace ui
