#pragma once

#include "data/records/models.h"
#include "ui/frame/shell.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

// The six section cards of each home mode, where a section code leads, the
// sections' waiting dots and the two colour rules the home's cards share.
namespace ui {

struct HomeSection
{
    int code = 0;
    QString title;
    QString subtitle; // not shown on the phone
    QString icon;
    QString badge;
    qint64 count = -1; // -1: no figure
    bool money = false;
};

namespace home_page {

// The code of the "قارئو المقياس" section.
int homeReaders();
// The branch shell's destination a section's code opens; none for a code
// whose page is pushed on the current tab.
std::optional<Dest> sectionDestination(int code);
// The current mode's six sections with their counts from `stats`.
QList<HomeSection> homeSections(const models::HomeStats &stats);
// The page a code pushes on the current tab; null for a code that names a
// shell destination.
QWidget *sectionPage(int code);
// Pushes the code's page, or opens the shell destination of that code;
// outside a shell, or for a code that names neither, nothing.
void openHomeSection(const QWidget *context, int code);
// The channels of a section's waiting dot; empty for a card without one.
QList<models::Channel> dotChannels(int code);
std::optional<QColor> modeTint(int code);
QColor sectionColor(int code);

} // namespace home_page

} // namespace ui
