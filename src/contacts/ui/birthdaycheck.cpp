#include "contacts/ui/birthdaycheck.h"

#include "contacts/ui/birthdayform.h"
#include "core/clock.h"
#include "storage/datamodule.h"

namespace kp {

BirthdayCheck::BirthdayCheck(DatabaseSession &session, TBirthdayForm &form, std::function<int()> remindDays)
    : m_form(form), m_remindDays(std::move(remindDays)), m_subscription(session.subscribe(*this))
{
}

void BirthdayCheck::opened(TDM &dm, bool writable)
{
    // Whatever goes wrong in it is reported there and the opening goes on.
    if (writable)
        checkBirthdays(dm.ContactsTable, Clock::current().now().date(), m_remindDays ? m_remindDays() : 0, m_form);
}

} // namespace kp
