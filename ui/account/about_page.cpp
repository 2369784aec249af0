#include "ui/account/about_page.h"

#include "core/theme.h"
#include "data/cloud/updates.h"
#include "ui/frame/bar_room.h"
#include "ui/frame/card.h"
#include "ui/frame/logo.h"
#include "ui/frame/page_body.h"
#include "ui/frame/scroll_body.h"
#include "ui/account/settings_widgets.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

using namespace settings_parts;

namespace {

struct Section
{
    QString title;
    QStringList lines;
};

const QList<Section> &privacySections()
{
    static const QList<Section> sections = {
        {QStringLiteral("ما يحفظه البرنامج"),
         {QStringLiteral("أسماء قارئي المقياس وأمناء الصندوق وأرقام أختامهم."),
          QStringLiteral("مبالغ الجباية اليومية، والقوائم (اسم صاحب القائمة ورقم الحساب ونوعه والمبلغ)، والكلف، "
                         "والترحيل، والغلق."),
          QStringLiteral("اسم الفرع والمحافظة واسم المستخدم للحساب الذي دخل به الجهاز.")}},
        {QStringLiteral("أين تُحفظ البيانات"),
         {QStringLiteral("تُحفظ أولاً على الجهاز نفسه، فيعمل البرنامج بدون إنترنت."),
          QStringLiteral("عند الاتصال تُرسل إلى قاعدة البيانات المركزية الخاصة بالدائرة، حتى تتطابق أجهزة الفرع "
                         "(الحاسوب والهاتف).")}},
        {QStringLiteral("من يطّلع عليها"),
         {QStringLiteral("كل فرع يرى بياناته فقط، ولا يرى بيانات الأفرع الأخرى."),
          QStringLiteral("حساب الأدمن في الدائرة يرى بيانات جميع الأفرع لأغراض الإدارة والمتابعة."),
          QStringLiteral("لا تُستعمل البيانات لأي غرض خارج عمل الدائرة، ولا تُعطى لأي جهة أخرى، ولا يحتوي البرنامج "
                         "على إعلانات أو تتبّع.")}},
        {QStringLiteral("الحسابات والدخول"),
         {QStringLiteral("تُنشأ حسابات الأفرع من الدائرة فقط، ويدخل كل فرع باسم المستخدم والرمز المستلمَين منها."),
          QStringLiteral("تسجيل الخروج يرسل بيانات الجهاز إلى الخادم أولاً ثم يمسحها من الجهاز، وتعود كاملة عند "
                         "الدخول من جديد."),
          QStringLiteral("إيقاف حساب أو تغيير رمزه أو حذفه يكون عن طريق الدائرة.")}},
    };
    return sections;
}

// A scrolling page whose content is capped at `maxWidth` and centred, with
// room at the bottom for the phone bar. Returns the column to fill and sets
// `bottom` to the spacer that follows the bar's height.
QVBoxLayout *scrollingBody(QWidget *page, int maxWidth, QWidget **bottom)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = scrollingArea(page, QStringLiteral("scroll"), ScrollGround::clear);
    outer->addWidget(scroll);
    auto *content = new QWidget;
    setScrollContent(scroll, content);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(20, 4, 20, 0);
    col->setSpacing(0);
    auto *capped = new QWidget;
    capped->setObjectName(QStringLiteral("body"));
    col->addWidget(new PageBody(capped, maxWidth, content));
    *bottom = new QWidget(content);
    col->addWidget(*bottom);
    col->addStretch(1);
    auto *inner = new QVBoxLayout(capped);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    return inner;
}

void fitBottom(QWidget *self, QWidget *bottom) { bottom->setFixedHeight(barRoom(self) + 40); }

} // namespace

// ---- LogoBadge ----------------------------------------------------------------------------

LogoBadge::LogoBadge(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LogoBadge"));
    setFixedSize(104, 104);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, qOverload<>(&QWidget::update));
}

qreal LogoBadge::cornerRadius() { return theme::rr(26); }

void LogoBadge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(0xFF2D2F33));
    const qreal r = cornerRadius();
    p.drawRoundedRect(QRectF(rect()), r, r);
    LogoPainter logo;
    logo.draw = 1.0;
    logo.bolt = 1.0;
    logo.glow = 0.55;
    logo.rotation = 0.0;
    logo.threeD = false;
    logo.paint(p, QRectF(rect()).adjusted(14, 14, -14, -14));
}

// ---- AboutPage ----------------------------------------------------------------------------

AboutPage::AboutPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("AboutPage"));
    setWindowTitle(QStringLiteral("حول البرنامج"));
    QVBoxLayout *col = scrollingBody(this, 640, &m_bottom);

    auto *card = new Card(24, this);
    QVBoxLayout *c = card->column();
    c->setSpacing(0);
    auto *badge = new LogoBadge(card);
    c->addWidget(badge, 0, Qt::AlignHCenter);
    c->addSpacing(16);
    auto *name = new QLabel(QStringLiteral("Varnod"), card);
    name->setObjectName(QStringLiteral("appTitle"));
    name->setFont(sized(28, QFont::Bold));
    name->setAlignment(Qt::AlignCenter);
    tone(name, "ink");
    c->addWidget(name);
    c->addSpacing(6);
    auto *version =
        new QLabel(QStringLiteral("الإصدار ") + QString::fromLatin1(updates::versionText), card);
    version->setObjectName(QStringLiteral("version"));
    version->setAlignment(Qt::AlignCenter);
    version->setFont(sized(14));
    tone(version, "muted");
    c->addWidget(version);
    c->addSpacing(16);
    auto *about = new QLabel(
        QStringLiteral("برنامج لتسجيل الجباية اليومية والجباية الإلكترونية والكلف والتجاوزات، وتجهيزها للترحيل وطباعة "
                       "كشوفاتها على نموذج الفرع، مع مزامنة أجهزة الفرع على قاعدة بيانات مركزية واحدة."),
        card);
    about->setObjectName(QStringLiteral("description"));
    about->setWordWrap(true);
    about->setAlignment(Qt::AlignCenter);
    about->setFont(sized(15));
    tone(about, "ink");
    c->addWidget(about);
    c->addSpacing(16);
    c->addWidget(divider(card));

    col->addWidget(card);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &AboutPage::restyle);
}

void AboutPage::restyle() { ui::restyle(this); }

void AboutPage::showEvent(QShowEvent *event)
{
    fitBottom(this, m_bottom);
    QWidget::showEvent(event);
}

// ---- PrivacyPage --------------------------------------------------------------------------

namespace {

// One paragraph led by a small round dot in the accent colour.
class DotLine : public QWidget
{
public:
    DotLine(const QString &text, QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto *dot = new QWidget(this);
        dot->setObjectName(QStringLiteral("dot"));
        dot->setFixedSize(6, 22);
        dot->installEventFilter(this);
        row->addWidget(dot, 0, Qt::AlignTop);
        auto *label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("line"));
        label->setWordWrap(true);
        label->setFont(sized(14));
        tone(label, "ink");
        row->addWidget(label, 1);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *w = static_cast<QWidget *>(watched);
            QPainter p(w);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(PaletteOf::pal().accent);
            p.drawEllipse(QRectF(0, 8, 6, 6));
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
};

} // namespace

PrivacyPage::PrivacyPage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PrivacyPage"));
    setWindowTitle(QStringLiteral("سياسة الخصوصية"));
    QVBoxLayout *col = scrollingBody(this, 760, &m_bottom);

    auto *card = new Card(22, this);
    QVBoxLayout *c = card->column();
    bool first = true;
    for (const Section &s : privacySections()) {
        if (!first)
            c->addSpacing(18);
        first = false;
        auto *title = new QLabel(s.title, card);
        title->setObjectName(QStringLiteral("sectionTitle"));
        title->setFont(sized(16, QFont::Bold));
        tone(title, "ink");
        c->addWidget(title);
        c->addSpacing(8);
        for (const QString &line : s.lines) {
            c->addWidget(new DotLine(line, card));
            c->addSpacing(6);
        }
    }
    col->addWidget(card);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &PrivacyPage::restyle);
}

QStringList PrivacyPage::sectionTitles() const
{
    QStringList out;
    for (const QLabel *l : findChildren<QLabel *>(QStringLiteral("sectionTitle")))
        out << l->text();
    return out;
}

void PrivacyPage::restyle() { ui::restyle(this); }

void PrivacyPage::showEvent(QShowEvent *event)
{
    fitBottom(this, m_bottom);
    QWidget::showEvent(event);
}

} // namespace ui
