/*
 * Drives the dialogs from a script instead of a person: answers are taken front to back, and
 * message boxes are recorded for the checks on count and title.
 */
#include "platform/dialogs.h"

#include <gtest/gtest.h>

TEST(Dialogs, ScriptedAnswersInOrderAndNeutralWhenExhausted) {
    dialogs::ScriptGuard script;
    dialogs::setApplicationTitle("Velmora");
    script->msgAnswers = {dialogs::vbYes};
    EXPECT_EQ(dialogs::MsgBox("uno", dialogs::vbYesNo), dialogs::vbYes);
    EXPECT_EQ(dialogs::MsgBox("due", dialogs::vbYesNoCancel, "Attenzione..."), dialogs::vbCancel);
    EXPECT_EQ(dialogs::MsgBox("tre"), dialogs::vbOK);
    ASSERT_EQ(script->count("msgbox"), 3);
    EXPECT_EQ(script->shown[0].Title, "Velmora"); // untitled boxes carry the program's title
    EXPECT_EQ(script->shown[1].Title, "Attenzione...");

    script->inputAnswers = {QString("Mario"), std::nullopt};
    // Starts as true so that the first call has to clear it; the nullopt answer then sets it
    // again.
    bool cancelled = true;
    EXPECT_EQ(dialogs::InputBox("Nome:", {}, {}, &cancelled), "Mario");
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(dialogs::InputBox("Nome:", {}, {}, &cancelled), "");
    EXPECT_TRUE(cancelled);
}
