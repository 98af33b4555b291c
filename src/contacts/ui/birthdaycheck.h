#pragma once
// The birthday check of every opening: a database opened for changes shows its due birthdays in
// the birthday window (which can change the contacts); a read-only one shows none.
#include "storage/session.h"

#include <functional>

namespace kp {

class TBirthdayForm;

class BirthdayCheck : public SessionStages {
public:
    // remindDays: the RemindBirthday setting as it is when a file opens.
    BirthdayCheck(DatabaseSession &session, TBirthdayForm &form, std::function<int()> remindDays);
    void opened(TDM &dm, bool writable) override;

private:
    TBirthdayForm &m_form;
    std::function<int()> m_remindDays;
    SessionSubscription m_subscription;
};

} // namespace kp
