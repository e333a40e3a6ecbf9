/*
 * Constants read by name across the editor, including CRVLookAndFeel, so a colour changed here
 * applies wherever it is used. Being inline const, each has a single definition shared by every
 * file that includes this header.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's palette (ARGB). One dark style: near-black backgrounds, thin borders and a
// few accent hues, each with a dimmed partner for inactive states.
namespace Colours_CRV
{
inline const juce::Colour bgVoid { 0xff03060b };
inline const juce::Colour bgPanel { 0xff0a0d12 };
inline const juce::Colour bgHeader { 0xff06090f };
// Fills the body of every rotary knob in CRVLookAndFeel::drawRotarySlider.
inline const juce::Colour bgRecessed { 0xff010205 };
inline const juce::Colour bgWell { 0xff020307 };
// Used for the knob's background track and tick marks; borderDim outlines the knob body.
inline const juce::Colour borderSubtle { 0xff252930 };
inline const juce::Colour borderDim { 0xff171b20 };
// Each accent named with a Dim suffix directly follows its brighter partner.
inline const juce::Colour accentStellar { 0xff80d8ff };
inline const juce::Colour accentStellarDim { 0xff5187ab };
inline const juce::Colour accentViolet { 0xff7457d1 };
inline const juce::Colour accentVioletDim { 0xff493883 };
inline const juce::Colour accentAmber { 0xfff0a646 };
inline const juce::Colour accentAmberDim { 0xff936831 };
inline const juce::Colour accentGreen { 0xff3bce6c };
inline const juce::Colour accentGreenDim { 0xff277a42 };
inline const juce::Colour accentRose { 0xffe467a6 };
inline const juce::Colour accentSync { 0xffe1c34b };
inline const juce::Colour accentSyncDim { 0xff8b7a36 };
inline const juce::Colour accentChannelL { 0xff4499ff };
inline const juce::Colour accentChannelR { 0xffff4444 };
inline const juce::Colour accentGlobal { 0xffc8d8e8 };
inline const juce::Colour accentGlobalDim { 0xff7d8894 };
inline const juce::Colour textPrimary { 0xffe1e5ea };
inline const juce::Colour textSecondary { 0xff9fa5ae };
// Colours the drop-down arrow on the preset button.
inline const juce::Colour textDim { 0xff6d7279 };
inline const juce::Colour textEtched { 0xff5a5e63 };
inline const juce::Colour mapVoid { 0xff010204 };
// These three, and selectionBox, carry an alpha byte below ff, so they blend with whatever is
// drawn beneath them.
inline const juce::Colour mapRing { 0x28506e8c };
inline const juce::Colour mapCross { 0x0d3c5a78 };
inline const juce::Colour mapReticle { 0x2e8caac8 };
inline const juce::Colour selectionBox { 0x40ffffff };
} // namespace Colours_CRV
