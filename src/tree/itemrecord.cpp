#include "tree/itemrecord.h"

namespace kp {

int image::forMode(int m)
{
    if (mode::isFolder(m))
        return Folder;
    switch (m & 0xF) {
    case mode::Note: return Note;
    case mode::Contact: return Contact;
    case mode::OldAlarm: return Alarm;
    case mode::Bookmark: return Bookmark;
    default: return 0;
    }
}

TItemRecord &TItemList::at(int index)
{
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
