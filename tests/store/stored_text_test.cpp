// Texts that the runtime file can or cannot carry: quotes, line feeds, unusual names, and a
// text that a load returned passed back to a store.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "writable_names.h"

namespace StoreTest {
namespace {

using StoredTextTest = HostTest;

// One text argument of one store, and how to tell whether a text was stored through it.
struct TextStore {
  // Labels the failure trace, and lets a test pick out SaveSystemID by comparing the text.
  const char* name;
  std::function<void(const RuntimeApi&, const char*)> save;
  // Whether `text` is now stored (SaveSystemID has no load: always false).
  std::function<bool(const RuntimeApi&, const char*)> holds;
};

// The table lets one test body run over every text argument. Each entry fixes the other arguments
// ("t", "e", "a", "{A}") and uses the same ones in `save` and `holds`, so the only thing that
// varies is the text under test. It is built on the first call and shared afterwards.
const std::vector<TextStore>& TextStores() {
  static const std::vector<TextStore> stores = {
      {"SaveSelectedProfile",
       [](const RuntimeApi& api, const char* text) { api.SaveSelectedProfile(text); },
       [](const RuntimeApi& api, const char* text) {
         return Text(api.LoadSelectedProfile()) == text;
       }},
      {"SaveSystemID", [](const RuntimeApi& api, const char* text) { api.SaveSystemID(text); },
       [](const RuntimeApi&, const char*) { return false; }},
      {"SaveProfileInfo type",
       [](const RuntimeApi& api, const char* text) { api.SaveProfileInfo(text, "e", "a", "v"); },
       [](const RuntimeApi& api, const char* text) {
         // Here the text is part of the key, not the value: it counts as stored when the fixed
         // value "v" is found under it.
         return Text(api.LoadProfileInfo(text, "e", "a")) == "v";
       }},
      {"SaveProfileInfo value",
       [](const RuntimeApi& api, const char* text) { api.SaveProfileInfo("t", "e", "a", text); },
       [](const RuntimeApi& api, const char* text) {
         return Text(api.LoadProfileInfo("t", "e", "a")) == text;
       }},
      {"SaveSelectedPeripheral identifier",
       [](const RuntimeApi& api, const char* text) { api.SaveSelectedPeripheral(text, "f"); },
       [](const RuntimeApi& api, const char* text) {
         return Text(api.LoadSelectedPeripheral(text)) == "f";
       }},
      {"SaveSelectedPeripheral tuning file",
       [](const RuntimeApi& api, const char* text) { api.SaveSelectedPeripheral("{A}", text); },
       [](const RuntimeApi& api, const char* text) {
         return Text(api.LoadSelectedPeripheral("{A}")) == text;
       }},
  };
  return stores;
}

// Runs every text through every store that has a load, and checks it twice: straight after the
// save, and again after reopening, when it must have survived being written and parsed.
TEST_F(StoredTextTest, ValuesWithOneKindOfQuoteOrLineEndsReadBackExactly) {
  const std::vector<std::string> texts = {
      "say \"hi\"", "it's",    "a&amp;b<c>/",
      "line\nfeed", "cr\rlf",  "crlf\r\n",
      "\n",         "\t x \t", "\xC3\xA9t\xC3\xA9 \xE8\xA8\xAD\xE5\xAE\x9A",
  };
  for (const TextStore& store : TextStores()) {
    // Its `holds` is always false, so the expectations below could not pass for it.
    if (store.name == std::string("SaveSystemID")) continue;
    for (const std::string& text : texts) {
      SCOPED_TRACE(std::string(store.name) + " of \"" + text + "\"");
      // Each pair of store and text starts without a file. Otherwise a value left by the previous
      // pair, such as the "v" or "f" that the key entries look for, would still be in the
      // document. Removing a file that does not exist is not an error, which covers the first
      // round.
      std::filesystem::remove(fromUtf8(folder().file(kFileName)));
      open();
      store.save(api(), text.c_str());
      EXPECT_TRUE(store.holds(api(), text.c_str()));
      reopen();
      EXPECT_TRUE(store.holds(api(), text.c_str())) << "after reopening";
    }
  }
}

// The quote that delimits an attribute depends on its value: one holding double quotes is put in
// apostrophes, and one holding an apostrophe keeps the usual double quotes. The whole file is
// compared, so indentation and element order count too.
TEST_F(StoredTextTest, ValueWithDoubleQuotesIsWrittenInApostrophes) {
  open();
  api().SaveSelectedProfile("say \"hi\"");
  api().SaveSystemID("it's");
  EXPECT_EQ(fileBytes(),
            RuntimeFileBytes({"<Runtime>", "    <selected_profile value='say \"hi\"'/>",
                              "    <system_id value=\"it's\"/>", "</Runtime>"}));
}

// The lone line feed in "a\nb" reaches the file as CR LF. The read-back test above has
// "line\nfeed" among its texts, so a load has to give the single line feed back.
TEST_F(StoredTextTest, LineFeedsInValuesAreStoredAsCrLf) {
  open();
  api().SaveSelectedProfile("a\nb");
  EXPECT_EQ(fileBytes(), RuntimeFileBytes({"<Runtime>", "    <selected_profile value=\"a\r\nb\"/>",
                                           "</Runtime>"}));
}

// A value holding both kinds of quote fits neither delimiter, so the save must change nothing.
TEST_F(StoredTextTest, TextsWithBothQuotesAreRefusedByEveryStore) {
  const std::string bytes = "<Runtime><selected_profile value=\"before\"/></Runtime>";
  const char* const both = "both \" and '";
  for (const TextStore& store : TextStores()) {
    SCOPED_TRACE(store.name);
    openWith(bytes);
    store.save(api(), both);
    EXPECT_FALSE(store.holds(api(), both));
    // For SaveSystemID this is the check that counts, since its `holds` returns false whatever
    // happened.
    EXPECT_EQ(fileBytes(), bytes);
  }
  // The document opened in the last round is still open, so this shows that the refused save left
  // the value in memory alone as well as the file.
  EXPECT_EQ(Text(api().LoadSelectedProfile()), "before");
}

// The names that a host can pass (no NUL inside) of one kind, writable or not.
std::vector<std::string> Names(const std::vector<TestSupport::WritableCase>& cases, bool writable) {
  std::vector<std::string> names;
  for (const TestSupport::WritableCase& c : cases) {
    // Names are passed on through c_str(), so one with a NUL inside would arrive cut short and
    // test a different name.
    if (c.writable == writable && c.text.find('\0') == std::string::npos) names.push_back(c.text);
  }
  return names;
}

// One document serves all the names: as each refused save must leave the bytes as they were, there
// is nothing to reset between them.
TEST_F(StoredTextTest, NamesThatWouldNotReadBackAreRefused) {
  const std::string bytes = "<Runtime/>";
  openWith(bytes);
  for (const std::string& name : Names(TestSupport::ElementNameCases(), false)) {
    SCOPED_TRACE("element name \"" + name + "\"");
    api().SaveProfileInfo("t", name.c_str(), "a", "v");
    EXPECT_EQ(api().LoadProfileInfo("t", name.c_str(), "a"), nullptr);
    EXPECT_EQ(fileBytes(), bytes);
  }
  for (const std::string& name : Names(TestSupport::AttributeNameCases(), false)) {
    SCOPED_TRACE("attribute name \"" + name + "\"");
    api().SaveProfileInfo("t", "e", name.c_str(), "v");
    EXPECT_EQ(api().LoadProfileInfo("t", "e", name.c_str()), nullptr);
    EXPECT_EQ(fileBytes(), bytes);
  }
}

// All the names go into one document before any is checked, so they must also be able to stand
// side by side.
TEST_F(StoredTextTest, UnusualNamesThatReadBackAreStored) {
  const std::vector<std::string> elementNames = Names(TestSupport::ElementNameCases(), true);
  const std::vector<std::string> attributeNames = Names(TestSupport::AttributeNameCases(), true);
  // Each attribute name under an element of its own: a store replaces the whole element.
  auto elementFor = [](std::size_t index) { return "attribute" + std::to_string(index); };
  open();
  for (const std::string& name : elementNames) {
    api().SaveProfileInfo("elements", name.c_str(), "a", "v");
  }
  for (std::size_t i = 0; i < attributeNames.size(); ++i) {
    const char* name = attributeNames[i].c_str();
    // The temporary string from elementFor, "attribute0" for the first name, lives until the end
    // of the full expression, so its c_str() is valid throughout the call.
    api().SaveProfileInfo("attributes", elementFor(i).c_str(), name, "v");
  }
  // Reopening before the checks makes the names come back through the file.
  reopen();
  for (const std::string& name : elementNames) {
    SCOPED_TRACE("element name \"" + name + "\"");
    EXPECT_EQ(Text(api().LoadProfileInfo("elements", name.c_str(), "a")), "v");
  }
  for (std::size_t i = 0; i < attributeNames.size(); ++i) {
    SCOPED_TRACE("attribute name \"" + attributeNames[i] + "\"");
    const char* name = attributeNames[i].c_str();
    EXPECT_EQ(Text(api().LoadProfileInfo("attributes", elementFor(i).c_str(), name)), "v");
  }
}

// A load returns a pointer, and here it goes straight into a store that replaces the very text it
// came from. A store that dropped the old text before it had finished with its argument would read
// freed memory.
TEST_F(StoredTextTest, LoadedTextsCanBePassedBackToStores) {
  open();
  api().SaveSelectedProfile(folder().file("other.xml").c_str());
  api().SaveProfileInfo("t", "e", "a", "info");
  api().SaveSelectedPeripheral("{A}", "a.tun");

  api().SaveSelectedProfile(api().LoadSelectedProfile());
  api().SaveProfileInfo("t", "e", "a", api().LoadProfileInfo("t", "e", "a"));
  api().SaveSelectedPeripheral("{A}", api().LoadSelectedPeripheral("{A}"));
  EXPECT_EQ(Text(api().LoadSelectedProfile()), folder().file("other.xml"));
  EXPECT_EQ(Text(api().LoadProfileInfo("t", "e", "a")), "info");
  EXPECT_EQ(Text(api().LoadSelectedPeripheral("{A}")), "a.tun");
  reopen();
  EXPECT_EQ(Text(api().LoadProfileInfo("t", "e", "a")), "info");
  EXPECT_EQ(Text(api().LoadSelectedPeripheral("{A}")), "a.tun");

  // Even the path of the next file may come from the document that opening it drops.
  api().OpenRuntimeFile(api().LoadSelectedProfile());
  // No other.xml existed until now, so these bytes show that the path was still intact when the
  // open used it, and that opening a missing file creates a fresh one.
  EXPECT_EQ(fileBytes("other.xml"), FreshRuntimeFileBytes());
}

}  // namespace
}  // namespace StoreTest
