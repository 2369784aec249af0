/*
 * Shows a tinted note saying how many reader rows are held out of the transfer and what they add
 * up to. The constructor composes the text once through textFor, so changed rows need a new note,
 * and paintEvent draws the background behind the icon and the label.
 */
#include "ui/sheets/held_note.h"

#include "ui/frame/keyboard.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/app_bar.h"
#include <QPushButton>
#include "ui/frame/dialogs.h"
#include "ui/frame/scroll_body.h"
#include "ui/sheets/sheet_parts.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

using models::ReaderRow;

namespace ui {

// Two rows of 1000 and 2500 give a count of 2 and a sum of 3500. An empty list still yields the
// full sentence with zeros, so whether to show a note at all is up to the caller.
QString HeldNote::textFor(const QList<ReaderRow> &rows)
{
    qint64 sum = 0;
    for (const ReaderRow &r : rows)
        sum += r.total();
    return QStringLiteral("مستثنى من الترحيل: ") + QString::number(rows.size()) + QStringLiteral(" قارئ — ") +
           format::moneyIqd(sum) + QStringLiteral(". بعد الترحيل يبقى في كشف غير مرحّل بالتاريخ نفسه.");
}

HeldNote::HeldNote(const QList<ReaderRow> &rows, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("HeldNote"));
    const Palette &pal = PaletteOf::pal();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(10);
    auto *icon = new QLabel(icons::glyph(QStringLiteral("person_off_outlined")), this);
    icon->setFont(icons::font(QStringLiteral("person_off_outlined"), 22));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(pal.danger.name()));
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto *text = plainLabel(textFor(rows), 14, QFont::DemiBold, pal.ink, this);
    text->setObjectName(QStringLiteral("HeldNoteText"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
}

void HeldNote::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The tint is translucent, so the background under the note shows through.
    p.setBrush(theme::alpha(PaletteOf::pal().danger, 0.10));
    p.drawRoundedRect(QRectF(rect()), theme::rr(14), theme::rr(14));
}

} // namespace ui
