/*
 * Asks the management calls for the people and for their sums between two days, and gives an app
 * bar a title that is repainted when the theme changes. The two coroutines keep no state and hand
 * the awaited result on.
 */
#include "ui/management/people_parts.h"

#include "core/icons.h"
#include "core/theme.h"
#include "ui/frame/app_bar.h"
#include "ui/frame/elided_label.h"

#include <QPushButton>

using namespace models;

namespace ui::admin_people {

QCoro::Task<QList<Person>> cloudPeople()
{
    auto t = Cloud::instance().management().people();
    co_return co_await std::move(t);
}

QCoro::Task<ManagementCalls::PeopleSums> cloudSums(QString first, QString last)
{
    auto t = Cloud::instance().management().peopleSums(first, last);
    co_return co_await std::move(t);
}

// The pages' long titles give way on a narrow window, cut with an ellipsis.
void elidedTitle(PageAppBar *bar, const QString &text)
{
    auto *t = new ElidedLabel(text, bar);
    t->setObjectName(QStringLiteral("AppBarTitleText"));
    t->setTextFormat(Qt::PlainText);
    t->setMinimumHeight(40);
    auto paint = [t] {
        t->setFont(theme::current().font(20, QFont::Bold));
        t->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(PaletteOf::pal().ink.name(QColor::HexArgb)));
    };
    paint();
    // The label is the connection's context, so the connection ends with it and paint cannot run
    // on a deleted label.
    QObject::connect(&theme::Notifier::instance(), &theme::Notifier::changed, t, paint);
    bar->setTitleWidget(t);
}

} // namespace ui::admin_people
