#pragma once

#include "data/records/models.h"

#include <QHash>
#include <QString>

namespace ui {

namespace bills_audit_page {
// The branch's meter readers, active or not, by id.
QHash<QString, models::Reader> readers();
// "name — ختم seal", the name alone without a seal, "قارئ مقياس" for an
// id not among them.
QString name(const QHash<QString, models::Reader> &readers, const QString &readerId);
// The parts of a label the day's statement wants: the name up to the first
// " — " and the seal after the last "ختم " (empty without one).
QString nameOf(const QString &label);
QString sealOf(const QString &label);
} // namespace bills_audit_page

} // namespace ui
