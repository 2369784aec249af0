/*
 * Shows the privacy policy as one card of titled sections. The wording lives in a constant list,
 * and the page's constructor walks it once, making a bold title for each section and a dotted
 * paragraph for each line. After that only colours and the room at the bottom change: the theme
 * signal restyles the page, and each show fits the bottom spacer. A change of text therefore needs
 * only the list edited.
 */
#include "ui/account/privacy_page.h"

#include "core/theme.h"
#include "ui/frame/card.h"
#include "ui/frame/scroll_body.h"
#include "ui/account/settings_widgets.h"
#include "ui/frame/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace ui {

using namespace settings_parts;

namespace {

struct Section
{
    QString title;
    QStringList lines;
};

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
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

} // namespace

// ---- PrivacyPage --------------------------------------------------------------------------

namespace {

// One paragraph led by a small round dot in the accent colour.
class DotLine : public QWidget
{
public:
    // The dot is a plain child widget that this class paints through an event filter, so it needs
    // no class of its own.
    DotLine(const QString &text, QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto *dot = new QWidget(this);
        dot->setObjectName(QStringLiteral("dot"));
        // The height of 22 with the circle at 8 to 14 puts the dot's centre at 11, half way down.
        // Aligned to the top, it stays beside the first line of text when the paragraph wraps.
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
            // The accent is read at each paint, so a repaint after a theme change is enough to
            // recolour the dot.
            p.setBrush(PaletteOf::pal().accent);
            p.drawEllipse(QRectF(0, 8, 6, 6));
            // Returning true ends the event here, so the dot widget's own paint handler does not
            // run. Other events go on to the base class.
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
    // m_bottom has no value until this call fills it in; showEvent() relies on it.
    QVBoxLayout *col = scrollingBody(this, 760, &m_bottom);

    auto *card = new Card(22, this);
    QVBoxLayout *c = card->column();
    // Space goes between sections only: four sections get three gaps of 18 and none above the
    // first title.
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
    // The lookup goes by object name, so a title label without "sectionTitle" would be left out.
    // The titles are siblings made in list order, and they come back in that order.
    for (const QLabel *l : findChildren<QLabel *>(QStringLiteral("sectionTitle")))
        out << l->text();
    return out;
}

// The ui:: prefix is needed: inside the class the bare name finds this member, which takes no
// argument.
void PrivacyPage::restyle() { ui::restyle(this); }

void PrivacyPage::showEvent(QShowEvent *event)
{
    fitBottom(this, m_bottom);
    QWidget::showEvent(event);
}

} // namespace ui
