#pragma once

#include "data/records/server_records.h"
#include "ui/frame/dialogs.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QVBoxLayout;

// The program administrator's choice of where: the governorate and branch
// fields (the branch search dialog they open is `branch_search.h`).
namespace ui {

// The tappable branch field of Where.
class BranchField : public QWidget
{
    Q_OBJECT

public:
    BranchField(std::function<void()> onTap, QWidget *parent = nullptr);
    void setText(const QString &text, bool muted);
    QString text() const { return m_text; }
    bool muted() const { return m_muted; }
    QSize sizeHint() const override { return {240, 64}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QString m_text;
    bool m_muted = false;
};

// The governorate drop-down and, under it, the branch field that opens the
// branch search. The owner keeps the choice and hands it back with set().
class Where : public QWidget
{
    Q_OBJECT

public:
    Where(QList<models::BranchInfo> branches, std::optional<QString> governorate,
          std::optional<models::BranchInfo> branch, bool allowAll,
          std::function<void(std::optional<QString>)> onGovernorate,
          std::function<void(std::optional<models::BranchInfo>)> onBranch, QWidget *parent = nullptr);

    void set(std::optional<QString> governorate, std::optional<models::BranchInfo> branch);
    std::optional<QString> governorate() const { return m_governorate; }
    std::optional<models::BranchInfo> branch() const { return m_branch; }
    QComboBox *governorateBox() const { return m_box; }
    BranchField *branchField() const { return m_field; }

    // The distinct governorates of the branches, sorted by code units, and
    // last the empty one when a branch has none (shown "بلا محافظة").
    static QStringList governoratesOf(const QList<models::BranchInfo> &branches);
    // The branches of `governorate` (all of them for none), by name.
    static QList<models::BranchInfo> branchesOf(const QList<models::BranchInfo> &branches,
                                                const std::optional<QString> &governorate);
    // Opens the branch search over the chosen governorate's branches.
    QCoro::Task<> pickBranch();

private:
    void fillBox();
    void showBranch();

    QList<models::BranchInfo> m_branches;
    std::optional<QString> m_governorate;
    std::optional<models::BranchInfo> m_branch;
    bool m_allowAll;
    std::function<void(std::optional<QString>)> m_onGovernorate;
    std::function<void(std::optional<models::BranchInfo>)> m_onBranch;
    QComboBox *m_box;
    BranchField *m_field;
    bool m_filling = false;
};

} // namespace ui
