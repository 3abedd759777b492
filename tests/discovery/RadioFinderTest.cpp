/*
 * Drives RadioFinder against fake DevFinder libraries whose shared FakeDevFinderState counts every
 * call and lets a test set the open result, the device count and the records. A search opens the
 * library, reads the count, fetches records by index, keeps the radios as "name  COM=port"
 * entries, and closes. The tests pin which of these calls happen, in what order, and the answer:
 * the port for one radio, 0 for two, and -1 for none or for any failure.
 */
#include "discovery/RadioFinder.h"

#include "support/FakeLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using List = std::vector<std::string>;

// A name that would match if it were read past the end of its 540 bytes.
void addUnterminated(FakeLibrary& fake) {
  UsbDevInfo& record = fake.addDevice("ZR-5310", 7);
  // Overwrites the terminator after "ZR-5310" and fills with 'A' up to the last byte, so no
  // terminator lies inside the field.
  std::memset(record.name + 7, 'A', sizeof record.name - 7);
}

class SearchTest : public ::testing::Test {
 protected:
  // Every test goes through state, so a library that failed to load stops the test here, naming
  // the file.
  void SetUp() override { ASSERT_NE(state, nullptr) << FAKE_DEVFINDER; }

  FakeLibrary fake{FAKE_DEVFINDER};
  FakeDevFinderState* const state = fake.state;
};

TEST(SearchWithoutLibraryTest, UnusableLibraryFindsNoRadioAndCallsNothing) {
  // Only the one lacking GetUsbDev has entry points that could be called.
  FakeLibrary lacking(FAKE_DEVFINDER_WITHOUT_GET);
  ASSERT_NE(lacking.state, nullptr);
  lacking.addDevice("ZR-5310A", 7);
  // A missing file and a library without GetUsbDev both leave the finder unloaded, and every query
  // then answers -1 or gives no list.
  for (const char* file : {"/nonexistent/libDevFinder.so", FAKE_DEVFINDER_WITHOUT_GET}) {
    RadioFinder search(file);
    EXPECT_FALSE(search.isLoaded()) << file;
    EXPECT_EQ(search.findSingleRadio(), -1) << file;
    EXPECT_EQ(search.makeRadioList(), -1) << file;
    EXPECT_FALSE(search.radioList().has_value()) << file;
    EXPECT_EQ(search.getListComNo(0), -1) << file;
  }
  // The lacking library holds a device, yet it is never opened, searched or closed.
  EXPECT_EQ(lacking.state->openCalls + lacking.state->searchCalls + lacking.state->closeCalls, 0);
}

TEST_F(SearchTest, FailedOpenEndsTheSearchWithoutClosing) {
  fake.addDevice("ZR-5310A", 7);
  // A zero handle counts as a failed open.
  state->openResult = 0;
  RadioFinder search(FAKE_DEVFINDER);
  ASSERT_TRUE(search.isLoaded());
  EXPECT_EQ(search.findSingleRadio(), -1);
  EXPECT_EQ(state->openCalls, 1);
  // Without a handle nothing is searched, asked for or closed. The list still exists and is empty,
  // unlike the unloaded case, where it has no value.
  EXPECT_EQ(state->searchCalls + state->askedCount + state->closeCalls, 0);
  EXPECT_EQ(search.radioList(), List{});
}

TEST_F(SearchTest, OneRadioAmongOtherDevicesGivesItsPort) {
  fake.addDevice("USB Serial Port", 3);
  fake.addDevice("ZR-5310 Transceiver A", 7);
  fake.addDevice("ZR-5310B", 9);
  RadioFinder search(FAKE_DEVFINDER);
  EXPECT_EQ(search.findSingleRadio(), 7);
  EXPECT_EQ(search.radioList(), List{"ZR-5310 Transceiver A  COM=7"});
  // Each index is asked once, in order, and the walk goes on past the radio at index 1.
  EXPECT_EQ(fake.askedIndexes(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(state->closeCalls, 1);
  EXPECT_FALSE(state->foreignHandle);

  // Indexes into the radio list: 0 is the one radio, and an index past the end or a negative one
  // gives -1.
  EXPECT_EQ(search.getListComNo(0), 7);
  EXPECT_EQ(search.getListComNo(1), -1);
  EXPECT_EQ(search.getListComNo(-1), -1);

  // Every search starts a new list.
  state->openResult = 0;
  // The failed open also drops the list the earlier search left.
  EXPECT_EQ(search.findSingleRadio(), -1);
  EXPECT_EQ(search.radioList(), List{});
}

// A name counts only if it begins with "ZR-5310" exactly, case included, and ends in a capital A
// after that prefix. "ZR-53100A" shows that anything may come between.
TEST_F(SearchTest, ListsOnlyNamesOfTheModelEndingInA) {
  const struct {
    const char* name;
    bool radio;
  } cases[] = {
      {"ZR-5310A", true},         {"ZR-5310 anything A", true}, {"ZR-53100A", true},
      {"ZR-5310", false},         {"ZR-5310B", false},          {"ZR-5310a", false},
      {"zr-5310A", false},        {"Zr-5310A", false},          {"ZR-531A", false},
      {"XZR-5310A", false},       {"A", false},                 {"", false},
  };
  for (const auto& c : cases) {
    // reset clears the devices and the counters, so each name is the only record of its own
    // search.
    fake.reset();
    fake.addDevice(c.name, 3);
    RadioFinder search(FAKE_DEVFINDER);
    EXPECT_EQ(search.findSingleRadio(), c.radio ? 3 : -1) << '"' << c.name << '"';
    EXPECT_EQ(search.radioList(), c.radio ? List{std::string(c.name) + "  COM=3"} : List{})
        << '"' << c.name << '"';
  }
}

TEST_F(SearchTest, SecondRadioStopsTheWalkAndGivesNoPort) {
  fake.addDevice("ZR-5310A", 4);
  fake.addDevice("Other", 5);
  fake.addDevice("ZR-5310 second A", 9);
  fake.addDevice("ZR-5310 third A", 11);
  RadioFinder search(FAKE_DEVFINDER);
  // Three radios are present, but the walk stops at the second: makeRadioList gives -2, two
  // entries are listed and index 3 is never asked.
  EXPECT_EQ(search.makeRadioList(), -2);
  EXPECT_EQ(search.radioList(), (List{"ZR-5310A  COM=4", "ZR-5310 second A  COM=9"}));
  EXPECT_EQ(fake.askedIndexes(), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(state->closeCalls, 1);
  EXPECT_FALSE(state->foreignHandle);

  fake.reset();
  fake.addDevice("ZR-5310A", 4);
  fake.addDevice("ZR-5310A", 9);
  fake.addDevice("ZR-5310A", 11);
  // findSingleRadio turns two radios into 0, having asked for only two records.
  EXPECT_EQ(search.findSingleRadio(), 0);
  EXPECT_EQ(state->askedCount, 2);
  EXPECT_EQ(state->closeCalls, 1);
}

// What a faulty or hostile library may hand over: never a crash, never a
// read past the record, never a port that is not the radio's.
TEST_F(SearchTest, BadRecordsGiveNoPort) {
  const struct {
    const char* what;
    void (*setUp)(FakeLibrary&);
    int32_t answer;
  } cases[] = {
      {"negative count",
       [](FakeLibrary& f) {
         f.addDevice("ZR-5310A", 7);
         // A negative count yields no radio even though one was added.
         f.state->count = -5;
       },
       -1},
      {"name without terminator", [](FakeLibrary& f) { addUnterminated(f); }, -1},
      {"unterminated name beside a radio",
       [](FakeLibrary& f) {
         // The unterminated record is passed over, and the radio after it still counts.
         addUnterminated(f);
         f.addDevice("ZR-5310A", 8);
       },
       8},
      {"port 0", [](FakeLibrary& f) { f.addDevice("ZR-5310A", 0); }, -1},
      {"negative port", [](FakeLibrary& f) { f.addDevice("ZR-5310A", -5); }, -1},
      {"port of four digits", [](FakeLibrary& f) { f.addDevice("ZR-5310A", 1000); }, -1},
      {"largest port", [](FakeLibrary& f) { f.addDevice("ZR-5310A", 256); }, 256},
      {"port tag inside the name", [](FakeLibrary& f) { f.addDevice("ZR-5310 COM=12 A", 7); }, 7},
      {"records left unfilled after a radio",
       [](FakeLibrary& f) {
         f.addDevice("ZR-5310A", 7);
         // The count claims three records where only one was added, and the radio at index 0 still
         // gives 7.
         f.state->count = 3;
       },
       7},
  };
  // Ports 0, -5 and 1000 give -1 while 256 is accepted. A "COM=12" inside a name does not replace
  // the record's port 7.
  for (const auto& c : cases) {
    fake.reset();
    c.setUp(fake);
    RadioFinder search(FAKE_DEVFINDER);
    EXPECT_EQ(search.findSingleRadio(), c.answer) << c.what;
    // Every case closes the handle it opened, including the ones that find no radio.
    EXPECT_EQ(state->closeCalls, 1) << c.what;
  }
}

}  // namespace
