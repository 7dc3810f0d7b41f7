// The automation seam's two ways of ending a run itself: a question that keeps coming back with no
// scripted answer left, and a record that cannot be written. Both end the process, so these are
// death tests; their children run the whole test again.
#include "ui/automation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/system_paths.h"

namespace halvorn {
namespace {

// A folder named without the process id, so the death test's child uses the same one.
String fixedFolder(const char* tag) {
    const String path = platform::tempDirectory() + "\\hvs-automation-" + tag;
    std::filesystem::create_directories(path.c_str());
    return path;
}

class AutomationEndsRun : public ::testing::Test {
protected:
    void TearDown() override {
        ui::Automation::instance().configure(String(), String());
        ui::Automation::instance().setEndRun(nullptr, nullptr);
    }
};

TEST_F(AutomationEndsRun, OnlyAnUnansweredQuestionThatComesBackEndsItAsCancelled) {
    const String folder = fixedFolder("repeat");
    ui::Automation& automation = ui::Automation::instance();
    automation.configure(folder + "\\ui.txt", String());
    automation.setEndRun(
        [](void*, RunOutcome outcome) { std::exit(outcome == RunOutcome::Cancelled ? 42 : 43); }, nullptr);

    // Answered questions may repeat, and so may different ones.
    automation.endIfRepeatedUnanswered("question A", true);
    automation.endIfRepeatedUnanswered("question A", true);
    automation.endIfRepeatedUnanswered("question B", false);
    automation.endIfRepeatedUnanswered("question A", false);
    EXPECT_EXIT(automation.endIfRepeatedUnanswered("question A", false), testing::ExitedWithCode(42), "");
    std::filesystem::remove_all(folder.c_str());
}

TEST_F(AutomationEndsRun, ARecordThatCannotBeWrittenEndsItWithAMessage) {
    // A folder stands where the record file goes: every append fails.
    const String folder = fixedFolder("unwritable");
    std::filesystem::create_directories((folder + "\\ui.txt").c_str());
    ui::Automation::instance().configure(folder + "\\ui.txt", String());
    EXPECT_EXIT(ui::Automation::instance().record("messagebox", {{"text", String("hello")}}),
                testing::ExitedWithCode(1), "the automation record could not be written to");
    std::filesystem::remove_all(folder.c_str());
}

}  // namespace
}  // namespace halvorn
