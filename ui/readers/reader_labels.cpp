#include "ui/readers/reader_labels.h"

#include "core/format.h"
#include "core/icons.h"
#include "core/theme.h"
#include "data/cloud/cloud.h"
#include "data/store/repo.h"
#include "data/store/repo_error.h"
#include "ui/frame/keyboard.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/dialogs.h"
#include "ui/readers/chip.h"
#include "ui/readers/reader_day_tile.h"
#include "ui/readers/audit_parts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace ui {

// ---- readers and their labels ----------------------------------------------------------------

namespace bills_audit_page {

QHash<QString, models::Reader> readers()
{
    QHash<QString, models::Reader> out;
    for (const models::Reader &r : Repo::instance().readers())
        out.insert(r.id, r);
    return out;
}

QString name(const QHash<QString, models::Reader> &readers, const QString &readerId)
{
    const auto it = readers.constFind(readerId);
    if (it == readers.constEnd())
        return u"قارئ مقياس"_s;
    return it->sealNo.isEmpty() ? it->name : it->name + u" — ختم "_s + it->sealNo;
}

QString nameOf(const QString &label)
{
    const int at = label.indexOf(u" — "_s);
    return at < 0 ? label : label.left(at);
}

QString sealOf(const QString &label)
{
    if (!label.contains(u"ختم"_s))
        return {};
    const int at = label.lastIndexOf(u"ختم "_s);
    return at < 0 ? QString() : label.mid(at + u"ختم "_s.size());
}

} // namespace bills_audit_page

} // namespace ui
