#pragma once

#include <QString>

#include <stdexcept>

// The one exception that carries a complete, user-facing Arabic message.
// Screens show `message()` unchanged.
class RepoError : public std::runtime_error
{
public:
    explicit RepoError(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// An edit addressed a row that no longer exists (deleted here or by a pull).
class RowGone : public RepoError
{
public:
    using RepoError::RepoError;
};
