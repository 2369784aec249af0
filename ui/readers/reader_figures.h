#pragma once

#include "data/records/bills.h"

#include <QString>

namespace ui {

// What the reader's home shows, read afresh on every notification.
struct ReaderFigures
{
    bool overrun = false;
    QString name;   // the reader's name, else the account's user name
    QString branch;
    models::BillSums today;
    models::BillSums unsentCash;
    models::BillSums unsentElectronic;
    int months = 0;         // months with cash statements
    int edits = 0;          // edits of this reader's bills, by anyone
    int newAuditorEdits = 0; // the auditor's, newer than edits_seen
    int refused = 0;
    int refusedUnseen = 0;
    QString newestReason;

    static ReaderFigures load();
};

} // namespace ui
