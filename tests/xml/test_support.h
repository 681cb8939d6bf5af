// Helpers shared by the tests of the Orlo XML library: a one-line description of a tree, the
// writer's output as a string, a count of live heap allocations (with injected allocation
// failure), and the shared temporary folder for files.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "test_folder.h"
#include "xml/xml_element.h"

namespace XmlTest {

// The tree as one line: "(name @attr[value] \"text\" (child) ...)", with "prefix|" before an
// element's non-empty prefix (a record's is always empty). Two trees are the same tree when their
// descriptions are equal. Does not recurse, so it also describes trees nested far deeper than the
// stack allows.
std::string describe(const Orlo::XmlElement& element);

// What XmlElement::write puts on a stream for `element` at `depth`.
std::string written(const Orlo::XmlElement& element, int depth = 0);

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A new element with these attributes (empty prefixes), children (adopted) and text.
Orlo::XmlElement* element(const std::string& name, const Attributes& attributes = {},
                          const std::vector<Orlo::XmlElement*>& children = {},
                          const std::string& text = "");

// A chain of `levels` elements named `name`, each the only child of the one above.
Orlo::XmlElement* buildChain(int levels, const std::string& name);

// Heap blocks obtained with operator new and not yet returned, counted for the whole process.
long liveAllocations();
// Makes the `count`-th operator new from now (0: the next one) throw std::bad_alloc; a
// negative count turns the injection off. Only the one allocation fails.
void failAllocationAfter(long count);
// Whether an injected failure is still pending (not reached yet).
bool allocationFailurePending();

// The one way to write a test file: all of `bytes`, true when every one was written.
using TestSupport::writeFile;

// The UTF-8 form of `path`, as the library takes paths.
using TestSupport::utf8;

// The folder of the fixture files.
std::filesystem::path dataFolder();

// A new, empty folder under the system's temporary folder, removed with its content at the end.
using TestSupport::TestFolder;

}  // namespace XmlTest
