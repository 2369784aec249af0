/*
 * Lays out a check mark beside a wrapping text, which setText replaces while the mark stays.
 */
#include "ui/management/dashboard_quiet.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/records/models.h"
#include "ui/frame/dialogs.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_hint.h"
#include "ui/management/admin_dashboard.h"
#include "ui/management/shared.h"
#include "ui/management/dashboard_drawing.h"
#include "ui/management/gov_scope.h"
#include "ui/management/gov_select.h"
#include "ui/management/holidays.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>

using namespace models;

namespace ui::dashboard {

Quiet::Quiet(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Quiet"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 14, 4, 14);
    row->setSpacing(8);
    auto *check = glyph(QStringLiteral("check_circle"), 20, this);
    // Both colours are read from the palette once, here; setText does not read them again.
    colour(check, PaletteOf::pal().success);
    m_text = textLabel(QString(), 14, QFont::Normal, this);
    // Wrapping, together with the stretch given to the text below, lets a long message use the
    // remaining width and continue on further lines.
    m_text->setWordWrap(true);
    colour(m_text, PaletteOf::pal().muted);
    row->addWidget(check);
    row->addWidget(m_text, 1);
}

void Quiet::setText(const QString &text) { m_text->setText(text); }
QString Quiet::text() const { return m_text->text(); }

} // namespace ui::dashboard
