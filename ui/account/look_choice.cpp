/*
 * Builds the look and font selectors and ties them to the stored settings. A pick is only written,
 * through save() under the key "look" or "font". What the selectors show comes from follow(),
 * which reads the repository once at the end of construction and again on each of its changed
 * signals. The default of either selector is written as an empty value, so the reading side has to
 * treat "nothing stored" as the default.
 */
#include "ui/account/look_choice.h"

#include "ui/account/session_notes.h"

#include "ui/account/login_page.h"
#include "ui/account/sign_ins_page.h"
#include "ui/readers/account_dialogs.h"

#include "build_config.h"
#include "core/format.h"
#include "core/icons.h"
#include "core/platform/file_dialogs.h"
#include "core/theme.h"
#include "data/records/bills.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "ui/book/booking_unit.h"
#include "data/cloud/updates.h"
#include "ui/account/about_page.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/account/settings_widgets.h"
#include "ui/frame/segments.h"
#include "ui/frame/widgets.h"
#include "printing/archive.h"
#include "ui/reports/archive_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimeZone>
#include <QVBoxLayout>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace ui {

using namespace settings_parts;

// ---- LookChoice ---------------------------------------------------------------------------

LookChoice::LookChoice(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("LookChoice"));
    // Each font's segment is drawn in that font.
    theme::loadFontFiles(QStringLiteral("Tajawal"));
    theme::loadFontFiles(QStringLiteral("Cairo"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *lookCaption = new QLabel(u"الشكل"_s, this);
    lookCaption->setFont(sized(14, 700));
    tone(lookCaption, "muted");
    col->addWidget(lookCaption);
    col->addSpacing(8);
    // The first field of an entry is the key that chosen() delivers and setSelected() expects. The
    // look entries carry an icon, the font entries below a font family instead.
    m_look = new Segments({{QStringLiteral("ordinary"), u"المعتاد"_s, QStringLiteral("rounded_corner"), {}},
                           {QStringLiteral("formal"), u"رسمي"_s, QStringLiteral("crop_square"), {}}},
                          this);
    m_look->setObjectName(QStringLiteral("look"));
    col->addWidget(m_look);
    col->addSpacing(6);
    col->addWidget(note(u"الرسمي: زوايا حادة وبطاقات مسطّحة بحدود واضحة على خلفية سادة."_s, this));

    col->addSpacing(16);
    auto *fontCaption = new QLabel(u"الخط"_s, this);
    fontCaption->setFont(sized(14, 700));
    tone(fontCaption, "muted");
    col->addWidget(fontCaption);
    col->addSpacing(8);
    m_font = new Segments({{QStringLiteral("tajawal"), u"تجوّل"_s, {}, QStringLiteral("Tajawal")},
                           {QStringLiteral("cairo"), u"القاهرة"_s, {}, QStringLiteral("Cairo")},
                           {QStringLiteral("system"), u"خط النظام"_s, {}, QStringLiteral("Segoe UI")}},
                          this);
    m_font->setObjectName(QStringLiteral("font"));
    col->addWidget(m_font);
    col->addSpacing(6);
    // Trimmed, so a parent name made only of spaces counts as not configured and gets the short
    // sentence.
    const QString parent_ = QString::fromUtf8(build_config::orgParent).trimmed();
    // Without a configured parent authority the comparison has nothing to
    // name, so it is left out.
    const QString tajawal = parent_.isEmpty() ? u"تجوّل (الأساسي)."_s
                                              : u"تجوّل (الأساسي): نفس خط منظومات "_s + parent_ + QStringLiteral(".");
    m_fontNote = note(tajawal + u" القاهرة: أعرض وأوضح."_s, this);
    m_fontNote->setObjectName(QStringLiteral("fontNote"));
    col->addWidget(m_fontNote);

    // "formal" is the one value stored as itself; picking the ordinary look stores an empty value.
    connect(m_look, &Segments::chosen, this, [](const QString &v) {
        save(QStringLiteral("look"), v == QLatin1String("formal") ? v : QString());
    });
    connect(m_font, &Segments::chosen, this, [](const QString &v) {
        // Tajawal is the default and is stored as no choice at all.
        save(QStringLiteral("font"), v == QLatin1String("tajawal") ? QString() : v);
    });
    connect(&Repo::instance(), &Repo::changed, this, &LookChoice::follow);
    // Must stay after both selectors exist, since it sets them straight away; no selection is made
    // before this call.
    follow();
}

QString LookChoice::fontNote() const { return m_fontNote->text(); }

void LookChoice::follow()
{
    const Repo &r = Repo::instance();
    // Anything other than "formal", an unset or unknown value included, shows as ordinary, so one
    // segment is always selected.
    m_look->setSelected(r.setting(QStringLiteral("look")) == QLatin1String("formal") ? QStringLiteral("formal")
                                                                                        : QStringLiteral("ordinary"));
    // Passed on without mapping, so the segment keys "tajawal", "cairo" and "system" have to stay
    // the names fontChoice() uses.
    m_font->setSelected(r.fontChoice());
}

} // namespace ui
