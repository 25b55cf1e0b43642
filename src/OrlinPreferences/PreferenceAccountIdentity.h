#pragma once

#include <QByteArray>

namespace vimble {

// Whose records this machine holds. The marker is an opaque byte string that this machine
// assigned to the signed-in account.
class PreferenceAccountIdentity {
public:
    enum class Kind { account, unavailable, isolated };

    [[nodiscard]] static PreferenceAccountIdentity account(QByteArray marker) {
        return PreferenceAccountIdentity(Kind::account, std::move(marker));
    }
    [[nodiscard]] static PreferenceAccountIdentity unavailable() {
        return PreferenceAccountIdentity(Kind::unavailable, {});
    }
    // Records that belong to no account: no account bookkeeping at all.
    [[nodiscard]] static PreferenceAccountIdentity isolated() {
        return PreferenceAccountIdentity(Kind::isolated, {});
    }

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isAccount() const { return m_kind == Kind::account; }
    [[nodiscard]] bool isUnavailable() const { return m_kind == Kind::unavailable; }
    [[nodiscard]] bool isIsolated() const { return m_kind == Kind::isolated; }
    // Empty unless this is an account.
    [[nodiscard]] const QByteArray& marker() const { return m_marker; }

    friend bool operator==(const PreferenceAccountIdentity&,
                           const PreferenceAccountIdentity&) = default;

private:
    PreferenceAccountIdentity(Kind kind, QByteArray marker)
        : m_kind(kind)
        , m_marker(std::move(marker)) {}

    Kind m_kind;
    QByteArray m_marker;
};

} // namespace vimble
