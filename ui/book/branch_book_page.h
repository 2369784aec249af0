#pragma once

#include "ui/book/book_page.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace ui {

class RepoBuilder;

// The booker's first tab: the branch's registers from the store and the
// chosen register's book, booked through the backend.
class BranchBookPage : public QWidget
{
    Q_OBJECT

public:
    explicit BranchBookPage(QWidget *parent = nullptr);
    std::optional<Register> chosen() const { return m_chosen; }
    RepoBuilder *builder() const { return m_builder; }
    ReservationBookPage *page() const;

    struct Loaded
    {
        QList<Register> registers;
        std::optional<Register> shown;
        std::shared_ptr<RegisterBook> book;
        reservation_book::SlotSettings settings;
        quint64 stamp = 0;
        bool unchanged = false; // nothing the book reads moved since the last load
    };
    // The register shown: the chosen one while listed, else the first of the
    // branch home's book, else the first.
    static std::optional<Register> pick(const QList<Register> &registers, const std::optional<Register> &chosen,
                                        bool overrunMode);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build(QWidget *parent, const Loaded &data);
    std::optional<Register> m_chosen;
    std::optional<Loaded> m_last;
    std::optional<Register> m_lastChosen;
    RepoBuilder *m_builder;
};

} // namespace ui
