/*
 * Lets the record list grow on demand and answers image lookups from the program-wide page
 * registry.
 */
#include "tree/itemrecord.h"

#include "tree/pages.h"

namespace kp {

int image::forMode(int m) { return PageRegistry::standard().imageFor(m); }

TItemRecord &TItemList::at(int index)
{
    // Growing a deque at its end leaves existing records in place, so pointers to them stay valid.
    while (int(m_records.size()) <= index)
        m_records.emplace_back();
    return m_records[size_t(index)];
}

TItemRecord &TItemList::append(const TItemRecord &record)
{
    m_records.push_back(record);
    return m_records.back();
}

} // namespace kp
