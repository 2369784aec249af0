#pragma once

#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <utility>

class QWidget;

// The sending side of the department's notices.
namespace ui::admin_notices {

// The ready-made (title, body) of a kind; empty for a general notice.
std::pair<QString, QString> noticeTemplate(models::NoticeKind kind);

// What a field holds after a change of kind from `before` to `after`: the
// new template's text when the field is empty (trimmed) or still holds the
// old template's text exactly, else what was typed.
QString carried(const QString &text, const QString &before, const QString &after);

// The compose dialog "تبليغ جديد" over the offered branches, starting on a
// branch (none: all branches), a kind and a prepared body (none: the kind's
// own). True when a notice was sent; then "أُرسل التبليغ" shows.
QCoro::Task<bool> composeNotice(QWidget *context, QList<models::BranchInfo> branches,
                                std::optional<QString> body = std::nullopt,
                                std::optional<QString> branchId = std::nullopt,
                                models::NoticeKind kind = models::NoticeKind::general);

} // namespace ui::admin_notices
