/*
 * Asks the cloud first why it cannot sync: only an empty answer starts a run.
 */
#include "ui/frame/sync_request.h"

#include "data/cloud/cloud.h"
#include "ui/frame/dialogs.h"

namespace ui {

void syncOrSayWhy(QWidget *context)
{
    Cloud &cloud = Cloud::instance();
    if (const QString why = cloud.cannotSyncWhy(); !why.isEmpty()) {
        showSnack(context, why, true);
        return;
    }
    cloud.sync();
}

} // namespace ui
