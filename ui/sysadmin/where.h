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

// The program administrator's pieces for choosing where: a two-way segmented
// choice, the governorate and branch fields, and the branch search dialog.
namespace ui {

class Segments;

// A segmented choice between two (or more) flag values; exactly one segment
// selected, picking one reports its value.
class Choice : public QWidget
{
    Q_OBJECT

public:
    struct Option
    {
        bool value = false;
        QString label;
        QString icon;
    };
    Choice(bool value, QList<Option> options, std::function<void(bool)> onChanged, QWidget *parent = nullptr);
    void setValue(bool value);
    bool value() const { return m_value; }
    Segments *segments() const { return m_segments; }
    // Picks `value` as a tap does.
    void choose(bool value);

private:
    Segments *m_segments;
    bool m_value;
    std::function<void(bool)> m_onChanged;
};

// The branch search: a field that filters as it is typed, an optional "كل
// الأفرع" entry and one entry per matching branch.
class BranchSearch : public OverlayDialog
{
    Q_OBJECT

public:
    // What was picked: every branch, or one.
    struct Pick
    {
        bool all = false;
        models::BranchInfo branch;
    };
    BranchSearch(QWidget *window, QList<models::BranchInfo> branches, bool allowAll);

    void setQuery(const QString &query);
    QString query() const { return m_query; }
    QLineEdit *field() const { return m_field; }
    // The branches whose folded name holds the folded, trimmed query, in the
    // given order; every branch for an empty query.
    static QList<models::BranchInfo> matching(const QList<models::BranchInfo> &branches, const QString &query);
    QList<models::BranchInfo> shown() const { return matching(m_branches, m_query); }
    std::optional<Pick> result() const { return m_result; }
    void pick(Pick p);

    // Shows the dialog over `context`; none when cancelled or dismissed.
    static QCoro::Task<std::optional<Pick>> open(QWidget *context, QList<models::BranchInfo> branches, bool allowAll);

private:
    void redraw();
    QList<models::BranchInfo> m_branches;
    bool m_allowAll;
    QString m_query;
    QLineEdit *m_field;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_column = nullptr;
    std::optional<Pick> m_result;
};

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
