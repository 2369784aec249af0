/*
 * Decodes the slot rules setting on each call; registerBook lays out books with it.
 */
#include "data/store/repo.h"

reservation_book::SlotSettings Repo::slotSettings() const
{
    return reservation_book::SlotSettings::decode(setting(QStringLiteral("slot_rules")));
}
