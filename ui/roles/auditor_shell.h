#pragma once

#include "ui/frame/shell.h"

namespace ui {

// The calculator auditor's home: the days to audit in both books, the edits
// log and the settings.
class AuditorPage : public Shell
{
    Q_OBJECT

public:
    explicit AuditorPage(QWidget *parent = nullptr);
};

namespace bills_audit_page {
// The role's destinations, built once and kept for the run; other pages
// open them by key.
const Destinations &auditorDestinations();
constexpr int split = 3;
} // namespace bills_audit_page

} // namespace ui
