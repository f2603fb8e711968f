#include "platform/observer_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvel::platform {
namespace {

struct Named {
  std::string name;
  std::vector<std::string>* told;
  ObserverList<Named>* list = nullptr;
  Named* remove_on_tell = nullptr;
  Named* add_on_tell = nullptr;
  void tell() {
    told->push_back(name);
    if (remove_on_tell) list->remove(remove_on_tell);
    if (add_on_tell) list->add(add_on_tell);
  }
};

// Order of adding, one entry per observer, and changes made while telling:
// a removed one is not told again in that round, an added one is.
TEST(ObserverList, TellsInOrderAndToleratesChangesWhileTelling) {
  std::vector<std::string> told;
  ObserverList<Named> list;
  Named a{"a", &told, &list}, b{"b", &told, &list}, c{"c", &told, &list}, d{"d", &told, &list};
  list.add(&a);
  list.add(&b);
  list.add(&b);
  list.add(&c);
  list.add(nullptr);
  auto round = [&] {
    told.clear();
    list.for_each([](Named& n) { n.tell(); });
    return told;
  };
  EXPECT_EQ(round(), (std::vector<std::string>{"a", "b", "c"}));

  a.remove_on_tell = &b;  // b leaves before its turn
  b.remove_on_tell = &b;
  c.add_on_tell = &d;
  EXPECT_EQ(round(), (std::vector<std::string>{"a", "c", "d"}));
  a.remove_on_tell = &a;  // leaves while told; c adds d again: held once
  EXPECT_EQ(round(), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(round(), (std::vector<std::string>{"c", "d"}));
}

}  // namespace
}  // namespace orvel::platform
