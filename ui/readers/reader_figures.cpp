/*
 * Gathers the figures of the reader's home into one plain value in a single synchronous pass.
 * ReaderHome hands load() to its builder, and the same struct then feeds both the first build and
 * the later updates.
 */
#include "ui/readers/reader_figures.h"
#include "ui/frame/amounts.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/store/repo.h"
#include "ui/frame/kept_paint.h"
#include "ui/frame/logo.h"
#include "ui/frame/motion.h"
#include "ui/frame/scroll_body.h"
#include "ui/readers/reader_app.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace ui {

ReaderFigures ReaderFigures::load()
{
    Repo &repo = Repo::instance();
    ReaderFigures f;
    // Read first, because the totals below are asked for with this flag.
    f.overrun = reader_app::readerOverrun();
    f.name = reader_app::myName();
    f.branch = repo.branchName();
    // Summed where the rows are: a year of bills is never read row by row.
    const Repo::ReaderTotals t = repo.readerTotals(repo.readerId(), f.overrun, format::localNow().date(),
                                                   repo.setting(QStringLiteral("edits_seen")));
    f.today = t.today;
    f.unsentCash = t.unsentCash;
    f.unsentElectronic = t.unsentElectronic;
    f.months = t.months;
    f.edits = t.edits;
    f.newAuditorEdits = t.newAuditorEdits;
    const QList<models::RefusedBill> log = repo.refusedLog();
    f.refused = int(log.size());
    f.refusedUnseen = repo.refusedUnseen();
    // first() must not be called on an empty list. With nothing refused the reason stays empty;
    // otherwise the first entry counts as the newest.
    if (!log.isEmpty())
        f.newestReason = log.first().reason;
    return f;
}

} // namespace ui
