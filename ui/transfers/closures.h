#pragma once

#include "data/records/models.h"
#include "data/records/server_records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace ui {

class RepoBuilder;
class ShowMore;

// What was transferred in a month against the branch's monthly cycle.
class MonthPercent : public QWidget
{
    Q_OBJECT

public:
    explicit MonthPercent(qint64 amount, QWidget *parent = nullptr);

    struct Figures
    {
        qint64 cycle = 0;
        std::optional<double> percent;
        models::CycleGrade grade = models::CycleGrade::none;
    };
    static Figures figuresFor(qint64 amount, qint64 cycle, int pctGood, int pctMin);
    // The chip's text ("85.0%  جيد"), empty without a cycle.
    static QString chipText(const Figures &f);
    static QColor gradeColor(models::CycleGrade grade, bool dark);
    const Figures &figures() const { return m_figures; }
    QString chip() const { return chipText(m_figures); }
    // Every text the line shows, in order.
    QStringList texts() const;

private:
    Figures m_figures;
    QStringList m_texts;
};

// The closures of a book grouped by the month of their end.
class Closures : public QWidget
{
    Q_OBJECT

public:
    explicit Closures(models::TransferScope scope, QWidget *parent = nullptr);

    struct Data
    {
        QList<models::Closure> closures;
        QMap<QString, models::LoadSums> months; // only for the cash book
    };
    static Data load(models::TransferScope scope);
    struct Group
    {
        QString month;
        QList<models::Closure> closures;
    };
    static QList<Group> groups(const QList<models::Closure> &closures);

    RepoBuilder *builder() const { return m_builder; }
    ShowMore *groupList() const;
    QList<QPushButton *> kindButtons() const;
    bool isOpen(const QString &month) const;
    void setOpen(const QString &month, bool open);

    QCoro::Task<> remove(models::Closure closure);
    static QString deleteText(const models::Closure &c);

private:
    QWidget *build(QWidget *parent, const Data &data);
    bool update(QWidget *content, const Data &data);
    QWidget *groupCard(QWidget *parent, const Group &group, const Data &data);
    // One key per group: what its card shows.
    QStringList groupKeys() const;

    models::TransferScope m_scope;
    std::shared_ptr<Data> m_data;
    std::shared_ptr<QList<Group>> m_groups;
    QHash<QString, bool> m_openState; // months the user opened or closed
    std::function<QWidget *(QWidget *, int)> m_groupBuilder;
    RepoBuilder *m_builder;
};

// The closures of a book on a page of their own.
class ClosuresPage : public QWidget
{
    Q_OBJECT

public:
    explicit ClosuresPage(models::TransferScope scope, QWidget *parent = nullptr);
    static QString titleFor(models::TransferScope scope);
    Closures *closures() const { return m_closures; }

private:
    Closures *m_closures;
};

} // namespace ui
