// The tuning file selected per audio endpoint.
#include <string>
#include <vector>

#include "host_fixture.h"

namespace StoreTest {
namespace {

using PeripheralSelectionTest = HostTest;

// With nothing stored yet, one save has to make both the peripheral element and the endpoint
// inside it. The whole file is compared, so attribute order, indentation and line layout are held
// fixed along with the value.
TEST_F(PeripheralSelectionTest, FirstSaveCreatesPeripheralAndEndpoint) {
  open();
  api().SaveSelectedPeripheral("{A}", "a.tun");
  EXPECT_EQ(fileBytes(), RuntimeFileBytes({"<Runtime>", "    <peripheral>",
                                           "        <endpoint guid=\"{A}\" tuning_file=\"a.tun\"/>",
                                           "    </peripheral>", "</Runtime>"}));
  EXPECT_EQ(Text(api().LoadSelectedPeripheral("{A}")), "a.tun");
}

// A save takes out the old endpoint and appends a new one instead of editing in place. After
// saving A, B and A again, B has moved up to first and A stands last with a2.tun.
TEST_F(PeripheralSelectionTest, SavingAnIdentifierAgainReplacesItAndMovesItLast) {
  open();
  api().SaveSelectedPeripheral("A", "a1.tun");
  api().SaveSelectedPeripheral("B", "b.tun");
  api().SaveSelectedPeripheral("A", "a2.tun");
  EXPECT_EQ(fileBytes(), RuntimeFileBytes({"<Runtime>", "    <peripheral>",
                                           "        <endpoint guid=\"B\" tuning_file=\"b.tun\"/>",
                                           "        <endpoint guid=\"A\" tuning_file=\"a2.tun\"/>",
                                           "    </peripheral>", "</Runtime>"}));
  EXPECT_EQ(Text(api().LoadSelectedPeripheral("A")), "a2.tun");
}

TEST_F(PeripheralSelectionTest, IdentifiersAreComparedByteForByte) {
  open();
  // These identifiers differ only in case, braces, a leading space or being empty, so folding or
  // trimming would make two of them meet. The empty one is an identifier like the others and is
  // stored with ".tun".
  const std::vector<std::string> ids = {"{abc}", "{ABC}", "abc", " abc", ""};
  // All saves come before the first load. If two identifiers were taken as equal, the later save
  // would remove the earlier endpoint and the loads below would show it.
  for (const std::string& id : ids) api().SaveSelectedPeripheral(id.c_str(), (id + ".tun").c_str());
  for (const std::string& id : ids) {
    EXPECT_EQ(Text(api().LoadSelectedPeripheral(id.c_str())), id + ".tun");
  }
}

TEST_F(PeripheralSelectionTest, EmptyTuningFileLoadsAsEmptyNotNull) {
  open();
  api().SaveSelectedPeripheral("{A}", "");
  EXPECT_EQ(Text(api().LoadSelectedPeripheral("{A}")), "");
}

TEST_F(PeripheralSelectionTest, LoadsOfAbsentEndpointsGiveNullAndWriteNothing) {
  // Each file lacks the match in a different way: no peripheral, no endpoint, another guid, an
  // endpoint without a guid, and the right guid on an element that is not an endpoint.
  const std::vector<std::string> files = {
      "<Runtime/>",
      "<Runtime><peripheral/></Runtime>",
      "<Runtime><peripheral><endpoint guid=\"{B}\" tuning_file=\"b\"/></peripheral></Runtime>",
      "<Runtime><peripheral><endpoint tuning_file=\"no guid\"/></peripheral></Runtime>",
      "<Runtime><peripheral><device guid=\"{A}\" tuning_file=\"x\"/></peripheral></Runtime>",
  };
  for (const std::string& bytes : files) {
    SCOPED_TRACE(bytes);
    openWith(bytes);
    EXPECT_EQ(api().LoadSelectedPeripheral("{A}"), nullptr);
    // A null identifier matches nothing, not even the endpoint that has no guid attribute.
    EXPECT_EQ(api().LoadSelectedPeripheral(nullptr), nullptr);
    // The inputs are on one line, unlike the layout a save writes, so even a rewrite with equal
    // content would change these bytes.
    EXPECT_EQ(fileBytes(), bytes);
  }
}

TEST_F(PeripheralSelectionTest, FilesWrittenElsewhereAreUsedAsTheRulesSay) {
  struct Case {
    const char* name;
    std::string children;            // the root's children, as read
    // Null stands for a load that finds no tuning file.
    const char* load;                // LoadSelectedPeripheral("{A}") before the save
    std::vector<std::string> after;  // the root's children after saving "new" for {A}
    const char* loadAfter;
  };
  // Loads and saves look only in the first peripheral, and the first matching endpoint settles a
  // load, even when it has no tuning file and a later one does. In the last case the endpoints
  // holding 1, 2 and 3 go, while {a}, the other element and the endpoint with guid {B} then {A}
  // stay: of two guid attributes the first one counts.
  const std::vector<Case> cases = {
      {"a second peripheral element is left alone",
       "<peripheral/><peripheral><endpoint guid=\"{A}\" tuning_file=\"second\"/></peripheral>",
       nullptr,
       {"    <peripheral>", "        <endpoint guid=\"{A}\" tuning_file=\"new\"/>",
        "    </peripheral>", "    <peripheral>",
        "        <endpoint guid=\"{A}\" tuning_file=\"second\"/>", "    </peripheral>"},
       "new"},
      {"other children stay in place and in order",
       "<peripheral><x/><endpoint tuning_file=\"t\"/><endpoint guid=\"{A}\" tuning_file=\"old\"/>"
       "<y/></peripheral>",
       "old",
       {"    <peripheral>", "        <x/>", "        <endpoint tuning_file=\"t\"/>", "        <y/>",
        "        <endpoint guid=\"{A}\" tuning_file=\"new\"/>", "    </peripheral>"},
       "new"},
      {"a matching endpoint without a tuning file answers null, and a save removes both",
       "<peripheral><endpoint guid=\"{A}\"/><endpoint guid=\"{A}\" tuning_file=\"later\"/>"
       "</peripheral>",
       nullptr,
       {"    <peripheral>", "        <endpoint guid=\"{A}\" tuning_file=\"new\"/>",
        "    </peripheral>"},
       "new"},
      {"every endpoint of the identifier goes from the first peripheral, and nothing else",
       "<peripheral><endpoint guid=\"{A}\" tuning_file=\"1\"/><endpoint guid=\"{B}\"/>"
       "<endpoint guid=\"{A}\" tuning_file=\"2\"><x/></endpoint><endpoint guid=\"{a}\"/>"
       "<endpoint guid=\"{B}\" guid=\"{A}\"/><other guid=\"{A}\"/>"
       "<endpoint tuning_file=\"3\" guid=\"{A}\"/></peripheral>"
       "<endpoint guid=\"{A}\"/><peripheral><endpoint guid=\"{A}\" "
       "tuning_file=\"s\"/></peripheral>",
       "1",
       {"    <peripheral>", "        <endpoint guid=\"{B}\"/>", "        <endpoint guid=\"{a}\"/>",
        "        <endpoint guid=\"{B}\" guid=\"{A}\"/>", "        <other guid=\"{A}\"/>",
        "        <endpoint guid=\"{A}\" tuning_file=\"new\"/>", "    </peripheral>",
        "    <endpoint guid=\"{A}\"/>", "    <peripheral>",
        "        <endpoint guid=\"{A}\" tuning_file=\"s\"/>", "    </peripheral>"},
       "new"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    openWith("<Runtime>" + c.children + "</Runtime>");
    // Both sides go through Text because EXPECT_EQ on two char pointers would compare addresses,
    // not characters.
    EXPECT_EQ(Text(api().LoadSelectedPeripheral("{A}")), Text(c.load));
    api().SaveSelectedPeripheral("{A}", "new");
    EXPECT_EQ(Text(api().LoadSelectedPeripheral("{A}")), Text(c.loadAfter));
    // The expected file is the opening part, then the listed lines, then the closing tag, each
    // line ended by CRLF.
    std::string expected = RuntimeFileBytes({"<Runtime>"});
    for (const std::string& line : c.after) expected += line + "\r\n";
    EXPECT_EQ(fileBytes(), expected + "</Runtime>\r\n");
  }
}

}  // namespace
}  // namespace StoreTest
