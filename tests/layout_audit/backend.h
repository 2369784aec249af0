#pragma once

// The management's backend in the layout audit: a fake on loopback
// (fake::Http) answering every table and procedure the screens of
// the department, the director and the program administrator read, with
// long names, figures of every length, the four governorates and a branch
// without one (as the first administrator's is).

#include <QStringList>

class QWidget;

namespace layout_audit::backend {

// Starts the fake and points the backend client at it; once per program.
void serve();
// The same for a management role's home (the branch side stays offline).
void serveFor(const QString &role);

// Waits (a few seconds at most) for the backend loads of what is on screen
// and names every one that failed: with the fake answering, a page shown
// over its failure view is a page the audit did not see.
QStringList failedLoads(QWidget *window);

// While set, the branches and the notices come with one branch whose name
// no window holds.
extern bool longNames;
// While set, the backend has no administrator yet (a new installation).
extern bool noAdmin;

} // namespace layout_audit::backend
