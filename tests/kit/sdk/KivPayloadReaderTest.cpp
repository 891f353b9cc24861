// The payload reader: what each read gives for a missing key, a key of the wrong type and a
// well-formed value, which of those it reports, and the bounds of its descriptions.
#include <gtest/gtest.h>

#include <string>

#include "kit/core/sdk/KivPayloadReader.h"
#include "ui/core/Log.h"

namespace kiv {
namespace {

using nlohmann::json;

// A value `levels` containers deep: [[[...]]].
json nested(size_t levels) {
  // Starts from the number 0, which is no container, and wraps it once per level, so nested(0) is
  // 0 and nested(3) is [[[0]]].
  json value = 0;
  for (size_t i = 0; i < levels; ++i) value = json::array({std::move(value)});
  return value;
}

TEST(KivPayloadReaderTest, MissingKeysReadAsMissingQuietlyWrongTypesAreReported) {
  const json dict = {{"t", "x"}, {"b", true}, {"i", 0}, {"d", json::object()}, {"a", json::array()}, {"n", 8}};
  ui::log::ScopedLogCapture log(ui::log::Level::debug);

  EXPECT_EQ(payload::text(dict, "t", "test"), "x");
  EXPECT_EQ(payload::flag(dict, "b", "test"), true);
  // A stored 0 must come back as a value, distinct from the empty result that a missing key gives.
  EXPECT_EQ(payload::integer(dict, "i", "test"), 0);
  EXPECT_NE(payload::dictionary(dict, "d", "test"), nullptr);
  EXPECT_NE(payload::array(dict, "a", "test"), nullptr);
  // Checked before the failing reads start, because the capture accumulates and a later count
  // could not tell which read had logged.
  EXPECT_TRUE(log.lines().empty());

  EXPECT_EQ(payload::text(dict, "absent", "test"), std::nullopt);
  EXPECT_EQ(payload::flag(dict, "absent", "test"), std::nullopt);
  EXPECT_EQ(payload::dictionary(dict, "absent", "test"), nullptr);
  EXPECT_TRUE(log.lines().empty()) << "a missing key is the handler's default, not malformed";

  // From here each key exists but holds another type. Nothing is converted: the number 8 does not
  // become "8", and true does not become 1.
  EXPECT_EQ(payload::text(dict, "n", "test"), std::nullopt);
  EXPECT_EQ(payload::flag(dict, "t", "test"), std::nullopt);
  EXPECT_EQ(payload::integer(dict, "b", "test"), std::nullopt);
  EXPECT_EQ(payload::dictionary(dict, "a", "test"), nullptr);
  EXPECT_EQ(payload::array(dict, "d", "test"), nullptr);
  // One report for each of the five mismatched reads above, found by the caller's context string
  // "test" that prefixes it.
  EXPECT_EQ(log.count("test: "), 5u);

  // Anything that is not a dictionary has no keys.
  EXPECT_EQ(payload::text(json::array({"x"}), "t", "test"), std::nullopt);
  EXPECT_EQ(payload::text(json("t"), "t", "test"), std::nullopt);
}

TEST(KivPayloadReaderTest, AClientIdIsATextAndNothingElse) {
  // A wrong type and a missing key both leave the id empty, so `malformed` is what tells them
  // apart. An empty string is a well-formed id, and an explicit null counts as a wrong type.
  struct Case {
    json value;
    bool malformed;
    std::optional<std::string> id;
  } cases[] = {
      {"8", false, "8"}, {"", false, ""}, {8, true, std::nullopt}, {8.5, true, std::nullopt},
      {true, true, std::nullopt}, {nullptr, true, std::nullopt}, {json::array({"a"}), true, std::nullopt},
  };
  for (const auto& c : cases) {
    auto id = payload::clientId(json{{"clientId", c.value}}, "clientId", "test");
    EXPECT_EQ(id.malformed, c.malformed) << c.value.dump();
    EXPECT_EQ(id.value, c.id) << c.value.dump();
  }
  auto missing = payload::clientId(json::object(), "clientId", "test");
  EXPECT_FALSE(missing.malformed);
  EXPECT_EQ(missing.value, std::nullopt);
}

TEST(KivPayloadReaderTest, FirstElementNeedsANonEmptyArray) {
  EXPECT_EQ(payload::firstElement(std::nullopt, "test"), nullptr);
  EXPECT_EQ(payload::firstElement(json::array(), "test"), nullptr);
  // A non-empty object has a first member but no first element, so it gives null like the absent
  // and empty payloads above.
  EXPECT_EQ(payload::firstElement(json{{"k", 1}}, "test"), nullptr);
  // Kept in a named variable because the returned pointer is dereferenced below, so the payload
  // has to outlive the call.
  const KivPayload data = json::array({"x", json::object()});
  ASSERT_NE(payload::firstElement(data, "test"), nullptr);
  EXPECT_EQ(*payload::firstElement(data, "test"), "x");
  // The array is not empty, but its first element is the text "x"; the dictionary in second place
  // is not searched for.
  EXPECT_EQ(payload::firstDictionary(data, "test"), nullptr);
  EXPECT_NE(payload::firstDictionary(json::array({json::object()}), "test"), nullptr);
}

TEST(KivPayloadReaderTest, DepthIsMeasuredWithoutRecursion) {
  EXPECT_TRUE(payload::depthWithin(json(1), 0));
  EXPECT_TRUE(payload::depthWithin(nested(3), 3));
  EXPECT_FALSE(payload::depthWithin(nested(4), 3));
  // Every container on the path counts as a level: the outer object, the object under "a" and the
  // array under "b" make 3. The empty object added on the next line makes 4, so empty containers
  // count too.
  EXPECT_TRUE(payload::depthWithin(json{{"a", {{"b", json::array({1, 2})}}}}, 3));
  EXPECT_FALSE(payload::depthWithin(json{{"a", {{"b", json::array({json::object()})}}}}, 3));
  // Far deeper than any stack would allow a recursive walk (nlohmann destroys it iteratively).
  EXPECT_FALSE(payload::depthWithin(nested(200000)));
}

TEST(KivPayloadReaderTest, DescriptionsAreBoundedInDepthAndLength) {
  EXPECT_EQ(payload::describe(json{{"a", 1}, {"b", "x"}}), R"({"a":1,"b":"x"})");
  // With a limit of 2 the brackets of three levels are still written, and the content of the third
  // becomes the ellipsis.
  EXPECT_EQ(payload::describe(nested(3), 2), "[[[…]]]");
  EXPECT_EQ(payload::describe(nested(200000)), "[[[[[…]]]]]");

  const std::string longText(10000, 'W');
  const std::string line = payload::describe(json::array({longText, longText}), 4, 100);
  // The limit of 100 counts bytes of the text before the ellipsis, which is added on top and takes
  // three bytes itself in UTF-8.
  EXPECT_LE(line.size(), 100u + std::string("…").size());
  EXPECT_TRUE(line.ends_with("…"));
  // A cut never splits a UTF-8 character.
  std::string e;
  // Two bytes per character, 200 in all, so the description has to be cut at the limit of 51.
  for (int i = 0; i < 100; ++i) e += "\xC3\xA9";
  const std::string utf8 = payload::describe(json(e), 4, 51);
  const std::string body = utf8.substr(0, utf8.size() - std::string("…").size());
  EXPECT_EQ(body.size() % 2, 1u) << "the opening quote and whole two-byte characters";
}

}  // namespace
}  // namespace kiv
