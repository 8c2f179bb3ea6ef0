// The trigger table's code map: lists keep their place while codes are added.
#include <gtest/gtest.h>

#include <string>

#include "tables/TriggerTable.h"

namespace marrowby {
namespace {

TEST(TriggerCodeMap, ListsStayInPlaceWhileCodesAreAdded) {
  TriggerCodeMap map;
  TriggerList& first = map.listFor("A");
  for (int i = 0; i < 3000; ++i) map.listFor("C" + std::to_string(i)).emplace_back();
  first.emplace_back();
  EXPECT_EQ(map.size(), 3001u);
  EXPECT_EQ(map.findCode("A"), &first);
  EXPECT_EQ(map.findCode("A")->size(), 1u);
  EXPECT_EQ(&map.listFor("C17"), map.findCode("C17"));
  EXPECT_EQ(map.findCode("C3000"), nullptr);
}

}  // namespace
}  // namespace marrowby
