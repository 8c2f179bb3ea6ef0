#include "host/comparison/RecordMatcher.h"

#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace marrowby::host {

RecordMatcher::RecordMatcher(GroupedRecordSource& oldReader, GroupedRecordSource& newReader,
                             RunComparison& comparison, ChangeRows* changes, OrderNotice orderNotice)
    : old_(oldReader),
      new_(newReader),
      comparison_(comparison),
      changes_(changes),
      orderNotice_(std::move(orderNotice)) {}

void RecordMatcher::run() {
  GroupedRecord a, b;
  bool hasOld = old_.next(a), hasNew = new_.next(b);
  while (hasOld && hasNew && a.key() == b.key()) {
    pair(&a, &b);
    hasOld = old_.next(a);
    hasNew = new_.next(b);
  }
  if (hasOld && hasNew) {
    matchByKey(a, b);
    return;
  }
  for (; hasOld; hasOld = old_.next(a)) pair(&a, nullptr);
  for (; hasNew; hasNew = new_.next(b)) pair(nullptr, &b);
}

void RecordMatcher::pair(const GroupedRecord* old, const GroupedRecord* now) {
  bool changed = true;
  if (old != nullptr && now != nullptr) {
    changed = comparison_.both(*old, *now);
  } else if (old != nullptr) {
    comparison_.onlyOld(*old);
  } else {
    comparison_.onlyNew(*now);
  }
  if (changed && changes_ != nullptr) changes_->add(old, now);
}

void RecordMatcher::matchByKey(GroupedRecord& oldRecord, GroupedRecord& newRecord) {
  // A size of 0 is unknown (a pipe): that side is streamed.
  const bool holdOld = new_.size() == 0 || (old_.size() != 0 && old_.size() <= new_.size());
  GroupedRecordSource& held = holdOld ? old_ : new_;
  GroupedRecordSource& streamed = holdOld ? new_ : old_;
  GroupedRecord& first = holdOld ? oldRecord : newRecord;
  GroupedRecord& current = holdOld ? newRecord : oldRecord;
  if (orderNotice_) orderNotice_(OrderBreak{oldRecord.line, newRecord.line, &held});
  std::vector<GroupedRecord> records;
  std::unordered_map<std::string, std::deque<std::size_t>> byKey;
  GroupedRecord record = std::move(first);
  bool more = true;
  while (more) {
    byKey[record.key()].push_back(records.size());
    records.push_back(std::move(record));
    record = GroupedRecord();
    more = held.next(record);
  }
  std::vector<bool> matched(records.size(), false);
  for (bool has = true; has; has = streamed.next(current)) {
    auto found = byKey.find(current.key());
    if (found == byKey.end() || found->second.empty()) {
      holdOld ? pair(nullptr, &current) : pair(&current, nullptr);
      continue;
    }
    const std::size_t index = found->second.front();
    found->second.pop_front();
    matched[index] = true;
    holdOld ? pair(&records[index], &current) : pair(&current, &records[index]);
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (!matched[i]) holdOld ? pair(&records[i], nullptr) : pair(nullptr, &records[i]);
  }
}

}  // namespace marrowby::host
