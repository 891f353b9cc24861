// The initials of a display name, as both the participant rows and the message rows show them:
// the first user-perceived character of the first two words, however many code points it takes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "kit/chat/KivSenderMessageTableViewCell.h"
#include "kit/common/KivInitials.h"
#include "kit/roster/KivRosterTableViewCell.h"

namespace kiv {
namespace {

// Runs one table of names through KivInitials::of and the static initials of both row classes, and
// expects the same upper-cased answer from all three. Each case carries a label that names the
// test case in failure output, since the names themselves may be invisible or invalid text.
struct InitialsCase {
  const char* what;
  std::string name;
  std::string initials;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// InitialsCase; without it a case would be printed as raw bytes.
void PrintTo(const InitialsCase& c, std::ostream* os) { *os << c.what; }

class KivInitialsTest : public ::testing::TestWithParam<InitialsCase> {};

TEST_P(KivInitialsTest, BothRowsShowTheFirstCharacterOfTheFirstTwoWords) {
  const InitialsCase& c = GetParam();
  EXPECT_EQ(KivInitials::of(c.name), c.initials) << c.what;
  EXPECT_EQ(KivRosterTableViewCell::initials(c.name), c.initials) << "participant row: " << c.what;
  EXPECT_EQ(KivSenderMessageTableViewCell::initials(c.name), c.initials) << "message row: " << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, KivInitialsTest,
    ::testing::Values(
        InitialsCase{"two words", "john smith", "JS"}, InitialsCase{"one word", "anna", "A"},
        InitialsCase{"the own record", "M E", "ME"}, InitialsCase{"three words", "ada byron king", "AB"},
        InitialsCase{"two spaces: an empty second word", "a  b", "A"},
        InitialsCase{"a leading space: an empty first word", " lead", "L"}, InitialsCase{"empty", "", ""},
        InitialsCase{"precomposed letters", "élodie ängström", "ÉÄ"},
        InitialsCase{"e and a combining acute", "e\u0301mile e\u0301tienne", "E\u0301E\u0301"},
        InitialsCase{"an emoji with a skin tone", "\U0001F44B\U0001F3FD wave", "\U0001F44B\U0001F3FDW"},
        InitialsCase{"a flag", "\U0001F1EB\U0001F1F7 \U0001F1EF\U0001F1F5", "\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5"},
        InitialsCase{"an emoji sequence joined by ZWJ", "\U0001F469\u200D\U0001F4BB dev",
                     "\U0001F469\u200D\U0001F4BBD"},
        InitialsCase{"an emoji", "\U0001F600 smile", "\U0001F600S"},
        InitialsCase{"conjoining jamo", "\u1100\u1161\u11A8 kim", "\u1100\u1161\u11A8K"},
        InitialsCase{"CR LF is one character", "\r\nx y", "\r\nY"},
        InitialsCase{"a name that starts with bytes that are not UTF-8", "\xff\xfe x", "X"},
        InitialsCase{"bad bytes after the first character", "a\xff b\xc3", "AB"}));

}  // namespace
}  // namespace kiv
