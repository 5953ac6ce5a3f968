/*
 * Opens the processor's editor on an Xvfb display and checks that it is JUCE's generic editor. It
 * must show three sliders and labels naming each parameter with its value in the parameter's own
 * text. Closing the editor must clear the processor's active editor. collect walks the component
 * tree to find sliders and labels at any depth.
 */
#include "PelnaAudioProcessorTestAccess.h"
#include "../host/XvfbDisplay.h"

#include <gtest/gtest.h>

namespace
{
    // Depth-first walk that adds matches from every level, in child order.
    template <typename ComponentType>
    void collect (juce::Component& parent, juce::Array<ComponentType*>& found)
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* match = dynamic_cast<ComponentType*> (child))
                found.add (match);

            collect (*child, found);
        }
    }
}

TEST (GenericEditor, ShowsOneNamedSliderPerParameter)
{
    ASSERT_TRUE (XvfbDisplay::getInstance().isRunning()) << "Xvfb did not start";
    const juce::ScopedJuceInitialiser_GUI gui;

    PelnaAudioProcessor processor;
    // Sets x to 0.25, which its text form shows as "-0.50". y at 0.5 shows "0.00" and distance at
    // 0 shows "0.000".
    processor.getParameters()[0]->setValueNotifyingHost (0.25f);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
    EXPECT_EQ (processor.getActiveEditor(), editor.get());

    editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    editor->setVisible (true);
    XvfbDisplay::dispatchMessagesFor (300);
    ASSERT_TRUE (editor->isShowing());

    juce::Array<juce::Slider*> sliders;
    collect (*editor, sliders);
    ASSERT_EQ (sliders.size(), 3);

    juce::Array<juce::Label*> labels;
    collect (*editor, labels);
    juce::StringArray texts;

    for (auto* label : labels)
        texts.add (label->getText());

    // Each row names its parameter and shows the value in the parameter's own text form.
    for (const auto* text : { "X", "Y", "Distance", "-0.50", "0.00", "0.000" })
        EXPECT_TRUE (texts.contains (text)) << text << " not among " << texts.joinIntoString (", ");

    // The editor is removed from the desktop and destroyed, and messages are dispatched, before
    // the active editor is checked.
    editor->removeFromDesktop();
    editor.reset();
    XvfbDisplay::dispatchMessagesFor (50);
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
