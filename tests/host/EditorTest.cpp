/*
 * Opens the hosted plug-in's editor in a desktop window on a virtual X display and checks that it
 * shows at a plausible size. It then closes the editor and checks that the instance forgets it and
 * can open another.
 */
#include "HostedPelna.h"
#include "XvfbDisplay.h"

#include <gtest/gtest.h>

#include <iostream>

TEST (HostedEditor, OpensTheGenericEditorInAWindowAndClosesCleanly)
{
    ASSERT_TRUE (XvfbDisplay::getInstance().isRunning()) << "Xvfb did not start";

    auto instance = HostedPelna::load();
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (instance->hasEditor());

    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);

    {
        juce::DocumentWindow window ("Pelna", juce::Colours::black, 0);
        // Non-owned, so the window never deletes the editor; true makes the window resize to fit
        // the editor.
        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        // Pumps the message loop so the window is mapped and laid out before it is checked.
        XvfbDisplay::dispatchMessagesFor (500);

        EXPECT_TRUE (window.isOnDesktop());
        EXPECT_TRUE (editor->isShowing());

        // The plug-in's view takes the generic editor's size: 400 pixels plus a scroll bar
        // wide, a 40-pixel row per parameter.
        std::cout << "Hosted editor: " << editor->getWidth() << " x " << editor->getHeight()
                  << " pixels, " << XvfbDisplay::getErrorCount() << " X errors ignored" << std::endl;
        EXPECT_GE (editor->getWidth(), 400);
        EXPECT_GE (editor->getHeight(), 3 * 40);

        // Detaches the editor before the window goes out of scope, while both are still alive.
        window.clearContentComponent();
        window.setVisible (false);
        XvfbDisplay::dispatchMessagesFor (100);
    }

    editor.reset();
    XvfbDisplay::dispatchMessagesFor (100);
    EXPECT_EQ (instance->getActiveEditor(), nullptr);

    // A second editor opens after the first has gone.
    editor.reset (instance->createEditorIfNeeded());
    EXPECT_NE (editor, nullptr);
    editor.reset();
    // The editor is deleted before the instance, because a JUCE editor must not outlive its
    // processor.
    instance.reset();
}
