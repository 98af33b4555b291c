#pragma once
// Errors a user can cause travel as this exception; its text is shown as it stands.
#include <QString>
#include <stdexcept>

namespace kp {

class Error : public std::runtime_error {
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace kp
