#pragma once
// The one error type of the logic library. Windows catch it at the edge and show
// "出错：" followed by message(); the command-line program prints message() on stderr.
#include <QString>
#include <stdexcept>

class StormError : public std::runtime_error {
public:
    explicit StormError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};
